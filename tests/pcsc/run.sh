#!/usr/bin/env bash
# The PC/SC tests end to end: a pcscd of our own in the foreground, with vpcd
# as its only driver, kelt-vpcd serving a fresh lab's reader 1 field, the
# library's tests over both backends, then the faults (no pcscd, the bridge
# killed), and both stopped at the end. Only loopback is used.
#
# The pcscd runs in a mount namespace of its own where /run/pcscd is a
# private folder, so its socket and pid file never meet a system pcscd; the
# tests find it through PCSCLITE_CSOCK_NAME. Where such a pcscd cannot start
# (no pcscd or vpcd installed, no namespaces) the tests are skipped with the
# reason. Usage: tests/pcsc/run.sh [BUILD_DIR] [--bench]; with --bench it runs
# the PC/SC benchmark instead of the tests.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"
[ -n "${1:-}" ] && [ "$1" != "--bench" ] && build_dir="$1"
bin="$build_dir/bin"
tests="$bin/pcsc_tests"
bridge="$bin/kelt-vpcd"
vpcd_driver=/usr/lib/pcsc/drivers/serial/libifdvpcd.so
port="${KELT_VPCD_PORT:-35990}"  # not vpcd's usual 35963, which a system pcscd may hold

skip() {
  echo "PC/SC tests skipped: $*"
  exit 0
}

[ -x "$tests" ] && [ -x "$bridge" ] || { echo "build first: $tests or $bridge missing" >&2; exit 1; }
command -v pcscd >/dev/null || skip "pcscd is not installed (tools/setup.sh installs it)"
[ -e "$vpcd_driver" ] || skip "vpcd is not installed (package vsmartcard-vpcd)"
command -v unshare >/dev/null || skip "unshare is missing, so pcscd cannot get a private /run/pcscd"

work="$(mktemp -d)"
pcscd_pid=""
bridge_pid=""
cpu_bridge_pid=""
contact_bridge_pid=""
stop() {
  # Ends only the children started here, by their ids.
  [ -n "$contact_bridge_pid" ] && kill -TERM "$contact_bridge_pid" 2>/dev/null || true
  [ -n "$cpu_bridge_pid" ] && kill -TERM "$cpu_bridge_pid" 2>/dev/null || true
  [ -n "$bridge_pid" ] && kill -TERM "$bridge_pid" 2>/dev/null || true
  [ -n "$pcscd_pid" ] && kill -TERM "$pcscd_pid" 2>/dev/null || true
  [ -n "$bridge_pid" ] && wait "$bridge_pid" 2>/dev/null || true
  [ -n "$pcscd_pid" ] && wait "$pcscd_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap stop EXIT

mkdir -p "$work/conf" "$work/run" "$work/lab"
cat >"$work/conf/vpcd" <<EOF
FRIENDLYNAME "Kelt Lab"
DEVICENAME   /dev/null:$port
LIBPATH      $vpcd_driver
EOF
export KELT_LAB="$work/lab"
export PCSCLITE_CSOCK_NAME="$work/run/pcscd.comm"

# unshare execs pcscd, so the child's id is pcscd's own.
start_pcscd() {
  unshare --mount --propagation private sh -c \
    'mkdir -p /run/pcscd && mount --bind "$1" /run/pcscd && exec pcscd --foreground --config "$2"' \
    sh "$work/run" "$work/conf" >>"$work/pcscd.log" 2>&1 &
  pcscd_pid=$!
  for _ in $(seq 50); do
    [ -S "$PCSCLITE_CSOCK_NAME" ] && return 0
    kill -0 "$pcscd_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The lab's card answers a scriptor session through pcscd within 5 s.
card_answers() {
  for _ in $(seq 50); do
    printf 'ff ca 00 00 00\n' | timeout 5 scriptor -r "Kelt Lab 00 00" 2>/dev/null | grep -q "90 00" && return 0
    sleep 0.1
  done
  return 1
}

if ! start_pcscd; then
  reason="$(tail -3 "$work/pcscd.log" | tr '\n' ' ')"
  skip "pcscd could not start here: ${reason:-no socket after 5 s}"
fi

"$bridge" --reader 1 --slot field --port "$port" --wait 10 >"$work/bridge.log" 2>&1 &
bridge_pid=$!
# The default lab's CPU card reader (reader 2) in vpcd's second slot.
"$bridge" --reader 2 --slot field --port "$((port + 1))" --wait 10 >"$work/cpu-bridge.log" 2>&1 &
cpu_bridge_pid=$!

# The bridge's card shows once pcscd polled the slot.
if ! card_answers; then
  echo "the lab's card did not show through pcscd; pcscd said:" >&2
  tail -20 "$work/pcscd.log" >&2
  cat "$work/bridge.log" >&2
  exit 1
fi

if [ "${2:-}" = "--bench" ] || [ "${1:-}" = "--bench" ]; then
  [ -x "$bin/pcsc_bench" ] || { echo "pcsc_bench is not built (benchmarks off?)" >&2; exit 1; }
  "$bin/pcsc_bench"
  exit 0
fi

# A scriptor session sends SELECT MF to the lab's CPU card through pcscd.
printf '00 a4 00 00 02 3f 00\n' | timeout 10 scriptor -r "Kelt Lab 00 01" 2>&1 | grep -Eq "< .*(90 00|61 [0-9A-F]{2}) :" ||
  { echo "SELECT MF through pcscd got no 90 00" >&2; cat "$work/cpu-bridge.log" >&2; exit 1; }
echo "scriptor: SELECT MF on the lab's CPU card answered"

echo "== PC/SC: the library over both backends =="
timeout 300 "$tests" --gtest_filter='*Backends*:Pcsc.*'

if [ -x "$bin/shell_pcsc_tests" ]; then
  echo "== PC/SC: Pavo opens the PC/SC readers =="
  KELT_BACKEND=pcsc QT_QPA_PLATFORM=offscreen timeout 120 "$bin/shell_pcsc_tests"
fi

if [ -x "$bin/corvid_pcsc_tests" ]; then
  echo "== PC/SC: Corvid's demo =="
  # A blank CPU card in place of the one the library's tests issued; the
  # bridge shows the swap, and the new card answers with its own UID.
  "$bin/keltlab" remove 2 field cpu >/dev/null
  "$bin/keltlab" insert 2 field cpu --uid 5A1C3E78 >/dev/null
  for _ in $(seq 50); do
    printf 'ff ca 00 00 00\n' | timeout 5 scriptor -r "Kelt Lab 00 01" 2>&1 | grep -q "< 5A 1C 3E 78 90 00" && break
    sleep 0.1
  done
  KELT_BACKEND=pcsc QT_QPA_PLATFORM=offscreen timeout 120 "$bin/corvid_pcsc_tests"
fi

echo "== PC/SC: keltlab capture =="
# The lab's S50 read through pcscd with a key file whose first key is wrong:
# the image is the card the lab holds. A sector whose keys are not in the
# file is said and shown as not read.
printf 'FFFFFFFFFFFF\n# the preset\n3C8E51A9D274\n' >"$work/keys.txt"
"$bin/keltlab" capture field "$work/captured.mfd" --keys "$work/keys.txt" >/dev/null ||
  { echo "keltlab capture failed" >&2; exit 1; }
"$bin/keltlab" export 1 field "$work/lab.mfd" --family mifare-s50
cmp "$work/captured.mfd" "$work/lab.mfd" || { echo "the captured image is not the lab's card" >&2; exit 1; }
printf 'FFFFFFFFFFFF\n' >"$work/wrong-keys.txt"
status=0
"$bin/keltlab" capture field "$work/partial.dump" --keys "$work/wrong-keys.txt" >/dev/null 2>"$work/capture.err" || status=$?
[ "$status" -eq 1 ] && grep -q "opened sectors 0 1 2" "$work/capture.err" && grep -q -- "--------" "$work/partial.dump" ||
  { echo "a capture without the keys did not say which sectors it could not read" >&2; cat "$work/capture.err" >&2; exit 1; }
echo "keltlab capture: the S50 through pcscd is the lab's card"
# An Ultralight (a 7-byte UID) in the S50's place: captured through pcscd,
# it is the lab's card too.
"$bin/keltlab" remove 1 field mifare-s50 >/dev/null
"$bin/keltlab" insert 1 field mifare-ultralight --uid 04A1B2C3D4E5F6 >/dev/null
for _ in $(seq 50); do
  printf 'ff ca 00 00 00\n' | timeout 5 scriptor -r "Kelt Lab 00 00" 2>/dev/null | grep -q "04 A1 B2 C3 D4 E5 F6 90 00" &&
    break
  sleep 0.1
done
"$bin/keltlab" capture field "$work/ul.bin" --keys "$work/keys.txt" >/dev/null 2>"$work/capture.err" ||
  { echo "keltlab capture of an Ultralight failed" >&2; cat "$work/capture.err" >&2; exit 1; }
"$bin/keltlab" export 1 field "$work/lab-ul.bin" --family mifare-ultralight
cmp "$work/ul.bin" "$work/lab-ul.bin" ||
  { echo "the captured Ultralight is not the lab's card" >&2; od -A x -t x1 "$work/ul.bin" "$work/lab-ul.bin" | head -20 >&2; exit 1; }
"$bin/keltlab" remove 1 field mifare-ultralight >/dev/null
"$bin/keltlab" insert 1 field mifare-s50 --uid 5AC37E91 >/dev/null
card_answers || { echo "the S50 did not come back" >&2; exit 1; }
echo "keltlab capture: an Ultralight through pcscd is the lab's card"

echo "== PC/SC: pcscd restarted =="
# The bridges connect again to the new pcscd; a handle opened before works
# with it, and the library opens anew.
mkdir "$work/markers"
KELT_PCSC_MARKERS="$work/markers" timeout 60 "$tests" --gtest_filter='AcrossRestart.*' >"$work/across.log" 2>&1 &
across_pid=$!
for _ in $(seq 100); do [ -e "$work/markers/opened" ] && break; sleep 0.1; done
kill -TERM "$pcscd_pid"
wait "$pcscd_pid" 2>/dev/null || true
pcscd_pid=""
start_pcscd || { echo "pcscd did not start again" >&2; exit 1; }
card_answers || { echo "kelt-vpcd did not come back to the restarted pcscd" >&2; cat "$work/bridge.log" >&2; exit 1; }
touch "$work/markers/restarted"
across=0
wait "$across_pid" || across=$?
cat "$work/across.log"
[ "$across" -eq 0 ] || { echo "a handle opened before the restart failed" >&2; exit 1; }
timeout 60 "$tests" --gtest_filter='*Backends.SelectsTheS50*'
echo "kelt-vpcd serves the restarted pcscd"

echo "== PC/SC: a Type B card =="
# With the Type A CPU card taken out of reader 2's field, its Type B card is
# served: GET DATA gives its PUPI and it takes the card operating system's APDUs.
"$bin/keltlab" remove 2 field cpu >/dev/null
type_b=""
for _ in $(seq 50); do
  type_b="$(printf 'ff ca 00 00 00\n' | timeout 5 scriptor -r "Kelt Lab 00 01" 2>&1 || true)"
  echo "$type_b" | grep -q "< B2 F4 09 16 90 00" && break
  sleep 0.1
done
echo "$type_b" | grep -q "< B2 F4 09 16 90 00" ||
  { echo "the Type B card was not served through pcscd" >&2; echo "$type_b" >&2; cat "$work/cpu-bridge.log" >&2; exit 1; }
printf '00 a4 00 00 02 3f 00\n' | timeout 10 scriptor -r "Kelt Lab 00 01" 2>&1 | grep -Eq "< .*(90 00|61 [0-9A-F]{2}) :" ||
  { echo "SELECT MF on the Type B card got no 90 00" >&2; cat "$work/cpu-bridge.log" >&2; exit 1; }
echo "kelt-vpcd serves the Type B CPU card"

echo "== PC/SC: memory cards in a contact reader =="
# Reader 1's contact slot (the SLE4442) in vpcd's second slot, "Kelt Lab 00
# 01", in place of the CPU card reader: a contact reader of its own.
kill -TERM "$cpu_bridge_pid"
wait "$cpu_bridge_pid" 2>/dev/null || true
cpu_bridge_pid=""
"$bridge" --reader 1 --slot contact --port "$((port + 1))" --wait 10 >"$work/contact-bridge.log" 2>&1 &
contact_bridge_pid=$!
timeout 120 "$tests" --gtest_filter='Contact.*' ||
  { echo "the contact reader's tests failed; the bridge said:" >&2; cat "$work/contact-bridge.log" >&2; exit 1; }
# The contact reader answers a memory card command to the card put there.
contact_answers() {
  for _ in $(seq 50); do
    printf '%s\n' "$1" | timeout 5 scriptor -r "Kelt Lab 00 01" 2>/dev/null | grep -q "90 00" && return 0
    sleep 0.1
  done
  return 1
}
if [ -x "$bin/contact_pcsc_tests" ]; then
  echo "== PC/SC: Pavo's contact dialogs on the contact reader =="
  KELT_BACKEND=pcsc QT_QPA_PLATFORM=offscreen timeout 120 "$bin/contact_pcsc_tests" --gtest_filter='Sle4442*'
  for card in "sle4428:ff b1 00 00 03:Sle4428*" "at24c64:ff b0 00 00 01:At24c64*"; do
    IFS=: read -r family probe filter <<<"$card"
    "$bin/keltlab" remove 1 contact >/dev/null
    "$bin/keltlab" insert 1 contact "$family" >/dev/null
    sleep 1.5  # the bridge shows the old card gone first
    contact_answers "$probe" || { echo "the $family did not show in the contact reader" >&2; exit 1; }
    KELT_BACKEND=pcsc QT_QPA_PLATFORM=offscreen timeout 120 "$bin/contact_pcsc_tests" --gtest_filter="$filter"
  done
fi
kill -TERM "$contact_bridge_pid"
wait "$contact_bridge_pid" 2>/dev/null || true
contact_bridge_pid=""

echo "== PC/SC: faults =="
PCSCLITE_CSOCK_NAME="$work/no-pcscd.comm" timeout 60 "$tests" --gtest_filter='WithoutService.*'
kill -KILL "$bridge_pid"
wait "$bridge_pid" 2>/dev/null || true
bridge_pid=""
timeout 60 "$tests" --gtest_filter='WithoutBridge.*'

# The bridge comes back and serves again; SIGTERM ends it cleanly.
"$bridge" --reader 1 --slot field --port "$port" --wait 10 >"$work/bridge.log" 2>&1 &
bridge_pid=$!
card_answers || { echo "kelt-vpcd did not serve again after it was killed" >&2; exit 1; }
kill -TERM "$bridge_pid"
status=0
wait "$bridge_pid" || status=$?
bridge_pid=""
[ "$status" -eq 0 ] || { echo "kelt-vpcd ended with $status on SIGTERM" >&2; exit 1; }
echo "kelt-vpcd ended cleanly on SIGTERM"
