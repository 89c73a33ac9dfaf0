// PNG encoding of full-size pictures through image_encode_png: the line drawing `vornix lines`
// makes of the meadow photograph (every pixel black or white), and the photograph itself (many
// colours, as a grown pattern's output has).
#include <cstdint>
#include <cstdlib>

#include <benchmark/benchmark.h>

#include "image/image.h"

#include "bench/bench_support.h"
#include "formats/image_io.h"
#include "render/render.h"

namespace {

constexpr const char* MEADOW = "meadow-5312x2988.jpg";

// The photograph, decoded once for every benchmark that needs it.
image_s* meadow_photo() {
  static image_s* photo = bench_sample(MEADOW);
  return photo;
}

// The drawing of the photograph, made once: a few seconds of work that is not measured.
image_s* meadow_drawing() {
  static image_s* drawing =
      meadow_photo() ? render_lines(meadow_photo(), nullptr, nullptr) : nullptr;
  return drawing;
}

void encode(benchmark::State& state, image_s* picture) {
  if (!picture) {
    state.SkipWithError("the sample picture could not be decoded");
    return;
  }
  uint32_t length = 0;
  for (auto _ : state) {
    unsigned char* png = image_encode_png(picture, &length);
    benchmark::DoNotOptimize(png);
    std::free(png);
  }
  const int64_t pixels = int64_t(image_width(picture)) * image_height(picture);
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["file_bytes"] = length;
}

void BM_EncodePngDrawing(benchmark::State& state) { encode(state, meadow_drawing()); }
BENCHMARK(BM_EncodePngDrawing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodePngPhoto(benchmark::State& state) { encode(state, meadow_photo()); }
BENCHMARK(BM_EncodePngPhoto)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
