#!/bin/bash
# Runs a command on an X server of its own: RunUnderXvfb.sh COMMAND [ARGS...]. Xvfb picks a free
# display itself and says which (-displayfd), so tests started at the same moment never race for
# one display number, as two "xvfb-run -a" do.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/tavik-xvfb-XXXXXX")
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$dir/display" 2>"$dir/log" &
server=$!
cleanup() { kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; rm -rf "$dir"; }
trap cleanup EXIT
for _ in $(seq 200); do
    [ -s "$dir/display" ] && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
display=$(tr -dc '0-9' <"$dir/display")
if [ -z "$display" ]; then
    echo "RunUnderXvfb: Xvfb did not start" >&2
    cat "$dir/log" >&2
    exit 1
fi
DISPLAY=":$display" XAUTHORITY=/dev/null "$@"
