#!/usr/bin/env bash
# The Jet engine side by side with its peers, in one run:
#   1. inserts: ROWS rows (autonumber, text, long, Boolean, date, currency)
#      in one transaction with the engine, against SQLite inserting the same
#      rows into a comparable table in one transaction (rollback journal,
#      synchronous=FULL); goal: no more than twice SQLite's time; and the
#      same rows into a new Access 2019 (ACE) file, against the Jet 4 figure:
#      goal no more than 1.2 times;
#   1b. the same with Turkish company names in Name and an index on it, on
#      both sides; goal: no more than 2.5 times SQLite's time;
#   1c. the plain rows with rules in place on both sides: each row refers
#      to a row of a 100-row table (enforced relationship; SQLite: foreign
#      key with PRAGMA foreign_keys=ON) and leaves Qty to its default 0;
#   2. small commits: transactions of one insert and one update on that
#      million-row table (the indexes are patched, not rebuilt), against
#      SQLite doing the same on its million-row table; goal: no more than
#      twice SQLite's time; with the pages each transaction reads and writes
#      (the pager's counts: the first after opening, and the mean);
#   2b. statements: STATEMENTS single-row INSERTs, then as many UPDATEs by
#      primary key, each statement its own transaction, through TADOCommand
#      on the Jet provider against SQLite's C API; goal: no more than 3 times
#      SQLite's time each (one run of each: they take a while);
#   3. scan: `kavro-jet export --format csv` of that table against
#      `mdb-export`, output thrown away; time and peak memory
#      (/usr/bin/time); goal: at least 10 times faster, memory no higher;
#   4. encrypted: every row of a 100 000-row table read from an Agile
#      AES-256/SHA-512 copy against the same file unencrypted (opening
#      included), alternating, median of 5; goal: within 1.5 times.
# Insert times are the median of RUNS runs; export times too, with the peak
# memory of the last run. The engine's file is kept in $BUILD_DIR/bench-data.
# Environment: BUILD_DIR (default build-bench), RUNS (default 3),
# ROWS (default 1000000), COMMITS (default 20), STATEMENTS (default 10000).
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build-bench}
RUNS=${RUNS:-3}
ROWS=${ROWS:-1000000}
COMMITS=${COMMITS:-20}
STATEMENTS=${STATEMENTS:-10000}
KJ="$BUILD_DIR/tools/kavro-jet/kavro-jet"
ROWS_TOOL="$BUILD_DIR/bench/jet/jet_bench_rows"
STATEMENTS_TOOL="$BUILD_DIR/bench/jet/jet_bench_statements"
ENCRYPTED_TOOL="$BUILD_DIR/bench/jet/jet_bench_encrypted"
DATA="$BUILD_DIR/bench-data"
FILE="$DATA/jet-rows-$ROWS.mdb"
SQLITE_FILE="$DATA/jet-rows-$ROWS.sqlite"

if [ ! -x "$KJ" ] || [ ! -x "$ROWS_TOOL" ] || [ ! -x "$STATEMENTS_TOOL" ] || [ ! -x "$ENCRYPTED_TOOL" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$BUILD_DIR" -j 2 --target kavro-jet jet_bench_rows jet_bench_statements jet_bench_encrypted
fi
mkdir -p "$DATA"

median() { sort -n | awk '{a[NR]=$1} END {printf "%.3f", a[int((NR+1)/2)]}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a/b}'; }
# The median time of RUNS inserts of ROWS rows: median_insert MODE FILE.
median_insert() { for _ in $(seq "$RUNS"); do "$ROWS_TOOL" "$1" "$2" "$ROWS"; done | median; }

ours=$(median_insert jet "$FILE")
peer=$(median_insert sqlite "$SQLITE_FILE")
echo "insert $ROWS rows in one transaction: engine ${ours}s, SQLite ${peer}s, engine/SQLite $(ratio "$ours" "$peer")x (goal <= 2x)"
ACE_FILE="$DATA/jet-rows-$ROWS.accdb"
ace=$(median_insert ace2019 "$ACE_FILE")
rm -f "$ACE_FILE"
echo "  the same rows into a new Access 2019 file: ${ace}s, ACE/Jet 4 $(ratio "$ace" "$ours")x, ACE/SQLite" \
  "$(ratio "$ace" "$peer")x (goal ACE/Jet 4 <= 1.2x)"

{ read -r ours; read -r pages; } < <("$ROWS_TOOL" commits "$FILE" "$COMMITS")
peer=$("$ROWS_TOOL" sqlite-commits "$SQLITE_FILE" "$COMMITS")
rm -f "$SQLITE_FILE"
ms() { awk -v s="$1" 'BEGIN {printf "%.2f", s*1000}'; }
echo "small transactions on the $ROWS-row table: engine $(ms "$ours") ms each, SQLite $(ms "$peer") ms," \
  "engine/SQLite $(ratio "$ours" "$peer")x (goal <= 2x)"
echo "  pages per small transaction: $pages (goal: reads <= 64)"
"$ROWS_TOOL" jet "$FILE" "$ROWS" >/dev/null

TEXT_FILE="$DATA/jet-text-rows-$ROWS.mdb"
ours=$(median_insert jet-text "$TEXT_FILE")
peer=$(median_insert sqlite-text "$SQLITE_FILE")
rm -f "$SQLITE_FILE" "$TEXT_FILE"
echo "insert $ROWS rows with a text index on Turkish names: engine ${ours}s, SQLite ${peer}s," \
  "engine/SQLite $(ratio "$ours" "$peer")x (goal <= 2.5x)"

RULES_FILE="$DATA/jet-rules-rows-$ROWS.mdb"
ours=$(median_insert jet-rules "$RULES_FILE")
peer=$(median_insert sqlite-rules "$SQLITE_FILE")
rm -f "$SQLITE_FILE" "$RULES_FILE"
echo "insert $ROWS rows with a relationship and a default: engine ${ours}s, SQLite ${peer}s," \
  "engine/SQLite $(ratio "$ours" "$peer")x"

STATEMENT_FILE="$DATA/jet-statements.mdb"
read -r ours_insert ours_update < <("$STATEMENTS_TOOL" jet "$STATEMENT_FILE" "$STATEMENTS")
read -r peer_insert peer_update < <("$STATEMENTS_TOOL" sqlite "$SQLITE_FILE" "$STATEMENTS")
rm -f "$SQLITE_FILE" "$STATEMENT_FILE"
echo "$STATEMENTS single-row INSERT statements, each its own transaction: TADOCommand on Jet ${ours_insert}s," \
  "SQLite ${peer_insert}s, Jet/SQLite $(ratio "$ours_insert" "$peer_insert")x (goal <= 3x)"
echo "$STATEMENTS single-row UPDATEs by key, each its own transaction: TADOCommand on Jet ${ours_update}s," \
  "SQLite ${peer_update}s, Jet/SQLite $(ratio "$ours_update" "$peer_update")x (goal <= 3x)"

# "seconds peak-KB" of one run of "$@", output thrown away.
timed() { /usr/bin/time -f "%e %M" -o "$DATA/time.out" "$@" >/dev/null; cat "$DATA/time.out"; }
export_runs() {
  local times=() kb=0 t
  for _ in $(seq "$RUNS"); do
    read -r t kb < <(timed "$@")
    times+=("$t")
  done
  echo "$(printf '%s\n' "${times[@]}" | median) $kb"
}
read -r ours ours_kb < <(export_runs "$KJ" export "$FILE" Bench --format csv)
read -r peer peer_kb < <(export_runs mdb-export "$FILE" Bench)
echo "export $ROWS rows as CSV: kavro-jet ${ours}s ${ours_kb}KB, mdb-export ${peer}s ${peer_kb}KB," \
  "mdb-export/kavro-jet time $(ratio "$peer" "$ours")x (goal >= 10x), memory kavro-jet/mdb-export $(ratio "$ours_kb" "$peer_kb") (goal <= 1)"

"$ENCRYPTED_TOOL" "$DATA/encrypted" 100000 5
rm -rf "$DATA/encrypted"
