#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vistranel from a folder that
# holds its user database (made on first run).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DVTL_TESTS=OFF
home="${VISTRANEL_HOME:-${XDG_DATA_HOME:-$HOME/.local/share}/vistranel}"
mkdir -p "$home"
cd "$home"
if [ ! -e data/comm.db ]; then
  echo "run: making the user database in $home/data"
  "$top/build/src/app/vistranel-makedb"
fi
echo "run: starting Vistranel in $home"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting Vistranel under a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$top/build/src/app/vistranel"
fi
exec "$top/build/src/app/vistranel"
