// Edge tangent flow: one pass replaces every tangent by a weighted mean over a square
// window, tile by tile through the task launcher (block by block on the vector kernels).
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdlib>

#include "base/debug.h"
#include "base/plane_memory.h"
#include "base/simd.h"
#include "base/task.h"
#include "base/timer.h"

#include "analysis/fmath.h"
#include "analysis/image_kernels.h"
#include "analysis/orient.h"

static constexpr int ETF_TILE = 16;

static int clamp_int(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One pixel's new tangent. tanh_of(k, n) gives tanh(mag[n] − mag[c]) for the k-th
// neighbour n of the window in row order; the caller decides where it comes from.
// clamp_x is false when the window lies within the picture's columns.
template <bool clamp_x, class TanhOf>
static inline void etf_pixel(const etf_job_s* job, int x, int y, TanhOf tanh_of) {
  const orient_s* o = job->orient;
  const int w = o->width, h = o->height, r = job->radius;
  const float* tx = o->tx;
  const float* ty = o->ty;
  const size_t c = static_cast<size_t>(y) * w + x;
  const float ctx = tx[c], cty = ty[c];
  float sx = 0.0f, sy = 0.0f, sw = 0.0f, ux = 0.0f, uy = 0.0f, count = 0.0f;
  int k = 0;
  for (int dy = -r; dy <= r; ++dy) {
    const size_t row = static_cast<size_t>(clamp_int(y + dy, 0, h - 1)) * w;
    for (int dx = -r; dx <= r; ++dx, ++k) {
      const size_t n = row + (clamp_x ? clamp_int(x + dx, 0, w - 1) : x + dx);
      const float ntx = tx[n], nty = ty[n];
      float d = nty * cty + ntx * ctx;
      // d = 0 counts as opposite: a perpendicular neighbour is flipped, and its weight is 0
      // anyway.
      float s = d > 0.0f ? 1.0f : -1.0f;
      // Only the difference and tanh are single precision; the offset and halving are done
      // in double and rounded once.
      float wm = static_cast<float>((static_cast<double>(tanh_of(k, n)) + 1.0) * 0.5);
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
    float kk = 1.0f / sw;
    vx = kk * sx;
    vy = kk * sy;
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

// tanh of a magnitude difference; equal magnitudes give +0 without the call, as tanh(+0)
// is +0. The vector kernels call the same tanh, so both paths weigh alike to the bit.
static inline float etf_tanh(float d) { return d == 0.0f ? 0.0f : fmath_tanhf(d); }

// ETF_FORM_TIMED, or the form etf_use_blocks forced.
enum { ETF_FORM_TILES = 0, ETF_FORM_BLOCKS = 1, ETF_FORM_TIMED = 2 };
static std::atomic<int> etf_form_forced{ETF_FORM_TIMED};
// Per vector level: the faster form once timed, −1 before.
static std::atomic<int> etf_form_timed[4] = {-1, -1, -1, -1};

void etf_use_blocks(bool blocks) {
  etf_form_forced.store(blocks ? ETF_FORM_BLOCKS : ETF_FORM_TILES, std::memory_order_relaxed);
}

void etf_use_timed_form() {
  for (std::atomic<int>& timed : etf_form_timed) timed.store(-1, std::memory_order_relaxed);
  etf_form_forced.store(ETF_FORM_TIMED, std::memory_order_relaxed);
}

// The vector kernels compute several pixels of a row at once; the scalar code below is the
// reference they match and the fallback. There the tanh calls dominate a pass, so they are
// made first, into a table per tile: the pair (c, n) and the pair (n, c) differ only in sign
// (a − b is −(b − a) exactly and our tanh is odd by construction), so when both pixels lie in
// the tile the second takes the first's value negated. The sums then run over the table
// without calls in between.
void etf_tile_scalar(const etf_job_s* job, int x0, int y0, int tw, int th) {
  const orient_s* o = job->orient;
  const int w = o->width, h = o->height, r = job->radius;
  const float* mag = o->mag;
  const int side = 2 * r + 1, taps = side * side, centre = taps / 2;

  const size_t entries = static_cast<size_t>(tw) * th * taps;
  float* table = static_cast<float*>(malloc(entries * sizeof(float)));
  uint32_t* todo = static_cast<uint32_t*>(malloc(entries * sizeof(uint32_t)));
  if (!table || !todo) {
    free(table);
    free(todo);
    // Short of memory: the same sums with the calls made in place.
    for (int y = y0; y < y0 + th; ++y) {
      for (int x = x0; x < x0 + tw; ++x) {
        const size_t c = static_cast<size_t>(y) * w + x;
        etf_pixel<true>(job, x, y, [&](int, size_t n) { return etf_tanh(mag[n] - mag[c]); });
      }
    }
    return;
  }

  // First the differences that need a call, listed; then the calls back to back, which
  // keeps the loop around them small; then the mirrored entries from their partners.
  size_t pending = 0;
  for (int ly = 0; ly < th; ++ly) {
    for (int lx = 0; lx < tw; ++lx) {
      const int x = x0 + lx, y = y0 + ly;
      const float mc = mag[static_cast<size_t>(y) * w + x];
      const size_t base = (static_cast<size_t>(ly) * tw + lx) * taps;
      int k = 0;
      for (int dy = -r; dy <= r; ++dy) {
        const int ny = y + dy;
        const size_t row = static_cast<size_t>(clamp_int(ny, 0, h - 1)) * w;
        for (int dx = -r; dx <= r; ++dx, ++k) {
          const int nx = x + dx;
          // Offsets before the centre point to pixels earlier in the tile, whose entry for
          // the opposite offset comes from a call; clamped neighbours are not mirror pairs.
          if (k < centre && nx >= x0 && nx < x0 + tw && ny >= y0 && ny < y0 + th) continue;
          table[base + k] = mag[row + clamp_int(nx, 0, w - 1)] - mc;
          todo[pending++] = static_cast<uint32_t>(base + k);
        }
      }
    }
  }
  for (size_t i = 0; i < pending; ++i) table[todo[i]] = etf_tanh(table[todo[i]]);
  for (int ly = 0; ly < th; ++ly) {
    for (int lx = 0; lx < tw; ++lx) {
      float* entry = table + (static_cast<size_t>(ly) * tw + lx) * taps;
      int k = 0;
      for (int dy = -r; dy < 0 || (dy == 0 && k < centre); ++dy) {
        for (int dx = -r; dx <= r && k < centre; ++dx, ++k) {
          const int mx = lx + dx, my = ly + dy;
          if (mx >= 0 && mx < tw && my >= 0 && my < th)
            entry[k] = -table[(static_cast<size_t>(my) * tw + mx) * taps + (taps - 1 - k)];
        }
      }
    }
  }
  for (int ly = 0; ly < th; ++ly) {
    for (int lx = 0; lx < tw; ++lx) {
      const float* entry = table + (static_cast<size_t>(ly) * tw + lx) * taps;
      const int x = x0 + lx;
      auto lookup = [entry](int k, size_t) { return entry[k]; };
      if (x - r >= 0 && x + r < w)
        etf_pixel<false>(job, x, y0 + ly, lookup);
      else
        etf_pixel<true>(job, x, y0 + ly, lookup);
    }
  }
  free(table);
  free(todo);
}

// Refines the 16 × 16 tile (tx, ty) on the job's kernel. Reads only the previous tx, ty and
// mag and writes only its own pixels of the new planes, so tiles may run in any order.
static void etf_tile_at(const etf_job_s* job, int tx, int ty) {
  const int w = job->orient->width, h = job->orient->height;
  const int x0 = tx * ETF_TILE, y0 = ty * ETF_TILE;
  if (y0 >= h) return;
  const int tw = w - x0 < ETF_TILE ? w - x0 : ETF_TILE;
  const int th = h - y0 < ETF_TILE ? h - y0 : ETF_TILE;
  if (tw <= 0) return;
  job->kernels->etf_tile(job, x0, y0, tw, th);
}

void etf_block_in_tiles(const etf_job_s* job, int x0, int y0, int bw, int bh) {
  for (int ty = y0 / ETF_TILE; ty * ETF_TILE < y0 + bh; ++ty)
    for (int tx = x0 / ETF_TILE; tx * ETF_TILE < x0 + bw; ++tx) etf_tile_at(job, tx, ty);
}

static void etf_tile_task(void* data, const task_call_s& call) {
  etf_tile_at(static_cast<const etf_job_s*>(data), call.index0, call.index1);
}

// Refines the block at (index0, index1), as the tiles do.
static void etf_block_task(void* data, const task_call_s& call) {
  const etf_job_s* job = static_cast<const etf_job_s*>(data);
  const int w = job->orient->width, h = job->orient->height;
  const int x0 = call.index0 * ETF_BLOCK_W, y0 = call.index1 * ETF_BLOCK_H;
  const int bw = w - x0 < ETF_BLOCK_W ? w - x0 : ETF_BLOCK_W;
  const int bh = h - y0 < ETF_BLOCK_H ? h - y0 : ETF_BLOCK_H;
  if (bw <= 0 || bh <= 0) return;
  job->kernels->etf_block(job, x0, y0, bw, bh);
}

static constexpr int ETF_TIMING_ROUNDS = 3;

// Whether this pass runs in blocks: forced, or timed once per level on one block of the
// picture's middle, in both forms, alternating, the best round of each (a third of a
// millisecond each on a 16-core Zen 5). The timing writes only pixels the pass writes again.
static bool etf_pass_in_blocks(const etf_job_s* job) {
  if (!job->kernels->etf_in_blocks) return false;
  const int forced = etf_form_forced.load(std::memory_order_relaxed);
  if (forced != ETF_FORM_TIMED) return forced == ETF_FORM_BLOCKS;
  const simd_level level = simd_active();
  const int timed = etf_form_timed[level].load(std::memory_order_relaxed);
  if (timed >= 0) return timed == ETF_FORM_BLOCKS;
  const int w = job->orient->width, h = job->orient->height;
  // A picture smaller than a block takes the blocks, which it fits in whole, untimed.
  if (w < ETF_BLOCK_W || h < ETF_BLOCK_H) return true;
  const int x0 = (w - ETF_BLOCK_W) / 2 / ETF_TILE * ETF_TILE;
  const int y0 = (h - ETF_BLOCK_H) / 2 / ETF_TILE * ETF_TILE;
  double best[2] = {INFINITY, INFINITY};
  for (int round = 0; round < ETF_TIMING_ROUNDS; ++round) {
    for (int form : {ETF_FORM_BLOCKS, ETF_FORM_TILES}) {
      const double start = timer_seconds();
      if (form == ETF_FORM_BLOCKS)
        job->kernels->etf_block(job, x0, y0, ETF_BLOCK_W, ETF_BLOCK_H);
      else
        etf_block_in_tiles(job, x0, y0, ETF_BLOCK_W, ETF_BLOCK_H);
      const double took = timer_seconds() - start;
      if (took < best[form]) best[form] = took;
    }
  }
  const int faster =
      best[ETF_FORM_TILES] < best[ETF_FORM_BLOCKS] ? ETF_FORM_TILES : ETF_FORM_BLOCKS;
  int untimed = -1;
  // Another pass may have timed the level meanwhile; the first choice stays.
  if (etf_form_timed[level].compare_exchange_strong(untimed, faster, std::memory_order_relaxed))
    debug_print("edge tangent flow %s, radius %d: blocks %.3f ms, tiles %.3f ms: %s\n",
                simd_name(level), job->radius, best[ETF_FORM_BLOCKS] * 1e3,
                best[ETF_FORM_TILES] * 1e3, faster == ETF_FORM_BLOCKS ? "blocks" : "tiles");
  return etf_form_timed[level].load(std::memory_order_relaxed) == ETF_FORM_BLOCKS;
}

bool orient_etf(orient_s* orient, int radius) {
  const int w = orient->width, h = orient->height;
  const size_t count = static_cast<size_t>(w) * h;
  const size_t bytes = (count ? count : 1) * sizeof(float);
  float* out_tx = static_cast<float*>(plane_memory_alloc(bytes));
  float* out_ty = static_cast<float*>(plane_memory_alloc(bytes));
  if (!out_tx || !out_ty) {
    plane_memory_free(out_tx);
    plane_memory_free(out_ty);
    return false;
  }
  // A negative radius would leave the window empty and every tangent 0 / 0.
  etf_job_s job = {orient, out_tx, out_ty, radius < 0 ? 0 : radius, image_kernels()};
  task_group group = nullptr;
  if (etf_pass_in_blocks(&job)) {
    task_launch(&group, etf_block_task, &job, (w + ETF_BLOCK_W - 1) / ETF_BLOCK_W,
                (h + ETF_BLOCK_H - 1) / ETF_BLOCK_H, 1);
  } else {
    task_launch(&group, etf_tile_task, &job, (w + ETF_TILE - 1) / ETF_TILE,
                (h + ETF_TILE - 1) / ETF_TILE, 1);
  }
  task_sync(group);
  plane_memory_free(orient->tx);
  plane_memory_free(orient->ty);
  orient->tx = out_tx;
  orient->ty = out_ty;
  return true;
}
