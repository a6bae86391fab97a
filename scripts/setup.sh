#!/usr/bin/env bash
# Installs what Zandrel needs to build and test on Debian 12, and nothing when all is there.
#   scripts/setup.sh            build and test dependencies
#   scripts/setup.sh --bench    also OpenCV, for the comparison benchmarks
#   scripts/setup.sh --fuzz     also clang, for the libFuzzer targets
set -euo pipefail

packages=(
  juce-modules-source cmake ninja-build ccache g++ pkg-config
  libtiff-dev libjpeg-dev libpng-dev zlib1g-dev libpotrace-dev libpolyclipping-dev libexpat1-dev
  libfreetype-dev libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth x11-utils xdotool fonts-dejavu-core
)
for arg in "$@"; do
  case "$arg" in
    --bench) packages+=(libopencv-dev libjpeg-turbo-progs) ;;
    --fuzz) packages+=(clang libclang-rt-14-dev) ;;
    *) echo "setup.sh: unknown option $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
