#!/usr/bin/env bash
# Builds and tests the configuration without the image libraries (-DVORNIX_IMAGE_LIBS=OFF,
# for builds that want stb_image alone): stb_image reads PNG and JPEG, TIFF and WebP are refused with
# a message. Headless (no window, no module) and only the picture file and program tests, in
# build-nolibs/.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$SECONDS
cmake -S . -B build-nolibs -DCMAKE_BUILD_TYPE=Release -DVORNIX_IMAGE_LIBS=OFF -DVORNIX_GUI=OFF \
  -DVORNIX_BENCH=OFF >/dev/null
cmake --build build-nolibs -j"$(nproc)" --target vornix vornix_image_tests vornix_formats_tests \
  vornix_app_tests >/dev/null
timeout 900 ctest --test-dir build-nolibs --output-on-failure -j"$(nproc)" --timeout 300 \
  -R '^(Image|Png|Anim|LinesCommand|GrowCommand)'
echo "== build without the image libraries and its tests took $((SECONDS - start)) s"
