#!/usr/bin/env bash
# Installs what the build needs (Debian packages only), then configures and
# builds into BUILD_DIR (default: build). Safe to run again: it installs only
# what is missing and builds incrementally.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${BUILD_DIR:-$here/build}"

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools libgl-dev
  libssl-dev libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
  # The stand-ins for the faces the dialogs were laid out with (docs/fonts.md):
  # Liberation Sans for MS Sans Serif, AR PL UMing for 宋体; DejaVu and Noto
  # CJK as fallbacks and the fixed-pitch DejaVu Sans Mono for hex lines.
  fonts-dejavu-core fonts-liberation2 fonts-arphic-uming fonts-noto-cjk
  xvfb xauth
  # PC/SC: the library's backend for real readers, and the end-to-end tests
  # through pcscd and its virtual reader driver (tests/pcsc/run.sh)
  libpcsclite-dev pcscd vsmartcard-vpcd pcsc-tools
  # Packaging: the Debian packages (CPack reads ELF files with file), their
  # checks (lintian, desktop-file-validate, appstreamcli, man, systemd-analyze)
  # in tools/package-check.sh and the packaging tests (Qt's SVG module draws the
  # menu icons there, to compare them with the programs' own)
  file lintian desktop-file-utils appstream man-db systemd qt6-svg-dev
  # reads back the lab's captures (KELT_CAPTURE) in the tests
  tshark
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "Need root (or sudo) to install: ${missing[*]}" >&2; exit 1; }
    sudo_cmd=(sudo)
  fi
  export DEBIAN_FRONTEND=noninteractive
  # tshark's package asks whether non-root users may capture; the lab's
  # tests only read files, so no.
  echo "wireshark-common wireshark-common/install-setuid boolean false" | "${sudo_cmd[@]}" debconf-set-selections
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

jobs="${JOBS:-$(nproc 2>/dev/null || echo 2)}"  # JOBS caps the parallel jobs
cmake -S "$here" -B "$build_dir" -G Ninja ${CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$jobs"
