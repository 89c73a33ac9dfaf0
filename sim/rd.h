// rd_s: a simulation session. Made from a picture on the window thread, prepared in the
// background (edge tangent flow passes), then stepped on a worker thread of its own.
#pragma once
#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>

#include "base/task.h"

struct image_s;
struct rd_state_s;

struct rd_options_s {
  bool seeded = false;     // use seed instead of /dev/urandom
  uint32_t seed = 0;
  int32_t step_limit = 0;  // > 0: the worker idles after this many steps (headless runs)
};

struct rd_s {
  image_s* source;                 // one reference held
  image_s* display;                // grey picture of the pattern; zero words until the first update
  std::atomic<rd_state_s*> state;  // null until prepared
  std::atomic<bool> prepared;
  std::atomic<int32_t> steps;      // completed steps; only the worker increments it
  int32_t shown;                   // steps at the last display update; window thread only
  std::atomic<bool> paused;
  int32_t vis;                     // 0 simulation, 3 source, other: no picture
  std::atomic<bool> stop;
  std::thread worker;
  std::future<void> preparation;
  std::atomic<float> progress;     // preparation progress 0…1

  // Carried out by the worker between two steps, so the window never writes the planes.
  std::atomic<bool> randomize_requested;
  // Held by the worker while it finishes a step or randomizes, and tried by the display
  // copy, so a copy shows exactly one completed step and the window never waits.
  std::mutex planes_lock;
  int32_t step_limit;              // > 0: the worker idles once steps reaches it
  std::atomic<bool> failed;        // preparation or worker could not go on; no more steps
};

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

// ---- Queries ---------------------------------------------------------------------------
// Blocks until at least n steps have completed; false when the session failed, or when a
// step limit below n means they never will.
bool rd_wait_steps(rd_s* rd, int32_t n);

// ---- Threads of the session --------------------------------------------------------------
// The background preparation (task thread): eight edge tangent flow passes, then publishes
// the state and starts the worker.
void rd_prepare(rd_s* rd, rd_state_s* state);
// The step loop (worker thread), until stop.
void rd_worker(rd_s* rd);
// One 16 × 16 tile of the step in progress (pool thread); data is the session.
void rd_tile_task(void* data, const task_call_s& call);
// Four full-width rows of the step in progress (pool thread); data is the session.
void rd_band_task(void* data, const task_call_s& call);
// Launches one step's kernel into *group: bands of rows (the vector kernels' split) or 16 × 16
// tiles. The caller prepares the step before and syncs after.
void rd_step_launch(rd_s* rd, task_group* group, bool bands);
