#!/usr/bin/env bash
# Builds the Debian package tavik_VERSION_ARCH.deb in build/ (install it with
# "sudo apt install ./build/tavik_*.deb", remove it with "sudo apt remove tavik").
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash scripts/install-deps.sh
build="${TAVIK_BUILD:-build}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" --target tavik-saver tavik-view tavik-scene tavik-mesh tavik-pack \
  tavik-saver-man tavik-view-man tavik-scene-man tavik-mesh-man tavik-pack-man
(cd "$build" && cpack -G DEB)
ls "$build"/tavik_*.deb
