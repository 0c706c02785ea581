#!/usr/bin/env bash
# Builds the Debian package from the build and checks its control fields and its contents.
#   PackageTest.sh BUILD_DIR
set -euo pipefail
build="$1"
out="$(mktemp -d "${TMPDIR:-/tmp}/tavik-package-XXXXXX")"
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
deb="$(ls "$out"/tavik_*_*.deb)"

fail=0
field() { dpkg-deb -f "$deb" "$1"; }
check() {  # check WHAT ACTUAL PATTERN
  if ! grep -Eq -- "$3" <<<"$2"; then echo "$1: '$2' does not match '$3'"; fail=1; fi
}
check Package "$(field Package)" '^tavik$'
check Architecture "$(field Architecture)" "^$(dpkg --print-architecture)$"
check Section "$(field Section)" '^graphics$'
check Maintainer "$(field Maintainer)" '.+ <.+>'
# The dependencies were computed from the programs' libraries, not written by hand.
depends="$(field Depends)"
for lib in libc6 libsdl2-2.0-0 libopenal1 libtinyxml2 libassimp libepoxy0; do
  check Depends "$depends" "(^|, )$lib"
done
dpkg-deb -I "$deb" >/dev/null

contents="$(dpkg-deb -c "$deb" | awk '{ print $6, $7, $8 }')"
for path in ./usr/bin/tavik-saver ./usr/bin/tavik-view ./usr/share/tavik/Data/Scene.xml \
            ./usr/share/xscreensaver/config/tavik-saver.xml ./usr/share/man/man1/tavik-saver.1 \
            ./usr/share/applications/tavik-view.desktop; do
  check contents "$(grep -F -- "$path" <<<"$contents" | head -1)" "^$path"
done
check link "$(grep -F ./usr/libexec/xscreensaver/tavik-saver <<<"$contents")" '-> \.\./\.\./bin/tavik-saver$'
# Nothing outside /usr, nothing of the build.
check prefix "$(grep -v '^\./usr' <<<"$contents" | grep -v '^\./ ' || true)" '^(\./)?$'
[ "$fail" = 0 ] && echo "package $(basename "$deb") OK"
exit "$fail"
