#!/usr/bin/env bash
# Installs the dependencies (Debian 12) and builds Vornix in Release mode into build/
# (the preset release of CMakePresets.json).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)"
