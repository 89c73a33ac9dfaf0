#!/usr/bin/env bash
# Sets everything up, builds, and runs the whole test suite: the concurrency tests under
# ThreadSanitizer first, then every test with ctest under a virtual X display (window tests
# draw for real with Mesa's software OpenGL).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh

echo "== ThreadSanitizer build of the concurrency tests (task launcher, session, tiled passes)"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORNIX_TSAN=ON -DVORNIX_GUI=OFF \
  -DVORNIX_BENCH=OFF >/dev/null
cmake --build build-tsan --target vornix_base_tests vornix_sim_tests vornix_image_tests -j"$(nproc)"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
./build-tsan/tests/vornix_base_tests --gtest_filter='Task*' --gtest_brief=1
./build-tsan/tests/vornix_sim_tests --gtest_filter='*Session*' --gtest_brief=1
./build-tsan/tests/vornix_image_tests --gtest_filter='Etf*:LineDrawing*:BatchDrawing*' --gtest_brief=1
unset TSAN_OPTIONS

echo "== All tests"
xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir build --output-on-failure -j"$(nproc)"
