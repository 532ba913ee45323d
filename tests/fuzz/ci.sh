#!/usr/bin/env bash
# CI's bounded fuzz run: every harness from its seed corpus, the whole run
# within FUZZ_BUDGET seconds (default 150, which leaves room for the build in
# CI's five minutes on two cores). Any finding fails the run.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
budget="${FUZZ_BUDGET:-150}"
mapfile -t targets < <("$here/tools/fuzz.sh" --list)
each=$((budget / ${#targets[@]}))
((each >= 5)) || each=5
"$here/tools/fuzz.sh" --all "$each"
