// What the callers hand the analysis kernels of a pass that runs in pieces (the edge tangent
// flow's tiles and blocks, the line drawing's spans): one record per pass that every piece
// reads. Internal to analysis/.
#pragma once
#include <cstddef>
#include <cstdint>

struct kernel_table_s;
struct orient_s;

// ---- Edge tangent flow -----------------------------------------------------------------
// What every tile of one pass shares: read-only record, write-only new planes.
struct etf_job_s {
  orient_s* orient;
  float* out_tx;
  float* out_ty;
  int32_t radius;
  const kernel_table_s* kernels;  // those of the level in use when the pass began
};

// The scalar pass runs on tiles of ETF_TILE × ETF_TILE pixels. The vector passes run on
// blocks of ETF_BLOCK_W × ETF_BLOCK_H pixels: against 16 × 16 tiles the pairs whose tanh is
// shared outnumber the border's extra rows and columns, on the processors measured so far.
// Both give the same bits, so each level's first pass times one block both ways and keeps
// the faster (etf_use_blocks in orient.h forces one).
constexpr int ETF_TILE = 16;
constexpr int ETF_BLOCK_W = 128;
constexpr int ETF_BLOCK_H = 64;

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

// Scratch for one span call at the widest level: the curves of 16 pixels.
inline size_t lines_scratch_floats(const lines_job_s* job) {
  return static_cast<size_t>(2 * job->flow_half + 1) * 4 * 16 + 64;
}
