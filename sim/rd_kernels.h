// rd_kernels: the simulation's pixel kernels as one table per vector level, so that a step
// looks the level up once per call and calls through the table instead of switching on it.
// Every entry does its whole job: a vector tile that cannot get its padded copy runs on the
// scalar code inside the entry. Internal to sim/.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/rd_kernel_simd.h"

struct rd_kernels_s {
  // next for the pixels x0 … x1 − 1 of rows y0 … y1 − 1 (already cut at the plane).
  void (*tile)(rd_state_s* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
  // The range pass and the stretch of the step's end (see rd_step_finish); range widens the
  // *lo … *hi it is given.
  void (*range)(const float* p, size_t n, float* lo, float* hi);
  void (*stretch)(float* p, size_t n, float lo, float k);
  // A step runs in bands of whole rows (the vector tiles: neighbouring pixel groups share
  // cache lines) rather than in 16 × 16 tiles.
  bool bands;
};

// The table of the level in use (simd_active(); a simd_force shows from the next lookup
// on). Cheap; safe from any thread.
const rd_kernels_s* rd_kernels();

// How the vector tiles fetch their samples: plain loads in a pipeline (the default, fastest
// on the development machine) or the gather instruction (AVX2 and AVX-512 only; other levels
// keep the pipeline).
enum rd_fetch { RD_FETCH_PIPELINED = 0, RD_FETCH_GATHER = 1 };
// Uses that way from the next lookup on, so the step benchmark can measure both; the
// results are the same bits. Call only while no step runs.
void rd_kernels_force_fetch(rd_fetch fetch);

// ---- Scalar entries --------------------------------------------------------------------
// The reference code every vector kernel matches bit for bit (rd_kernel.cpp).
void rd_tile_scalar(rd_state_s* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void rd_range_scalar(const float* p, size_t n, float* lo, float* hi);
void rd_stretch_scalar(float* p, size_t n, float lo, float k);

// A vector tile kernel reading the step's padded copy, or a padded copy of the tile's
// surroundings when the step was not prepared; the scalar tile when memory for that copy
// cannot be had.
using rd_view_tile_fn = void (*)(rd_state_s* state, const rd_pad_view_s* view, int32_t x0,
                                 int32_t y0, int32_t x1, int32_t y1);
void rd_tile_padded(rd_state_s* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    rd_view_tile_fn kernel);
