// The vector forms of the simulation's kernels, compiled once per instruction set
// (rd_kernel_simd_<level>.cpp). Internal to sim/.
#pragma once
#include <cstddef>
#include <cstdint>

#include "sim/rd_pad.h"

struct rd_state_s;

// next for the pixels x0 … x1 − 1 of rows y0 … y1 − 1 (already cut at the plane), bit for bit
// the scalar kernel's; pixels whose ellipse could leave the view go through rd_pixel_next.
void rd_tile_sse41(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1);
void rd_tile_avx2(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1);
void rd_tile_avx512(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1);
// The same through the gather instruction, faster on some processors (rd_fetch_time).
void rd_tile_avx2_gather(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0,
                         int32_t x1, int32_t y1);
void rd_tile_avx512_gather(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0,
                           int32_t x1, int32_t y1);

// The range pass and the stretch of the step's end (see rd_step_finish), bit for bit.
void rd_range_sse41(const float* p, size_t n, float* lo, float* hi);
void rd_range_avx2(const float* p, size_t n, float* lo, float* hi);
void rd_range_avx512(const float* p, size_t n, float* lo, float* hi);
void rd_stretch_sse41(float* p, size_t n, float lo, float k);
void rd_stretch_avx2(float* p, size_t n, float lo, float k);
void rd_stretch_avx512(float* p, size_t n, float lo, float k);
