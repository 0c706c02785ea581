#!/usr/bin/env bash
# Rewrites the fuzz seeds in fuzz/corpus/<target>/ and the dictionaries in fuzz/dict/: seeds of
# the formats we write ourselves come from tavik-fuzz-seeds (built in build/), the others are the
# small files of the data tree (made by tavik-gen-assets and tavik-mesh); dictionaries are the
# keywords our readers look for, taken from the data tree and the readers' sources.
#   scripts/make-fuzz-corpus.sh
# Environment: SEEDS_BUILD (the build folder tavik-fuzz-seeds is built in, default build; the
# fuzz build, build-fuzz, works as well).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
case "${1:-}" in
  -h|--help) sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
  "") ;;
  *) echo "make-fuzz-corpus.sh: takes no arguments, not '$1'" >&2; exit 2 ;;
esac

export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
seeds_build=${SEEDS_BUILD:-build}
[ -f "$seeds_build/CMakeCache.txt" ] || cmake -S . -B "$seeds_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice cmake --build "$seeds_build" -j2 --target tavik-fuzz-seeds >/dev/null

rm -rf fuzz/corpus fuzz/dict
mkdir -p fuzz/corpus fuzz/dict
"$seeds_build/fuzz/tavik-fuzz-seeds" fuzz/corpus

# Small files of the data tree, by target; larger ones would only slow the fuzzers down.
copy_small() {  # target max-bytes files...
  local target=$1 max=$2
  shift 2
  mkdir -p "fuzz/corpus/$target"
  for f in "$@"; do
    [ -f "$f" ] && [ "$(stat -c %s "$f")" -le "$max" ] && cp "$f" "fuzz/corpus/$target/$(basename "$f")"
  done
  return 0
}
shopt -s nullglob globstar nocaseglob
copy_small fuzz_ini 4096 Data/cfg/*.txt
copy_small fuzz_image 2048 Data/Digits/*.jpg Data/Textures/*.png
copy_small fuzz_effect 4096 Data/Shaders/**/*.fx
copy_small fuzz_eap 4096 Data/**/*.eap
copy_small fuzz_emd 12288 Data/**/*.emd
copy_small fuzz_esa 16384 Data/**/*.esa
copy_small fuzz_efa 16384 Data/**/*.efa
copy_small fuzz_gui 4096 Data/Editor/*_GUI.txt "Data/Editor/Node GUI"/*.txt Data/GUI/Gallery.txt
copy_small fuzz_skin 8192 Data/GUI/Skin.txt
copy_small fuzz_font 4096 Data/GUI/FontWidth.ini
copy_small fuzz_brushes 8192 Data/Editor/Brushes.txt
# Whole scenes make a slow run (the target plays each one); every node of the demo scenes
# becomes a scene of its own instead.
mkdir -p fuzz/corpus/fuzz_scene
python3 - Data/Scene.xml Data/Scenes/*.xml <<'PY'
import copy, os, sys, xml.etree.ElementTree as ET
seen = set()
for path in sys.argv[1:]:
    root = ET.parse(path).getroot()
    objects = root.find("SceneObjects")
    if objects is None:
        continue
    for node in list(objects):
        kind = node.find("Type").get("val", "") if node.find("Type") is not None else ""
        if kind in seen:
            continue
        seen.add(kind)
        scene = copy.deepcopy(root)
        scene_objects = scene.find("SceneObjects")
        for child in list(scene_objects):
            scene_objects.remove(child)
        scene_objects.append(copy.deepcopy(node))
        count = scene.find("NumofNodes")
        if count is not None:
            count.set("val", "1")
        name = "".join(c for c in kind if c.isalnum()) or "node"
        text = ET.tostring(scene, encoding="unicode")
        # The demo's terrain alone is hundreds of kilobytes, and libFuzzer lets inputs grow to
        # the largest seed: the small terrain scenes below stand in for it.
        if len(text) > 16384:
            continue
        with open(os.path.join("fuzz/corpus/fuzz_scene", name + ".xml"), "w") as out:
            out.write(text)
PY
for f in fuzz/corpus/fuzz_terrain/*.xml; do
  [ "$(stat -c %s "$f")" -le 16384 ] && cp "$f" "fuzz/corpus/fuzz_scene/terrain_$(basename "$f")"
done
shopt -u nocaseglob

# Dictionaries: one quoted keyword a line.
quote() { sort -u | sed 's/\\/\\\\/g; s/"/\\"/g; s/.*/"&"/'; }
{
  cat Data/Scene.xml Data/Scenes/*.xml | grep -o '<[A-Za-z_][A-Za-z0-9_]*' | sed 's/^<//'
  printf '%s\n' 'val="' '</' '/>' '<?xml version="1.0"?>' 'm11' 'm43'
} | quote >fuzz/dict/fuzz_scene.dict
{
  grep -ho '"[A-Za-z_][A-Za-z0-9_]*"' src/render/EffectFile.cpp src/render/EffectStates.cpp | tr -d '"'
  cat Data/Shaders/**/*.fx | grep -o '[A-Za-z_][A-Za-z0-9_]*' | sort | uniq -c | awk '$1 >= 3 {print $2}'
  printf '%s\n' '{' '}' '<' '>' '=' ';' '//' '/*' '*/'
} | quote >fuzz/dict/fuzz_effect.dict
{
  grep -ho '"[A-Za-z_][A-Za-z0-9_]*"' src/saver/SaverSettings.cpp | tr -d '"'
  printf '%s\n' '[settings]' '[DIALOG]' '=' 'true' 'false' '0x' ';' '#'
} | quote >fuzz/dict/fuzz_ini.dict
{
  grep -ho '"[A-Za-z_][A-Za-z0-9_]*"' src/gui/GuiDescription.cpp | tr -d '"'
  cat Data/Editor/*_GUI.txt "Data/Editor/Node GUI"/*.txt | grep -o '^ *[A-Za-z]*' | tr -d ' '
  printf '%s\n' 'Window' 'begin' 'end' '"' '0x' '-1'
} | grep -v '^$' | quote >fuzz/dict/fuzz_gui.dict
{
  grep -ho '<[A-Za-z_][A-Za-z0-9_]*' fuzz/corpus/fuzz_terrain/*.xml | sed 's/^<//'
  grep -ho '"[A-Za-z_][A-Za-z0-9_]*"' src/nodes/terrain/*.cpp | tr -d '"'
  printf '%s\n' 'val="' '</' '/>' 'Terrain' 'Grass' 'Decals' 'GlobalShadow' 'Ground'
} | quote >fuzz/dict/fuzz_terrain.dict
{
  grep -ho '"[A-Za-z_][A-Za-z0-9_]*"' src/editor/export/ExportSettings.cpp | tr -d '"'
  printf '%s\n' '[EXPORT]' '[DIALOG]' '[DIGITS]' '[LOADER]' '=' '..' 'Data/' '\' '/' ';'
} | quote >fuzz/dict/fuzz_export_ini.dict
printf '%s\n' 'FullScreen=' 'Width=' 'Heigth=' 'BitCount=' 'ZBuffer_Depth=' 'MultiSampleType=' 'Brightness=' \
  '0x' '-' '1' '0' '16' '24' '32' '800' '600' | quote >fuzz/dict/fuzz_video_ini.dict
echo "seeds: $(find fuzz/corpus -type f | wc -l) files, $(du -sk fuzz/corpus | cut -f1) KiB"
