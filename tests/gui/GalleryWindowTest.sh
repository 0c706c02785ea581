#!/bin/bash
# Under an X server of its own: clicks and types into the gallery through the X server, then
# checks the widget tree the viewer prints when it closes.
set -u
VIEW=$1
OUT=$(mktemp)
trap 'rm -f "$OUT"' EXIT
"$VIEW" --gui Data/GUI/Gallery.txt --samples --frames 3000 --dump >"$OUT" 2>&1 &
PID=$!
WID=$(timeout 30 xdotool search --sync --name "Tavik view: GUI" | head -1)
if [ -z "$WID" ]; then
    echo "the viewer's window did not appear"
    kill "$PID" 2>/dev/null
    cat "$OUT"
    exit 1
fi
sleep 1
eval "$(xdotool getwindowgeometry --shell "$WID")"
# Clicks at points of the 1024 x 768 reference screen (the description file's pixels), scaled
# to the window, spaced beyond the double-click time.
click() {
    xdotool mousemove --window "$WID" $(($1 * WIDTH / 1024)) $(($2 * HEIGHT / 768)) click 1
    sleep 0.7
}
click 242 139    # the toggle button
click 60 173     # the check box's box
click 177 204    # the edit box, then type into it
xdotool type --delay 40 "abc"
sleep 0.5
xdotool key Return   # ends the typing (the box gives up the focus)
sleep 0.5
xdotool key Escape   # nothing has focus: the viewer closes and prints the tree
wait "$PID"
STATUS=$?
fail=0
expect() {
    if ! grep -q -- "$1" "$OUT"; then
        echo "missing from the dump: $1"
        fail=1
    fi
}
[ "$STATUS" = 0 ] || { echo "viewer exit status $STATUS"; fail=1; }
expect 'Button "btnToggle" "Toggle" .* value=1 '
expect 'CheckBox "chkOption" "Check box" .* value=1 '
expect 'EditBox "edtName" "Type hereabc" '
expect 'event btnToggle 2'
expect 'event edtName 5'
[ "$fail" = 0 ] || cat "$OUT"
exit "$fail"
