#!/usr/bin/env bash
# Memory given back: RSS with a one-page document fresh, then after a while on a 1008-page document
# (paging, zoom, searches) with the one-page document opened through the file dialog in the same
# window. Prints the three RSS values in MiB and the difference to the fresh start. The documents
# are those of long_document.sh.
#   bench/reopen_memory.sh [rounds=3] [document.pdf]
# Uses xdotool and, with SHOT=path/prefix, scrot for screenshots (scripts/setup installs both);
# drawn in software at 1400x900, where the dialog lists the one-page file first (its row is clicked).
set -euo pipefail
ROUNDS="${1:-3}"
DOC="${2:-}"
source "$(dirname "${BASH_SOURCE[0]}")/long_document.sh"
mv "$work/one.pdf" "$work/a1.pdf"
cat >"$work/drive.sh" <<'EOF'
#!/usr/bin/env bash
set -u
APP="$1"; DIR="$2"; ROUNDS="$3"
export PAGIX_SOFTWARE_RENDERING=1
cd "$DIR"
rss() { echo $(($(awk '/^VmRSS:/{print $2}' "/proc/$1/status") / 1024)); }
"$APP" "$DIR/a1.pdf" 2>/dev/null & P=$!
sleep 8; fresh=$(rss $P); kill $P; wait $P 2>/dev/null
"$APP" "$DIR/long.pdf" 2>/dev/null & P=$!
W=""
for _ in $(seq 40); do W=$(xdotool search --onlyvisible --pid $P --name Pagix | tail -1); [ -n "$W" ] && break; sleep 0.5; done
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
[ -n "${SHOT:-}" ] && scrot --overwrite "$SHOT-loaded.png"
xdotool key Escape ctrl+o; sleep 2
xdotool mousemove 339 306 click --repeat 2 --delay 80 1; sleep 8
reopened=$(rss $P)
[ -n "${SHOT:-}" ] && scrot --overwrite "$SHOT-reopened.png"
kill $P; wait $P 2>/dev/null
echo "RSS fresh one-page $fresh MB; long document loaded $loaded MB; one-page opened after it $reopened MB ($((reopened - fresh)) MB over fresh)"
EOF
chmod +x "$work/drive.sh"
xvfb-run -a -s "-screen 0 1400x900x24" "$work/drive.sh" "$BUILD/src/app/pagix-viewer" "$work" "$ROUNDS"
