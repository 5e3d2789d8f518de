#!/usr/bin/env bash
# Configures (once) and builds targets of the sanitizer build: clang with
# AddressSanitizer and UndefinedBehaviorSanitizer on every object, and the
# libFuzzer targets. The sanitizer tests (scripts/test-sanitize.sh) and the
# fuzz runs (scripts/test-jet-fuzz.sh, scripts/test-sql-fuzz.sh) share it.
#   scripts/sanitize-build.sh TARGET...
# Environment:
#   SANITIZE_BUILD_DIR   build folder (default: build-sanitize)
#   JOBS                 parallel build jobs (default: 2)
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD=${SANITIZE_BUILD_DIR:-build-sanitize}
if [ ! -f "$BUILD/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DKAVRO_SANITIZE=ON -DKAVRO_FUZZ=ON -DKAVRO_BENCH=OFF \
    > "$BUILD.configure.log" 2>&1 || { cat "$BUILD.configure.log"; exit 1; }
fi
cmake --build "$BUILD" -j "${JOBS:-2}" --target "$@"
