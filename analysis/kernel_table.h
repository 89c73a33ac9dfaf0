// The analysis's pixel kernels as one table per vector level (scalar entries from
// kernel_scalar.h, vector ones from kernel_simd.h), so that a caller looks the level up once
// and calls through the table instead of switching on it at every call. Every entry does its
// whole job: a vector kernel that cannot get its buffers falls back to the scalar code inside
// the entry. Internal to analysis/.
#pragma once
#include <cstddef>
#include <cstdint>

#include "base/simd.h"

#include "analysis/kernel_jobs.h"

struct orient_s;

struct kernel_table_s {
  // fmath_tanhf over an array.
  void (*tanh_array)(const float* x, float* out, size_t n);
  // gx, gy and mag of the field's rows y0 … y1 − 1 from the picture's pixels, or from their
  // luminance plane where the entry wants one (gradient_luma) and the caller could make it.
  void (*gradient)(orient_s* o, const uint32_t* pixels, const float* luma, int y0, int y1);
  bool gradient_luma;
  // lmin, lmax, tx and ty of the field's pixels first … end − 1 from its smoothed tensor.
  void (*eigen)(orient_s* o, size_t first, size_t end);
  // blur_binomial.
  void (*blur)(int w, int h, float* plane, int r);
  // New tangents for a tile of at most 16 × 16 pixels, and for a block of at most
  // ETF_BLOCK_W × ETF_BLOCK_H.
  void (*etf_tile)(const etf_job_s* job, int x0, int y0, int tw, int th);
  void (*etf_block)(const etf_job_s* job, int x0, int y0, int bw, int bh);
  // A pass runs in blocks (the vector kernels share each pair's tanh across a block) rather
  // than in 16 × 16 tiles (the scalar kernel shares it within a tile only).
  bool etf_in_blocks;
  // Output words for columns x0 … x0 + count − 1 of row y.
  void (*lines_span)(const lines_job_s* job, int y, int x0, int count, float* scratch);
  // lines_span reads the interleaved copies ycs and txy instead of y, yc, ys and the field.
  bool lines_interleaved;
};

// The table of the level in use (simd_active(); a simd_force shows from the next lookup
// on). Cheap; safe from any thread.
const kernel_table_s* kernel_table();
// The table of a level, whether or not this processor has it (an unknown level gives the
// scalar one); the caller checks the level against simd_best(). Tests reach a level's
// kernels through it.
const kernel_table_s* kernel_table_of(simd_level level);
