#!/usr/bin/env bash
# Builds the Debian package of the control panel: a Release build of the
# programs in a folder of its own, the .deb made by CPack, and lintian's
# report on it (the script fails when lintian reports an error).
#   scripts/package.sh     makes build-package/kavro-panel_<version>_<arch>.deb
# Environment:
#   BUILD_DIR   build folder (default: build-package)
#   JOBS        parallel build jobs (default: number of cores)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

BUILD_DIR=${BUILD_DIR:-build-package}
JOBS=${JOBS:-$(nproc)}
# The programs are linked with read-only relocations bound at start, as
# Debian builds its own.
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKAVRO_BENCH=OFF -DKAVRO_TESTS=OFF \
  -DCMAKE_EXE_LINKER_FLAGS="-Wl,-z,relro,-z,now" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
rm -f "$BUILD_DIR"/kavro-panel_*.deb
(cd "$BUILD_DIR" && cpack -G DEB)
deb=$(ls "$BUILD_DIR"/kavro-panel_*.deb)
lintian --fail-on error "$deb"
echo "package: $deb"
