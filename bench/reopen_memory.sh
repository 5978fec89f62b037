#!/usr/bin/env bash
# Memory given back: RSS with a one-page document fresh, then after a while on a 1008-page document
# (paging, zoom, searches), then with the one-page document opened in the same window through the
# file dialog. Prints the three RSS values in MiB and the difference to the fresh start. The
# documents are those of long_document.sh.
#   bench/reopen_memory.sh [rounds=3] [document.pdf]
# Uses xdotool and, with SHOT=path/prefix, scrot for screenshots (scripts/setup installs both).
# The dialog is driven as a user does: Control+O opens it (Qt's file dialog, a window of its own
# titled "열기" with the focus in its file-name field), the one-page document's path is typed
# there and Enter opens it. The script stops with an error unless the window's title then names
# that document, so a figure is never printed for an open that did not happen. The viewer runs
# with a configuration folder of its own: the dialog keeps its state in QtProject.conf, and the
# user's is neither read nor written.
set -euo pipefail
ROUNDS="${1:-3}"
DOC="${2:-}"
source "$(dirname "${BASH_SOURCE[0]}")/long_document.sh"
mkdir -p "$work/config"
cat >"$work/drive.sh" <<'EOF'
#!/usr/bin/env bash
set -u
APP="$1"; DIR="$2"; ROUNDS="$3"
export PAGIX_SOFTWARE_RENDERING=1 XDG_CONFIG_HOME="$DIR/config"
cd "$DIR"
rss() { echo $(($(awk '/^VmRSS:/{print $2}' "/proc/$1/status") / 1024)); }
window_of() {
  local found=""
  for _ in $(seq 40); do found=$(xdotool search --onlyvisible --pid "$1" --name "$2" | tail -1); [ -n "$found" ] && break; sleep 0.5; done
  echo "$found"
}
fail() { echo "reopen_memory: $*" >&2; kill $P; wait $P 2>/dev/null; exit 1; }
"$APP" "$DIR/one.pdf" 2>/dev/null & P=$!
sleep 8; fresh=$(rss $P); kill $P; wait $P 2>/dev/null
"$APP" "$DIR/long.pdf" 2>/dev/null & P=$!
W=$(window_of $P Pagix)
[ -n "$W" ] || fail "the viewer's window did not appear"
sleep 3
xdotool windowfocus --sync "$W"
for _ in $(seq "$ROUNDS"); do
  for _ in $(seq 15); do xdotool key --delay 5 Next Next Next; sleep 0.15; done
  xdotool key --delay 5 ctrl+plus ctrl+plus ctrl+plus; sleep 1
  for _ in $(seq 10); do xdotool key --delay 5 Next Next; sleep 0.15; done
  xdotool key --delay 5 ctrl+minus ctrl+minus ctrl+minus
  xdotool key ctrl+f; sleep 0.3; xdotool type --delay 5 the; xdotool key Return; sleep 8
  xdotool key Escape Escape
done
sleep 5; loaded=$(rss $P)
[ "$(xdotool getwindowname "$W")" = "long.pdf — Pagix Viewer" ] || fail "the window does not show long.pdf: $(xdotool getwindowname "$W")"
[ -n "${SHOT:-}" ] && scrot --overwrite "$SHOT-loaded.png"
xdotool key Escape ctrl+o
D=$(window_of $P '^열기$')
[ -n "$D" ] || fail "Control+O brought up no file dialog"
xdotool windowfocus --sync "$D"
xdotool type --delay 5 "$DIR/one.pdf"; sleep 0.5
xdotool key Return
title=""
for _ in $(seq 40); do title=$(xdotool getwindowname "$W"); [ "$title" = "one.pdf — Pagix Viewer" ] && break; sleep 0.5; done
[ "$title" = "one.pdf — Pagix Viewer" ] || fail "the dialog did not open one.pdf; the window's title is \"$title\""
sleep 8
reopened=$(rss $P)
[ -n "${SHOT:-}" ] && scrot --overwrite "$SHOT-reopened.png"
kill $P; wait $P 2>/dev/null
echo "RSS fresh one-page $fresh MB; long document loaded $loaded MB; one-page opened after it $reopened MB ($((reopened - fresh)) MB over fresh)"
EOF
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1400x900x24" "$work/drive.sh" "$BUILD/src/app/pagix-viewer" "$work" "$ROUNDS"
