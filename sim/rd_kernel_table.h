// The simulation's pixel kernels as one table per vector level (scalar entries from
// rd_kernel_scalar.h, vector ones from rd_kernel_simd.h), so that a step looks the level up
// once per call and calls through the table instead of switching on it. Every entry does its
// whole job: a vector tile that cannot get its padded copy runs on the scalar code inside the
// entry. Internal to sim/.
#pragma once
#include <cstddef>
#include <cstdint>

struct rd_state_s;

struct rd_kernel_table_s {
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
const rd_kernel_table_s* rd_kernel_table();

// How the vector tiles fetch their samples: plain loads in a pipeline or the gather
// instruction (AVX2 and AVX-512 only; other levels keep the pipeline). Which is faster depends
// on the processor (the pipeline wins 2 to 1 on AMD Zen 5, gathers win by a third on Intel
// Xeons), and both give the same bits, so by default each level's first step times both and
// keeps the faster (RD_FETCH_TIMED).
enum rd_fetch { RD_FETCH_PIPELINED = 0, RD_FETCH_GATHER = 1, RD_FETCH_TIMED = 2 };
// Uses that way from the next lookup on (RD_FETCH_TIMED: timed again at the next step), so
// the step benchmark can measure each; the results are the same bits. Call only while no
// step runs.
void rd_fetch_force(rd_fetch fetch);
// The form the active level's tiles use now: the forced one, the timed one, or the pipeline
// before the timing.
rd_fetch rd_fetch_used();
// Times both forms of the active level's tile on a band of the state's rows (its wrapped copy
// made, sample set chosen), a few milliseconds, and keeps the faster for the level. Once per
// level and process; does nothing when a form is forced, the level has one form or the copy
// is missing. Writes only rows of next that the step then writes again. Safe while other
// sessions step: it runs on the calling thread and touches only this state.
void rd_fetch_time(rd_state_s* state);
