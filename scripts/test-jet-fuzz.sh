#!/usr/bin/env bash
# Fuzzes the Jet engine's open-and-read path with libFuzzer (clang), seeded
# with the Access-made fixture files.
#   scripts/test-jet-fuzz.sh              a short run for CI (FUZZ_SECONDS, default 45)
#   FUZZ_SECONDS=3600 scripts/test-jet-fuzz.sh   a long run by hand
# The corpus grows in build-jet-fuzz/corpus between runs; crashes are kept
# as build-jet-fuzz/crash-* and fail the script.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${FUZZ_BUILD_DIR:-build-jet-fuzz}
SECONDS_TO_RUN=${FUZZ_SECONDS:-45}
FIXTURES=${KAVRO_FIXTURES:-tests/fixtures/jet}

CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKAVRO_FUZZ=ON -DKAVRO_BENCH=OFF > "$BUILD.configure.log" 2>&1 || { cat "$BUILD.configure.log"; exit 1; }
cmake --build "$BUILD" -j "${JOBS:-2}" --target jet_open_fuzzer

mkdir -p "$BUILD/corpus" "$BUILD/seeds"
# Seeds: every fixture small enough for the input size limit.
find "$FIXTURES" -maxdepth 1 -type f \( -name '*.mdb' -o -name '*.accdb' \) -size -460k -exec cp -f {} "$BUILD/seeds/" \;

"$BUILD/tests/jet/jet_open_fuzzer" "$BUILD/corpus" "$BUILD/seeds" \
  -max_total_time="$SECONDS_TO_RUN" -max_len=460000 -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$BUILD/" -print_final_stats=1
