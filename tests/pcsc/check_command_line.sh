#!/bin/sh
# kelt-vpcd BINARY: refuses what it cannot serve, at once and with its reason.
bridge="$1"
lab="$(mktemp -d)"
trap 'rm -rf "$lab"' EXIT
failed=0
expect() {  # expected-status pattern-in-stderr args...
  want="$1" pattern="$2"
  shift 2
  err="$(KELT_LAB="$lab" timeout 10 "$bridge" "$@" 2>&1 >/dev/null)"
  got=$?
  if [ "$got" -ne "$want" ] || { [ -n "$pattern" ] && ! printf "%s" "$err" | grep -q -- "$pattern"; }; then
    echo "kelt-vpcd $*: status $got (wanted $want), said: $err"
    failed=1
  fi
}
expect 2 'bad argument "--slot"' --slot moon
expect 2 'bad argument "--port"' --port 70000
expect 2 'needs a value' --reader
expect 1 'no reader 99' --reader 99 --port 1
expect 0 '' --help
exit "$failed"
