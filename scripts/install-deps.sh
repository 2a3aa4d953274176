#!/usr/bin/env bash
# Installs the Debian 12 packages the project builds, tests and benchmarks with.
set -euo pipefail
packages=(
  build-essential cmake ninja-build ccache pkg-config clang libclang-rt-14-dev lld python3 binutils
  clang-format-16
  libsdl2-dev libsdl2-mixer-dev timgm6mb-soundfont libspdlog-dev libfmt-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev liblzma-dev libzstd-dev liblz4-dev
  libwxgtk3.2-dev libstb-dev libsdl2-ttf-dev libsdl2-image-dev fonts-dejavu-core
  xvfb xauth xdotool x11-apps imagemagick
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=""
  [[ $(id -u) -ne 0 ]] && sudo_cmd="sudo"
  $sudo_cmd apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}"
fi
