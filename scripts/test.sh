#!/usr/bin/env bash
# Installs the dependencies, builds everything and runs every test: ctest in
# the normal build, then the engine, the SQL layer and kavro-jet under the
# sanitizers (ctest -L sanitize in the clang sanitizer build), then short
# fuzz runs in that same build, then any other scripts/test-*.sh.
#   scripts/test.sh            the normal build and all tests
# Every stage runs even when one before it fails; a summary at the end gives
# each stage's time and result, and the script fails when any stage did.
# Environment:
#   BUILD_DIR   build folder (default: build)
#   JOBS        parallel build jobs (default: number of cores)
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
JOBS=${JOBS:-$(nproc)}
export JOBS
export QT_QPA_PLATFORM=offscreen

summary=()
failed=0
# stage NAME COMMAND...: runs one stage, timing it and noting its result.
stage() {
  local name=$1
  shift
  echo "== $name"
  local start=$SECONDS result
  if "$@"; then result=passed; else result="FAILED (exit $?)"; failed=1; fi
  local took=$((SECONDS - start))
  echo "== $name $result"
  summary+=("$(printf '%-28s %3dm%02ds  %s' "$name" $((took / 60)) $((took % 60)) "$result")")
}

build() {
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo && cmake --build "$BUILD_DIR" -j "$JOBS"
}

stage deps scripts/deps.sh
stage "configure+build" build
stage ctest ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600
stage "sanitizer build+run" bash scripts/test-sanitize.sh
stage "jet fuzz" bash scripts/test-jet-fuzz.sh
stage "sql fuzz" bash scripts/test-sql-fuzz.sh
# Further suites hook in as scripts/test-*.sh; each prints its own results.
for extra in scripts/test-*.sh; do
  case "$extra" in
    scripts/test-sanitize.sh | scripts/test-jet-fuzz.sh | scripts/test-sql-fuzz.sh) continue ;;
  esac
  [ -e "$extra" ] || continue
  stage "$extra" bash "$extra"
done

echo
printf '== summary (total %dm%02ds)\n' $((SECONDS / 60)) $((SECONDS % 60))
printf '%s\n' "${summary[@]}"
exit "$failed"
