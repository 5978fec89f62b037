#!/usr/bin/env bash
# Memory and the trim under the load probe, for one or more builds side by side: runs
# bench/load_probe.py on a 1008-page document (DOC merged 72 times, as long_document.sh makes
# it) for each viewer in turn, ROUNDS times interleaved, with the viewer's
# timeline on and bench/trim_stall.c preloaded. Prints per run: RSS start/peak/settled, the
# trims (count, longest), the longest wait of a UI-thread allocation during a trim, and the
# longest wait of a job behind housekeeping.
#   bench/trim_stall.sh VIEWER... (env: DURATION=90 ROUNDS=3 DOC=document.pdf; without DOC the
#   repository's own fixture of 1008 text pages)
# Builds the tree first (as the other memory benchmarks do): the preloaded library comes from
# PAGIX_BUILD_DIR (or build/).
set -euo pipefail
DURATION="${DURATION:-90}"
ROUNDS="${ROUNDS:-3}"
DOC="${DOC:-}"
source "$(dirname "${BASH_SOURCE[0]}")/long_document.sh"
SHIM="$BUILD/bench/libtrim_stall.so"
for round in $(seq "$ROUNDS"); do
  n=0
  for viewer in "$@"; do
    n=$((n + 1))
    wrapper="$work/viewer-$n"
    printf '#!/bin/sh\nPAGIX_TIMELINE=1 LD_PRELOAD=%q exec %q "$@"\n' "$SHIM" "$(realpath "$viewer")" >"$wrapper"
    chmod +x "$wrapper"
    out="$work/out-$round-$n"
    summary="$(xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- /usr/bin/python3 \
      "$ROOT/bench/load_probe.py" "$wrapper" "$work/long.pdf" "$out" "$DURATION" 2>/dev/null | tail -1)"
    python3 - "$viewer" "$out/stdout" "$summary" <<'PY'
import re, sys
viewer, log, summary = sys.argv[1], sys.argv[2], sys.argv[3]
trims, ui, waits = [], [], []
for line in open(log, errors="replace"):
    m = re.match(r"pagix-trim \S+ trim (\S+) ms ui-wait (\S+) ms", line)
    if m: trims.append(float(m[1])); ui.append(float(m[2]))
    m = re.match(r"pagix-timeline \S+ housekeeping \S+ \S+ ms wait (\S+) ms", line)
    if m: waits.append(float(m[1]))
rss = re.search(r"RSS start (\d+) MB, peak (\d+) MB, settled (\S+) MB", summary)
print(f"{viewer}: RSS start/peak/settled {'/'.join(rss.groups()) if rss else '?'} MB; "
      f"trims {len(trims)}, longest {max(trims, default=0):.1f} ms; "
      f"UI allocation waited during a trim at most {max(ui, default=0):.1f} ms; "
      f"longest job wait behind housekeeping {max(waits, default=0):.1f} ms  [{summary.split(';')[0]}]", flush=True)
PY
  done
done
