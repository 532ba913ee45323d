#!/usr/bin/env bash
# Sets everything up, builds, and starts Pavo on the virtual lab.
exec "$(dirname "${BASH_SOURCE[0]}")/run-program.sh" pavo "Pavo" "$@"
