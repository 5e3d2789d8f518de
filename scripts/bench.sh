#!/usr/bin/env bash
# Builds and runs every benchmark: the Google Benchmark programs (bench_*),
# pinned to one core, then each peer comparison script bench/*/run.sh
# (which run our tools side by side with the peers in one run and print
# ratios).
#   scripts/bench.sh            everything
#   scripts/bench.sh sqlhelpers only the benchmarks whose name holds the word
# Environment: BUILD_DIR (default: build-bench, a Release build).
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build-bench}
filter=${1:-}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

while IFS= read -r program; do
  name=$(basename "$program")
  [[ -z "$filter" || "$name" == *"$filter"* ]] || continue
  echo "== $name"
  taskset -c 0 "$program" --benchmark_counters_tabular=true
done < <(find "$BUILD_DIR/bench" -type f -name 'bench_*' -perm -u+x | sort)

for script in bench/*/run.sh; do
  [ -e "$script" ] || continue
  [[ -z "$filter" || "$script" == *"$filter"* ]] || continue
  echo "== $script"
  BUILD_DIR="$BUILD_DIR" bash "$script"
done
