#!/usr/bin/env bash
# Fuzzes the Jet engine's open-and-read path with libFuzzer (clang), seeded
# with the Access-made fixture files.
#   scripts/test-jet-fuzz.sh              a short run for CI (FUZZ_SECONDS, default 45)
#   FUZZ_SECONDS=3600 scripts/test-jet-fuzz.sh   a long run by hand
# A second target fuzzes page 0 of an encrypted .accdb alone (the Office
# encryption header and its unlocking), seeded with the first page of each
# encrypted fixture, for ENCRYPTION_FUZZ_SECONDS (default 15).
# An encrypted seed costs its spin count per run (up to the engine's bound of
# 10 000 000 hashes, several seconds), hence the time-out of 30 s a run.
# The corpus grows in build-sanitize/corpus between runs; crashes are kept
# as build-sanitize/crash-* and fail the script.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${SANITIZE_BUILD_DIR:-build-sanitize}
SECONDS_TO_RUN=${FUZZ_SECONDS:-45}
FIXTURES=${KAVRO_FIXTURES:-tests/fixtures/jet}

scripts/sanitize-build.sh jet_open_fuzzer jet_encryption_header_fuzzer

mkdir -p "$BUILD/corpus" "$BUILD/seeds"
# Seeds: every fixture small enough for the input size limit, the encrypted
# ones included (their encryption headers and descriptors get fuzzed).
find "$FIXTURES" "$FIXTURES/../jet-encrypted" -maxdepth 1 -type f \( -name '*.mdb' -o -name '*.accdb' \) -size -460k -exec cp -f {} "$BUILD/seeds/" \;

"$BUILD/tests/jet/jet_open_fuzzer" "$BUILD/corpus" "$BUILD/seeds" \
  -max_total_time="$SECONDS_TO_RUN" -max_len=460000 -timeout=30 -rss_limit_mb=2048 \
  -artifact_prefix="$BUILD/" -print_final_stats=1

mkdir -p "$BUILD/corpus-encryption" "$BUILD/seeds-encryption"
for f in "$FIXTURES"/../jet-encrypted/*.accdb; do
  head -c 4096 "$f" > "$BUILD/seeds-encryption/$(basename "$f").page0"
done
"$BUILD/tests/jet/jet_encryption_header_fuzzer" "$BUILD/corpus-encryption" "$BUILD/seeds-encryption" \
  -max_total_time="${ENCRYPTION_FUZZ_SECONDS:-15}" -max_len=4096 -timeout=30 -rss_limit_mb=2048 \
  -artifact_prefix="$BUILD/" -print_final_stats=1
