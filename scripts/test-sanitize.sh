#!/usr/bin/env bash
# Runs every test labelled `sanitize` (the engine, the SQL layer and
# kavro-jet) under AddressSanitizer and UndefinedBehaviorSanitizer, in the
# sanitizer build the fuzz runs share (scripts/sanitize-build.sh). Builds
# the fuzz targets too, so that the fuzz runs after it only run.
#   scripts/test-sanitize.sh             every labelled test
#   scripts/test-sanitize.sh -R Writer   extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${SANITIZE_BUILD_DIR:-build-sanitize}
scripts/sanitize-build.sh sanitize_tests jet_open_fuzzer jetsql_statement_fuzzer

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD" -L sanitize --no-tests=error --output-on-failure -j "${JOBS:-2}" --timeout 600 "$@"
