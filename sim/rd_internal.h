// The insides of rd_s: for the session's own code (sim/), the kernel and worker, and the
// tests and benchmarks that build a session by hand or watch its threads. Everyone else
// goes through sim/rd.h.
#pragma once
#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "base/task.h"
#include "sim/rd.h"
#include "sim/rd_state.h"

struct rd_s {
  image_s* source;                 // one reference held
  image_s* display;                // grey picture of the pattern; zero words until the first update
  std::atomic<rd_state_s*> state;  // null until prepared
  std::atomic<bool> prepared;
  std::atomic<int32_t> steps;  // completed steps; only the worker increments it
  int32_t shown;               // steps at the last display update; window thread only
  std::atomic<bool> paused;
  int32_t vis;  // 0 simulation, 3 source, other: no picture
  std::atomic<bool> stop;
  std::thread worker;
  std::future<void> preparation;
  std::atomic<float> progress;  // preparation progress 0…1

  // Carried out by the worker between two steps, so the window never writes the planes.
  std::atomic<bool> randomize_requested;
  // Held by the worker while it finishes a step or randomizes, and tried by the display
  // copy, so a copy shows exactly one completed step and the window never waits.
  std::mutex planes_lock;
  // > 0: the worker idles once steps reaches it; raised between captures of an animation
  std::atomic<int32_t> step_limit;
  uint32_t seed;  // the state's generator started from it
  // Restarts from noise carried out, and the steps completed at the last one: written by the
  // worker (or the preparation, replaying a recipe) under planes_lock, read with the display
  // copy under it, so they always describe the planes copied.
  int32_t restarts;
  int32_t restart_step;
  // The newest shape the window asked for (rd_set_params), taken by the worker between two
  // steps; the lock guards only these two.
  std::mutex params_lock;
  rd_params_s params_wanted;
  bool params_pending;
  // The shape the run started with, and the changes carried out since (the worker appends
  // under planes_lock; the display copy reads them under it).
  rd_params_s start_params;
  std::vector<rd_change_s> changes;
  size_t replayed;           // the options' changes carried out so far (replay.changes)
  rd_recipe_s shown_recipe;  // of the last display update; window thread only
  std::vector<rd_change_s> shown_changes;  // the recipe's changes; window thread only
  rd_options_s replay;                     // the recipe the preparation starts from (restarts > 0)
  std::atomic<bool> failed;                // preparation or worker could not go on; no more steps
  rd_step_split_s split;  // of the step in progress; the worker writes it before the launch
};

// ---- Threads of the session --------------------------------------------------------------
// The background preparation (task thread): eight edge tangent flow passes, then publishes
// the state and starts the worker.
void rd_prepare(rd_s* rd, rd_state_s* state);
// The step loop (worker thread), until stop.
void rd_worker(rd_s* rd);
// The piece (index0, index1) of the step in progress (pool thread); data is the session.
void rd_piece_task(void* data, const task_call_s& call);
// Launches the pieces of one step into *group, split as given (rd_step_begin's split, or
// another the step benchmark compares). The caller begins the step before and syncs after.
void rd_step_launch(rd_s* rd, task_group* group, const rd_step_split_s& split);
