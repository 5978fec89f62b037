#!/usr/bin/env bash
# Launch to first page visible, resident memory and paging, side by side with qpdfview, for a
# one-page and a 300-page document, drawn in software:
#   bench/startup.sh [path/to/viewer_bench.py]
# Needs qpdfview (apt-get install qpdfview) and the screen-measuring script viewer_bench.py.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prologue.sh"
TOOL="${1:-$ROOT/../shared/tools/viewer_bench.py}"
"$BUILD/bench/worker_bench" --make-fixture "$work/one.pdf" 1 >/dev/null
"$BUILD/bench/worker_bench" --make-fixture "$work/long.pdf" 300 >/dev/null
python3 "$TOOL" --viewer "qpdfview --unique {file}" \
  --viewer "pagix=PAGIX_SOFTWARE_RENDERING=1 $BUILD/src/app/pagix-viewer {file}" \
  --warmup-file "$work/one.pdf" --file "$work/one.pdf" --file "$work/long.pdf" "${@:2}"
