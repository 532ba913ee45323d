#!/usr/bin/env bash
# Starts Pavo on the offscreen platform in a home of its own, waits for its
# main frame (which creates the key file), then asks it to end with SIGTERM:
# it must come up, stay up, and exit with status 0 on its own. With LIBRARY,
# the running program must have loaded the reader library from that file.
# usage: pavo-start-check.sh PROGRAM [LIBRARY]
set -euo pipefail
program="$1"
library="${2:-}"
home="$(mktemp -d)"
mkdir -m 700 "$home/run"
status=0
HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" \
  XDG_RUNTIME_DIR="$home/run" KELT_LAB="$home/lab" QT_QPA_PLATFORM=offscreen \
  "$program" >"$home/output" 2>&1 &
pid=$!
waited=0
until [ -e "$home/data/Pavo/keys.txt" ]; do
  if ! kill -0 "$pid" 2>/dev/null || [ "$waited" -ge 300 ]; then
    echo "pavo did not come up:" >&2
    cat "$home/output" >&2
    kill -KILL "$pid" 2>/dev/null || true
    exit 1
  fi
  sleep 0.1
  waited=$((waited + 1))
done
sleep 1
if ! kill -0 "$pid" 2>/dev/null; then
  echo "pavo ended by itself after coming up:" >&2
  cat "$home/output" >&2
  exit 1
fi
if [ -n "$library" ]; then
  # The main frame binds the library shortly after its window is up.
  waited=0
  until grep -qF " $(readlink -f "$library")" "/proc/$pid/maps" || [ "$waited" -ge 100 ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if ! grep -qF " $(readlink -f "$library")" "/proc/$pid/maps"; then
    echo "pavo did not load $library; it has:" >&2
    grep -F libkelt "/proc/$pid/maps" >&2 || echo "(no libkelt at all)" >&2
    kill -KILL "$pid"
    exit 1
  fi
fi
kill -TERM "$pid"
waited=0
while kill -0 "$pid" 2>/dev/null && [ "$waited" -lt 100 ]; do
  sleep 0.1
  waited=$((waited + 1))
done
if kill -0 "$pid" 2>/dev/null; then
  echo "pavo did not end on SIGTERM" >&2
  kill -KILL "$pid"
fi
wait "$pid" || status=$?
if [ "$status" -ne 0 ]; then
  echo "pavo ended with status $status on SIGTERM:" >&2
  cat "$home/output" >&2
  exit 1
fi
rm -rf "$home"
echo "pavo came up${library:+ with $library} and ended cleanly on SIGTERM"
