# Sourced by the memory benchmarks after they set DOC (a PDF path, or empty): builds the viewer
# and writes $work/long.pdf, 1008 pages: DOC merged 72 times (1008 pages for a 14-page document)
# with qpdf, each copy with objects of its own as in 72 files; without DOC, the repository's own
# fixture of 1008 text pages. $work/one.pdf is the one-page document beside it (DOC's first page).
source "$(dirname "${BASH_SOURCE[0]}")/prologue.sh"
if [[ -n "${DOC:-}" ]]; then
  DOC="$(realpath "$DOC")"
  mkdir "$work/copies"
  # qpdf shares the objects of a file named twice; under 72 names each copy is a file of its own.
  for i in $(seq 72); do ln -s "$DOC" "$work/copies/$i.pdf"; done
  qpdf --empty --pages "$work"/copies/*.pdf -- "$work/long.pdf"
  rm -r "$work/copies"  # only names for qpdf; $work then holds the two documents alone
  qpdf "$DOC" --pages . 1 -- "$work/one.pdf"
else
  "$BUILD/bench/worker_bench" --make-fixture "$work/long.pdf" 1008 >/dev/null
  "$BUILD/bench/worker_bench" --make-fixture "$work/one.pdf" 1 >/dev/null
fi
