#!/bin/bash
# Under an X server of its own: creates a model from its type button, saves, undoes the
# creation, saves again, and checks both saved files and the unsaved mark of the title. Works on
# a copy of the Data folder, so the tree's own scenes are never written.
set -u
EDITOR=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
cp -r Data "$WORK/Data"
cat >"$WORK/Data/Scenes/Empty.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Scene>
</Scene>
XML
OUT="$WORK/out.txt"
(cd "$WORK" && exec "$EDITOR" --data Data Data/Scenes/Empty.xml) >"$OUT" 2>&1 &
PID=$!
WID=$(timeout 30 xdotool search --sync --name "Tavik - Empty.xml" | head -1)
if [ -z "$WID" ]; then
    echo "the editor's window did not appear"
    kill "$PID" 2>/dev/null
    cat "$OUT"
    exit 1
fi
# Without a window manager nobody gives the window the keyboard: the test does.
xdotool windowfocus --sync "$WID" 2>/dev/null
sleep 1.5
eval "$(xdotool getwindowgeometry --shell "$WID")"
# Points of the 1024 x 768 reference screen, scaled to the window.
at() { xdotool mousemove --window "$WID" $(($1 * WIDTH / 1024)) $(($2 * HEIGHT / 768)); }
fail=0
at 133 73; xdotool click 1; sleep 2           # the "Model" type button of the first sheet
xdotool search --name "Tavik - Empty.xml \*" >/dev/null || { echo "no unsaved mark after creating"; fail=1; }
xdotool key ctrl+s; sleep 2
cp "$WORK/Data/Scenes/Empty.xml" "$WORK/created.xml"
xdotool search --name "Tavik - Empty.xml$" >/dev/null || { echo "the title still shows unsaved changes after saving"; fail=1; }
xdotool key ctrl+z; sleep 2
xdotool key ctrl+s; sleep 2
xdotool search --name "Tavik - Empty.xml$" >/dev/null || { echo "the title still shows unsaved changes"; fail=1; }
at 990 17; xdotool click 1   # Quit
wait "$PID"
STATUS=$?
[ "$STATUS" = 0 ] || { echo "editor exit status $STATUS"; fail=1; }
grep -q '"Model_0"' "$WORK/created.xml" || { echo "the first save has no Model_0"; fail=1; }
grep -q 'Model_0' "$WORK/Data/Scenes/Empty.xml" && { echo "the undone model was saved"; fail=1; }
[ "$fail" = 0 ] || cat "$OUT" "$WORK/Log.txt"
exit "$fail"
