#!/usr/bin/env bash
# The ODBC driver against its peers through pyodbc, in one run: fetching
# every row of the periods table (PERIODS rows, default 1 000 000) from our
# driver, from mdbtools' ODBC driver on the same file and from the SQLite
# ODBC driver on the same rows in SQLite; then executemany of ROWS rows
# (default 100 000) in one transaction, ours against the SQLite driver.
# The fetch is also timed from C (odbc_fetch_blocks, columns bound, rowsets
# of 1000 where the driver takes them), which shows each driver's own cost
# without pyodbc's per-value work. Prints seconds and ratios (goals: fetch at least 10x mdbtools' speed and
# within 2x SQLite's; executemany within 2x SQLite's).
# Environment: BUILD_DIR (default build-bench), PERIODS, ROWS.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build-bench}
PERIODS=${PERIODS:-1000000}
ROWS=${ROWS:-100000}
DATA="$BUILD_DIR/bench-data"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD_DIR" -j 2 --target jetsql_make_bench_files kavroodbc kavro-jet odbc_fetch_blocks >/dev/null
mkdir -p "$DATA"
FILE="$DATA/odbc-$PERIODS.mdb"
if [ ! -f "$FILE" ]; then
  echo "building $FILE ($PERIODS periods)"
  "$BUILD_DIR/bench/jetsql/jetsql_make_bench_files" "$FILE.part" "$PERIODS" 100000 10000
  mv "$FILE.part" "$FILE"
fi
echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
/usr/bin/python3 bench/odbc/fetch.py "$BUILD_DIR/odbc/libkavroodbc.so" "$FILE" "$DATA" "$ROWS"
