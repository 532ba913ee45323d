#!/usr/bin/env bash
# CI's bounded fuzz run: every harness from its seed corpus, the whole run
# within FUZZ_BUDGET seconds of fuzzing (default 150, which leaves room for
# the build in CI's five minutes on two cores). Any finding fails the run and
# shows the harness's report; otherwise only each harness's figures show.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
budget="${FUZZ_BUDGET:-150}"
mapfile -t targets < <("$here/tools/fuzz.sh" --list)
each=$((budget / ${#targets[@]}))
((each >= 5)) || each=5
log="${FUZZ_BUILD_DIR:-$here/build-fuzz}-ci.log"
if "$here/tools/fuzz.sh" --all "$each" >"$log" 2>&1; then
  grep -E '^== |stat::number_of_executed_units|stat::average_exec_per_sec' "$log"
else
  status=$?
  tail -n 120 "$log"
  echo "fuzzing found a fault (full log: $log)" >&2
  exit "$status"
fi
