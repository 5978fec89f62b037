#!/usr/bin/env python3
"""Start-up and paging timeline of the viewer, from its own marks (PAGIX_TIMELINE=1).

  bench/timeline.py [--viewer build/src/app/pagix-viewer] [--runs 3] [--pgdn 50] [--raw] [--default] FILE.pdf

Each run starts a fresh Xvfb (1400x1000x24) and a private session bus, launches the viewer with software rendering (with
--default: the scene graph start-up chooses itself) and prints, in ms from the launch: main
entered, the X server's answer about direct rendering when it is asked (its duration is "x query
ms"), the application object, the GL probe when it runs and the scene graph chosen (its
duration is "gl probe ms"), QML loaded, the first
frame, Opened, its layout, page sizes, the last layout before the first render (when there is
another), first render sent, render start/done on the worker, image received and the frame that
shows it. --raw also prints every mark of each run. With --pgdn N it then sends N x Page_Down
--key-delay ms apart (xdotool, 30 by default) and prints the chain from the last key to the frame
that shows its page, and to the frame that shows the last thumbnail that arrived after it; then
the worker's housekeeping while paging: trims and fresh loads (count, duration), and the waits
they caused to jobs (90th percentile over all jobs run, and the longest). Medians over the runs."""
import argparse, os, shutil, signal, statistics, subprocess, sys, tempfile, time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
ap = argparse.ArgumentParser()
ap.add_argument("file")
ap.add_argument("--viewer", default=os.path.join(ROOT, "build/src/app/pagix-viewer"))
ap.add_argument("--runs", type=int, default=3)
ap.add_argument("--pgdn", type=int, default=0)
ap.add_argument("--key-delay", type=int, default=30, help="ms between Page_Down keys")
ap.add_argument("--raw", action="store_true", help="also print every mark of each run, in order")
ap.add_argument("--default", action="store_true", help="leave PAGIX_SOFTWARE_RENDERING unset")
args = ap.parse_args()


def start_xvfb():
    r, w = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1400x1000x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    display = os.read(r, 64).decode().strip()
    os.close(r)
    return xvfb, ":" + display


def marks_of(lines):
    out = []
    for line in lines:
        parts = line.split(" ", 2)
        if len(parts) == 3 and parts[0] == "pagix-timeline":
            out.append((float(parts[1]), parts[2].strip()))
    return out


def first_after(marks, name, t):
    return next((m for m in marks if m[1] == name and m[0] >= t), None)


def percentile(values, p):
    """Nearest rank; 0 for no values."""
    if not values: return 0.0
    ordered = sorted(values)
    return ordered[max(0, -(-len(ordered) * p // 100) - 1)]


def housekeeping(marks, since):
    """Trims and fresh loads of the worker after `since`, from its marks
    "housekeeping <what> <duration> ms wait <wait> ms", and the jobs it ran ("job")."""
    row = {}
    jobs = sum(1 for t, name in marks if name == "job" and t >= since)
    chores = {}
    waits = []
    for t, name in marks:
        parts = name.split()
        if t < since or len(parts) != 7 or parts[0] != "housekeeping": continue
        chores.setdefault(parts[1], []).append(float(parts[2]))
        if float(parts[5]) > 0: waits.append(float(parts[5]))
    row["jobs"] = jobs
    for what, durations in sorted(chores.items()):
        row[f"{what} count"] = len(durations)
        row[f"{what} median ms"] = statistics.median(durations)
        row[f"{what} p90 ms"] = percentile(durations, 90)
        row[f"{what} max ms"] = max(durations)
    # Each wait falls on the one job that arrived during the chore; every other job waited 0.
    row["jobs kept waiting"] = len(waits)
    row["wait p90 ms (all jobs)"] = percentile(waits + [0.0] * max(0, jobs - len(waits)), 90)
    row["wait median ms (kept waiting)"] = statistics.median(waits) if waits else 0.0
    row["longest wait ms"] = max(waits, default=0.0)
    return row


def one_run():
    xvfb, display = start_xvfb()
    home = tempfile.mkdtemp()
    env = dict(os.environ, DISPLAY=display, PAGIX_TIMELINE="1", PAGIX_SOFTWARE_RENDERING="1",
               HOME=home, XDG_CACHE_HOME=home + "/.cache", XDG_RUNTIME_DIR=home, NO_AT_BRIDGE="1",
               QT_ACCESSIBILITY="0")
    if args.default:
        del env["PAGIX_SOFTWARE_RENDERING"]
    # A private session bus, as a desktop has one: without it the accessibility bridge starts
    # dbus-launch for itself, and that would be timed as the program's QML load.
    bus = None
    if shutil.which("dbus-daemon"):
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1",
                                "--address=unix:path=" + os.path.join(home, "bus")],
                               env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()
    err = open(home + "/stderr", "w+")
    launch = time.monotonic()
    app = subprocess.Popen([args.viewer, args.file], env=env, stdout=subprocess.DEVNULL, stderr=err)
    row = {}
    try:
        deadline = time.time() + 15
        while time.time() < deadline:
            time.sleep(0.05)
            err.seek(0)
            marks = marks_of(err.readlines())
            image = first_after(marks, "image received", 0)
            if image and first_after(marks, "frame", image[0]):
                break
        time.sleep(0.5)
        err.seek(0)
        marks = marks_of(err.readlines())
        if args.raw:
            print("run:", "  ".join(f"{(t - launch) * 1000:.0f} {name}" for t, name in marks))
        for name in ["main", "x query", "x answered", "application", "gl probe", "scene graph software", "scene graph gpu", "qml loaded", "frame", "opened", "layout", "page sizes", "render sent",
                     "render start", "render done", "image received"]:
            m = first_after(marks, name, 0)
            if m: row[name] = (m[0] - launch) * 1000
        probe = first_after(marks, "gl probe", 0)
        chosen = next((m for m in marks if m[1].startswith("scene graph")), None)
        if probe and chosen: row["gl probe ms"] = (chosen[0] - probe[0]) * 1000
        asked, answered = first_after(marks, "x query", 0), first_after(marks, "x answered", 0)
        if asked and answered: row["x query ms"] = (answered[0] - asked[0]) * 1000
        # A layout after the first one (the viewport's report once the document is shown)
        # starts the render's delay again.
        sent = first_after(marks, "render sent", 0)
        if sent:
            layouts = [m for m in marks if m[1] == "layout" and m[0] <= sent[0]]
            if len(layouts) > 1: row["last layout"] = (layouts[-1][0] - launch) * 1000
        image = first_after(marks, "image received", 0)
        if image:
            shown = first_after(marks, "frame", image[0])
            if shown: row["page frame"] = (shown[0] - launch) * 1000
        if args.pgdn:
            env_x = dict(os.environ, DISPLAY=display)
            win = subprocess.run(["xdotool", "search", "--sync", "--pid", str(app.pid), "--name", "Pagix"],
                                 env=env_x, capture_output=True, text=True, timeout=10).stdout.split()
            if win:
                subprocess.run(["xdotool", "windowfocus", "--sync", win[-1]], env=env_x, timeout=10)
            first_key = time.monotonic()
            subprocess.run(["xdotool", "key", "--delay", str(args.key_delay)] + ["Next"] * args.pgdn, env=env_x,
                           timeout=30 + args.pgdn * args.key_delay / 1000)
            time.sleep(1.5)
            err.seek(0)
            marks = marks_of(err.readlines())
            keys = [m for m in marks if m[1] == "next pages"]
            if keys:
                last = keys[-1][0]
                row["pgdn keys"] = len(keys)
                chain = {}
                # Each step after the one before it, so that an answer to an earlier key is skipped.
                step = last
                for name in ["page sizes", "render sent", "render start", "render done", "image received"]:
                    m = first_after(marks, name, step)
                    if m:
                        chain[name] = m
                        step = m[0]
                if "image received" in chain:
                    shown = first_after(marks, "frame", chain["image received"][0])
                    if shown: chain["page frame"] = shown
                # The thumbnail panel fills in after the page, one thumbnail per poll.
                thumbs = [m for m in marks if m[1] == "thumbnail received" and m[0] >= last]
                if thumbs:
                    row["thumbnails"] = len(thumbs)
                    shown = first_after(marks, "frame", thumbs[-1][0])
                    if shown: chain["last thumbnail frame"] = shown
                for name, m in chain.items():
                    row["key→" + name] = (m[0] - last) * 1000
                # Marks are CLOCK_MONOTONIC seconds, as is time.monotonic().
                for name, value in housekeeping(marks, first_key).items():
                    row["housekeeping: " + name] = value
    finally:
        app.send_signal(signal.SIGTERM)
        try: app.wait(5)
        except subprocess.TimeoutExpired: app.kill()
        if bus:
            bus.terminate(); bus.wait()
        xvfb.terminate(); xvfb.wait()
        shutil.rmtree(home, ignore_errors=True)
    return row


rows = [one_run() for _ in range(args.runs)]
names = []
for r in rows:
    for k in r:
        if k not in names: names.append(k)
print(f"{os.path.basename(args.file)}: ms from launch (key→: ms from the last Page_Down), median of {len(rows)}")
# In the order they happen (medians), the durations after them, the chain after the last key,
# then the worker's housekeeping while paging.
def order(k):
    if k.startswith("housekeeping: "): return (True, False, False, 0)
    return (False, k.startswith("key→"), k.endswith(" ms"), statistics.median([r[k] for r in rows if k in r]))
names.sort(key=order)
for k in names:
    vals = [r[k] for r in rows if k in r]
    print(f"  {k:22s} {statistics.median(vals):8.1f}   [{min(vals):.1f}-{max(vals):.1f}]")
