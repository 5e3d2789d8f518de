#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need.
# Quick no-op when all of them are present already.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6 libgl-dev qt6-translations-l10n
  libsqlite3-dev sqlite3 libsodium-dev libssl-dev libexpat1-dev
  unixodbc-dev unixodbc tdsodbc freetds-bin python3-pyodbc libqt6sql6-odbc
  mdbtools odbc-mdbtools libsqliteodbc
  mariadb-server odbc-mariadb
  clang libclang-rt-14-dev
  xvfb xauth qt6-qpa-plugins fonts-dejavu-core
  locales
  time bc
  dpkg-dev lintian
  tzdata
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "deps: installing ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
