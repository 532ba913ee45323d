#!/usr/bin/env bash
# Sets everything up, builds, and starts Corvid on the virtual lab.
exec "$(dirname "${BASH_SOURCE[0]}")/run-program.sh" corvid "Corvid" "$@"
