#!/usr/bin/env bash
# Memory under sustained use: the load probe (random page keys, zoom up to 400 %, rotation,
# 1/2/4 pages per view, fit, searches) for DURATION s on a 1008-page document, drawn in software;
# prints the probe's summary line (RSS start, peak, settled after 5 s idle).
#   bench/load_memory.sh [duration=90] [path/to/load_probe.py]
# Needs mupdf-tools (mutool), xdotool, at-spi2-core and Debian's python3-pyatspi.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/long_document.sh"
DURATION="${1:-90}"
TOOL="${2:-$ROOT/../shared/tools/load_probe.py}"
xvfb-run -a -s "-screen 0 1400x1000x24" dbus-run-session -- /usr/bin/python3 "$TOOL" \
  "$BUILD/src/app/pagix-viewer" "$work/long.pdf" "$work/out" "$DURATION" 2>/dev/null | tail -1
