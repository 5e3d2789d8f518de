#!/usr/bin/env bash
# Installs the dependencies, builds the control panel, makes a demo workspace
# beside the built program when there is none, and starts the panel.
# Environment:
#   BUILD_DIR   build folder (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" --target kavro-panel kavro-jet

panel_dir="$BUILD_DIR/panel"
if [ ! -e "$panel_dir/Veri/frm_ayar.fdb" ] && [ ! -e "$panel_dir/Veri/kavroData.fdb" ]; then
  echo "run: making a demo workspace in $panel_dir"
  "$BUILD_DIR/tools/kavro-jet/kavro-jet" init-workspace "$panel_dir"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != "offscreen" ]; then
  cat >&2 <<'MSG'
run: there is no display to show the panel on (neither DISPLAY nor WAYLAND_DISPLAY is set).
     Start it from a desktop session, or give it a virtual screen:
         xvfb-run -a scripts/run.sh
     (xvfb-run comes with the xvfb package, which scripts/deps.sh installs.)
MSG
  exit 1
fi

exec "$panel_dir/kavro-panel"
