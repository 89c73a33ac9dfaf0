// Orientation field at the interactive size: the structure tensor with the session's
// smoothing radius, one edge tangent flow pass with the preparation's radius, and the whole
// preparation of a session (tensor, then eight passes) on each vector level beside the
// scalar code.
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <time.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "image/image.h"
#include "image/orient.h"
#include "image/orient_simd.h"
#include "base/simd.h"
#include "base/task.h"

namespace {

constexpr int SIZE = 1024;

// Rings over a gentle ramp with fine noise: edges in every direction and flat patches.
image_s* make_picture(int w, int h) {
  image_s* image = image_new(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  uint32_t* p = image_lock(image);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float dx = static_cast<float>(x - w / 3), dy = static_cast<float>(y - h / 2);
      int ring = static_cast<int>(std::sqrt(dx * dx + dy * dy)) / 12 % 2;
      uint32_t n = (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) >> 27;
      uint32_t v = (ring ? 180u : 60u) + static_cast<uint32_t>(x + y) / 64 + n;
      v = v > 255 ? 255 : v;
      p[y * w + x] = 0xFF000000u | v << 16 | (v * 7 / 8) << 8 | (v * 3 / 4);
    }
  }
  image_unlock(image, true);
  return image;
}

// CPU seconds of every thread of the process: on a shared machine the wall clock says how
// many cores were free, this says what the work costs.
double process_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// Forces the vector level of the benchmark's argument (−1: the one chosen at start-up) and
// puts the previous one back at the end; false, with the benchmark skipped, when this
// processor lacks it.
struct bench_level {
  simd_level saved = simd_active();
  bool ok;
  bench_level(benchmark::State& state, int64_t level) {
    ok = level < 0 || simd_force(static_cast<simd_level>(level));
    if (!ok) state.SkipWithError("this processor lacks the vector level");
    state.SetLabel(simd_name(simd_active()));
  }
  ~bench_level() { simd_force(saved); }
};

// camera.png enlarged to 1024 × 1024, the way the filter's working picture looks.
image_s* sample_picture() {
  std::string path = std::string(VORNIX_SAMPLES_DIR) + "/camera.png";
  int w = 0, h = 0, n = 0;
  unsigned char* rgba = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!rgba) return nullptr;
  image_s* source = image_new(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  uint32_t* p = image_lock(source);
  for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
    const unsigned char* c = rgba + 4 * i;
    p[i] = static_cast<uint32_t>(c[3]) << 24 | static_cast<uint32_t>(c[0]) << 16 |
           static_cast<uint32_t>(c[1]) << 8 | c[2];
  }
  image_unlock(source, true);
  stbi_image_free(rgba);
  image_s* sized = image_resize(source, SIZE, SIZE);
  image_release(source);
  return sized;
}

// What a session does before its first step: the structure tensor with radius 13 on the
// calling thread, then eight edge tangent flow passes with radius 3 through the launcher.
void BM_SessionPreparation(benchmark::State& state) {
  bench_level level(state, state.range(0));
  if (!level.ok) return;
  image_s* picture = sample_picture();
  if (!picture) {
    state.SkipWithError("cannot decode samples/camera.png");
    return;
  }
  const double cpu_start = process_cpu_seconds();
  for (auto _ : state) {
    orient_s* field = orient_new(picture);
    orient_compute(field, 13, nullptr, nullptr);
    for (int i = 0; i < 8; ++i) orient_etf(field, 3);
    benchmark::DoNotOptimize(field->tx[0]);
    orient_free(field);
  }
  state.counters["cpu_ms"] =
      (process_cpu_seconds() - cpu_start) * 1000.0 / static_cast<double>(state.iterations());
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
  image_s* picture = make_picture(SIZE, SIZE);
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
  bench_level level(state, state.range(1));
  if (!level.ok) return;
  etf_use_blocks(state.range(2) != 0);
  image_s* picture = make_picture(SIZE, SIZE);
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
  etf_use_blocks(true);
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
