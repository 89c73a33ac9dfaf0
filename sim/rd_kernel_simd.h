// The vector form of the tile kernel, compiled once per instruction set
// (rd_kernel_simd_<level>.cpp), and what it shares with the scalar kernel in rd_kernel.cpp.
// Internal to sim/.
#pragma once
#include <cstddef>
#include <cstdint>

struct rd_state_s;

// Border of wrapped pixels around the padded copy of cur: the largest ellipse reaches 40
// pixels (2r at scale 1) from its centre, plus the rounding of the coordinates.
constexpr int32_t RD_PAD = 48;

// Where the tiles read cur: pixel (x, y), for x in −RD_PAD … width + RD_PAD − 1 and likewise
// y, is base[(y + oy) · stride + x + ox], holding cur at (x mod width, y mod height).
struct rd_pad_view_s {
  const float* base;
  int32_t stride;
  int32_t ox, oy;
};

// next for the pixels x0 … x1 − 1 of rows y0 … y1 − 1 (already cut at the plane), bit for bit
// the scalar kernel's; pixels whose ellipse could leave the view go through rd_pixel_next.
void rd_tile_sse41(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0, int32_t x1,
                   int32_t y1);
void rd_tile_avx2(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1);
void rd_tile_avx512(rd_state_s* state, const rd_pad_view_s* view, int32_t x0, int32_t y0,
                    int32_t x1, int32_t y1);
// The same through the gather instruction, faster on some processors (rd_kernels_time_fetch).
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

// The scalar rule for one pixel: its next value (extent as rd_tile_update computes it).
float rd_pixel_next(const rd_state_s* state, int32_t x, int32_t y, float extent);
// The largest coordinate magnitude among the current set's points.
float rd_set_extent(const rd_state_s* state);
