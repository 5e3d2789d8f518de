#!/usr/bin/env bash
# Access SQL on Jet files side by side with its peers, in one run:
#   1. an indexed lookup through `kavro-jet sql` against mdbtools' mdb-sql
#      (a million periods over 100 000 companies, index on BagliSirketID);
#   2. a full-table aggregate through `kavro-jet sql` against a plain
#      `kavro-jet export` of the same table;
#   3. fnkAdoAktif opening the company query (10 000 companies) against the
#      same SELECT through `kavro-jet sql`;
#   4. a text range query (BETWEEN on an indexed column of TEXT_ROWS Turkish
#      company names) against SQLite with an index on the same column, each
#      timed inside its own process with the file open.
# The file is built once with the engine's writer and kept in
# $BUILD_DIR/bench-data. Each time is the median of RUNS runs.
# Environment: BUILD_DIR (default build-bench), RUNS (default 5),
# PERIODS (default 1000000), TEXT_ROWS (default 200000).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${RUNS:-5}
PERIODS=${PERIODS:-1000000}
TEXT_ROWS=${TEXT_ROWS:-200000}
KJ="$BUILD_DIR/tools/kavro-jet/kavro-jet"
DATA="$BUILD_DIR/bench-data"
FILE="$DATA/periods-$PERIODS.mdb"

if [ ! -x "$KJ" ] || [ ! -x "$BUILD_DIR/bench/jetsql/jetsql_time_statement" ] ||
  [ ! -x "$BUILD_DIR/bench/jetsql/jetsql_text_range" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD_DIR" -j 2 --target kavro-jet jetsql_make_bench_files jetsql_open_company_query jetsql_time_statement \
    jetsql_text_range
fi
mkdir -p "$DATA"
if [ ! -f "$FILE" ]; then
  echo "building $FILE ($PERIODS periods over 100000 companies, 10000 companies)"
  "$BUILD_DIR/bench/jetsql/jetsql_make_bench_files" "$FILE.part" "$PERIODS" 100000 10000
  mv "$FILE.part" "$FILE"
fi

# Median wall time in seconds of running "$@" RUNS times, output discarded.
median() {
  local times=()
  for _ in $(seq "$RUNS"); do
    # Bash's own clock: reading it starts no process of its own.
    local start end
    start=${EPOCHREALTIME//[.,]/}
    "$@" >/dev/null
    end=${EPOCHREALTIME//[.,]/}
    times+=("$(( end - start ))")
  done
  printf '%s\n' "${times[@]}" | sort -n | awk '{a[NR]=$1} END {printf "%.6f", a[int((NR+1)/2)]/1e6}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.1f", a/b}'; }

LOOKUP="Select DonemID,BagliSirketID,Varsayilan,DonemKodu FROM fr_SirketDonem Where Silindi=False and BagliSirketID=4242"
mdbsql() { echo "${LOOKUP/False/0}" | mdb-sql -H -F -P "$FILE"; }
ours=$(median "$KJ" sql "$FILE" "$LOOKUP")
peer=$(median mdbsql)
rows=$("$KJ" sql "$FILE" "$LOOKUP" | tail -n +2 | wc -l)
peer_rows=$(mdbsql | grep -c . || true)
echo "indexed lookup ($rows rows; mdb-sql $peer_rows), whole processes: kavro-jet sql ${ours}s, mdb-sql ${peer}s, mdb-sql/ours $(ratio "$peer" "$ours")x"
# Starting any process costs a fixed time here that can exceed the lookup
# itself; without it: our lookup timed inside one process (open, run, read
# every row) against mdb-sql's time less that of an empty process.
spawn=$(median /bin/true)
read -r inside _ < <("$BUILD_DIR/bench/jetsql/jetsql_time_statement" "$FILE" "$LOOKUP" 21)
peer_work=$(awk -v a="$peer" -v b="$spawn" 'BEGIN {printf "%.6f", a-b}')
echo "ceiling for any separately started program here: mdb-sql / empty process = $(ratio "$peer" "$spawn")x"
echo "indexed lookup without process start (empty process ${spawn}s): ours ${inside}s, mdb-sql ${peer_work}s, mdb-sql/ours $(ratio "$peer_work" "$inside")x (goal >= 100x)"

AGG="SELECT Count(*), Sum(Tutar), Max(DonemKodu) FROM fr_SirketDonem WHERE Silindi=False AND Varsayilan=False"
ours=$(median "$KJ" sql "$FILE" "$AGG")
export_time=$(median "$KJ" export "$FILE" fr_SirketDonem)
echo "full-table aggregate: kavro-jet sql ${ours}s, kavro-jet export ${export_time}s, sql/export $(ratio "$ours" "$export_time")x (goal <= 2x)"

COMPANY="Select SirketID,SirketAdi,Varsayilan FROM fr_SirketKarti Where Silindi=False"
read -r open_time open_rows < <("$BUILD_DIR/bench/jetsql/jetsql_open_company_query" "$FILE" "$RUNS")
ours=$(median "$KJ" sql "$FILE" "$COMPANY")
echo "company query ($open_rows rows): fnkAdoAktif open ${open_time}s, kavro-jet sql ${ours}s, open/sql $(ratio "$open_time" "$ours")x (goal <= 2x)"

read -r ours peer ours_cpu peer_cpu ours_rows peer_rows < <("$BUILD_DIR/bench/jetsql/jetsql_text_range" \
  "$DATA/text-range-$TEXT_ROWS.mdb" "$DATA/text-range-$TEXT_ROWS.sqlite" "$TEXT_ROWS" "$RUNS")
echo "text range through the index ($ours_rows rows; SQLite $peer_rows): ours ${ours}s, SQLite ${peer}s," \
  "ours/SQLite $(ratio "$ours" "$peer")x; processor time ours ${ours_cpu}s, SQLite ${peer_cpu}s," \
  "ours/SQLite $(ratio "$ours_cpu" "$peer_cpu")x"
