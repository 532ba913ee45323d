#!/usr/bin/env bash
# Builds the fuzz harnesses (clang, libFuzzer, ASan and UBSan) into
# build-fuzz/ and runs them.
#   tools/fuzz.sh TARGET [SECONDS]   one harness, 60 seconds unless told
#   tools/fuzz.sh --all SECONDS       every harness, SECONDS each
#   tools/fuzz.sh --list              the harnesses
# Findings go to build-fuzz/findings/TARGET/; the seed corpus in
# tests/fuzz/corpus/TARGET is read, never written (new inputs land in
# build-fuzz/corpus/TARGET). Exits non-zero on the first finding.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build_dir="${FUZZ_BUILD_DIR:-$here/build-fuzz}"
targets=(fuzz_hex_text fuzz_lab_files fuzz_card_frames fuzz_card_images fuzz_cos_apdus fuzz_keltlab_args fuzz_reader_panel fuzz_vpcd_messages fuzz_memory_card_link)

usage() { sed -n '2,9p' "$0" | sed 's/^# \{0,1\}//' >&2; exit 2; }
[ $# -ge 1 ] || usage

if [ "$1" = "--list" ]; then printf '%s\n' "${targets[@]}"; exit 0; fi

# clang with its sanitizer runtimes, and what the library's build needs, from Debian.
packages=(clang libclang-rt-14-dev cmake ninja-build qt6-base-dev libssl-dev libgtest-dev libgmock-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -q
  "${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

CC=clang CXX=clang++ cmake -S "$here" -B "$build_dir" -G Ninja -DPAVO_FUZZ=ON -DPAVO_BUILD_GUI=OFF \
  -DPAVO_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build_dir" --target fuzz_all -j "${JOBS:-$(nproc 2>/dev/null || echo 2)}"

run_one() {
  local target="$1" seconds="$2"
  local seeds="$here/tests/fuzz/corpus/$target" work="$build_dir/corpus/$target" findings="$build_dir/findings/$target"
  mkdir -p "$work" "$findings"
  local dict=()
  [ -f "$here/tests/fuzz/$target.dict" ] && dict=(-dict="$here/tests/fuzz/$target.dict")
  echo "== $target, $seconds s"
  "$build_dir/bin/$target" "${dict[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$seeds"
}

if [ "$1" = "--all" ]; then
  seconds="${2:?seconds per harness}"
  for t in "${targets[@]}"; do run_one "$t" "$seconds"; done
else
  run_one "$1" "${2:-60}"
fi
