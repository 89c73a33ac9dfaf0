// rd_state_s: what the pattern simulation computes on (pattern planes, scale, parameters,
// generator, sample sets, orientation field), and the tile kernel that steps it.
#pragma once
#include <cstdint>

#include "sim/rd_params.h"
#include "sim/rng.h"

struct image_s;
struct orient_s;

struct rd_state_s {
  rd_params_s params;
  // Eight sets of params.points (x, y) points inside x² + e²y² ≤ 1 (e elongation), one after
  // the other.
  float samples[8 * RD_POINTS_FINE][2];
  // The points as construction drew them, for the elongation it had: samples is them fitted
  // to another elongation, so a shape change never draws from the generator.
  float drawn[8 * RD_POINTS_FINE][2];
  float drawn_elongation;
  int32_t width;
  int32_t height;
  float* cur;
  float* next;
  float* scale;  // the luminance raised to the tone gamma: where the size is between its ends
  rng_s rng;
  int32_t sample_set;  // 0…7, the set of the step in progress
  orient_s* orient;    // owned; null until loaded from a picture; the step reads tx, ty
  // cur with a wrapped border for the vector tile kernel (rd_step_prepare); owned, made on
  // the first step. Read by the tiles only while pad_ready, which the step's end clears.
  float* pad;
  int32_t pad_stride;  // floats per padded row
  bool pad_ready;
  uint32_t wander_seed;  // the smooth random field of directions is drawn from it
  int32_t pad_border;    // the border the padded copy was made with
  // The field's tangents before any mix toward the random field (orient's tx, ty are the mix);
  // owned, made by the first mix, so a run that always follows the edges fully has none.
  float* flow_tx;
  float* flow_ty;
};

// ---- Records ---------------------------------------------------------------------------
// A complete state seeded from the system; null when memory cannot be had.
rd_state_s* rd_state_new(int32_t width, int32_t height);
// The same with a reproducible seed (rng_seed_u32).
rd_state_s* rd_state_new_seeded(int32_t width, int32_t height, uint32_t seed);
// The same with the pattern's shape (its elongation sets the sample points); null also when
// the parameters are not valid (rd_params_valid).
rd_state_s* rd_state_new_with(int32_t width, int32_t height, uint32_t seed,
                              const rd_params_s& params);
// Frees planes, orientation field and record; null does nothing.
void rd_state_free(rd_state_s* state);

// ---- Loading and output ----------------------------------------------------------------
// Pattern from the picture's luminance and scale from it raised to the tone gamma (same size), then
// a new orientation field computed with radius 13 on this thread. False, with the state unchanged,
// when the picture's size differs; false, without a field, when the field cannot be allocated.
bool rd_state_load_image(rd_state_s* state, image_s* image);
// Below full edge following, turns the field's tangents toward a smooth random field of
// directions drawn from the seed (normalised mix), keeping the unmixed ones for later shape
// changes; at 1 the field is left as it is. Once, after the edge tangent flow passes. False
// (field unchanged) when memory for the kept tangents cannot be had.
bool rd_state_follow_edges(rd_state_s* state);
// Gives the state a new shape between two steps, the pattern and the generator kept: what the
// shape sets up beforehand (the size plane, the directions, the sample points) follows it,
// made from what construction and loading made and the new params alone, so that any path of
// changes to the same params leaves the same state. source is the picture the state was
// loaded from (null: never loaded); it is read without locking it, since its lock belongs to
// the window thread. After rd_state_follow_edges. False, with the state unchanged, when the
// params are not valid, have another number of points or memory for the kept tangents cannot
// be had.
bool rd_state_set_params(rd_state_s* state, const rd_params_s& params, const image_s* source);
// Fresh random pattern in cur; scale, orientation and samples stay.
void rd_state_randomize(rd_state_s* state);
// Grey picture of cur into width × height colour words.
void rd_state_to_pixels(const rd_state_s* state, uint32_t* out);

// ---- Kernel ----------------------------------------------------------------------------
// Mean of cur over the points of the current set, scaled by r, turned along (dir_x, dir_y).
// The plane wraps like a torus, fully (a true modulo) where one wrap is not enough.
float rd_ellipse_mean(const rd_state_s* state, int32_t x, int32_t y, float r, float dir_x,
                      float dir_y);
// next for the pixels of one tile (cut at the plane's edges). Without a field (orient null)
// every pixel has no direction.
void rd_tile_update(rd_state_s* state, int32_t x0, int32_t y0, int32_t tile_w, int32_t tile_h);
// Copies cur, with its border wrapped around, for the tiles of the step about to run (on the
// worker, before launching them); without it the tiles read cur itself, more slowly. False
// when the copy cannot be had (the tiles then read cur).
bool rd_step_prepare(rd_state_s* state);
// How a step's pixels are cut into pieces that may run in any order and on any thread:
// across × down pieces of piece_w × piece_h pixels (cut at the plane's edges). Every pixel's
// value is the same whatever the split.
struct rd_step_split_s {
  int32_t piece_w, piece_h;
  int32_t across, down;
};
// The split of the level in use: bands of whole rows for the vector tiles (neighbouring pixel
// groups share cache lines), 16 × 16 tiles for the scalar one.
rd_step_split_s rd_step_split(const rd_state_s* state);
// Bands of rows or 16 × 16 tiles whatever the level (the step benchmark compares them).
rd_step_split_s rd_step_split_as(const rd_state_s* state, bool bands);
// Starts a step: draws its sample set, prepares the wrapped copy, times the level's fetching
// forms on its first step (rd_fetch_time), and returns the split its pieces run in.
rd_step_split_s rd_step_begin(rd_state_s* state);
// next for the piece (ix, iy) of the split.
void rd_step_piece(rd_state_s* state, const rd_step_split_s& split, int32_t ix, int32_t iy);
// Exchanges cur and next and renormalises cur to [−1, 1] when its span exceeds 0.01.
void rd_step_finish(rd_state_s* state);
// One whole step on the calling thread: begin, every piece, finish (for tests and
// references).
void rd_state_step(rd_state_s* state);
