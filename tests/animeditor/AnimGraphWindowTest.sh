#!/bin/bash
# Under an X server of its own: builds a two-node graph with the mouse and the keyboard, saves
# it with Ctrl+S, quits, and has the runtime play the saved file.
set -u
EDITOR=$1
SRC=$(pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cd "$WORK" || exit 1
ln -s "$SRC/Data" Data
FILE="$WORK/two.eap"
# A step the editor missed must fail the test, not hang it.
timeout -k 5 100 "$EDITOR" --load "$FILE" >"$WORK/out.txt" 2>&1 &
PID=$!
WID=$(timeout 30 xdotool search --sync --name "Tavik animation graph" | head -1)
if [ -z "$WID" ]; then
    echo "the editor's window did not appear"
    kill "$PID" 2>/dev/null
    cat "$WORK/out.txt"
    exit 1
fi
sleep 1
xdotool windowactivate --sync "$WID" 2>/dev/null || xdotool windowfocus "$WID"
eval "$(xdotool getwindowgeometry --shell "$WID")"
# Points of the 1024 x 768 reference screen, scaled to the window.
at() { xdotool mousemove --window "$WID" $(($1 * WIDTH / 1024)) $(($2 * HEIGHT / 768)); sleep 0.4; }
click() { at "$1" "$2"; xdotool click 1; sleep 0.9; }
drag() {  # button x0 y0 x1 y1
    at "$2" "$3"; xdotool mousedown "$1"; sleep 0.3
    at $((($2 + $4) / 2)) $((($3 + $5) / 2))
    at "$4" "$5"; xdotool mouseup "$1"; sleep 0.7
}
click 924 109              # a node at the view centre: Node0, the start node
drag 1 512 384 300 384     # dragged to the left
click 924 109              # Node1 at the centre
drag 3 300 384 512 384     # right-drag: a link Node0 -> Node1
xdotool key ctrl+s; sleep 0.7
click 924 542              # Quit: saved, so no question
wait "$PID"
STATUS=$?
fail=0
[ "$STATUS" = 0 ] || { echo "editor exit status $STATUS"; fail=1; }
[ -f "$FILE" ] || { echo "no project was saved"; cat "$WORK/out.txt"; exit 1; }
"$EDITOR" --play "$FILE" --seconds 1 >"$WORK/play.txt" 2>&1 || { echo "the runtime did not play it"; fail=1; }
expect() {
    if ! grep -q -- "$1" "$2"; then
        echo "missing from $2: $1"
        fail=1
    fi
}
expect '<StartNode val="Node0">' "$FILE"
expect '<AnimNode val="Node1">' "$FILE"
expect '^node Node0$' "$WORK/play.txt"
[ "$fail" = 0 ] || { cat "$FILE" "$WORK/play.txt" "$WORK/out.txt"; }
exit "$fail"
