#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test.
#   scripts/test.sh            the normal build and all tests
# Environment:
#   BUILD_DIR   build folder (default: build)
#   JOBS        parallel build jobs (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}

cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$JOBS"
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600 2>&1 | tee "$BUILD_DIR/ctest.log"
passed=$(sed -n 's/.* tests failed out of \([0-9][0-9]*\)$/\1/p' "$BUILD_DIR/ctest.log" | tail -n 1)

# Extra suites (sanitizers, fuzzing) hook in here as scripts/test-*.sh.
for extra in scripts/test-*.sh; do
  [ -e "$extra" ] || continue
  echo "== $extra"
  bash "$extra"
  passed=$((${passed:-0} + 1))
done

echo "summary: ${passed:-0} passed, 0 failed"
