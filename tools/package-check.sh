#!/usr/bin/env bash
# Builds the Debian packages from a build folder that is built already
# (nothing is compiled anew), checks them as Debian would (lintian, apt's
# dependency resolution, each package's file list), unpacks them into a fresh
# root, and uses what is installed there: the tools' --version and keltlab on
# a private lab, Pavo started and ended, a C program built with pkg-config and
# with find_package(kelt) reading the lab's S50, the desktop entries, metainfo
# and man pages through their validators, the user unit through systemd's.
# usage: package-check.sh [BUILD_DIR]   (default: build)
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$here/build}" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

fail() {
  echo "package-check: $*" >&2
  exit 1
}
step() { echo "-- $*"; }

step "packages"
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/packages" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log" >&2; fail "cpack failed"; }
version="$(sed -n 's/^#define PROJECT_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/project_version.h")"
[ -n "$version" ] || fail "no version in $build/generated/project_version.h"
library_version="1.$(echo "$version" | cut -d. -f2,3)"  # libkelt.so.1.MINOR.PATCH
arch="$(dpkg --print-architecture)"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
debs=()
for package in pavo libkelt1 libkelt-dev; do
  deb="$work/packages/${package}_${version}_${arch}.deb"
  [ -f "$deb" ] || fail "cpack made no $deb"
  debs+=("$deb")
  # Exactly the files each package should carry: no test, no benchmark, each
  # file in the package it belongs to.
  dpkg-deb --contents "$deb" | awk '{print $6}' | sed 's|^\./|/|; /\/$/d' |
    sed "s|/$multiarch/|/MULTIARCH/|; s|\.so\.$library_version\$|.so.LIBRARY_VERSION|" | sort >"$work/$package.files"
  if ! diff -u "$here/tests/packaging/$package.files" "$work/$package.files"; then
    fail "$package holds other files than tests/packaging/$package.files (lines with +: only in the package)"
  fi
done

# The library loads OpenSSL's crypto library at its first cipher, so no
# linker records it: the package must name the package that holds it.
crypto_owner="$(dpkg-query -S "/usr/lib/$multiarch/libcrypto.so.3" 2>/dev/null | cut -d: -f1 || true)"
if [ -n "$crypto_owner" ]; then
  dpkg-deb -f "$work/packages/libkelt1_${version}_${arch}.deb" Depends | tr ',' '\n' | grep -q "^ *$crypto_owner " ||
    fail "libkelt1 does not depend on $crypto_owner, which holds the crypto library it loads"
fi

step "lintian"
lintian_status=0
lintian --fail-on error --tag-display-limit 0 "${debs[@]}" >"$work/lintian.txt" 2>&1 || lintian_status=$?
grep -v 'running with root privileges' "$work/lintian.txt" || true
[ "$lintian_status" -eq 0 ] || fail "lintian found errors"

step "apt-get install (simulated)"
# Resolves every dependency the packages name against this system's
# packages, as `apt-get install ./FILE.deb` does, without installing.
apt-get install --simulate -q "${debs[@]}" >"$work/apt.log" 2>&1 ||
  { cat "$work/apt.log" >&2; fail "apt-get cannot install the packages"; }

step "unpacked into a fresh root"
root="$work/root"
for deb in "${debs[@]}"; do dpkg-deb -x "$deb" "$root"; done
bin="$root/usr/bin"
libdir="$root/usr/lib/$multiarch"
[ "$(readlink "$libdir/libkelt.so.1")" = "libkelt.so.$library_version" ] ||
  fail "libkelt.so.1 does not lead to libkelt.so.1.MINOR.PATCH"
objdump -p "$libdir/libkelt.so.1" | grep -q 'SONAME *libkelt.so.1$' || fail "libkelt has no SONAME libkelt.so.1"

export KELT_LAB="$work/lab"
for program in keltlab kelt-vpcd pavo corvid keltlab-desk; do
  answer="$(env -u DISPLAY -u WAYLAND_DISPLAY "$bin/$program" --version)"
  [ "$answer" = "$program $version" ] || fail "$program --version said \"$answer\""
done
# The installed tools find the installed library, not one of the build.
for program in keltlab corvid keltlab-desk; do
  found="$(ldd "$bin/$program" | awk '$1 == "libkelt.so.1" {print $3}')"
  [ -n "$found" ] && [ "$(readlink -f "$found")" = "$(readlink -f "$libdir/libkelt.so.1")" ] ||
    fail "$program loads libkelt.so.1 from \"$found\", not from $libdir"
done
"$bin/keltlab" show >"$work/show.txt"
grep -q 'KR-U100' "$work/show.txt" || { cat "$work/show.txt" >&2; fail "keltlab show shows no default lab"; }
bash "$here/tools/pavo-start-check.sh" "$bin/pavo" "$libdir/libkelt.so.1"

step "a user's program against libkelt-dev"
expected="5AC37E91: KELT VIRTUAL LAB"
# pkg-config as for a system root: the sysroot stands for "/".
flags="$(PKG_CONFIG_SYSROOT_DIR="$root" PKG_CONFIG_LIBDIR="$libdir/pkgconfig" pkg-config --cflags --libs kelt)"
# shellcheck disable=SC2086 # the flags are words
cc -Wall -Werror "$here/tests/packaging/read_s50.c" $flags -o "$work/read_s50_pkgconfig"
cmake -S "$here/tests/packaging/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" \
  -DCMAKE_C_FLAGS="-Wall -Werror" >"$work/consumer.log" 2>&1 || { cat "$work/consumer.log" >&2; fail "find_package(kelt) failed"; }
cmake --build "$work/consumer" >>"$work/consumer.log" 2>&1 || { cat "$work/consumer.log" >&2; fail "the CMake consumer did not build"; }
for program in "$work/read_s50_pkgconfig" "$work/consumer/read_s50"; do
  answer="$(LD_LIBRARY_PATH="$libdir" "$program")"
  [ "$answer" = "$expected" ] || fail "$(basename "$(dirname "$program")")/$(basename "$program") read \"$answer\""
done

step "desktop entries, metainfo, icons"
for entry in "$root"/usr/share/applications/*.desktop; do
  findings="$(desktop-file-validate "$entry" 2>&1)" || true
  [ -z "$findings" ] || fail "desktop-file-validate: $findings"
  icon="$(sed -n 's/^Icon=//p' "$entry")"
  [ -f "$root/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "$entry: no icon $icon in hicolor"
  exec_name="$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")"
  [ -x "$bin/$exec_name" ] || fail "$entry: no program $exec_name"
done
entries=("$root"/usr/share/applications/*.desktop)
[ "${#entries[@]}" -eq 3 ] || fail "${#entries[@]} desktop entries, not 3"
for metainfo in "$root"/usr/share/metainfo/*.xml; do
  findings="$(appstreamcli validate --no-net --no-color "$metainfo" 2>&1)" ||
    fail "appstreamcli validate: $findings"
  # Errors and warnings fail; the one info left says the ids' domain is unknown to it.
  if grep -q '^[EW]:' <<<"$findings"; then fail "appstreamcli validate: $findings"; fi
done

step "man pages"
pages=("$root"/usr/share/man/man1/*.1.gz "$root"/usr/share/man/man3/*.3.gz)
[ "${#pages[@]}" -eq 6 ] || fail "${#pages[@]} man pages, not 6"
for page in "${pages[@]}"; do
  warnings="$(MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$work/page.txt")"
  [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  grep -q '^NAME' "$work/page.txt" || fail "$(basename "$page") renders without a NAME section"
done
MANPATH="$root/usr/share/man" man -w keltlab | grep -qF "$root/usr/share/man/man1/keltlab.1.gz" ||
  fail "man keltlab does not find the installed page"

step "user unit"
unit="$root/usr/lib/systemd/user/kelt-vpcd@.service"
grep -qx "ExecStart=/usr/bin/kelt-vpcd .*" "$unit" || fail "the unit does not start /usr/bin/kelt-vpcd"
if command -v systemd-analyze >/dev/null; then
  # Verified as an instance, with its program where the unit names it.
  mkdir -p "$work/units"
  sed "s|/usr/bin/kelt-vpcd|$bin/kelt-vpcd|" "$unit" >"$work/units/kelt-vpcd@field.service"
  mkdir -m 700 "$work/run"
  # It exits 0 on unknown keys and settings it ignores: any line is a finding.
  findings="$(XDG_RUNTIME_DIR="$work/run" systemd-analyze verify --user --man=no \
    "$work/units/kelt-vpcd@field.service" 2>&1)" || fail "systemd-analyze verify: $findings"
  [ -z "$findings" ] || fail "systemd-analyze verify: $findings"
fi

echo "package-check: pavo, libkelt1 and libkelt-dev $version: all checks passed"
