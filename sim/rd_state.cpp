// The simulation state: construction (whose order fixes every generator draw), loading from
// a picture, restarting from noise and the grey picture of the pattern.
#include "sim/rd_state.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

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
  // At elongation 2 this is 4.0, as the sum always had.
  const double e2 = (double)state->params.elongation * (double)state->params.elongation;
  const int32_t n = state->params.points;
  for (int32_t k = 0; k < 8; k++) {
    for (int32_t j = 0; j < n; j++) {
      for (;;) {
        float x = rng_signed(&state->rng);
        float y = rng_signed(&state->rng);
        float x2 = x * x;
        float y2 = y * y;
        double sum = e2 * (double)y2 + (double)x2;
        if (sum > 1.0) continue;  // outside the ellipse: both values are discarded
        state->samples[n * k + j][0] = x;
        state->samples[n * k + j][1] = y;
        break;
      }
    }
  }
  memcpy(state->drawn, state->samples, sizeof state->drawn);
  state->drawn_elongation = state->params.elongation;
}

// The drawn points fitted to another elongation: y scaled by e0 / e takes the ellipse
// x² + e0²y² ≤ 1 onto x² + e²y² ≤ 1, so the points stay uniform in it. At e0 itself the
// drawn points exactly, which is what a run that never changed its elongation uses.
static void rd_state_fit_samples(rd_state_s* state, float elongation) {
  if (elongation == state->drawn_elongation) {
    memcpy(state->samples, state->drawn, sizeof state->samples);
    return;
  }
  const float k = state->drawn_elongation / elongation;
  for (int32_t i = 0; i < 8 * state->params.points; i++) {
    state->samples[i][0] = state->drawn[i][0];
    state->samples[i][1] = state->drawn[i][1] * k;
  }
}

// Construction in a fixed order: the pattern takes the first width × height draws, the
// sample points the draws after them.
static rd_state_s* rd_state_build(int32_t width, int32_t height, bool seeded, uint32_t seed,
                                  const rd_params_s& params) {
  if (width < 0 || height < 0 || !rd_params_valid(params)) return nullptr;
  rd_state_s* state = (rd_state_s*)calloc(1, sizeof(rd_state_s));
  if (!state) return nullptr;
  state->params = params;
  state->wander_seed = seed;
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
  return rd_state_build(width, height, false, 0, rd_params_s{});
}

rd_state_s* rd_state_new_seeded(int32_t width, int32_t height, uint32_t seed) {
  return rd_state_build(width, height, true, seed, rd_params_s{});
}

rd_state_s* rd_state_new_with(int32_t width, int32_t height, uint32_t seed,
                              const rd_params_s& params) {
  return rd_state_build(width, height, true, seed, params);
}

bool rd_params_valid(const rd_params_s& p) {
  const float all[] = {p.size_highlights, p.size_shadows, p.tone_gamma,   p.ratio,     p.balance,
                       p.delta,           p.elongation,   p.follow_edges, p.size_floor};
  for (float v : all)
    if (!std::isfinite(v)) return false;
  return p.size_highlights >= 0.0f && p.size_shadows >= 0.0f && p.size_floor >= 0.0f &&
         p.tone_gamma > 0.0f && p.ratio > 0.0f && p.elongation > 0.0f && p.follow_edges >= 0.0f &&
         p.follow_edges <= 1.0f && (p.points == RD_POINTS || p.points == RD_POINTS_FINE);
}

void rd_state_free(rd_state_s* state) {
  if (!state) return;
  plane_memory_free(state->cur);
  plane_memory_free(state->next);
  plane_memory_free(state->scale);
  plane_memory_free(state->pad);
  plane_memory_free(state->flow_tx);
  plane_memory_free(state->flow_ty);
  orient_free(state->orient);
  free(state);
  // Planes the preparation freed are kept for reuse until now.
  plane_memory_trim();
}

static void rd_state_sst_progress(void*, float progress) {
  debug_print("SST: %g%%\n", progress * 100.0);
}

// The size plane from the picture's words at the tone gamma in effect.
static void rd_state_scale_from(rd_state_s* state, const uint32_t* pixels) {
  const size_t count = (size_t)state->width * (size_t)state->height;
  const float gamma = state->params.tone_gamma;
  for (size_t i = 0; i < count; i++) {
    const float luma = color_luma(pixels[i]);
    // Gamma 1 leaves the luminance untouched (no pow, whose result could differ).
    state->scale[i] = gamma == 1.0f ? luma : std::pow(luma, gamma);
  }
}

bool rd_state_load_image(rd_state_s* state, image_s* image) {
  if (!state || !image) return false;
  if ((int64_t)image_width(image) != state->width || (int64_t)image_height(image) != state->height)
    return false;
  size_t count = (size_t)state->width * (size_t)state->height;
  state->pad_ready = false;  // the padded copy no longer shows cur
  const uint32_t* pixels = image_lock(image);
  rd_state_scale_from(state, pixels);
  for (size_t i = 0; i < count; i++) state->cur[i] = color_luma(pixels[i]);
  image_unlock(image, false);

  orient_free(state->orient);
  state->orient = orient_new(image);
  if (!state->orient) return false;
  orient_compute(state->orient, 13, rd_state_sst_progress, nullptr);
  return true;
}

// Node spacing of the random field of directions, in small radii at luminance 1: a few
// stripes fit between two nodes, so the directions turn slowly against the pattern.
static constexpr float RD_WANDER_CELL = 6.0f;

static float rd_wander_cell(const rd_params_s& p) {
  float size = p.size_highlights > p.size_shadows ? p.size_highlights : p.size_shadows;
  if (size < 3.0f) size = 3.0f;
  return RD_WANDER_CELL * size;
}

// Copies of the field's tangents as they are now, unless kept already (they are then the
// ones before any mix). False when the memory cannot be had.
static bool rd_state_keep_flow(rd_state_s* state) {
  if (state->flow_tx) return true;
  const size_t bytes = (size_t)state->width * (size_t)state->height * sizeof(float);
  float* tx = (float*)plane_memory_alloc(bytes ? bytes : 1);
  float* ty = (float*)plane_memory_alloc(bytes ? bytes : 1);
  if (!tx || !ty) {
    plane_memory_free(tx);
    plane_memory_free(ty);
    return false;
  }
  memcpy(tx, state->orient->tx, bytes);
  memcpy(ty, state->orient->ty, bytes);
  state->flow_tx = tx;
  state->flow_ty = ty;
  return true;
}

// The field's tangents from the kept ones under params: themselves at full following, else
// turned toward the random field whose cell follows the size.
static void rd_state_mix_flow(rd_state_s* state, const rd_params_s& params) {
  orient_s* field = state->orient;
  const int32_t w = state->width, h = state->height;
  const size_t count = (size_t)w * (size_t)h;
  const float* flow_tx = state->flow_tx;
  const float* flow_ty = state->flow_ty;
  const float follow = params.follow_edges;
  if (follow == 1.0f) {
    memcpy(field->tx, flow_tx, count * sizeof(float));
    memcpy(field->ty, flow_ty, count * sizeof(float));
    return;
  }
  const float cell = rd_wander_cell(params);
  const int32_t nx = (int32_t)((float)w / cell) + 2, ny = (int32_t)((float)h / cell) + 2;
  // A generator of its own, so the pattern's and the samples' draws stay as they are.
  rng_s rng;
  rng_seed_u32(&rng, state->wander_seed ^ 0x5bd1e995u);
  std::vector<float> node_x((size_t)nx * ny), node_y((size_t)nx * ny);
  for (size_t k = 0; k < node_x.size(); k++) {
    const float angle = rng_signed(&rng) * 3.14159265f;
    node_x[k] = std::cos(angle);
    node_y[k] = std::sin(angle);
  }
  const float keep = 1.0f - follow;
  for (int32_t y = 0; y < h; y++) {
    const float gy = (float)y / cell;
    const int32_t j = (int32_t)gy;
    const float fy = gy - (float)j;
    for (int32_t x = 0; x < w; x++) {
      const float gx = (float)x / cell;
      const int32_t k = (int32_t)gx;
      const float fx = gx - (float)k;
      const size_t n00 = (size_t)j * nx + k, n10 = n00 + 1, n01 = n00 + nx, n11 = n01 + 1;
      float rx = (node_x[n00] * (1.0f - fx) + node_x[n10] * fx) * (1.0f - fy) +
                 (node_x[n01] * (1.0f - fx) + node_x[n11] * fx) * fy;
      float ry = (node_y[n00] * (1.0f - fx) + node_y[n10] * fx) * (1.0f - fy) +
                 (node_y[n01] * (1.0f - fx) + node_y[n11] * fx) * fy;
      const size_t i = (size_t)y * w + x;
      const float tx = flow_tx[i], ty = flow_ty[i];
      // A tangent has no sign: the random direction is taken on the tangent's side, so the
      // two never cancel.
      if (tx * rx + ty * ry < 0.0f) {
        rx = -rx;
        ry = -ry;
      }
      const float mx = follow * tx + keep * rx, my = follow * ty + keep * ry;
      const float len = std::sqrt(mx * mx + my * my);
      field->tx[i] = len > 0.0f ? mx / len : 0.0f;
      field->ty[i] = len > 0.0f ? my / len : 0.0f;
    }
  }
}

bool rd_state_follow_edges(rd_state_s* state) {
  if (state->params.follow_edges == 1.0f || !state->orient || state->width <= 0 ||
      state->height <= 0)
    return true;
  if (!rd_state_keep_flow(state)) return false;
  rd_state_mix_flow(state, state->params);
  return true;
}

bool rd_state_set_params(rd_state_s* state, const rd_params_s& params, const image_s* source) {
  // The sample points were drawn for the state's count.
  if (!rd_params_valid(params) || params.points != state->params.points) return false;
  const rd_params_s& was = state->params;
  // The mix depends on the following and, below full following, on the random field's cell.
  const bool remix =
      state->orient && state->width > 0 && state->height > 0 &&
      (params.follow_edges != was.follow_edges ||
       (params.follow_edges != 1.0f && rd_wander_cell(params) != rd_wander_cell(was)));
  // The only step that can fail comes first, so a refusal leaves the state as it was.
  if (remix && !rd_state_keep_flow(state)) return false;
  const bool rescale = params.tone_gamma != was.tone_gamma && source;
  const bool refit = params.elongation != was.elongation;
  state->params = params;
  if (remix) rd_state_mix_flow(state, params);
  // Nobody writes the picture's words during a run, so reading them beside the window's
  // texture upload is safe; locking would call the window's listeners on this thread.
  if (rescale) rd_state_scale_from(state, source->pixels);
  if (refit) rd_state_fit_samples(state, params.elongation);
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
