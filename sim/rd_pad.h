// The copy of cur with a wrapped border that the vector tiles read, and the glue that runs a
// vector tile on it (or on a copy of the tile's surroundings, or on the scalar code when
// memory for that copy cannot be had). Internal to sim/.
#pragma once
#include <cstdint>

struct rd_params_s;
struct rd_state_s;

// Least border of wrapped pixels around the padded copy of cur: the largest ellipse of the
// default sizes reaches 40 pixels (2r at scale 1) from its centre, plus the rounding of the
// coordinates.
constexpr int32_t RD_PAD = 48;

// The border the state's sizes need: RD_PAD, or wider when the large ellipse can reach
// further (so the vector tiles keep their lanes at large sizes).
int32_t rd_pad_border(const rd_state_s* state);
// The same for a shape before there is a state.
int32_t rd_pad_border_for(const rd_params_s& params);
// Floats per row of the wrapped copy of a plane w pixels wide.
int64_t rd_pad_stride(int32_t w, int32_t border);

// Where the tiles read cur: pixel (x, y), for x in −border … width + border − 1 and likewise
// y, is base[(y + oy) · stride + x + ox], holding cur at (x mod width, y mod height).
struct rd_pad_view_s {
  const float* base;
  int32_t stride;
  int32_t ox, oy;
  int32_t border;
};

// A vector tile kernel reading a view of cur.
using rd_view_tile_fn = void (*)(rd_state_s* state, const rd_pad_view_s* view, int32_t x0,
                                 int32_t y0, int32_t x1, int32_t y1);
// Runs the kernel on the step's padded copy (rd_step_prepare), or on a padded copy of the
// tile's surroundings when the step was not prepared; the scalar tile when memory for that
// copy cannot be had.
void rd_tile_padded(rd_state_s* state, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    rd_view_tile_fn kernel);
