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

# Every suite runs even when one before it fails; the script fails when any did.
failed=0
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600 || failed=1

# Extra suites (sanitizers, fuzzing) hook in here as scripts/test-*.sh; each
# prints its own results.
for extra in scripts/test-*.sh; do
  [ -e "$extra" ] || continue
  echo "== $extra"
  if bash "$extra"; then
    echo "== $extra passed"
  else
    echo "== $extra FAILED (exit $?)"
    failed=1
  fi
done
exit "$failed"
