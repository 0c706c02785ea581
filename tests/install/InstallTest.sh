#!/usr/bin/env bash
# Installs the build into a staging folder as a package would (prefix /usr) and checks what a
# user gets: the files in their places, and the installed saver, started from elsewhere with no
# hint, finding its data and recording a frame of the demo scene.
#   InstallTest.sh BUILD_DIR
set -euo pipefail
build="$1"
stage="$(mktemp -d "${TMPDIR:-/tmp}/tavik-install-XXXXXX")"
trap 'rm -rf "$stage"' EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >"$stage.log" 2>&1 || { cat "$stage.log"; rm -f "$stage.log"; exit 1; }
rm -f "$stage.log"
root="$stage/usr"

fail=0
expect() {
  if [ ! -e "$root/$1" ]; then echo "missing: /usr/$1"; fail=1; fi
}
for p in tavik-saver tavik-view tavik-scene tavik-mesh tavik-pack; do
  expect "bin/$p"
  [ -x "$root/bin/$p" ] || { echo "not executable: bin/$p"; fail=1; }
  expect "share/man/man1/$p.1"
  grep -q "^\.TH $p 1" "$root/share/man/man1/$p.1" 2>/dev/null || { echo "no manual header in $p.1"; fail=1; }
done
expect libexec/xscreensaver/tavik-saver
expect share/xscreensaver/config/tavik-saver.xml
expect share/tavik/Data/Scene.xml
expect share/tavik/Data/Shaders
expect share/tavik/Data/cfg/settings.txt
expect share/applications/tavik-view.desktop
expect share/icons/hicolor/scalable/apps/tavik.svg
grep -q 'gl="yes"' "$root/share/xscreensaver/config/tavik-saver.xml" || { echo "the configuration is not marked GL"; fail=1; }
# The daemon's copy is the program in bin/, so both find the same data.
[ "$(readlink -f "$root/libexec/xscreensaver/tavik-saver")" = "$(readlink -f "$root/bin/tavik-saver")" ] ||
  { echo "libexec/xscreensaver/tavik-saver is not the program in bin/"; fail=1; }
# Nothing of the build or the source tree is installed.
if find "$root" -name '*.a' -o -name 'CMakeFiles' -o -name '*_test*' | grep -q .; then
  echo "build files installed:"; find "$root" -name '*.a' -o -name 'CMakeFiles' -o -name '*_test*'; fail=1
fi
[ "$fail" = 0 ] || exit 1

# Each installed path to the saver records the demo scene from a folder that has no Data.
for saver in bin/tavik-saver libexec/xscreensaver/tavik-saver; do
  out="$stage/rec-$(basename "$(dirname "$saver")")"
  (cd "$stage" && env -u TAVIK_DATA -u XSCREENSAVER_WINDOW "$root/$saver" --record "$out" --frames 3 --size 64x48 \
     >"$out.stdout" 2>"$out.stderr") || { echo "$saver failed:"; cat "$out.stderr"; exit 1; }
  [ -s "$out/frame_0002.png" ] || { echo "$saver wrote no frame"; cat "$out.stderr"; exit 1; }
  if grep -q 'not in the packed data' "$out.stderr"; then echo "$saver did not find its data:"; cat "$out.stderr"; exit 1; fi
  # The demo scene's director names the camera it shows; an empty scene has none.
  if ! awk 'NR > 1 && $8 != "-" { found = 1 } END { exit !found }' "$out/camera.txt"; then
    echo "$saver recorded no camera of the demo scene:"; cat "$out/camera.txt"; exit 1
  fi
done
echo "installed tree and saver OK"
