#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UBSan in build-fuzz/ and runs them one
# after the other, each for SECONDS (default 60), starting from fuzz/corpus/<target>/ and the
# dictionary fuzz/dict/<target>.dict when there is one. What a run adds to the corpus stays in
# build-fuzz/corpus/<target>/; a crash (or leak, or timeout) is kept in fuzz/crashes/<target>/.
# At the end a table gives each target's executions, executions a second and coverage at the
# start and at the end of its run; the whole log of each run is in build-fuzz/logs/.
#
#   scripts/fuzz.sh                 every target, 60 s each
#   scripts/fuzz.sh fuzz_packed 240 one target for 4 minutes
#   scripts/fuzz.sh all 240         every target for 4 minutes (unattended)
#
# Environment: FUZZ_JOBS (build jobs, default 2), FUZZ_NICE (niceness of the runs, default 0),
# FUZZ_MAX_LEN (longest input; by default the largest seed), FUZZ_RSS_MB (memory limit, default 2048),
# FUZZ_BUILD=0 (run the targets as built, e.g. while another build of build-fuzz/ is running).
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
}

target=all
seconds=60
case "${1:-}" in
  -h|--help) usage; exit 0 ;;
  -*) echo "fuzz.sh: unknown option: $1" >&2; usage >&2; exit 2 ;;
  "") ;;
  *) target=$1 ;;
esac
if [ $# -ge 2 ]; then
  seconds=$2
  if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
    echo "fuzz.sh: SECONDS must be a positive whole number, not '$seconds'" >&2
    usage >&2
    exit 2
  fi
fi
if [ $# -gt 2 ]; then
  echo "fuzz.sh: too many arguments" >&2; usage >&2; exit 2
fi

mapfile -t all_targets < <(sed -n 's/^tavik_fuzzer(\(fuzz_[A-Za-z0-9_]*\).*/\1/p' fuzz/CMakeLists.txt)
if [ "$target" = all ]; then
  targets=("${all_targets[@]}")
else
  found=0
  for t in "${all_targets[@]}"; do [ "$t" = "$target" ] && found=1; done
  if [ $found = 0 ]; then
    echo "fuzz.sh: no target '$target'; the targets are: ${all_targets[*]}" >&2
    exit 2
  fi
  targets=("$target")
fi

for tool in clang clang++; do
  command -v $tool >/dev/null || { echo "fuzz.sh: $tool is needed and not installed" >&2; exit 1; }
done

build=build-fuzz
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1
if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTAVIK_SANITIZE=ON -DTAVIK_BENCH=OFF >/dev/null || exit 1
fi
if [ "${FUZZ_BUILD:-1}" != 0 ]; then
  nice cmake --build "$build" -j"${FUZZ_JOBS:-2}" --target "${targets[@]}" || exit 1
fi

export ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS="suppressions=$root/fuzz/lsan.supp"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
mkdir -p "$build/logs"
failed=0
rows=()
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  crashes="fuzz/crashes/$t"
  mkdir -p "$corpus" "$crashes"
  seeds=()
  [ -d "fuzz/corpus/$t" ] && seeds=("fuzz/corpus/$t")
  dict=()
  [ -f "fuzz/dict/$t.dict" ] && dict=("-dict=fuzz/dict/$t.dict")
  extra=()
  # libsndfile leaks the Vorbis headers it refuses (fuzz/lsan.supp); with leak checks on, every
  # such input costs a whole-process leak scan, so the sound target checks leaks at exit only.
  [ "$t" = fuzz_sound ] && extra=(-detect_leaks=0)
  maxlen=()
  [ -n "${FUZZ_MAX_LEN:-}" ] && maxlen=("-max_len=$FUZZ_MAX_LEN")
  log="$build/logs/$t.log"
  echo "== $t: $seconds s"
  nice -n "${FUZZ_NICE:-0}" "$build/fuzz/$t" "$corpus" "${seeds[@]}" "${dict[@]}" \
    -max_total_time="$seconds" "${maxlen[@]}" "${extra[@]}" -timeout=10 \
    -rss_limit_mb="${FUZZ_RSS_MB:-2048}" -print_final_stats=1 -artifact_prefix="$crashes/" >"$log" 2>&1
  status=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
  first=$(grep -m1 -o 'cov: [0-9]*' "$log" | grep -o '[0-9]*')
  last=$(grep -o 'cov: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*')
  verdict=ok
  if [ $status -ne 0 ]; then
    verdict="FOUND (see $log, $crashes/)"
    failed=1
  fi
  rows+=("$(printf '%-16s %12s %8s %9s %9s  %s' "$t" "${runs:-?}" "${rate:-?}" "${first:-?}" "${last:-?}" "$verdict")")
  rmdir "$crashes" 2>/dev/null
done

echo
printf '%-16s %12s %8s %9s %9s  %s\n' target executions exec/s cov-start cov-end result
printf '%s\n' "${rows[@]}"
exit $failed
