#!/usr/bin/env bash
# Installs what is missing, builds, and starts Vistranel.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
"$top/scripts/build.sh" "$top/build" -DVTL_TESTS=OFF
cd "$top"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "run: no display found; starting Vistranel under a virtual display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$top/build/src/app/vistranel"
fi
exec "$top/build/src/app/vistranel"
