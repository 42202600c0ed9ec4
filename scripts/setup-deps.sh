#!/usr/bin/env bash
# Installs the Debian packages the build needs, and only those that are missing;
# --bench, --fuzz and --checks (.ci/run's format and clang-tidy checks) add
# what those need.  GCC's ThreadSanitizer (make tsan) comes with g++.
set -euo pipefail

packages=(g++ make cmake ninja-build libabsl-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev nlohmann-json3-dev libcadical-dev coinor-libcbc-dev libzstd-dev libopenmpi-dev openmpi-bin pkg-config yosys graphviz time chromium dpkg-dev)
case "${1:-}" in
  --bench) packages+=(hyperfine) ;;
  --fuzz) packages+=(clang libclang-rt-dev) ;;
  --checks) packages+=(clang-format clang-tidy python3) ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "setup: installing missing packages: ${missing[*]}"
if ! command -v apt-get >/dev/null 2>&1; then
  echo "setup: apt-get is not available; install these packages by hand: ${missing[*]}" >&2
  exit 1
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    sudo="sudo"
  else
    echo "setup: need root to install: ${missing[*]} (run as root or install them by hand)" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null 2>&1; then
  $sudo apt-get update -qq >/dev/null 2>&1 || true
  if ! $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
    echo "setup: could not install: ${missing[*]}" >&2
    exit 1
  fi
fi
