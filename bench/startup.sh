#!/usr/bin/env bash
# Launch to first page visible, resident memory and paging (bench/viewer_bench.py), for a
# one-page and a 300-page document of the repository's own fixture, or for the documents given:
# this program with its default scene graph and with software drawing forced, beside qpdfview
# when it is installed.
#   bench/startup.sh [document.pdf ...] [-- viewer_bench options]
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/prologue.sh"
files=()
while (($#)) && [[ "$1" != "--" ]]; do files+=(--file "$(realpath "$1")"); shift; done
[[ "${1:-}" == "--" ]] && shift
"$BUILD/bench/worker_bench" --make-fixture "$work/one.pdf" 1 >/dev/null
if ((${#files[@]} == 0)); then
  "$BUILD/bench/worker_bench" --make-fixture "$work/long.pdf" 300 >/dev/null
  files=(--file "$work/one.pdf" --file "$work/long.pdf")
fi
viewers=(--viewer "pagix=$BUILD/src/app/pagix-viewer {file}"
         --viewer "pagix-software=PAGIX_SOFTWARE_RENDERING=1 $BUILD/src/app/pagix-viewer {file}")
if command -v qpdfview >/dev/null 2>&1; then viewers=(--viewer "qpdfview --unique {file}" "${viewers[@]}"); fi
# A scratch folder of its own: two runs side by side would share the tool's default one.
python3 "$ROOT/bench/viewer_bench.py" "${viewers[@]}" --warmup-file "$work/one.pdf" --work "$work/viewer_bench" \
  "${files[@]}" "$@"
