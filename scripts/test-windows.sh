#!/usr/bin/env bash
# The Windows build, checked under Wine on a virtual X display:
#   1. the module needs only system DLLs and exports PluginMain alone;
#   2. every Windows test program (ctest in build-win/, each run through wine64);
#   3. vornix.exe writes the same bytes as the Linux vornix: lines and grow on every bundled
#      sample, at every vector level.
# Wine gets a private prefix in a temporary folder, removed afterwards; every run of Wine is
# bounded in time, so a hang fails instead of stalling.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

if [ -z "${VORNIX_WINDOWS_INNER:-}" ]; then
  bash scripts/build-windows.sh >/dev/null
  cmake --build build -j"$(nproc)" --target vornix >/dev/null
  export VORNIX_WINDOWS_INNER=1
  exec timeout --kill-after=30 2400 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$0" "$@"
fi

wine=/usr/lib/wine/wine64
export WINEDEBUG=-all
WINEPREFIX="$(mktemp -d /tmp/vornix-wine.XXXXXX)"
export WINEPREFIX
scratch="$(mktemp -d /tmp/vornix-win-out.XXXXXX)"
cleanup() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX" "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

echo "== Wine: making a private prefix"
timeout 300 "$wine" wineboot --init >/dev/null 2>&1 || true

echo "== Vornix.8bf: what it needs and what it shows"
system_dlls='^(KERNEL32|USER32|GDI32|OPENGL32|COMDLG32|SHELL32|ADVAPI32|msvcrt|api-ms-win-crt-[a-z0-9-]+|ucrtbase)\.dll$'
deps="$(x86_64-w64-mingw32-objdump -p build-win/Vornix.8bf | sed -n 's/^\tDLL Name: //p')"
echo "$deps" | sed 's/^/   needs /'
while read -r dll; do
  [[ "$dll" =~ $system_dlls ]] || fail "Vornix.8bf needs $dll, which is not a system DLL"
done <<<"$deps"
exports="$(x86_64-w64-mingw32-objdump -p build-win/Vornix.8bf |
  sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p')"
[ "$exports" = "PluginMain" ] || fail "Vornix.8bf exports '$exports', not PluginMain alone"

echo "== Windows test programs"
ctest --test-dir build-win --output-on-failure --timeout 900 || fail "Windows test programs"

echo "== Same bytes as the Linux build"
levels=(scalar sse4.1 avx2 avx512)
for sample in samples/*.png samples/*.jpg; do
  name="$(basename "${sample%.*}")"
  build/app/vornix lines "$sample" -o "$scratch/$name-lines-linux.png" --quiet
  build/app/vornix grow "$sample" -o "$scratch/$name-grow-linux.png" --seed 7 --steps 30 --quiet
  for level in "${levels[@]}"; do
    for job in lines grow; do
      out="$scratch/$name-$job-$level.png"
      args=("$job" "$sample" -o "$out" --quiet)
      [ "$job" = grow ] && args+=(--seed 7 --steps 30)
      if ! VORNIX_SIMD=$level timeout 300 "$wine" build-win/app/vornix.exe "${args[@]}"; then
        fail "vornix.exe ${args[*]} at $level"
      elif ! cmp -s "$out" "$scratch/$name-$job-linux.png"; then
        fail "vornix.exe $job $sample at $level differs from Linux"
      fi
    done
  done
  echo "   $name: lines and grow, ${levels[*]}"
done

if [ "$failures" -gt 0 ]; then
  echo "== Windows: $failures check(s) failed"
  exit 1
fi
echo "== Windows: all checks passed"
