#!/usr/bin/env bash
# Fuzzes the Access SQL layer with libFuzzer (clang): each input is one
# statement run against a small file the engine makes, seeded with
# tests/jetsql/fuzz/seeds and the Access SQL words of access-sql.dict.
#   scripts/test-sql-fuzz.sh                     a short run for CI (FUZZ_SECONDS, default 45)
#   FUZZ_SECONDS=600 scripts/test-sql-fuzz.sh    a long run by hand
# Shares the fuzz build folder with test-jet-fuzz.sh; the corpus grows in
# build-jet-fuzz/sql-corpus between runs; crashes are kept as
# build-jet-fuzz/sql-crash-* and fail the script.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${FUZZ_BUILD_DIR:-build-jet-fuzz}
SECONDS_TO_RUN=${FUZZ_SECONDS:-45}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRO_FUZZ=ON -DKAVRO_BENCH=OFF > "$BUILD.configure.log" 2>&1 || { cat "$BUILD.configure.log"; exit 1; }
cmake --build "$BUILD" -j "${JOBS:-2}" --target jetsql_statement_fuzzer

mkdir -p "$BUILD/sql-corpus"
"$BUILD/tests/jetsql/jetsql_statement_fuzzer" "$BUILD/sql-corpus" tests/jetsql/fuzz/seeds \
  -dict=tests/jetsql/fuzz/access-sql.dict -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$BUILD/sql-" -print_final_stats=1
