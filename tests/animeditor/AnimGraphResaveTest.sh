#!/bin/bash
# The batch resave of the bundled graph: loading and writing again changes nothing the second
# time, the runtime plays what was written, and a file that is not a graph fails loudly.
set -u
TOOL=$1
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
fail() { echo "FAIL: $*"; exit 1; }

"$TOOL" --resave Data/Meshes/Walker.eap "$WORK/one.eap" || fail "resave of Walker.eap"
"$TOOL" --resave "$WORK/one.eap" "$WORK/two.eap" || fail "resave of the resaved file"
cmp -s "$WORK/one.eap" "$WORK/two.eap" || { diff "$WORK/one.eap" "$WORK/two.eap"; fail "a second resave changed the file"; }
grep -q '<Name val=' "$WORK/one.eap" || fail "no nodes written"

# The runtime plays what was written as it plays the original (the start node begins at a random
# phase, so the events' times may differ: the nodes entered may not).
"$TOOL" --play "$WORK/one.eap" --seconds 2 >"$WORK/play.txt" || { cat "$WORK/play.txt"; fail "the runtime cannot play the resaved graph"; }
"$TOOL" --play Data/Meshes/Walker.eap --seconds 2 >"$WORK/play0.txt" || fail "the runtime cannot play Walker.eap"
grep '^node' "$WORK/play.txt" >"$WORK/nodes.txt"
grep '^node' "$WORK/play0.txt" >"$WORK/nodes0.txt"
[ -s "$WORK/nodes0.txt" ] || fail "the original graph entered no node"
cmp -s "$WORK/nodes.txt" "$WORK/nodes0.txt" || { diff "$WORK/nodes0.txt" "$WORK/nodes.txt"; fail "the resaved graph plays differently"; }

printf 'not a graph' >"$WORK/bad.eap"
"$TOOL" --resave "$WORK/bad.eap" "$WORK/out.eap" 2>"$WORK/err.txt" && fail "a broken file resaved"
[ -s "$WORK/err.txt" ] || fail "no message for a broken file"
[ -e "$WORK/out.eap" ] && fail "a broken file left an output"
"$TOOL" --resave Data/Meshes/Walker.eap "$WORK/no/such/dir/x.eap" 2>/dev/null && fail "an unwritable output reported success"
echo "ok"
