#!/usr/bin/env bash
# Memory under sustained use: the load probe (bench/load_probe.py: random page keys, zoom up to
# 400 %, rotation, 1/2/4 pages per view, fit, searches) for DURATION s on a 1008-page document
# (see long_document.sh), drawn in software; prints the probe's summary line (RSS start, peak,
# settled after 5 s idle).
#   bench/load_memory.sh [duration=90] [document.pdf]
# Uses xdotool, at-spi2-core, dbus-daemon and Debian's python3-pyatspi (scripts/setup installs them).
set -euo pipefail
DURATION="${1:-90}"
DOC="${2:-}"
source "$(dirname "${BASH_SOURCE[0]}")/long_document.sh"
xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- /usr/bin/python3 "$ROOT/bench/load_probe.py" \
  "$BUILD/src/app/pagix-viewer" "$work/long.pdf" "$work/out" "$DURATION" 2>/dev/null | tail -1
