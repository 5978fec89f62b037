#!/usr/bin/env bash
# Runs a test program with a temporary folder of its own (TMPDIR) and fails it when the program
# leaves anything there: a run of the suite leaves the system's temporary folder as it found it.
#   leaves_no_temp_files.sh PROGRAM [ARGUMENTS...]
set -uo pipefail
tmp="$(mktemp -d)"
TMPDIR="$tmp" "$@"
status=$?
left="$(find "$tmp" -mindepth 1 -maxdepth 1 -printf '  %f\n')"
if [[ -n "$left" ]]; then
  printf 'left in the temporary folder after the run:\n%s\n' "$left" >&2
  if ((status == 0)); then status=1; fi
fi
rm -rf "$tmp"
exit "$status"
