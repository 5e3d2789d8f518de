#!/usr/bin/env bash
# Makes the README's screenshots: a demo workspace, the real windows under
# Xvfb, one PNG per window in docs/screenshots/.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh
BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target kavro-panel-shots kavro-jet

workspace=$(mktemp -d)
trap 'rm -rf "$workspace"' EXIT
"$BUILD_DIR/tools/kavro-jet/kavro-jet" init-workspace "$workspace" >/dev/null

# The demo administrator's password is the template's.
password=$(sed -n 's/^admin_password[[:space:]]*=[[:space:]]*//p' config/kavro-panel.conf.template)
KAVRO_SHOT_PASSWORD="$password" QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x900x24" \
  "$BUILD_DIR/tools/panel-shots/kavro-panel-shots" "$workspace" docs/screenshots
