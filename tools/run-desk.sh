#!/usr/bin/env bash
# Sets everything up, builds, and starts the lab desk, which shows the virtual lab beside Pavo or Corvid.
exec "$(dirname "${BASH_SOURCE[0]}")/run-program.sh" keltlab-desk "The lab desk" "$@"
