#!/usr/bin/env bash
# The Debian package as a user gets it: CPack makes it from this build's
# programs, dpkg -x installs it into a scratch root, and the installed files,
# kavro-jet and the panel (started by the menu entry's command, offscreen,
# making the user's workspace on its first start) are checked there.
#   package_install_test.sh BUILD_DIR
set -euo pipefail

build=$1
scratch=$(mktemp -d)
panel_pid=""
cleanup() {
  if [ -n "$panel_pid" ] && kill -0 "$panel_pid" 2>/dev/null; then
    kill "$panel_pid"
    wait "$panel_pid" 2>/dev/null || true
  fi
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; fail "cpack could not make the package"; }
deb=$(ls "$scratch"/cpack/kavro-panel_*.deb)
root="$scratch/root"
dpkg -x "$deb" "$root"

depends=$(dpkg-deb -f "$deb" Depends)
for package in libqt6widgets6 libsqlite3-0 libsodium23 libodbc2 tdsodbc odbc-mariadb qt6-qpa-plugins; do
  [[ "$depends" == *"$package"* ]] || fail "Depends names no $package: $depends"
done
dpkg-deb -I "$deb" conffiles | grep -qx /etc/xdg/autostart/kavro-panel.desktop ||
  fail "the autostart entry is not a conffile"

# The ODBC driver: the library, its stanza, and the maintainer scripts that register it.
arch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
[ -s "$root/usr/lib/$arch/odbc/libkavroodbc.so" ] || fail "the ODBC driver is not in the package"
grep -qx "Driver=/usr/lib/$arch/odbc/libkavroodbc.so" "$root/usr/share/kavro-panel/odbcinst.ini" ||
  fail "the driver's odbcinst.ini names another library"
dpkg-deb -I "$deb" postinst | grep -q "odbcinst -i -d -f /usr/share/kavro-panel/odbcinst.ini" ||
  fail "postinst does not register the ODBC driver"
dpkg-deb -I "$deb" prerm | grep -q 'odbcinst -u -d -n "Kavro Access Driver"' ||
  fail "prerm does not take the ODBC driver's registration away"
[[ "$depends" == *odbcinst* ]] || fail "Depends names no odbcinst: $depends"

for file in usr/bin/kavro-panel usr/bin/kavro-jet usr/lib/kavro-panel/kavro-panel; do
  [ -x "$root/$file" ] || fail "$file is missing or not executable"
done
for file in usr/share/applications/kavro-panel.desktop etc/xdg/autostart/kavro-panel.desktop \
  usr/share/icons/hicolor/scalable/apps/kavro-panel.svg usr/share/kavro-panel/kavro-panel.conf.template \
  usr/share/kavro-panel/Skin/cxskin-default.skinres usr/share/man/man1/kavro-jet.1.gz \
  usr/share/doc/kavro-panel/copyright; do
  [ -s "$root/$file" ] || fail "$file is missing or empty"
done
grep -qE '^Categories=.*(Office|Utility);' "$root/usr/share/applications/kavro-panel.desktop" ||
  fail "the menu entry is in neither Office nor Utility"

"$root/usr/bin/kavro-jet" --help | grep -q init-workspace || fail "the installed kavro-jet --help lists no init-workspace"

command=$(sed -n 's/^Exec=//p' "$root/usr/share/applications/kavro-panel.desktop")
[ "$command" = "$(sed -n 's/^Exec=//p' "$root/etc/xdg/autostart/kavro-panel.desktop")" ] ||
  fail "the menu entry and the autostart entry start different commands"

# A workspace named by the launcher's option must be there already.
if PATH="$root/usr/bin:$PATH" kavro-panel --workspace "$scratch/none" 2>"$scratch/missing.err"; then
  fail "the panel started on a workspace folder that does not exist"
fi
grep -q "$scratch/none" "$scratch/missing.err" || fail "the refusal names no folder: $(cat "$scratch/missing.err")"

# The menu entry's command, as the desktop runs it for a new user: the panel
# makes the user's workspace and comes up on it (its data file open, the
# login dialog waiting), then the test ends it.
mkdir -p "$scratch/home"
env HOME="$scratch/home" XDG_DATA_HOME="$scratch/data" PATH="$root/usr/bin:$PATH" QT_QPA_PLATFORM=offscreen \
  sh -c "exec $command" >"$scratch/panel.log" 2>&1 &
panel_pid=$!
data_file="$scratch/data/kavro-panel/Veri/kavroData.fdb"
for _ in $(seq 1 120); do
  kill -0 "$panel_pid" 2>/dev/null || { cat "$scratch/panel.log"; fail "the panel ended on its own"; }
  if [ -e "$data_file" ] && ls -l "/proc/$panel_pid/fd" 2>/dev/null | grep -q -- "-> $data_file\$"; then
    break
  fi
  sleep 0.5
done
ls -l "/proc/$panel_pid/fd" 2>/dev/null | grep -q -- "-> $data_file\$" ||
  { cat "$scratch/panel.log"; fail "the panel did not open $data_file within a minute"; }
[ "$(readlink -f "/proc/$panel_pid/exe")" = "$(readlink -f "$root/usr/lib/kavro-panel/kavro-panel")" ] ||
  fail "the running panel is not the installed one"
[ -e "$scratch/data/kavro-panel/app-data/kavro-panel.conf" ] || fail "the first start made no configuration"

kill "$panel_pid"
wait "$panel_pid" 2>/dev/null || true
kill -0 "$panel_pid" 2>/dev/null && fail "the panel did not end"
panel_pid=""
echo "package test passed: $(basename "$deb")"
