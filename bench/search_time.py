#!/usr/bin/env python3
"""Time of one whole-document search as the user sees it: launches the viewer on FILE, opens the
search bar, types QUERY, presses Return and polls the accessibility tree until no text reads
"검색 중" any more. A query with no hit makes the search visit every page.
  xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- /usr/bin/python3 bench/search_time.py \
      build/src/app/pagix-viewer long.pdf zzqqxx
Needs Debian's python3 (pyatspi), xdotool, at-spi2-core. Prints seconds and the status texts."""
import os, subprocess, sys, time
APP, PDF = sys.argv[1], sys.argv[2]
bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(1.0)
env = dict(os.environ, PAGIX_SOFTWARE_RENDERING="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
app = subprocess.Popen([APP, PDF], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(5)
import pyatspi
def xdo(*a): return subprocess.run(["xdotool"] + list(a), capture_output=True, text=True).stdout
def root():
    desk = pyatspi.Registry.getDesktop(0)
    for i in range(desk.childCount):
        a = desk.getChildAtIndex(i)
        if a is not None and a.get_process_id() == app.pid: return a
def find_all(acc, pred, out):
    try:
        if pred(acc): out.append(acc)
        for i in range(acc.childCount):
            c = acc.getChildAtIndex(i)
            if c is not None: find_all(c, pred, out)
    except Exception: pass
    return out
R = root()
w = xdo("search", "--all", "--pid", str(app.pid), "--name", "Pagix").split()[-1]
xdo("windowfocus", "--sync", w)
xdo("key", "ctrl+f"); time.sleep(0.5); xdo("type", "--delay", "5", sys.argv[3]); time.sleep(0.3)
t = time.time(); xdo("key", "Return")
labels = lambda: [a.name for a in find_all(R, lambda a: a.getRoleName() in ("label","static") and bool(a.name), [])]
time.sleep(0.2)
while time.time() - t < 120:
    ls = labels()
    if not any("검색 중" in l for l in ls): break
    time.sleep(0.1)
print(round(time.time() - t, 2), [l for l in ls if "/" in l or "검색" in l or "결과" in l][:3])
app.kill(); bus.terminate()
