// One complete simulation step (the tile grid through the task launcher, then the plane
// exchange and stretch) on prepared states of the sizes the filter works at, with one and
// with two pool threads, and on the calling thread alone. Reports steps per second; beside it,
// what a shape change costs between two steps.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include <benchmark/benchmark.h>

#include "base/simd.h"
#include "base/task.h"
#include "image/image.h"
#include "sim/rd_internal.h"
#include "sim/rd_kernel_table.h"
#include "sim/rd_state.h"

#include "analysis/orient.h"
#include "bench/bench_support.h"

namespace {

// The shapes BM_StepShaped compares: 0 the defaults, then one setting or a mix away from them.
rd_params_s bench_shape(int64_t shape) {
  rd_params_s p;
  switch (shape) {
    case 1: p.ratio = 2.5f; break;
    case 2: p.ratio = 3.0f; break;
    case 3: p.balance = 0.05f; break;
    case 4: p.follow_edges = 0.5f; break;
    case 5:
      p.size_shadows = 5.0f;
      p.tone_gamma = 0.8f;
      p.elongation = 3.0f;
      p.delta = 0.02f;
      break;
    // The full-size finish's step: four times the points, and its sizes at a 5 x enlargement.
    case 6: p.points = RD_POINTS_FINE; break;
    case 7:
      p.points = RD_POINTS_FINE;
      p.size_highlights = 100.0f;
      p.size_floor = 15.0f;
      break;
    default: break;
  }
  return p;
}

// A session record that holds a prepared state but runs no threads of its own, so the
// benchmark drives the worker's step itself. Made once per size and shape and kept.
rd_s* bench_session(uint32_t w, uint32_t h, int64_t shape = 0) {
  static std::map<std::pair<std::pair<uint32_t, uint32_t>, int64_t>, rd_s*> sessions;
  auto found = sessions.find({{w, h}, shape});
  if (found != sessions.end()) return found->second;
  const char* sample = w > 4096 ? "meadow-5312x2988.jpg" : h == w ? "camera.png" : "coffee.jpg";
  image_s* picture = bench_sample_sized(sample, w, h);
  rd_state_s* state = rd_state_new_with((int32_t)w, (int32_t)h, 1, bench_shape(shape));
  if (!picture || !state || !rd_state_load_image(state, picture)) {
    std::fprintf(stderr, "cannot prepare a %u x %u state\n", w, h);
    std::exit(1);
  }
  for (int i = 0; i < 8; i++) orient_etf(state->orient, 3);
  rd_state_follow_edges(state);
  // One step so the pattern is in [−1, 1], as it is during a run.
  rd_state_step(state);
  rd_s* rd = new rd_s();
  rd->source = picture;
  rd->state.store(state);
  sessions[{{w, h}, shape}] = rd;
  return rd;
}

// Forces the way the vector tiles fetch their samples for one benchmark (0 pipelined,
// 1 gather, −1 the form the program times and picks); the label names the level and the
// form that ran.
struct bench_fetch_s {
  benchmark::State& st;
  const int64_t fetch;
  bench_fetch_s(benchmark::State& state, int64_t form, rd_state_s* rd_state)
      : st(state), fetch(form) {
    rd_fetch_force(fetch == 1 ? RD_FETCH_GATHER : fetch == 0 ? RD_FETCH_PIPELINED : RD_FETCH_TIMED);
    // The program's choice is made on its first step; made here, it stays out of the timing.
    if (fetch < 0 && rd_step_prepare(rd_state)) rd_fetch_time(rd_state);
  }
  bench_fetch_s(const bench_fetch_s&) = delete;
  bench_fetch_s& operator=(const bench_fetch_s&) = delete;
  ~bench_fetch_s() {
    if (simd_active() >= SIMD_AVX2)
      st.SetLabel(std::string(simd_name(simd_active())) +
                  (rd_fetch_used() == RD_FETCH_GATHER ? " gather" : " pipelined") +
                  (fetch < 0 ? " (timed)" : ""));
    rd_fetch_force(RD_FETCH_TIMED);
  }
};

void BM_Step(benchmark::State& st) {
  bench_level_s level(st, st.range(3));
  if (!level.ok) return;
  const uint32_t w = (uint32_t)st.range(0), h = (uint32_t)st.range(1);
  task_set_thread_count((int)st.range(2));
  rd_s* rd = bench_session(w, h);
  rd_state_s* state = rd->state.load();
  bench_fetch_s fetch(st, st.range(5), state);
  // split −1: as the worker chooses (bands of rows on the vector kernels, tiles on the scalar
  // one); 0: 16 × 16 tiles; 1: bands of rows.
  const bool bands = st.range(4) < 0 ? rd_kernel_table()->bands : st.range(4) != 0;
  const rd_step_split_s split = rd_step_split_as(state, bands);
  const double cpu_start = bench_cpu_seconds();
  for (auto _ : st) {
    rd_step_begin(state);
    task_group group = nullptr;
    rd_step_launch(rd, &group, split);
    task_sync(group);
    rd_step_finish(state);
    benchmark::DoNotOptimize(state->cur[0]);
  }
  st.counters["steps_per_s"] =
      benchmark::Counter((double)st.iterations(), benchmark::Counter::kIsRate);
  st.counters["threads"] = (double)st.range(2);
  // The pool's threads and the calling thread, which runs bands while it waits.
  st.counters["working_threads"] = (double)st.range(2) + 1.0;
  st.counters["bands"] = bands ? 1.0 : 0.0;
  st.counters["cpu_ms_per_step"] =
      (bench_cpu_seconds() - cpu_start) * 1000.0 / (double)st.iterations();
}

// The same step with every pixel on the calling thread and no launcher: the one-core
// baseline. (A launcher's caller runs its own queued tiles while it waits in task_sync, so
// "1 pool thread" above already uses up to two threads.)
void BM_StepCallerOnly(benchmark::State& st) {
  bench_level_s level(st, st.range(2));
  if (!level.ok) return;
  rd_state_s* state = bench_session((uint32_t)st.range(0), (uint32_t)st.range(1))->state.load();
  bench_fetch_s fetch(st, st.range(3), state);
  for (auto _ : st) {
    rd_state_step(state);
    benchmark::DoNotOptimize(state->cur[0]);
  }
  st.counters["steps_per_s"] =
      benchmark::Counter((double)st.iterations(), benchmark::Counter::kIsRate);
}

// One step on the calling thread at the level and form the program picks, with the shape
// settings of bench_shape: what a setting away from the defaults costs.
void BM_StepShaped(benchmark::State& st) {
  rd_state_s* state =
      bench_session((uint32_t)st.range(0), (uint32_t)st.range(1), st.range(2))->state.load();
  if (rd_step_prepare(state)) rd_fetch_time(state);
  for (auto _ : st) {
    rd_state_step(state);
    benchmark::DoNotOptimize(state->cur[0]);
  }
  st.counters["steps_per_s"] =
      benchmark::Counter((double)st.iterations(), benchmark::Counter::kIsRate);
}

// A shape change between two steps, as a moving slider makes them: 0 a setting the step reads
// (nothing to set up), 1 the tone gamma (the size plane again), 2 the following (the directions
// mixed again), 3 the elongation (the points refitted). What the worker spends before the next
// step; the state ends at the defaults it started from.
void BM_ShapeChange(benchmark::State& st) {
  rd_s* rd = bench_session((uint32_t)st.range(0), (uint32_t)st.range(1));
  rd_state_s* state = rd->state.load();
  rd_params_s changed[2];
  for (int k = 0; k < 2; k++) {
    const float v = k ? 0.5f : 0.7f;
    switch (st.range(2)) {
      case 1: changed[k].tone_gamma = 1.0f + v; break;
      case 2: changed[k].follow_edges = v; break;
      case 3: changed[k].elongation = 2.0f + v; break;
      default: changed[k].balance = v * 0.1f; break;
    }
  }
  int k = 0;
  for (auto _ : st) {
    rd_state_set_params(state, changed[k], rd->source);
    k = 1 - k;
    benchmark::DoNotOptimize(state->scale[0]);
  }
  rd_state_set_params(state, rd_params_s{}, rd->source);
}

BENCHMARK(BM_ShapeChange)
    ->ArgNames({"w", "h", "setting"})
    ->ArgsProduct({{1024}, {1024}, {0, 1, 2, 3}})
    ->UseRealTime()
    ->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_StepShaped)
    ->ArgNames({"w", "h", "shape"})
    ->ArgsProduct({{1024}, {1024}, {0, 1, 2, 3, 4, 5, 6, 7}})
    ->UseRealTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);

// simd −1 is the level chosen at start-up; fetch −1 the form the program picks by timing, 0 the
// pipelined kernel, 1 the gather one.
BENCHMARK(BM_StepCallerOnly)
    ->ArgNames({"w", "h", "simd", "fetch"})
    ->Args({1024, 1024, -1, -1})
    ->Args({1024, 768, -1, -1})
    ->Args({1024, 1024, 0, -1})
    ->Args({1024, 1024, 1, -1})
    ->Args({1024, 1024, 2, 0})
    ->Args({1024, 1024, 2, 1})
    ->Args({1024, 1024, 3, 0})
    ->Args({1024, 1024, 3, 1})
    ->UseRealTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);

BENCHMARK(BM_Step)
    ->ArgNames({"w", "h", "threads", "simd", "split", "fetch"})
    ->Args({1024, 1024, 1, -1, -1, -1})
    ->Args({1024, 1024, 2, -1, -1, -1})
    ->Args({1024, 768, 1, -1, -1, -1})
    ->Args({1024, 768, 2, -1, -1, -1})
    // The full-size sample (vornix grow --max-side 0): 15 times the pixels of 1024 x 1024.
    ->Args({5312, 2988, 1, -1, -1, -1})
    ->Args({5312, 2988, 2, -1, -1, -1})
    ->Args({1024, 1024, 2, -1, 0, -1})
    ->Args({1024, 1024, 1, 0, -1, -1})
    ->Args({1024, 1024, 2, 0, -1, -1})
    ->Args({1024, 1024, 2, 1, -1, -1})
    ->Args({1024, 1024, 2, 2, -1, 0})
    ->Args({1024, 1024, 2, 2, -1, 1})
    ->Args({1024, 1024, 2, 3, -1, 0})
    ->Args({1024, 1024, 2, 3, -1, 1})
    ->UseRealTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
