#!/usr/bin/env bash
# Sets everything up, builds, and starts one of the programs on the virtual
# lab: run-program.sh BINARY "NAME" [ARGUMENTS]. Without a display it says
# how to start the program instead.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
binary="$1"
name="$2"
shift 2
"$here/tools/setup.sh"
build_dir="${BUILD_DIR:-$here/build}"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  cat <<MSG
$name is built, but this session has no display.
Run it on a virtual display with:
  xvfb-run -a -s "-screen 0 1280x1024x24" $build_dir/bin/$binary
or from a desktop session with:
  $build_dir/bin/$binary
MSG
  exit 0
fi
exec "$build_dir/bin/$binary" "$@"
