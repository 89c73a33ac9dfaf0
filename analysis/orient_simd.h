// Vector kernels of the image layer (binomial blur, edge tangent flow, line drawing, tanh over
// an array), compiled once per instruction set (orient_simd_<level>.cpp), and the job records
// they share with the scalar code in orient.cpp, orient_etf.cpp and lines.cpp.
// Internal to image/.
#pragma once
#include <cstddef>
#include <cstdint>

struct image_kernels_s;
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
// What every tile of one pass shares: read-only record, write-only new planes.
struct etf_job_s {
  orient_s* orient;
  float* out_tx;
  float* out_ty;
  int32_t radius;
  const image_kernels_s* kernels;  // those of the level in use when the pass began
};

// New tangents for the pixels x0 … x0 + tw − 1 of rows y0 … y0 + th − 1, bit for bit those of
// the scalar pass. False when memory for the tile's window cannot be had (nothing written).
bool etf_tile_sse41(const etf_job_s* job, int x0, int y0, int tw, int th);
bool etf_tile_avx2(const etf_job_s* job, int x0, int y0, int tw, int th);
bool etf_tile_avx512(const etf_job_s* job, int x0, int y0, int tw, int th);
// The same for a larger block, with each pair's tanh made once for both of its pixels.
bool etf_block_sse41(const etf_job_s* job, int x0, int y0, int bw, int bh);
bool etf_block_avx2(const etf_job_s* job, int x0, int y0, int bw, int bh);
bool etf_block_avx512(const etf_job_s* job, int x0, int y0, int bw, int bh);

// The vector passes run on blocks of ETF_BLOCK_W × ETF_BLOCK_H pixels: against 16 × 16 tiles
// the pairs whose tanh is shared outnumber the border's extra rows and columns, on the
// processors measured so far. Both give the same bits, so each level's first pass times one
// block both ways and keeps the faster. etf_use_blocks forces one (benchmarks compare the
// two); etf_use_timed_form times again at the next pass. Only while no pass runs.
constexpr int ETF_BLOCK_W = 128;
constexpr int ETF_BLOCK_H = 64;
void etf_use_blocks(bool blocks);
void etf_use_timed_form();

// ---- Line drawing ----------------------------------------------------------------------
// Everything a band of rows reads, plus one curve buffer per band of the current batch.
struct lines_job_s {
  const orient_s* orient;
  const float* y;    // luminance
  const float* yc;   // centre blur
  const float* ys;   // surround blur
  const float* ka;   // weights along the flow
  const float* kx;   // weights across the flow
  const float* ycs;  // y, yc, ys and a spare float per pixel, for the vector kernels; or null
  const float* txy;  // the field's tx, ty per pixel and two floats more, likewise; or null
  // The kernel that draws: the level's, or the scalar one without ycs and txy.
  void (*span)(const lines_job_s* job, int y, int x0, int count, float* scratch);
  uint32_t* out;
  int width, height;
  int flow_half, cross_half;
  float tau;
  double threshold;
  int first_row;  // row of band 0 of the current batch
  float* curves;  // LINES_BATCH_BANDS buffers of (2 · flow_half + 1) × 4 floats
};

// Output words for columns x0 … x0 + count − 1 of row y (needs ycs and txy, and fewer than
// 2^29 pixels), bit for bit those of the scalar drawing. scratch holds
// lines_scratch_floats(job) floats.
void lines_span_sse41(const lines_job_s* job, int y, int x0, int count, float* scratch);
void lines_span_avx2(const lines_job_s* job, int y, int x0, int count, float* scratch);
void lines_span_avx512(const lines_job_s* job, int y, int x0, int count, float* scratch);
// Scratch for one span call at the widest level: the curves of 16 pixels.
inline size_t lines_scratch_floats(const lines_job_s* job) {
  return static_cast<size_t>(2 * job->flow_half + 1) * 4 * 16 + 64;
}
