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

#include "analysis/kernel_scalar.h"
#include "analysis/kernel_table.h"
#include "analysis/orient.h"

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

// Refines the 16 × 16 tile at (index0, index1). Reads only the previous tx, ty and mag and
// writes only its own pixels of the new planes, so tiles may run in any order.
static void etf_tile_task(void* data, const task_call_s& call) {
  etf_block_in_tiles(static_cast<const etf_job_s*>(data), call.index0 * ETF_TILE,
                     call.index1 * ETF_TILE, ETF_TILE, ETF_TILE);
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
  etf_job_s job = {orient, out_tx, out_ty, radius < 0 ? 0 : radius, kernel_table()};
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
