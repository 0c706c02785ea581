#!/bin/bash
# Under an X server of its own: creates a model from its type button and saves; drags it with the
# manipulator and saves; undoes the drag and saves (the file must equal the first save); undoes
# the creation and saves (no model left); quits. Every step waits on what the editor shows (its
# title, its files) rather than on time, so a loaded machine only makes it slower. Works on a
# copy of the Data folder, so the tree's own scenes are never written.
set -u
EDITOR=$1
WORK=$(mktemp -d)
PID=
cleanup() {
    [ -n "$PID" ] && kill "$PID" 2>/dev/null
    rm -rf "$WORK"
}
trap cleanup EXIT
cp -r Data "$WORK/Data"
SCENE="$WORK/Data/Scenes/Empty.xml"
cat >"$SCENE" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<Scene>
</Scene>
XML
OUT="$WORK/out.txt"
(cd "$WORK" && exec "$EDITOR" --data Data Data/Scenes/Empty.xml) >"$OUT" 2>&1 &
PID=$!
LIMIT=${TAVIK_WINDOW_TEST_WAIT:-60}   # seconds any one step may take

fail() {
    echo "$1"
    cat "$OUT" "$WORK/Log.txt" 2>/dev/null
    exit 1
}
# Waits until a window title matches the pattern; false after the limit.
wait_title() {
    local end=$((SECONDS + ${2:-$LIMIT}))
    while [ "$SECONDS" -lt "$end" ]; do
        xdotool search --name "$1" >/dev/null 2>&1 && return 0
        kill -0 "$PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
CLEAN='^Tavik - Empty\.xml$'
DIRTY='^Tavik - Empty\.xml \*$'

# The window can appear and go while the toolkit sets up, so the search is repeated.
WID=
end=$((SECONDS + LIMIT))
while [ -z "$WID" ] && [ "$SECONDS" -lt "$end" ]; do
    WID=$(xdotool search --name "$CLEAN" 2>/dev/null | head -1)
    kill -0 "$PID" 2>/dev/null || break
    [ -n "$WID" ] || sleep 0.1
done
[ -n "$WID" ] || fail "the editor's window did not appear"
# Without a window manager nobody gives the window the keyboard: the test does.
xdotool windowfocus --sync "$WID" 2>/dev/null
eval "$(xdotool getwindowgeometry --shell "$WID")"
# Points of the 1024 x 768 reference screen, and fractions of the window.
at() { xdotool mousemove --window "$WID" $(($1 * WIDTH / 1024)) $(($2 * HEIGHT / 768)); }
at_fraction() { xdotool mousemove --window "$WID" $(($1 * WIDTH / 1000)) $(($2 * HEIGHT / 1000)); }
# A key chord, then its effect on the title.
chord() {
    xdotool key "$1"
    wait_title "$2" || fail "$1 did not give the title $2"
}
save_as() {
    chord ctrl+s "$CLEAN"
    cp "$SCENE" "$WORK/$1"
}

# Mouse moves before the editor's loop runs are not seen: click again only when a whole wait
# went by without the model appearing.
made=
for try in 1 2 3; do
    at 133 73; xdotool click 1       # the "Model" type button of the first sheet
    wait_title "$DIRTY" $((LIMIT / 3)) && { made=1; break; }
    echo "the type button click made no model; clicking again"
done
[ -n "$made" ] || fail "no unsaved mark after creating a model"
save_as created.xml
grep -q '"Model_0"' "$WORK/created.xml" || fail "the first save has no Model_0"

# The new model sits at the middle of the view with its handles on: the z handle runs to the
# left along the middle row. A press is only a grab when the editor sees it before the mouse
# moves on, so the drag is tried again, holding the press longer, until the model has moved.
moved=
for hold in 0.3 1 3 8; do
    at_fraction 450 500
    xdotool mousedown 1
    sleep "$hold"
    for x in 440 420 400 380 360; do
        at_fraction "$x" 500
        sleep 0.05
    done
    sleep "$hold"
    xdotool mouseup 1
    wait_title "$DIRTY" 10 && { moved=1; break; }
    echo "the drag held for $hold s moved nothing; holding longer"
done
[ -n "$moved" ] || fail "dragging the z handle did not move the model"
save_as dragged.xml
cmp -s "$WORK/created.xml" "$WORK/dragged.xml" && fail "the dragged model was saved where it was created"

chord ctrl+z "$DIRTY"
save_as undone-drag.xml
cmp "$WORK/created.xml" "$WORK/undone-drag.xml" || fail "undoing the drag did not give back the first save"

chord ctrl+z "$DIRTY"
save_as undone-create.xml
grep -q 'Model_0' "$WORK/undone-create.xml" && fail "the undone model was saved"

at 990 17; xdotool click 1   # Quit
end=$((SECONDS + LIMIT))
while kill -0 "$PID" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
kill -0 "$PID" 2>/dev/null && fail "the editor did not quit"
wait "$PID"
STATUS=$?
PID=
[ "$STATUS" = 0 ] || fail "editor exit status $STATUS"
exit 0
