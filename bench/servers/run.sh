#!/usr/bin/env bash
# The transfer of the periods table (PERIODS rows, default 1 000 000) into a
# local MariaDB, against mdbtools' mdb-export piped into MariaDB's own
# LOAD DATA LOCAL INFILE of the same rows into the same table, in one run.
# Prints seconds and the ratio (goal: within 1.5x). Our time is the whole
# command: reading the file, creating the table, the rows, the index and the
# verification pass that reads every row back; the peer has no such pass.
# A private server is started on a free loopback port in a temporary folder
# and stopped when the script ends.
# Environment: BUILD_DIR (default build-bench), PERIODS.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD_DIR=${BUILD_DIR:-build-bench}
PERIODS=${PERIODS:-1000000}
DATA="$BUILD_DIR/bench-data"

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$BUILD_DIR" -j 2 --target jetsql_make_bench_files kavro-jet >/dev/null
mkdir -p "$DATA"
FILE="$DATA/periods-$PERIODS.mdb"
if [ ! -f "$FILE" ]; then
  echo "building $FILE ($PERIODS periods)"
  "$BUILD_DIR/bench/jetsql/jetsql_make_bench_files" "$FILE.part" "$PERIODS" 1000 100
  mv "$FILE.part" "$FILE"
fi

work=$(mktemp -d /tmp/kavro-bench-mariadb-XXXXXX)
server_pid=""
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
port=$(/usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mariadb-install-db --no-defaults --datadir="$work/data" --auth-root-authentication-method=socket --skip-test-db \
  --user=root >"$work/install.log" 2>&1
mariadbd --no-defaults --datadir="$work/data" --socket="$work/sock" --port="$port" --bind-address=127.0.0.1 \
  --user=root --skip-log-bin --skip-name-resolve --innodb-buffer-pool-size=1G --innodb-flush-log-at-trx-commit=2 \
  --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci --local-infile=1 \
  --log-error="$work/server.log" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 100); do
  mariadb-admin --no-defaults --socket="$work/sock" -uroot ping >/dev/null 2>&1 && break
  sleep 0.1
done
root() { mariadb --no-defaults --socket="$work/sock" -uroot --local-infile=1 "$@"; }
password=$(head -c 12 /dev/urandom | od -An -tx1 | tr -d ' \n')
root -e "CREATE USER bench@'127.0.0.1' IDENTIFIED BY '$password'; GRANT ALL ON *.* TO bench@'127.0.0.1';
         CREATE DATABASE ours; CREATE DATABASE peer;"
echo "DRIVER={MariaDB Unicode};SERVER=127.0.0.1;PORT=$port;UID=bench;PWD=$password;DATABASE=ours" >"$work/conn"

echo "load: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
start=$(date +%s.%N)
"$BUILD_DIR/tools/kavro-jet/kavro-jet" transfer "$FILE" --to "@$work/conn" --table fr_SirketDonem >"$work/ours.txt"
ours=$(echo "$(date +%s.%N) - $start" | bc)

root -e "CREATE TABLE peer.fr_SirketDonem LIKE ours.fr_SirketDonem"
start=$(date +%s.%N)
mdb-export -D '%Y-%m-%d %H:%M:%S' -H "$FILE" fr_SirketDonem |
  root -e "LOAD DATA LOCAL INFILE '/dev/stdin' INTO TABLE peer.fr_SirketDonem CHARACTER SET utf8mb4
           FIELDS TERMINATED BY ',' OPTIONALLY ENCLOSED BY '\"' LINES TERMINATED BY '\n'"
peer=$(echo "$(date +%s.%N) - $start" | bc)

ours_rows=$(root -N -e "SELECT COUNT(*) FROM ours.fr_SirketDonem")
peer_rows=$(root -N -e "SELECT COUNT(*) FROM peer.fr_SirketDonem")
printf 'transfer (with verification)  %8.2f s  %s rows\n' "$ours" "$ours_rows"
printf 'mdb-export | LOAD DATA         %8.2f s  %s rows\n' "$peer" "$peer_rows"
printf 'ratio ours/peer: %.2f (goal <= 1.5)\n' "$(echo "$ours / $peer" | bc -l)"
