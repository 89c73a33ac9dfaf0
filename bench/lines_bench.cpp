// Flow-guided line drawing: the drawing alone at the interactive size, and the whole
// windowless batch rendering (field, three passes, drawing) of a 1024 × 768 picture and of a
// full-size photograph, with one and with two pool threads, on the vector level chosen at
// start-up and on the scalar code.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <stb/stb_image.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "image/image.h"
#include "image/orient.h"
#include "base/simd.h"
#include "base/timer.h"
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

// The sample photograph as colour words, or null when it cannot be decoded.
image_s* load_sample(const char* name) {
  std::string path = std::string(VORNIX_SAMPLES_DIR) + "/" + name;
  int w = 0, h = 0, n = 0;
  unsigned char* rgba = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!rgba) return nullptr;
  image_s* image = image_new(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  if (image) {
    uint32_t* p = image_lock(image);
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
      const unsigned char* c = rgba + 4 * i;
      p[i] = static_cast<uint32_t>(c[3]) << 24 | static_cast<uint32_t>(c[0]) << 16 |
             static_cast<uint32_t>(c[1]) << 8 | c[2];
    }
    image_unlock(image, true);
  }
  stbi_image_free(rgba);
  return image;
}

// Forces the vector level of the benchmark's argument (−1: the one chosen at start-up) and
// puts the previous one back at the end; ok is false, with the benchmark skipped, when this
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

void BM_LineDrawing(benchmark::State& state) {
  image_s* picture = make_picture(SIZE, SIZE);
  orient_s* field = orient_new(picture);
  orient_compute(field, 3, nullptr, nullptr);
  for (int i = 0; i < 3; ++i) orient_etf(field, 5);
  for (auto _ : state) {
    image_s* out = image_line_drawing(picture, field, 5, 8, 8, 2, 0.98f, 0.9999f);
    benchmark::DoNotOptimize(out);
    image_release(out);
  }
  state.SetItemsProcessed(state.iterations() * SIZE * SIZE);
  state.counters["threads"] = task_thread_count();
  orient_free(field);
  image_release(picture);
}
BENCHMARK(BM_LineDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

// Stage ends on the overall progress: the field is done at 0.15, the passes at 0.3, 0.45
// and 0.6, the drawing at 1.
struct stages_s {
  double start;
  double field_end = 0, etf_end = 0, end = 0;
};

void note_stage(void* user, float value) {
  stages_s* s = static_cast<stages_s*>(user);
  double now = timer_seconds() - s->start;
  if (value <= 0.15f) s->field_end = now;
  if (value <= 0.6f) s->etf_end = now;
  s->end = now;
}

// Processor seconds of the whole process, all threads: on a shared machine this shows the
// work done even when the wall-clock time is stretched by other load.
double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// The batch rendering of one picture with the stage ends on the overall progress.
void batch_drawing(benchmark::State& state, image_s* picture, int threads_now) {
  const int threads = task_thread_count();
  task_set_thread_count(threads_now);
  stages_s stages{};
  double cpu = 0;
  for (auto _ : state) {
    double cpu_start = process_cpu_seconds();
    stages = stages_s{timer_seconds()};
    image_s* out = image_batch_drawing(picture, nullptr, nullptr, note_stage, &stages);
    benchmark::DoNotOptimize(out);
    image_release(out);
    cpu += process_cpu_seconds() - cpu_start;
  }
  task_set_thread_count(threads);
  state.counters["all_threads_cpu_s"] = cpu / static_cast<double>(state.iterations());
  state.counters["threads"] = static_cast<double>(threads_now);
  state.counters["field_s"] = stages.field_end;
  state.counters["etf3_s"] = stages.etf_end - stages.field_end;
  state.counters["lines_s"] = stages.end - stages.etf_end;
}

// `vornix lines` on a 1024 × 768 picture (coffee.jpg enlarged to that size), two threads.
void BM_BatchDrawing1024x768(benchmark::State& state) {
  bench_level level(state, state.range(0));
  if (!level.ok) return;
  image_s* sample = load_sample("coffee.jpg");
  image_s* picture = sample ? image_resize(sample, 1024, 768) : nullptr;
  image_release(sample);
  if (!picture) {
    state.SkipWithError("cannot decode samples/coffee.jpg");
    return;
  }
  batch_drawing(state, picture, 2);
  image_release(picture);
}
BENCHMARK(BM_BatchDrawing1024x768)
    ->ArgName("simd")
    ->Arg(-1)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BatchDrawingMeadow(benchmark::State& state) {
  bench_level level(state, state.range(1));
  if (!level.ok) return;
  image_s* picture = load_sample("meadow-5312x2988.jpg");
  if (!picture) {
    state.SkipWithError("cannot decode samples/meadow-5312x2988.jpg");
    return;
  }
  batch_drawing(state, picture, static_cast<int>(state.range(0)));
  image_release(picture);
}
BENCHMARK(BM_BatchDrawingMeadow)
    ->ArgNames({"threads", "simd"})
    ->Args({1, -1})
    ->Args({2, -1})
    ->Args({2, 0})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
