// The simulation's scalar kernels: the reference code every vector kernel matches bit for bit
// (rd_kernel_scalar.cpp), the scalar level's table entries and the vector tiles' fallback for
// pixels whose ellipse could leave their view. Internal to sim/.
#pragma once
#include <cstddef>
#include <cstdint>

struct rd_state_s;

// next for the pixels x0 … x1 − 1 of rows y0 … y1 − 1 (already cut at the plane).
void rd_tile_scalar(rd_state_s* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
// The range pass and the stretch of the step's end (see rd_step_finish); range widens the
// *lo … *hi it is given.
void rd_range_scalar(const float* p, size_t n, float* lo, float* hi);
void rd_stretch_scalar(float* p, size_t n, float lo, float k);

// The scalar rule for one pixel: its next value (extent as rd_set_extent gives it).
float rd_pixel_next(const rd_state_s* state, int32_t x, int32_t y, float extent);
// The largest coordinate magnitude among the current set's points.
float rd_set_extent(const rd_state_s* state);
