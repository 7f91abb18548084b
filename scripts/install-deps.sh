#!/usr/bin/env bash
# Installs every Debian package the game, its tools and its tests need,
# when it is missing. Safe to run again.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  # the house rules: formatting of the touched files, the small tidy set
  clang-format clang-tidy
  # tests and benchmarks; the benchmark of a change of piece reads the
  # SoundFont the game tries first
  libgtest-dev libgmock-dev libbenchmark-dev xvfb imagemagick fluid-soundfont-gm
  # playing the demo by hand on a virtual display: a window manager, keys
  # sent to the game, the captured sound measured
  openbox xdotool sox
  # platform layer
  libsdl2-dev libgl-dev libegl-dev libgl1-mesa-dri libegl-mesa0
  libfreetype-dev libfontconfig-dev fonts-ipafont-gothic
  libspng-dev libturbojpeg0-dev
  # the SHA-256 that pictures are known by (their content key)
  nettle-dev
  libfluidsynth-dev timgm6mb-soundfont
  # the window framework's Windows target and its tests under Wine
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev wine wine64 xauth
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
