#!/usr/bin/env bash
# Cross-builds the Windows module and programs with mingw-w64 into build-win/: Vornix.8bf,
# app/vornix.exe and the test programs, with the Linux build's picture decoders cross-built
# from Debian's sources into build-win/thirdparty/ (once; scripts/build-windows-libs.sh).
# Installs what it needs (Debian 12). The packing tools run on this machine, so a Linux build
# in build/ comes first (only what the Windows build takes from it: the packed resources and
# the module's resource files). Both are the presets release and windows of CMakePresets.json.
# VORNIX_JOBS bounds the parallel jobs (all cores otherwise).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --windows
cmake --preset release >/dev/null
cmake --build build -j"${VORNIX_JOBS:-$(nproc)}" --target vornix_resources vornix_module_resources >/dev/null
bash scripts/build-windows-libs.sh build-win
cmake --preset windows >/dev/null
cmake --build --preset windows -j"${VORNIX_JOBS:-$(nproc)}"
