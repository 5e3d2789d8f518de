#!/usr/bin/env bash
# Fuzzes the Access SQL layer with libFuzzer (clang): each input is one
# statement run against a small file the engine makes, seeded with
# tests/jetsql/fuzz/seeds and the Access SQL words of access-sql.dict.
#   scripts/test-sql-fuzz.sh                     a short run for CI (FUZZ_SECONDS, default 45)
#   FUZZ_SECONDS=600 scripts/test-sql-fuzz.sh    a long run by hand
# Shares the sanitizer build (scripts/sanitize-build.sh); the corpus grows in
# build-sanitize/sql-corpus between runs; crashes are kept as
# build-sanitize/sql-crash-* and fail the script.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${SANITIZE_BUILD_DIR:-build-sanitize}
SECONDS_TO_RUN=${FUZZ_SECONDS:-45}

scripts/sanitize-build.sh jetsql_statement_fuzzer

mkdir -p "$BUILD/sql-corpus"
"$BUILD/tests/jetsql/jetsql_statement_fuzzer" "$BUILD/sql-corpus" tests/jetsql/fuzz/seeds \
  -dict=tests/jetsql/fuzz/access-sql.dict -max_total_time="$SECONDS_TO_RUN" -max_len=4096 -timeout=10 \
  -rss_limit_mb=2048 -artifact_prefix="$BUILD/sql-" -print_final_stats=1
