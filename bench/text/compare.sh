#!/usr/bin/env bash
# The layout speed of this tree against another commit's, on the same inputs.
#
#   bench/text/compare.sh [REV] [ROUNDS]     REV defaults to HEAD^, ROUNDS to 5
#
# Builds bench_text twice from this tree's bench/text/layout_bench.cpp: once with
# this tree's text engine (in BUILD, default ./build, which also builds the demo
# magazine both read), once with REV's engine (REV's sources, exported with
# `git archive` into a scratch folder and configured there). Then it runs the two
# programs in turn, ROUNDS times each, alternating which goes first, and prints
# for every round and every case the time of one layout as a multiple of a
# memcpy of the page measured in the same run, then the minimum, median and
# maximum of those ratios per program and the change of the medians.
# The scratch folder is removed at the end.
set -euo pipefail
rev=${1:-HEAD^}
rounds=${2:-5}
here=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD:-$here/build}
filter='BM_Memcpy|BM_DemoArticles|BM_LayoutPageWarm/0|BM_LayoutScript'
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

echo "--- building bench_text and the demo magazine in $build"
cmake --build "$build" -j2 --target bench_text demo >/dev/null
echo "--- building bench_text over the text engine of $rev ($(git -C "$here" rev-parse --short "$rev"))"
mkdir -p "$scratch/tree"
git -C "$here" archive "$rev" | tar -x -C "$scratch/tree"
cp "$here/bench/text/layout_bench.cpp" "$scratch/tree/bench/text/layout_bench.cpp"
"$scratch/tree/scripts/configure.sh" tests "$scratch/build"
cmake --build "$scratch/build" -j2 --target bench_text >/dev/null

# One run of a program: "LABEL<TAB>TIME" for every row of its table. The columns
# are found from the table's header (the label is everything before "baseline",
# TIME the column headed "time"), so a harness that widens or adds columns is
# still read right; a table without a "time" column stops the script.
run() {
  VELQ_BENCH_DEMO="$build/demo" "$1" --benchmark_filter="$filter" 2>/dev/null |
    sed 's/\x1b\[[0-9;]*m//g' |
    awk '/^One article page laid out/ { table = 1; next }
         table && /^case / {
           start = index($0, "baseline"); column = 0
           n = split(substr($0, start), h, " ")
           for (k = 1; k <= n; k++) if (h[k] == "time") column = k
           if (!column) { print "no time column in: " $0 > "/dev/stderr"; exit 1 }
           next }
         table && column && NF >= 4 {
           label = substr($0, 1, start - 1); sub(/ +$/, "", label)
           split(substr($0, start), f, " "); print label "\t" f[column] }'
}

results="$scratch/results"
: > "$results"
for ((i = 1; i <= rounds; i++)); do
  order=(parent this)
  ((i % 2 == 0)) && order=(this parent)
  for side in "${order[@]}"; do
    program="$build/bench/bench_text"
    [[ $side == parent ]] && program="$scratch/build/bench/bench_text"
    run "$program" | while IFS=$'\t' read -r label time; do
      printf '%s\t%s\t%s\t%s\n' "$i" "$side" "$label" "$time" >> "$results"
    done
  done
  echo "round $i of $rounds done"
done

echo
"${PYTHON:-python3}" - "$results" <<'PY'
import statistics, sys
ratios = {}
for line in open(sys.argv[1]):
    _, side, label, time = line.rstrip("\n").split("\t")
    ratios.setdefault(label, {}).setdefault(side, []).append(float(time))
print("Time of one layout as a multiple of memcpy of the page (lower is faster):")
for label, sides in ratios.items():
    for side in ("parent", "this"):
        values = sorted(sides.get(side, []))
        if values:
            print(f"{label:34} {side:7} min {values[0]:7.2f}  median {statistics.median(values):7.2f}"
                  f"  max {values[-1]:7.2f}  ({len(values)} runs)")
    if "parent" in sides and "this" in sides:
        change = statistics.median(sides["this"]) / statistics.median(sides["parent"])
        print(f"{label:34} this / parent: {change:.3f}")
PY
