#!/usr/bin/env python3
"""Load probe: hammers a long document for DURATION s (default 60) with random keys (xdotool: page keys,
zoom, search, Escape) and toolbar presses (AT-SPI actions: rotate, 1/2/4 pages, fit), samples VmRSS every
second, probes UI latency every 3 s (an AT-SPI round trip, and PgDn -> status line change), then idles 5 s,
reads the settled RSS, closes the window and times the exit. Writes OUT/load.json; the last line printed is
a summary. Needs Debian's python3 (pyatspi), xdotool, at-spi2-core.
usage: xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- /usr/bin/python3 load_probe.py APP DOC.pdf OUT [duration]
A 1008-page document: bench/load_memory.sh makes one (the fixture writer, or a PDF merged 72 times)."""
import os, subprocess, sys, time, json, random, threading
APP, PDF, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
DUR = float(sys.argv[4]) if len(sys.argv) > 4 else 60
os.makedirs(OUT, exist_ok=True)
random.seed(7)
bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(1.0)
env = dict(os.environ, PAGIX_SOFTWARE_RENDERING="1", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1")
so = open(f"{OUT}/stdout", "wb")
app = subprocess.Popen([APP, PDF], env=env, stdout=so, stderr=subprocess.STDOUT)
time.sleep(6)
import pyatspi
def xdo(*a): return subprocess.run(["xdotool"] + list(a), capture_output=True, text=True).stdout
def rss():
    try:
        for l in open(f"/proc/{app.pid}/status"):
            if l.startswith("VmRSS:"): return int(l.split()[1]) // 1024
    except Exception: return None
def root():
    desk = pyatspi.Registry.getDesktop(0)
    for i in range(desk.childCount):
        a = desk.getChildAtIndex(i)
        if a is not None and a.get_process_id() == app.pid: return a
def find_all(acc, pred, out, d=0):
    try:
        if pred(acc): out.append(acc)
        for i in range(acc.childCount):
            c = acc.getChildAtIndex(i)
            if c is not None: find_all(c, pred, out, d + 1)
    except Exception: pass
    return out
R = root()
def status():
    hits = find_all(R, lambda a: a.getRoleName() in ("label", "static") and ("장 보기" in (a.name or "") or "처리 중" in (a.name or "")), [])
    if hits: return hits[0].name
    other = find_all(R, lambda a: a.getRoleName() in ("label", "static") and bool(a.name), [])
    return "NOSTATUS:" + " | ".join(a.name for a in other[:12])
buttons = {}
for b in find_all(R, lambda a: a.getRoleName() == "push button", []):
    buttons.setdefault(b.name, b)
print("buttons:", sorted(k for k in buttons if k), flush=True)
w = xdo("search", "--all", "--pid", str(app.pid), "--name", "Pagix").split()[-1]
xdo("windowfocus", "--sync", w)
samples = []; stop = False
def sampler():
    t0 = time.time()
    while not stop and app.poll() is None:
        samples.append((round(time.time() - t0, 1), rss())); time.sleep(1)
th = threading.Thread(target=sampler, daemon=True); th.start()
def press(name):
    b = buttons.get(name)
    if b is None: return
    try: b.queryAction().doAction(0)
    except Exception as e: pass
actions = [
    lambda: xdo("key", "--delay", "5", *(["Next"] * random.randint(1, 8))),
    lambda: xdo("key", "--delay", "5", *(["Prior"] * random.randint(1, 8))),
    lambda: xdo("key", "--delay", "5", *(["ctrl+plus"] * random.randint(1, 5))),
    lambda: xdo("key", "--delay", "5", *(["ctrl+minus"] * random.randint(1, 5))),
    lambda: press("시계 방향 회전"),
    lambda: press(random.choice(["1장 보기", "2장 보기", "4장 보기"])),
    lambda: (xdo("key", "ctrl+f"), xdo("type", "--delay", "5", random.choice(["the", "trace", "zzqqxx", "JIT", "a"])), xdo("key", "Return")),
    lambda: xdo("key", "Escape"),
    lambda: press("페이지 맞춤"),
]
probes = []; counts = [0] * len(actions)
t0 = time.time(); next_probe = t0 + 3
while time.time() - t0 < DUR and app.poll() is None:
    k = random.randrange(len(actions)); counts[k] += 1; actions[k]()
    if time.time() >= next_probe:
        next_probe = time.time() + 3
        a = time.time(); s0 = status(); rt = time.time() - a
        xdo("key", "Escape"); xdo("key", "Escape")
        a = time.time(); xdo("key", "Next"); ch = None
        while time.time() - a < 15:
            s1 = status()
            if s1 != s0: ch = time.time() - a; break
            time.sleep(0.02)
        probes.append({"t": round(a - t0, 1), "a11y_rt_s": round(rt, 3), "pgdn_to_status_s": None if ch is None else round(ch, 3), "before": s0})
        print("probe", probes[-1], "rss", rss(), flush=True)
alive = app.poll() is None
time.sleep(5)
settled = rss()
final = status() if alive else None
stop = True
res = {"alive_after": alive, "rc": app.poll(), "action_counts": counts, "probes": probes, "rss_mb": samples,
       "final_status": final, "rss_settled_mb": settled}
json.dump(res, open(f"{OUT}/load.json", "w"), ensure_ascii=False)
rs = [r for _, r in samples if r]
lat = [p["pgdn_to_status_s"] for p in probes if p["pgdn_to_status_s"] is not None]
summary = f"alive {alive}; RSS start {rs[0]} MB, peak {max(rs)} MB, settled {settled} MB; PgDn->status max {max(lat) if lat else None} s over {len(probes)} probes; final {final}"
if alive:
    tc = time.time(); subprocess.run([sys.executable, os.path.join(os.path.dirname(os.path.abspath(__file__)), "xclose.py"), w])
    try: app.wait(timeout=10); summary += f"; exit {time.time() - tc:.2f} s after close, rc {app.returncode}"
    except subprocess.TimeoutExpired: summary += "; NO EXIT within 10 s of close"; app.kill()
bus.terminate()
print(summary, flush=True)
