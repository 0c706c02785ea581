#!/bin/sh
# Interleaved rounds of ours (bench_models, off-screen and windowed) and the peer (peer_figures)
# for the empty frame, 1 figure and 50 figures; one line per run. The machine is shared, so read
# ranges over the rounds, not one figure. Run under one X server so both windows share it:
#   xvfb-run -a -s "-screen 0 1024x768x24" bench/peer/side_by_side.sh build [rounds=5]
build=${1:-build}
rounds=${2:-5}
ours="$build/bench/bench_models"
peer="$build/bench/peer/peer_figures"
[ -x "$ours" ] && [ -x "$peer" ] || { echo "build bench_models and peer_figures first" >&2; exit 1; }
round=1
while [ "$round" -le "$rounds" ]; do
  for n in 0 1 50; do
    for bm in BM_SkinnedFigures BM_SkinnedFiguresWindowed; do
      "$ours" --benchmark_filter="^$bm/$n/" --benchmark_min_time=2 2>/dev/null |
        awk -v r="$round" -v n="$n" -v bm="$bm" '$1 ~ /real_time/ {
          cpu = ""; for (i = 1; i <= NF; ++i) if ($i ~ /^process_cpu_ms_per_frame=/) { split($i, a, "="); cpu = a[2] }
          printf "round=%s figures=%s side=%s ms_per_frame=%s cpu_ms_per_frame=%.2f\n", r, n, (bm ~ /Windowed/ ? "ours-window" : "ours-offscreen"), $2, cpu }'
    done
    "$peer" "$n" 3 2>/dev/null | awk -v r="$round" '/^peer / {
      for (i = 1; i <= NF; ++i) { split($i, a, "="); v[a[1]] = a[2] }
      printf "round=%s figures=%s side=peer-window ms_per_frame=%s cpu_ms_per_frame=%s\n", r, v["figures"], v["ms_per_frame"], v["process_cpu_ms_per_frame"] }'
  done
  round=$((round + 1))
done
