#!/usr/bin/env bash
# Cross-builds the Windows module and programs with mingw-w64 into build-win/: Vornix.8bf,
# app/vornix.exe and the test programs. Installs what it needs (Debian 12). The packing tools
# run on this machine, so a Linux build in build/ comes first (only what the Windows build
# takes from it: the packed resources and the module's resource files).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --windows
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target vornix_resources vornix_module_resources >/dev/null
cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DVORNIX_BENCH=OFF -DVORNIX_GIMP=OFF -DVORNIX_IMAGE_LIBS=OFF \
  -DVORNIX_NATIVE_BUILD="$PWD/build" >/dev/null
cmake --build build-win -j"$(nproc)"
