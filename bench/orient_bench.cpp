// Orientation field at the interactive size: the structure tensor with the session's
// smoothing radius, and one edge tangent flow pass with the preparation's radius.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

#include "image/image.h"
#include "image/orient.h"
#include "sim/task.h"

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

void BM_OrientEtfPass(benchmark::State& state) {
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
}
BENCHMARK(BM_OrientEtfPass)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
