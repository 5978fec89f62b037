# Sourced by the memory benchmarks: builds the viewer and merges the sample 72 times into
# $work/long.pdf (1008 pages for tracemonkey.pdf), in a folder removed on exit.
source "$(dirname "${BASH_SOURCE[0]}")/prologue.sh"
SAMPLE="${PAGIX_SAMPLE:-$ROOT/../shared/samples/tracemonkey.pdf}"
mutool merge -o "$work/long.pdf" $(for _ in $(seq 72); do echo "$SAMPLE"; done) 2>/dev/null
