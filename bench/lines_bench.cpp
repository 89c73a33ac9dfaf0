// Flow-guided line drawing: the drawing alone at the interactive size, and the whole
// windowless batch rendering (field, three passes, drawing) of a 1024 × 768 picture and of a
// full-size photograph, with one and with two pool threads, on the vector level chosen at
// start-up and on the scalar code.
#include <cstdint>

#include <benchmark/benchmark.h>

#include "base/simd.h"
#include "base/task.h"
#include "base/timer.h"
#include "image/image.h"

#include "analysis/lines.h"
#include "analysis/orient.h"
#include "bench/bench_support.h"
#include "render/render.h"

namespace {

constexpr int SIZE = 1024;

void BM_LineDrawing(benchmark::State& state) {
  image_s* picture = bench_rings(SIZE, SIZE);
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

void note_stage(void* user, const render_progress_s& progress) {
  stages_s* s = static_cast<stages_s*>(user);
  const float value = progress.overall;
  double now = timer_seconds() - s->start;
  if (value <= 0.15f) s->field_end = now;
  if (value <= 0.6f) s->etf_end = now;
  s->end = now;
}

// The batch rendering of one picture with the stage ends on the overall progress.
void batch_drawing(benchmark::State& state, image_s* picture, int threads_now) {
  const int threads = task_thread_count();
  task_set_thread_count(threads_now);
  stages_s stages{};
  double cpu = 0;
  for (auto _ : state) {
    double cpu_start = bench_cpu_seconds();
    stages = stages_s{timer_seconds()};
    image_s* out = render_lines(picture, note_stage, &stages);
    benchmark::DoNotOptimize(out);
    image_release(out);
    cpu += bench_cpu_seconds() - cpu_start;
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
  bench_level_s level(state, state.range(0));
  if (!level.ok) return;
  image_s* picture = bench_sample_sized("coffee.jpg", 1024, 768);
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
  bench_level_s level(state, state.range(1));
  if (!level.ok) return;
  image_s* picture = bench_sample("meadow-5312x2988.jpg");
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
