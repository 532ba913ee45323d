#!/usr/bin/env bash
# Sets everything up, builds, and starts Corvid on the virtual lab.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$here/tools/setup.sh"
build_dir="${BUILD_DIR:-$here/build}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
Corvid is built, but this session has no display.
Run it on a virtual display with:
  xvfb-run -a -s "-screen 0 1280x1024x24" $build_dir/bin/corvid
or from a desktop session with:
  $build_dir/bin/corvid
MSG
  exit 0
fi
exec "$build_dir/bin/corvid" "$@"
