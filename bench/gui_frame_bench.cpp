// One frame of the filter window on a 1024 × 1024 picture: the display copy after a step,
// layout and drawing, rendered into the back buffer and finished by the GL. Needs a display
// (run under xvfb-run). The copy only tries the session's plane lock, so a frame never waits
// for the worker; a frame with no new step copies and uploads nothing.
#include <cstdio>
#include <cstdlib>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "image/image.h"
#include "platform/window.h"
#include "session/filter_session.h"
#include "sim/rd_internal.h"

namespace {

// A picture with structure at every scale, so the session has edges to follow.
image_s* make_picture(uint32_t side) {
  image_s* picture = image_new(side, side);
  uint32_t* words = image_lock(picture);
  for (uint32_t y = 0; y < side; ++y)
    for (uint32_t x = 0; x < side; ++x) {
      uint32_t v = ((x / 37 + y / 53) & 1) ? 200 : 60;
      v += (x * y) % 41;
      words[y * side + x] = 0xFF000000u | v << 16 | v << 8 | v;
    }
  image_unlock(picture, true);
  return picture;
}

// The filter window as a run builds it, with the session prepared and one step shown.
bool open_session() {
  if (filter_session_window()) return true;
  if (!std::getenv("DISPLAY")) return false;
  image_s* picture = make_picture(1024);
  const bool opened = filter_session_open(picture);
  image_release(picture);  // the session holds its own reference
  if (!opened) return false;
  rd_s* rd = filter_session_rd();
  if (!rd || !rd_wait_steps(rd, 1)) return false;
  window_render(filter_session_window());
  glFinish();
  return rd->shown > 0;
}

// The open session's simulation, or null with the benchmark marked skipped.
rd_s* session_or_skip(benchmark::State& state) {
  if (open_session()) return filter_session_rd();
  state.SkipWithError("needs a display with OpenGL 3.2 (run under xvfb-run)");
  return nullptr;
}

// Every frame copies the newest step and uploads its texture, as after each completed step.
void BM_FrameAfterStep(benchmark::State& state) {
  rd_s* rd = session_or_skip(state);
  if (!rd) return;
  window_s* window = filter_session_window();
  rd->paused.store(false);
  int32_t copies = 0;
  for (auto _ : state) {
    rd->shown = -1;  // as if a step had completed since the last frame
    int32_t version = rd->display->version;
    window_render(window);
    glFinish();
    copies += rd->display->version != version;
  }
  state.counters["copies_per_frame"] = double(copies) / double(state.iterations());
}

// Paused: frames reuse the uploaded texture and copy nothing.
void BM_FrameNoNewStep(benchmark::State& state) {
  rd_s* rd = session_or_skip(state);
  if (!rd) return;
  window_s* window = filter_session_window();
  rd->paused.store(true);
  int32_t version = rd->display->version;
  for (auto _ : state) {
    window_render(window);
    glFinish();
  }
  state.counters["copies"] = double(rd->display->version - version);
  rd->paused.store(false);
}

BENCHMARK(BM_FrameAfterStep)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameNoNewStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (!filter_session_idle()) filter_session_teardown();
  return 0;
}
