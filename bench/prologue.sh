# Sourced by the benchmark scripts: the tree's root, the build folder (PAGIX_BUILD_DIR or
# build/), an up-to-date build, and a scratch folder $work removed on exit.
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${PAGIX_BUILD_DIR:-$ROOT/build}"
"$ROOT/scripts/build" --quiet
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
