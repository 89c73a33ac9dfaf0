// Edge tangent flow: one pass replaces every tangent by a weighted mean over a square
// window, tile by tile through the task launcher.
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "image/orient.h"
#include "sim/task.h"

// What every tile of one pass shares: read-only record, write-only new planes.
struct etf_job_s {
  orient_s* orient;
  float* out_tx;
  float* out_ty;
  int32_t radius;
};

static constexpr int ETF_TILE = 16;

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Refines the 16 × 16 tile at (index0, index1). Reads only the previous tx, ty and mag and
// writes only its own pixels of the new planes, so tiles may run in any order.
static void etf_tile(void* data, int32_t, int32_t, int32_t, int32_t, int32_t index0,
                     int32_t index1, int32_t, int32_t, int32_t, int32_t) {
  const etf_job_s* job = static_cast<const etf_job_s*>(data);
  const orient_s* o = job->orient;
  const int w = o->width, h = o->height, r = job->radius;
  const float* tx = o->tx;
  const float* ty = o->ty;
  const float* mag = o->mag;
  const int x0 = index0 * ETF_TILE, y0 = index1 * ETF_TILE;
  if (y0 >= h) return;
  for (int y = y0; y < y0 + ETF_TILE && y < h; ++y) {
    for (int x = x0; x < w && x < x0 + ETF_TILE; ++x) {
      const size_t c = static_cast<size_t>(y) * w + x;
      const float ctx = tx[c], cty = ty[c], cm = mag[c];
      float sx = 0.0f, sy = 0.0f, sw = 0.0f, ux = 0.0f, uy = 0.0f, count = 0.0f;
      for (int dy = -r; dy <= r; ++dy) {
        const size_t row = static_cast<size_t>(clamp_int(y + dy, 0, h - 1)) * w;
        for (int dx = -r; dx <= r; ++dx) {
          const size_t n = row + clamp_int(x + dx, 0, w - 1);
          const float ntx = tx[n], nty = ty[n];
          float d = nty * cty + ntx * ctx;
          // d = 0 counts as opposite: a perpendicular neighbour is flipped, and its weight
          // is 0 anyway.
          float s = d > 0.0f ? 1.0f : -1.0f;
          // Only the difference and tanh are single precision; the offset and halving are
          // done in double and rounded once.
          float wm = static_cast<float>((static_cast<double>(std::tanh(mag[n] - cm)) + 1.0) * 0.5);
          float wt = (wm * s) * std::fabs(d);
          sx += wt * ntx;
          sy += wt * nty;
          sw += std::fabs(wt);
          ux += ntx;
          uy += nty;
          count += 1.0f;
        }
      }
      float vx, vy;
      if (static_cast<double>(sw) > 0.001) {
        float k = 1.0f / sw;
        vx = k * sx;
        vy = k * sy;
      } else {
        vx = ux / count;
        vy = uy / count;
      }
      float len = std::sqrt(vy * vy + vx * vx);
      // A zero vector stays zero: the simulation reads it as "no direction".
      if (len != 0.0f) {
        vx = vx / len;
        vy = vy / len;
      }
      job->out_tx[c] = vx;
      job->out_ty[c] = vy;
    }
  }
}

bool orient_etf(orient_s* orient, int radius) {
  const int w = orient->width, h = orient->height;
  const size_t count = static_cast<size_t>(w) * h;
  const size_t bytes = (count ? count : 1) * sizeof(float);
  float* out_tx = static_cast<float*>(malloc(bytes));
  float* out_ty = static_cast<float*>(malloc(bytes));
  if (!out_tx || !out_ty) {
    free(out_tx);
    free(out_ty);
    return false;
  }
  // A negative radius would leave the window empty and every tangent 0 / 0.
  etf_job_s job = {orient, out_tx, out_ty, radius < 0 ? 0 : radius};
  task_group group = nullptr;
  task_launch(&group, etf_tile, &job, (w + ETF_TILE - 1) / ETF_TILE,
              (h + ETF_TILE - 1) / ETF_TILE, 1);
  task_sync(group);
  free(orient->tx);
  free(orient->ty);
  orient->tx = out_tx;
  orient->ty = out_ty;
  return true;
}
