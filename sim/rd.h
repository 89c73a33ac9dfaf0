// rd_s: a simulation session. Made from a picture on the window thread, prepared in the
// background (edge tangent flow passes), then stepped on a worker thread of its own.
#pragma once
#include <cstdint>
#include <vector>

#include "sim/rd_params.h"

struct image_s;

// A change of the pattern's shape while it grows: the steps from `step` on (the steps completed
// when it took effect) use params. The window records one when a slider moves; a replay
// carries them out at the same steps, so the same pattern grows again.
struct rd_change_s {
  int32_t step;
  rd_params_s params;

  bool operator==(const rd_change_s&) const = default;
};

struct rd_options_s {
  bool seeded = false;  // use seed instead of a fresh one drawn from the system
  uint32_t seed = 0;
  int32_t step_limit = 0;  // > 0: the worker idles after this many steps (headless runs)
  // With a seed: the run starts as one that was restarted from noise `restarts` times, the
  // last time after `restart_step` steps (0 … step_limit), so it grows what rd_shown_recipe
  // described. 0 restarts: an ordinary run.
  int32_t restarts = 0;
  int32_t restart_step = 0;
  rd_params_s params = {};  // the pattern's shape; the session is not made when they are not valid
  // Shape changes to carry out on the way, in increasing step order (those up to
  // restart_step give the shape the replay starts from after its restarts); the session is
  // not made when one is out of order or not valid.
  std::vector<rd_change_s> changes = {};
};

// How the pattern on screen grew: what the windowless pattern render needs, with the same
// picture, to grow the same pixels (options seeded with seed, step_limit = steps, restarts
// and restart_step as here).
struct rd_recipe_s {
  uint32_t seed;
  int32_t steps;         // completed steps, counted across restarts
  int32_t restarts;      // restarts from noise before the shown step
  int32_t restart_step;  // steps completed when the last of them happened; 0 without one
  rd_params_s params;    // the shape it started with (options.params of a replay)
  int32_t changes;       // how many shape changes it went through (rd_shown_changes)
};

// Opaque to its users: the operations below are all they need. The fields, the threads
// and the kernel's task functions are in sim/rd_internal.h.
struct rd_s;

// ---- Records ---------------------------------------------------------------------------
// Creates the session (loads the state and computes the structure tensor on this thread)
// and starts the preparation. Null when memory, the orientation field or the preparation's
// thread cannot be had. The caller keeps its own reference to the picture.
rd_s* rd_new(image_s* image);
rd_s* rd_new_with(image_s* image, const rd_options_s& options);
// Waits for the preparation, stops and joins the worker, frees everything. Null does nothing.
void rd_free(rd_s* rd);

// ---- Window thread ---------------------------------------------------------------------
// Copies the newest completed step into display when one completed and not paused. Never
// waits: while the worker is finishing a step the frame is skipped (display unchanged).
void rd_update_display(rd_s* rd);
void rd_set_vis(rd_s* rd, int32_t mode);
// The display picture itself, with a reference for the caller.
image_s* rd_result(rd_s* rd);
// Asks the worker to restart the pattern from noise between two steps, also while paused;
// ignored before preparation ends. The display shows it with the next completed step.
void rd_request_randomize(rd_s* rd);
// Pauses or resumes the worker; also during preparation, when the worker then starts paused.
void rd_set_paused(rd_s* rd, bool paused);
// Changes the pattern's shape from the next step on, without a restart: the worker takes the
// newest params between two steps and records the change (rd_shown_changes). Params that are
// not valid, or equal to the ones in effect, change nothing. Window thread.
void rd_set_params(rd_s* rd, const rd_params_s& params);
// Moves the step limit (> 0) of a session made with one: a worker idling at the old limit
// steps on to the new one, so a caller can look at the pattern after exact steps.
void rd_set_step_limit(rd_s* rd, int32_t limit);

// ---- Queries ---------------------------------------------------------------------------
// Any thread unless said otherwise; each reads one value at the moment of the call.
// Preparation progress, 0 … 1 (1 once prepared).
float rd_progress(const rd_s* rd);
// True once the preparation has published the state; what follows it (the state, steps) is
// then visible to the caller.
bool rd_prepared(const rd_s* rd);
// True when the preparation or the worker could not go on: no more steps will come.
bool rd_failed(const rd_s* rd);
// Completed steps.
int32_t rd_steps(const rd_s* rd);
// Steps at the last display update (what the display shows); window thread only.
int32_t rd_shown(const rd_s* rd);
// How the pattern of the last display update grew; window thread only.
rd_recipe_s rd_shown_recipe(const rd_s* rd);
// The shape changes up to the last display update, in order (those before the last restart
// collapsed into one at it): with rd_shown_recipe, everything a replay needs. Window thread
// only.
std::vector<rd_change_s> rd_shown_changes(const rd_s* rd);
bool rd_paused(const rd_s* rd);
// The display mode rd_set_vis set: 0 the simulation, 3 the source, other: no picture.
// Window thread only.
int32_t rd_vis(const rd_s* rd);
// The picture the session was made from; borrowed (no reference), valid until rd_free.
image_s* rd_source(const rd_s* rd);
// The display picture; borrowed (no reference), valid until rd_free. rd_result gives the
// same picture with a reference.
image_s* rd_display(const rd_s* rd);
// Blocks until at least n steps have completed; false when the session failed, or when a
// step limit below n means they never will.
bool rd_wait_steps(rd_s* rd, int32_t n);
