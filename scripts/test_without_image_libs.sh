#!/usr/bin/env bash
# Builds and tests the configuration without the image libraries (-DVORNIX_IMAGE_LIBS=OFF,
# for builds that want stb_image alone): stb_image reads PNG and JPEG, TIFF and WebP are refused with
# a message. Headless (no window, no module) and only the picture file and program tests, in
# build-nolibs/ (the preset no-image-libs of CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
cmake --preset no-image-libs >/dev/null
cmake --build --preset no-image-libs -j"$(nproc)" >/dev/null
timeout 900 ctest --preset no-image-libs -j"$(nproc)"
echo "== build without the image libraries and its tests took $((SECONDS - start)) s"
