// Orientation field at the interactive size: the structure tensor with the session's
// smoothing radius, one edge tangent flow pass with the preparation's radius, and the whole
// preparation of a session (tensor, then eight passes) on each vector level beside the
// scalar code.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/simd.h"
#include "base/task.h"
#include "image/image.h"

#include "analysis/orient.h"
#include "bench/bench_support.h"

namespace {

constexpr int SIZE = 1024;

// What a session does before its first step: the structure tensor with radius 13 on the
// calling thread, then eight edge tangent flow passes with radius 3 through the launcher.
void BM_SessionPreparation(benchmark::State& state) {
  bench_level_s level(state, state.range(0));
  if (!level.ok) return;
  image_s* picture = bench_sample_sized("camera.png", SIZE, SIZE);
  if (!picture) {
    state.SkipWithError("cannot decode samples/camera.png");
    return;
  }
  const double cpu_start = bench_cpu_seconds();
  for (auto _ : state) {
    orient_s* field = orient_new(picture);
    orient_compute(field, 13, nullptr, nullptr);
    for (int i = 0; i < 8; ++i) orient_etf(field, 3);
    benchmark::DoNotOptimize(field->tx[0]);
    orient_free(field);
  }
  state.counters["cpu_ms"] =
      (bench_cpu_seconds() - cpu_start) * 1000.0 / static_cast<double>(state.iterations());
  state.counters["threads"] = task_thread_count();
  image_release(picture);
}
BENCHMARK(BM_SessionPreparation)
    ->ArgName("simd")
    ->Arg(-1)
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_OrientCompute(benchmark::State& state) {
  image_s* picture = bench_rings(SIZE, SIZE);
  orient_s* field = orient_new(picture);
  for (auto _ : state) {
    orient_compute(field, static_cast<int>(state.range(0)), nullptr, nullptr);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
  orient_free(field);
  image_release(picture);
}
BENCHMARK(BM_OrientCompute)->Arg(13)->Unit(benchmark::kMillisecond);

// One pass; the vector kernels on their blocks (blocks 1) or on the scalar pass's 16 × 16
// tiles (blocks 0), which make every tanh for each pixel of a pair.
void BM_OrientEtfPass(benchmark::State& state) {
  bench_level_s level(state, state.range(1));
  if (!level.ok) return;
  etf_use_blocks(state.range(2) != 0);
  image_s* picture = bench_rings(SIZE, SIZE);
  orient_s* field = orient_new(picture);
  orient_compute(field, 13, nullptr, nullptr);
  for (auto _ : state) {
    orient_etf(field, static_cast<int>(state.range(0)));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
  state.counters["threads"] = task_thread_count();
  orient_free(field);
  image_release(picture);
  etf_use_timed_form();
}
BENCHMARK(BM_OrientEtfPass)
    ->ArgNames({"radius", "simd", "blocks"})
    ->Args({3, -1, 1})
    ->Args({3, -1, 0})
    ->Args({5, -1, 1})
    ->Args({5, -1, 0})
    ->Args({3, 0, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
