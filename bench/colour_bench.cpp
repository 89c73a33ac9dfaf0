// The colour pass as the window runs it on every shown step: a grey pattern of the most pixels
// a run shows (1024 × 1024) through each kind of look, into a picture kept from step to step
// (render_colour_into).
#include <cstdint>

#include <benchmark/benchmark.h>

#include "image/image.h"

#include "bench/bench_support.h"
#include "render/render_colour.h"
#include "settings/settings.h"

namespace {

constexpr uint32_t WIDTH = 1024, HEIGHT = 1024;

// A grey pattern of the working size: the rings' red byte in every channel.
image_s* grey_pattern() {
  image_s* rings = bench_rings(WIDTH, HEIGHT);
  uint32_t* p = image_lock(rings);
  for (uint32_t i = 0; i < WIDTH * HEIGHT; ++i) {
    const uint32_t g = p[i] >> 16 & 255;
    p[i] = 0xFF000000u | g << 16 | g << 8 | g;
  }
  image_unlock(rings, true);
  return rings;
}

enum look_kind { TWO_COLOURS, GRADIENT, PICTURE_COLOURS, TRANSPARENT_HALF_OPACITY };

settings_s look_of(look_kind kind) {
  settings_s s = settings_defaults();
  s.softness = 40.0f;
  s.dark = 0xFF203060u;
  if (kind == GRADIENT) {
    s.colors = SETTINGS_COLORS_GRADIENT;
    s.gradient_count = 3;
    s.gradient[1] = {0.5f, 0xFFB5762Eu};
    s.gradient[2] = {1.0f, 0xFFF0CF8Au};
  } else if (kind == PICTURE_COLOURS) {
    s.colors = SETTINGS_COLORS_PICTURE;
  } else if (kind == TRANSPARENT_HALF_OPACITY) {
    s.transparent_background = true;
    s.opacity = 50.0f;
  }
  return s;
}

void BM_ColourPass(benchmark::State& state) {
  static image_s* pattern = grey_pattern();
  static image_s* photo = bench_sample_sized("meadow-5312x2988.jpg", WIDTH, HEIGHT);
  if (!photo) {
    state.SkipWithError("the sample picture could not be decoded");
    return;
  }
  const settings_s look = look_of(static_cast<look_kind>(state.range(0)));
  image_s* out = image_new(WIDTH, HEIGHT);
  for (auto _ : state) benchmark::DoNotOptimize(render_colour_into(pattern, photo, look, out));
  image_release(out);
  state.SetItemsProcessed(state.iterations() * int64_t(WIDTH) * HEIGHT);
}

}  // namespace

BENCHMARK(BM_ColourPass)
    ->ArgName("look")
    ->Arg(TWO_COLOURS)
    ->Arg(GRADIENT)
    ->Arg(PICTURE_COLOURS)
    ->Arg(TRANSPARENT_HALF_OPACITY)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
