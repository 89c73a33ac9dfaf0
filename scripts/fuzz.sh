#!/usr/bin/env bash
# Builds the fuzz targets with clang (build-fuzz/, the preset fuzz of CMakePresets.json: the
# project's own libraries under the sanitizers, with fuzz/ inside) and runs each one for
# SECONDS (default 25) from the committed seeds (fuzz/seeds/) and the inputs of past crashes
# (fuzz/regressions/), two at a time. Any crash, leak, sanitizer report or hang fails the
# run; the input that caused it is left in build-fuzz/crashes/. Run it longer locally, e.g.
#   scripts/fuzz.sh 1800
# The corpus each run grows stays in build-fuzz/corpus/ and is picked up by the next run.
# FUZZ_SEEDS=1 rewrites fuzz/seeds/ with fuzz/make_seeds.cpp first.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-25}"
start=$SECONDS
targets=(png jpeg tiff webp sniff exif resources script block)

# A build-fuzz/ made when fuzz/ was a CMake project of its own is configured afresh; its
# corpus stays.
if grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/fuzz$' build-fuzz/CMakeCache.txt; then
  rm -rf build-fuzz/CMakeCache.txt build-fuzz/CMakeFiles
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)" >/dev/null
echo "== fuzz targets built in $((SECONDS - start)) s"
if [ "${FUZZ_SEEDS:-0}" = 1 ]; then
  rm -rf fuzz/seeds
  build-fuzz/fuzz/make_seeds fuzz/seeds
fi

export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p build-fuzz/crashes build-fuzz/logs

fuzz_one() {  # fuzz_one TARGET SECONDS
  local t="$1" s="$2" log="build-fuzz/logs/$1.log" began=$SECONDS
  mkdir -p "build-fuzz/corpus/$t"
  # Past crashes first, each once: they must all pass now.
  if compgen -G "fuzz/regressions/$t/*" >/dev/null; then
    if ! timeout 300 "build-fuzz/fuzz/fuzz_$t" fuzz/regressions/"$t"/* >"$log" 2>&1; then
      echo "fuzz_$t: a past crash input fails again (see $log)"
      return 1
    fi
  fi
  if timeout --kill-after=30 $((s + 120)) "build-fuzz/fuzz/fuzz_$t" -max_total_time="$s" \
    -rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=25 -max_len=65536 \
    -artifact_prefix="build-fuzz/crashes/$t-" -print_final_stats=1 \
    "build-fuzz/corpus/$t" "fuzz/seeds/$t" >>"$log" 2>&1; then
    echo "fuzz_$t: clean, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" |
      grep -o '[0-9]*$' | tail -1) runs in $((SECONDS - began)) s"
  else
    echo "fuzz_$t: FAILED after $((SECONDS - began)) s (see $log; the input is in build-fuzz/crashes/)"
    grep -m3 -E "ERROR|SUMMARY|runtime error" "$log" || tail -5 "$log"
    return 1
  fi
}
export -f fuzz_one

printf '%s\n' "${targets[@]}" |
  xargs -P "$(nproc)" -I{} bash -c "fuzz_one {} $seconds" && status=0 || status=1
echo "== fuzzing took $((SECONDS - start)) s"
exit $status
