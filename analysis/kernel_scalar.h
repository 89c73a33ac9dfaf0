// The analysis's scalar kernels (kernel_scalar.cpp, and blur_binomial in blur.h): the scalar
// level's table entries, the reference every vector kernel matches bit for bit, and what the
// vector entries fall back to. Internal to analysis/.
#pragma once
#include <cstddef>
#include <cstdint>

#include "analysis/kernel_jobs.h"

struct orient_s;

// gx, gy and mag of the field's rows y0 … y1 − 1 from the picture's pixels (the luminance
// plane is not read: every neighbour's luminance is computed again).
void orient_gradient_scalar(orient_s* o, const uint32_t* pixels, const float* luma, int y0, int y1);
// lmin, lmax, tx and ty of pixels first … end − 1 (the vector kernels leave the pixels after
// their last whole vector to it).
void orient_eigen_scalar(orient_s* o, size_t first, size_t end);
// New tangents for the pixels x0 … x0 + tw − 1 of rows y0 … y0 + th − 1 (a tile of at most
// ETF_TILE × ETF_TILE).
void etf_tile_scalar(const etf_job_s* job, int x0, int y0, int tw, int th);
// The block tile by tile on the job's tile kernel (cut at the picture's edges).
void etf_block_in_tiles(const etf_job_s* job, int x0, int y0, int bw, int bh);
// Output words for columns x0 … x0 + count − 1 of row y, from y, yc, ys and the field.
void lines_span_scalar(const lines_job_s* job, int y, int x0, int count, float* scratch);
// fmath_tanhf over an array.
void fmath_tanh_array_scalar(const float* x, float* out, size_t n);
