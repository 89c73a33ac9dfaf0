#!/usr/bin/env bash
# Installs everything Vornix needs to build, test and run on Debian 12.
# Safe to run again: apt-get skips what is already there. With --windows, also what the
# Windows cross-build and its tests under Wine need (scripts/build-windows.sh passes it).
set -euo pipefail

packages=(
  cmake g++ make pkg-config clang-format help2man
  libstb-dev liblz4-dev libcli11-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-roboto-unhinted python3 python3-fonttools
  libsdl2-dev libx11-dev libepoxy-dev dpf-source
  xvfb xauth xdotool libgl1-mesa-dri
  # The save dialog the window's Ctrl+S asks with (kdialog serves too, where KDE is).
  zenity
  # GNU parallel, for the recipe that spreads a batch over machines, and shellcheck for the
  # Slurm script beside it (scripts/check_parallel.sh).
  parallel shellcheck
  # ImageMagick lays out the README's pictures (scripts/contact_sheet.sh,
  # scripts/full_resolution_crops.sh); no test uses it.
  imagemagick
  libgimp2.0-dev gimp
  # Picture file decoders, and clang with libFuzzer for scripts/fuzz.sh.
  libpng-dev libjpeg-dev libtiff-dev libwebp-dev zlib1g-dev clang libclang-rt-dev
)
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
             googletest wine64
             # Building Debian's sources of the picture decoders (scripts/build-windows-libs.sh):
             # libjpeg-turbo's vector code is NASM.
             dpkg-dev nasm
             # tiffcp makes the ZSTD, LZMA, LERC and JBIG TIFFs of scripts/test-windows.sh.
             libtiff-tools)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
