// orient_s: a picture's gradient, smoothed structure tensor, unit tangent field and
// eigenvalues as float planes, and the edge tangent flow passes that refine the tangents.
#pragma once
#include <cstdint>

#include "base/progress.h"

struct image_s;

struct orient_s {
  image_s* image;  // not retained: the owner keeps the picture alive until compute returns
  int32_t width;
  int32_t height;
  float* mag;
  float* gx;
  float* gy;
  float* sxx;
  float* syy;
  float* sxy;
  float* tx;
  float* ty;
  float* lmin;
  float* lmax;
};

struct orient_sample_s {
  float tx, ty, lmin, lmax;
};

// Ten planes of width × height floats, uninitialised; null when memory cannot be had.
orient_s* orient_new(image_s* image);
// Null does nothing; the picture is not touched.
void orient_free(orient_s* orient);
// Gradient, tensor, binomial smoothing of radius r, eigen-decomposition; reports 0, 0.333,
// 0.666, 1.0. Runs on the calling thread.
void orient_compute(orient_s* orient, int radius, progress_fn progress, void* user);
// The four values at the clamped pixel.
orient_sample_s orient_at(const orient_s* orient, int x, int y);
// Bilinear tangent at a fractional position, renormalised (zero stays zero).
void orient_tangent(const orient_s* orient, float x, float y, float* out_x, float* out_y);
// One edge tangent flow pass over 16 × 16 tiles through the task launcher; replaces tx, ty.
// False (field unchanged) when the new planes cannot be had.
bool orient_etf(orient_s* orient, int radius);
// The vector passes run in 16 × 16 tiles or in larger blocks, both giving the same bits; each
// level's first pass times the two and keeps the faster. etf_use_blocks forces one (benchmarks
// compare them); etf_use_timed_form times again at the next pass. Only while no pass runs.
void etf_use_blocks(bool blocks);
void etf_use_timed_form();
