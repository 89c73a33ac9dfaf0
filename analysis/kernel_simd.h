// The analysis's vector kernels (structure tensor, binomial blur, edge tangent flow, line
// drawing, tanh over an array), compiled once per instruction set (kernel_simd_<level>.cpp)
// from the lane headers of each kernel. Internal to analysis/.
#pragma once
#include <cstddef>
#include <cstdint>

#include "analysis/kernel_jobs.h"

struct orient_s;

// ---- Hyperbolic tangent ----------------------------------------------------------------
// fmath_tanhf over an array; a tail shorter than the register is padded, not read beyond n.
void fmath_tanh_array_sse41(const float* x, float* out, size_t n);
void fmath_tanh_array_avx2(const float* x, float* out, size_t n);
void fmath_tanh_array_avx512(const float* x, float* out, size_t n);

// ---- Structure tensor ------------------------------------------------------------------
// gx, gy and mag of rows y0 … y1 − 1 from a luminance plane, bit for bit the scalar gradient;
// false when a row buffer cannot be had (nothing written).
bool orient_gradient_sse41(orient_s* o, const float* luma, int y0, int y1);
bool orient_gradient_avx2(orient_s* o, const float* luma, int y0, int y1);
bool orient_gradient_avx512(orient_s* o, const float* luma, int y0, int y1);
// The eigen-decomposition of pixels first … end − 1 in whole vectors; returns where it
// stopped.
size_t orient_eigen_sse41(orient_s* o, size_t first, size_t end);
size_t orient_eigen_avx2(orient_s* o, size_t first, size_t end);
size_t orient_eigen_avx512(orient_s* o, size_t first, size_t end);

// ---- Binomial blur ---------------------------------------------------------------------
// blur_binomial bit for bit, several pixels at once; false when its buffers cannot be had
// (the plane is then unchanged).
bool blur_binomial_sse41(int w, int h, float* plane, int r);
bool blur_binomial_avx2(int w, int h, float* plane, int r);
bool blur_binomial_avx512(int w, int h, float* plane, int r);

// ---- Edge tangent flow -----------------------------------------------------------------
// New tangents for the pixels x0 … x0 + tw − 1 of rows y0 … y0 + th − 1, bit for bit those of
// the scalar pass. False when memory for the tile's window cannot be had (nothing written).
bool etf_tile_sse41(const etf_job_s* job, int x0, int y0, int tw, int th);
bool etf_tile_avx2(const etf_job_s* job, int x0, int y0, int tw, int th);
bool etf_tile_avx512(const etf_job_s* job, int x0, int y0, int tw, int th);
// The same for a larger block, with each pair's tanh made once for both of its pixels.
bool etf_block_sse41(const etf_job_s* job, int x0, int y0, int bw, int bh);
bool etf_block_avx2(const etf_job_s* job, int x0, int y0, int bw, int bh);
bool etf_block_avx512(const etf_job_s* job, int x0, int y0, int bw, int bh);

// ---- Line drawing ----------------------------------------------------------------------
// Output words for columns x0 … x0 + count − 1 of row y (needs ycs and txy, and fewer than
// 2^29 pixels), bit for bit those of the scalar drawing. scratch holds
// lines_scratch_floats(job) floats.
void lines_span_sse41(const lines_job_s* job, int y, int x0, int count, float* scratch);
void lines_span_avx2(const lines_job_s* job, int y, int x0, int count, float* scratch);
void lines_span_avx512(const lines_job_s* job, int y, int x0, int count, float* scratch);
