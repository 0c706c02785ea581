#!/usr/bin/env bash
# From a fresh clone to a running screensaver: installs what is missing, builds, generates the
# data, packs Data into the saver and runs it in a test window (Space ends it). Without a display
# it records frames into a folder instead and says where they are.
#   scripts/demo.sh                 the test window, or frames when there is no display
#   scripts/demo.sh --record [N]    N frames (default 150) into build/demo/frames either way
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

record=0
frames=150
if [ "${1:-}" = "--record" ]; then
  record=1
  [ -n "${2:-}" ] && frames="$2"
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  record=1
fi

bash scripts/install-deps.sh

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
build="${TAVIK_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavik-saver tavik-pack tavik-gen-assets

"$build/tools/assets/tavik-gen-assets" --data Data

out="$build/demo"
mkdir -p "$out"
"$build/tools/pack/tavik-pack" create "$out/Data.rar" Data
"$build/tools/pack/tavik-pack" append "$build/src/app/tavik-saver" "$out/Data.rar" "$out/tavik-saver"
echo "The packed saver is $out/tavik-saver"

if [ "$record" = 1 ]; then
  rm -rf "$out/frames"
  "$out/tavik-saver" --record "$out/frames" --frames "$frames" --size 640x480
  echo "Frames: $out/frames/frame_0000.png ... (the cameras in $out/frames/camera.txt)"
else
  echo "Running in a test window; Space ends it."
  "$out/tavik-saver" /t
fi
