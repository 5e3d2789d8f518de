#!/usr/bin/env bash
# Builds the Jet engine's tests (reader, writer, its limits and crash test)
# and kavro-jet with AddressSanitizer and UndefinedBehaviorSanitizer in their
# own build folder and runs them.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${SANITIZE_BUILD_DIR:-build-jet-asan}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKAVRO_SANITIZE=ON -DKAVRO_BENCH=OFF \
  > "$BUILD.configure.log" 2>&1 || { cat "$BUILD.configure.log"; exit 1; }
cmake --build "$BUILD" -j "${JOBS:-2}" --target jet_tests jet_writer_limit_tests jet_writer_crash_tests kavro-jet \
  kavro_jet_tool_tests

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export QT_QPA_PLATFORM=offscreen
"$BUILD/tests/jet/jet_tests"
"$BUILD/tests/jet/jet_writer_limit_tests"
"$BUILD/tests/jet/jet_writer_crash_tests"
"$BUILD/tests/tools/kavro_jet_tool_tests"
