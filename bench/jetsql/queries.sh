#!/usr/bin/env bash
# Access SQL against SQLite on the same rows with the same indexes, query by
# query, both sides in one run: joins (inner, outer, three tables, grouped),
# grouped aggregates, filters on indexed and plain columns, text ranges and
# prefixes, sorts with TOP, IN and EXISTS subqueries, a full read. Prints
# each query's processor and wall seconds (medians of RUNS runs inside one
# process each side), the ratio ours/SQLite and the geometric mean of the
# ratios (goal: none above 2x, mean at most 1.3x).
# The Jet file is built with the engine's writer and its SQLite copy from
# it, both kept in $BUILD_DIR/bench-data.
# Environment: BUILD_DIR (default build-bench), RUNS (default 5),
# PERIODS (default 1000000); an argument keeps only the queries whose name
# contains it.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${RUNS:-5}
PERIODS=${PERIODS:-1000000}
DATA="$BUILD_DIR/bench-data"
FILE="$DATA/queries-$PERIODS.mdb"
SQLITE_FILE="$DATA/queries-$PERIODS.sqlite"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD_DIR" -j 2 --target jetsql_make_bench_files jetsql_query_suite >/dev/null
mkdir -p "$DATA"
if [ ! -f "$FILE" ]; then
  echo "building $FILE ($PERIODS periods over 100000 companies, 10000 companies)"
  rm -f "$SQLITE_FILE"
  "$BUILD_DIR/bench/jetsql/jetsql_make_bench_files" "$FILE.part" "$PERIODS" 100000 10000
  mv "$FILE.part" "$FILE"
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
"$BUILD_DIR/bench/jetsql/jetsql_query_suite" "$FILE" "$SQLITE_FILE" "$RUNS" "${1:-}"
