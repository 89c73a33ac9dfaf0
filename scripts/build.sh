#!/usr/bin/env bash
# Installs the dependencies (Debian 12) and builds Vornix in Release mode into build/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)"
