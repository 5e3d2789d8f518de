#!/bin/sh
# kavro-panel as installed: chooses the workspace and starts the panel on it.
#
#   kavro-panel [--workspace DIR]
#
# The workspace is DIR when given, else $KAVRO_WORKSPACE when set, else the
# user's own ${XDG_DATA_HOME:-$HOME/.local/share}/kavro-panel. The user's own
# one is made with `kavro-jet init-workspace` on the first start; a workspace
# named by the option or the variable must exist already.
set -eu

usage() {
  echo "usage: kavro-panel [--workspace DIR]" >&2
  exit "$1"
}

bin_dir=$(dirname "$(readlink -f "$0")")
prefix=$(dirname "$bin_dir")
panel="$prefix/lib/kavro-panel/kavro-panel"
kavro_jet="$bin_dir/kavro-jet"

workspace=""
while [ $# -gt 0 ]; do
  case "$1" in
    --workspace)
      [ $# -ge 2 ] || usage 2
      workspace=$2
      shift 2
      ;;
    --workspace=*)
      workspace=${1#--workspace=}
      shift
      ;;
    -h | --help) usage 0 ;;
    *)
      echo "kavro-panel: unexpected argument '$1'" >&2
      usage 2
      ;;
  esac
done
[ -n "$workspace" ] || workspace=${KAVRO_WORKSPACE:-}

if [ -n "$workspace" ]; then
  if [ ! -d "$workspace" ]; then
    echo "kavro-panel: $workspace: there is no workspace folder there (make one with: kavro-jet init-workspace $workspace)" >&2
    exit 1
  fi
else
  case "${XDG_DATA_HOME:-}" in
    /*) data_home=$XDG_DATA_HOME ;;
    *) data_home="$HOME/.local/share" ;;
  esac
  workspace="$data_home/kavro-panel"
  if [ ! -e "$workspace/Veri/frm_ayar.fdb" ] && [ ! -e "$workspace/Veri/kavroData.fdb" ]; then
    mkdir -p "$workspace"
    "$kavro_jet" init-workspace "$workspace" >/dev/null
  fi
fi

exec "$panel" --workspace "$workspace"
