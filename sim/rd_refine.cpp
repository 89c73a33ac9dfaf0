// The pattern carried from the working size to the picture's own size: bilinear enlargement
// of the float planes (never of the 8-bit picture, whose steps would become the edges), then
// steps at full size with the radii scaled, which sharpen the edges without moving them.
#include "sim/rd_refine.h"

#include <cmath>
#include <cstdlib>
#include <mutex>

#include "base/plane_memory.h"
#include "base/task.h"
#include "image/image.h"
#include "sim/rd_internal.h"
#include "sim/rd_pad.h"
#include "sim/rd_state.h"

#include "analysis/orient.h"

// Samples plane (sw × sh) at the centre of full-size pixel (x, y), pixel centres aligned.
static float rd_refine_bilinear(const float* plane, int32_t sw, int32_t sh, float fx, float fy) {
  fx = std::fmax(0.0f, std::fmin(fx, (float)(sw - 1)));
  fy = std::fmax(0.0f, std::fmin(fy, (float)(sh - 1)));
  const int32_t x0 = (int32_t)fx, y0 = (int32_t)fy;
  const int32_t x1 = x0 + 1 < sw ? x0 + 1 : x0, y1 = y0 + 1 < sh ? y0 + 1 : y0;
  const float ax = fx - (float)x0, ay = fy - (float)y0;
  const float* r0 = plane + (size_t)y0 * (size_t)sw;
  const float* r1 = plane + (size_t)y1 * (size_t)sw;
  const float top = r0[x0] + (r0[x1] - r0[x0]) * ax;
  const float bottom = r1[x0] + (r1[x1] - r1[x0]) * ax;
  return top + (bottom - top) * ay;
}

// Tangents are directions without a sign: neighbours pointing opposite ways would cancel, so
// they are mixed as doubled angles (cos 2θ, sin 2θ) and the angle halved afterwards. The half
// is the bisector of the mix and the x axis, found without trigonometry, whose last bits
// differ between C libraries: the same seed then finishes the same picture on every system.
static void rd_refine_tangent(const orient_s* o, float fx, float fy, float* out_x, float* out_y) {
  fx = std::fmax(0.0f, std::fmin(fx, (float)(o->width - 1)));
  fy = std::fmax(0.0f, std::fmin(fy, (float)(o->height - 1)));
  const int32_t x0 = (int32_t)fx, y0 = (int32_t)fy;
  const float ax = fx - (float)x0, ay = fy - (float)y0;
  float c2 = 0.0f, s2 = 0.0f;
  for (int32_t k = 0; k < 4; k++) {
    const int32_t dx = k & 1, dy = k >> 1;
    const float wgt = (dx ? ax : 1.0f - ax) * (dy ? ay : 1.0f - ay);
    const orient_sample_s t = orient_at(o, x0 + dx, y0 + dy);  // clamped at the edges
    c2 += wgt * (t.tx * t.tx - t.ty * t.ty);
    s2 += wgt * (2.0f * t.tx * t.ty);
  }
  const float m2 = c2 * c2 + s2 * s2;
  if (!(m2 >= 1e-12f)) {  // no direction there: none here either
    *out_x = 0.0f;
    *out_y = 0.0f;
    return;
  }
  const float m = std::sqrt(m2);
  // (m + c2, s2) points along the half angle, as does (|s2|, ±(m − c2)), each the better
  // conditioned on its side; the half angle lies in (−90°, 90°].
  const float hx = c2 >= 0.0f ? m + c2 : std::fabs(s2);
  const float hy = c2 >= 0.0f ? s2 : (s2 < 0.0f ? c2 - m : m - c2);
  const float len = std::sqrt(hx * hx + hy * hy);
  *out_x = hx / len;
  *out_y = hy / len;
}

// The directions at full size: the tangents, all the step reads of a field, without the eight
// planes only computing one needs: 8 bytes a pixel instead of 40. orient_free frees it as any
// field.
static orient_s* rd_refine_field(int32_t w, int32_t h) {
  orient_s* o = (orient_s*)calloc(1, sizeof(orient_s));
  if (!o) return nullptr;
  o->width = w;
  o->height = h;
  const size_t bytes = (size_t)w * (size_t)h * sizeof(float);
  o->tx = (float*)plane_memory_alloc(bytes);
  o->ty = o->tx ? (float*)plane_memory_alloc(bytes) : nullptr;
  if (!o->ty) {
    orient_free(o);
    return nullptr;
  }
  return o;
}

struct rd_refine_job_s {
  const rd_state_s* small;
  rd_state_s* full;
  float kx, ky;  // working pixels per full pixel
};

static void rd_refine_rows(const rd_refine_job_s& job, int32_t y0, int32_t y1) {
  const rd_state_s* s = job.small;
  rd_state_s* f = job.full;
  for (int32_t y = y0; y < y1; y++) {
    const float fy = ((float)y + 0.5f) * job.ky - 0.5f;
    for (int32_t x = 0; x < f->width; x++) {
      const float fx = ((float)x + 0.5f) * job.kx - 0.5f;
      const size_t i = (size_t)y * (size_t)f->width + (size_t)x;
      f->cur[i] = rd_refine_bilinear(s->cur, s->width, s->height, fx, fy);
      // The sizes follow the working copy's tones: the full picture's fine texture (grass,
      // noise) would make the radius change from pixel to pixel and the edges ragged.
      f->scale[i] = rd_refine_bilinear(s->scale, s->width, s->height, fx, fy);
      if (!s->orient || !f->orient) continue;
      rd_refine_tangent(s->orient, fx, fy, &f->orient->tx[i], &f->orient->ty[i]);
    }
  }
}

static void rd_refine_task(void* data, const task_call_s& call) {
  const rd_refine_job_s& job = *(const rd_refine_job_s*)data;
  const int32_t band = 64;
  const int32_t y0 = call.index0 * band;
  const int32_t y1 = y0 + band < job.full->height ? y0 + band : job.full->height;
  rd_refine_rows(job, y0, y1);
}

// How many times larger the picture is: along its longer side, which the reduction fitted
// (the other was rounded, or kept at one pixel).
static float rd_refine_factor(int64_t w, int64_t h, int64_t working_w, int64_t working_h) {
  return w >= h ? (float)w / (float)working_w : (float)h / (float)working_h;
}

// The working size's shape at a size k times larger.
static rd_params_s rd_refine_params(const rd_params_s& working, float k) {
  rd_params_s params = working;
  params.size_highlights *= k;
  params.size_shadows *= k;
  params.size_floor *= k;
  // At radii several times the working ones 64 points leave the means noisy, and the edges
  // ragged wherever the pattern is undecided.
  params.points = RD_POINTS_FINE;
  return params;
}

uint64_t rd_refine_bytes(uint32_t width, uint32_t height, uint32_t working_width,
                         uint32_t working_height, const rd_params_s& params) {
  const uint64_t pixels = (uint64_t)width * height;
  if (!working_width || !working_height) return 0;
  const float k = rd_refine_factor(width, height, working_width, working_height);
  const int64_t border = rd_pad_border_for(rd_refine_params(params, k));
  const uint64_t pad = (uint64_t)rd_pad_stride((int32_t)width, (int32_t)border) *
                       ((uint64_t)height + 2 * (uint64_t)border) * sizeof(float);
  // cur, next and the size plane; the tangents.
  return pixels * (3 + 2) * sizeof(float) + pad;
}

rd_state_s* rd_refine_new(rd_s* rd, image_s* full) {
  rd_state_s* small = rd->state.load(std::memory_order_acquire);
  if (!small || !full) return nullptr;
  const int32_t w = (int32_t)image_width(full), h = (int32_t)image_height(full);
  if ((w <= small->width && h <= small->height) || small->width <= 0 || small->height <= 0)
    return nullptr;
  const rd_params_s params =
      rd_refine_params(small->params, rd_refine_factor(w, h, small->width, small->height));
  rd_state_s* state = rd_state_new_with(w, h, small->wander_seed, params);
  if (!state) return nullptr;
  state->orient = small->orient ? rd_refine_field(w, h) : nullptr;
  if (small->orient && !state->orient) {
    rd_state_free(state);
    return nullptr;
  }
  rd_refine_job_s job = {small, state, (float)small->width / (float)w,
                         (float)small->height / (float)h};
  {
    // The worker idles at its limit; the lock keeps a late step from changing cur meanwhile.
    std::lock_guard<std::mutex> hold(rd->planes_lock);
    task_group group = nullptr;
    task_launch(&group, rd_refine_task, &job, (h + 63) / 64, 1, 1);
    task_sync(group);
  }
  state->pad_ready = false;
  return state;
}

struct rd_refine_step_s {
  rd_state_s* state;
  rd_step_split_s split;
};

static void rd_refine_piece(void* data, const task_call_s& call) {
  rd_refine_step_s* step = (rd_refine_step_s*)data;
  rd_step_piece(step->state, step->split, call.index0, call.index1);
}

void rd_refine_step(rd_state_s* state) {
  rd_refine_step_s step = {state, rd_step_begin(state)};
  task_group group = nullptr;
  task_launch(&group, rd_refine_piece, &step, step.split.across, step.split.down, 1);
  task_sync(group);
  rd_step_finish(state);
}
