// What the benchmarks share: the sample pictures read through formats/image_io.h as the programs
// read them, a synthetic picture with edges everywhere, the processor time of the process, and
// forcing a vector level for one benchmark.
#pragma once
#include <cmath>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>
#include <time.h>

#include "base/simd.h"
#include "image/image.h"

#include "formats/image_io.h"

// The sample picture of that name (in samples/), or null when it cannot be decoded.
inline image_s* bench_sample(const char* name) {
  std::string path = std::string(VORNIX_SAMPLES_DIR) + "/" + name;
  return image_load(path.c_str(), IMAGE_LOAD_ANY_SIZE, nullptr);
}

// The sample picture resampled to w × h, the way the filter's working picture looks; null
// when it cannot be decoded.
inline image_s* bench_sample_sized(const char* name, uint32_t w, uint32_t h) {
  image_s* source = bench_sample(name);
  if (!source) return nullptr;
  image_s* sized = image_resize(source, w, static_cast<int>(h));
  image_release(source);
  return sized;
}

// Rings over a gentle ramp with fine noise: edges in every direction and flat patches.
inline image_s* bench_rings(int w, int h) {
  image_s* image = image_new(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  uint32_t* p = image_lock(image);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      float dx = static_cast<float>(x - w / 3), dy = static_cast<float>(y - h / 2);
      int ring = static_cast<int>(std::sqrt(dx * dx + dy * dy)) / 12 % 2;
      uint32_t n =
          (static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u) >> 27;
      uint32_t v = (ring ? 180u : 60u) + static_cast<uint32_t>(x + y) / 64 + n;
      v = v > 255 ? 255 : v;
      p[y * w + x] = 0xFF000000u | v << 16 | (v * 7 / 8) << 8 | (v * 3 / 4);
    }
  }
  image_unlock(image, true);
  return image;
}

// Processor seconds of every thread of the process: on a shared machine the wall clock says
// how many cores were free, this says what the work costs.
inline double bench_cpu_seconds() {
  timespec t;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Forces the vector level of a benchmark's argument (−1: the one chosen at start-up) and puts
// the previous one back at the end; ok is false, with the benchmark skipped, when this
// processor lacks it. The label names the level that ran.
struct bench_level_s {
  simd_level saved = simd_active();
  bool ok;
  bench_level_s(benchmark::State& state, int64_t level) {
    ok = level < 0 || simd_force(static_cast<simd_level>(level));
    if (!ok) state.SkipWithError("this processor lacks the vector level");
    state.SetLabel(simd_name(simd_active()));
  }
  bench_level_s(const bench_level_s&) = delete;
  bench_level_s& operator=(const bench_level_s&) = delete;
  ~bench_level_s() { simd_force(saved); }
};
