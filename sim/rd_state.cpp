// The simulation state: construction (whose order fixes every generator draw), loading from
// a picture, restarting from noise and the grey picture of the pattern.
#include "sim/rd_state.h"

#include <cstdlib>
#include <cstring>

#include "base/debug.h"
#include "base/plane_memory.h"
#include "image/color.h"
#include "image/image.h"

#include "analysis/orient.h"

static float* rd_plane_new(size_t count) {
  // An empty plane still gets a real block so that null always means the memory could not
  // be had.
  const size_t bytes = (count ? count : 1) * sizeof(float);
  float* plane = (float*)plane_memory_alloc(bytes);
  if (plane) memset(plane, 0, bytes);
  return plane;
}

static void rd_state_draw_samples(rd_state_s* state) {
  for (int32_t k = 0; k < 8; k++) {
    for (int32_t j = 0; j < 64; j++) {
      for (;;) {
        float x = rng_signed(&state->rng);
        float y = rng_signed(&state->rng);
        float x2 = x * x;
        float y2 = y * y;
        double sum = 4.0 * (double)y2 + (double)x2;
        if (sum > 1.0) continue;  // outside the ellipse: both values are discarded
        state->samples[64 * k + j][0] = x;
        state->samples[64 * k + j][1] = y;
        break;
      }
    }
  }
}

// Construction in a fixed order: the pattern takes the first width × height draws, the
// sample points the draws after them.
static rd_state_s* rd_state_build(int32_t width, int32_t height, bool seeded, uint32_t seed) {
  if (width < 0 || height < 0) return nullptr;
  rd_state_s* state = (rd_state_s*)calloc(1, sizeof(rd_state_s));
  if (!state) return nullptr;
  state->radius = 20;
  state->delta = 0.04f;
  state->width = width;
  state->height = height;
  if (seeded)
    rng_seed_u32(&state->rng, seed);
  else
    rng_seed(&state->rng);
  state->sample_set = 0;
  state->orient = nullptr;
  size_t count = (size_t)width * (size_t)height;
  state->cur = rd_plane_new(count);
  state->next = rd_plane_new(count);
  state->scale = rd_plane_new(count);
  if (!state->cur || !state->next || !state->scale) {
    rd_state_free(state);
    return nullptr;
  }
  for (size_t i = 0; i < count; i++) state->scale[i] = 1.0f;
  rd_state_randomize(state);
  rd_state_draw_samples(state);
  return state;
}

rd_state_s* rd_state_new(int32_t width, int32_t height) {
  return rd_state_build(width, height, false, 0);
}

rd_state_s* rd_state_new_seeded(int32_t width, int32_t height, uint32_t seed) {
  return rd_state_build(width, height, true, seed);
}

void rd_state_free(rd_state_s* state) {
  if (!state) return;
  plane_memory_free(state->cur);
  plane_memory_free(state->next);
  plane_memory_free(state->scale);
  plane_memory_free(state->pad);
  orient_free(state->orient);
  free(state);
  // Planes the preparation freed are kept for reuse until now.
  plane_memory_trim();
}

static void rd_state_sst_progress(void*, float progress) {
  debug_print("SST: %g%%\n", progress * 100.0);
}

bool rd_state_load_image(rd_state_s* state, image_s* image) {
  if (!state || !image) return false;
  if ((int64_t)image_width(image) != state->width || (int64_t)image_height(image) != state->height)
    return false;
  size_t count = (size_t)state->width * (size_t)state->height;
  state->pad_ready = false;  // the padded copy no longer shows cur
  const uint32_t* pixels = image_lock(image);
  for (size_t i = 0; i < count; i++) {
    state->scale[i] = color_luma(pixels[i]);
    state->cur[i] = state->scale[i];
  }
  image_unlock(image, false);

  orient_free(state->orient);
  state->orient = orient_new(image);
  if (!state->orient) return false;
  orient_compute(state->orient, 13, rd_state_sst_progress, nullptr);
  return true;
}

void rd_state_randomize(rd_state_s* state) {
  state->pad_ready = false;  // the padded copy no longer shows cur
  size_t count = (size_t)state->width * (size_t)state->height;
  for (size_t i = 0; i < count; i++) state->cur[i] = rng_signed(&state->rng);
}

void rd_state_to_pixels(const rd_state_s* state, uint32_t* out) {
  size_t count = (size_t)state->width * (size_t)state->height;
  const float* cur = state->cur;
  for (size_t i = 0; i < count; i++) {
    float g = (cur[i] + 1.0f) * 0.5f * 255.0f;
    if (g >= 255.0f) g = 255.0f;
    if (!(g > 0.0f)) g = 0.0f;  // also catches NaN before the integer conversion
    uint32_t v = (uint32_t)g;
    out[i] = 0xFF000000u | v << 16 | v << 8 | v;
  }
}
