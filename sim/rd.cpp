// The simulation session: creation from a picture, the background preparation, the worker
// that steps the state through the task launcher, and the display copy for the window.
#include <chrono>
#include <new>
#include <system_error>

#include "base/debug.h"
#include "base/thread_name.h"
#include "image/image.h"
#include "sim/rd_internal.h"
#include "sim/rd_state.h"

#include "analysis/orient.h"

static constexpr int RD_PREPARE_PASSES = 8;
static constexpr auto RD_IDLE_SLICE = std::chrono::milliseconds(10);

// Releases whatever a session holds; the preparation must have ended (or never started)
// and the worker must be joined (or never created).
static void rd_release(rd_s* rd, rd_state_s* unpublished) {
  image_release(rd->source);
  image_release(rd->display);
  rd_state_free(rd->state.load(std::memory_order_acquire));
  rd_state_free(unpublished);
  delete rd;
}

// Changes a replay can carry out: valid and in step order.
static bool rd_changes_sound(const rd_options_s& options) {
  int32_t after = 0;
  for (const rd_change_s& change : options.changes) {
    if (change.step < after || !rd_params_valid(change.params)) return false;
    after = change.step + 1;
  }
  return true;
}

// The history as one change at `step` to `params` (none when they are the start's): what
// is left of it once a restart has replaced the pattern. Under planes_lock.
static void rd_collapse_changes(rd_s* rd, const rd_params_s& params, int32_t step) {
  rd->changes.clear();
  if (!(params == rd->start_params)) rd->changes.push_back({step, params});
}

rd_s* rd_new(image_s* image) { return rd_new_with(image, rd_options_s{}); }

rd_s* rd_new_with(image_s* image, const rd_options_s& options) {
  if (!image) return nullptr;
  const uint32_t w = image_width(image);
  const uint32_t h = image_height(image);
  if (w > (uint32_t)INT32_MAX || h > (uint32_t)INT32_MAX) return nullptr;

  rd_s* rd = new (std::nothrow) rd_s();  // value-initialised: every plain field is zero
  if (!rd) return nullptr;
  rd->source = image_retain(image);
  rd->display = image_new(w, h);
  rd->step_limit = options.step_limit > 0 ? options.step_limit : 0;
  // Even an unseeded run starts from a seed of its own, so what it grows can be grown again.
  rd->seed = options.seeded ? options.seed : rng_draw_seed();
  if (options.seeded) rd->replay = options;
  rd->start_params = options.params;
  if (!rd_changes_sound(options)) {
    rd_release(rd, nullptr);
    return nullptr;
  }
  if (!rd->display) {
    rd_release(rd, nullptr);
    return nullptr;
  }

  rd_state_s* state = rd_state_new_with((int32_t)w, (int32_t)h, rd->seed, options.params);
  // Loading computes the structure tensor here, on the caller's thread.
  if (!state || !rd_state_load_image(state, image)) {
    rd_release(rd, state);
    return nullptr;
  }

  // The state goes to the task, not into `state`: the window must not see it before the
  // edge tangent flow passes are done.
  try {
    rd->preparation = std::async(std::launch::async, rd_prepare, rd, state);
  } catch (const std::exception&) {  // no thread for the task
    rd_release(rd, state);
    return nullptr;
  }
  return rd;
}

// Brings a new state to where a run that was restarted replay.restarts times stood just after
// its last restart: the generator draws one number per step and one per pixel per restart,
// and a restart replaces the whole pattern, so the draws alone need replaying, not the steps.
// False when the shape it had then cannot be set up (out of memory).
static bool rd_replay_restarts(rd_s* rd, rd_state_s* state) {
  const rd_options_s& replay = rd->replay;
  if (replay.restarts <= 0) return true;
  for (int32_t k = 0; k < replay.restart_step; k++) (void)rng_upto(&state->rng, 7);
  for (int32_t r = 0; r < replay.restarts; r++) rd_state_randomize(state);
  // The shape the run had at its restart: its changes until then acted on the pattern the
  // restart replaced, so only the last one still counts.
  const rd_params_s* shape = nullptr;
  while (rd->replayed < replay.changes.size() &&
         replay.changes[rd->replayed].step <= replay.restart_step)
    shape = &replay.changes[rd->replayed++].params;
  if (shape && !rd_state_set_params(state, *shape, rd->source)) return false;
  std::lock_guard<std::mutex> hold(rd->planes_lock);
  rd->restarts = replay.restarts;
  rd->restart_step = replay.restart_step;
  rd->steps.store(replay.restart_step);
  rd_collapse_changes(rd, state->params, replay.restart_step);
  return true;
}

void rd_prepare(rd_s* rd, rd_state_s* state) {
  thread_name_set("vx-prepare");
  bool abandoned = false;
  try {
    for (int i = 0; i < RD_PREPARE_PASSES; i++) {
      if (rd->stop.load()) {
        abandoned = true;
        break;
      }
      if (!orient_etf(state->orient, 3))
        debug_print("edge tangent flow pass %d skipped: out of memory\n", i);
      rd->progress.store((float)i * 0.125f);
    }
  } catch (const std::exception&) {  // the launcher could not grow its tables
    abandoned = true;
  }
  if (!abandoned && (!rd_state_follow_edges(state) || !rd_replay_restarts(rd, state))) {
    debug_print("shape not set up: out of memory\n");
    abandoned = true;
  }
  if (abandoned || rd->stop.load()) {
    rd_state_free(state);  // never published, so nobody else frees it
    rd->failed.store(true);
    return;
  }
  rd->progress.store(1.0f);
  // `state` before `prepared`: whoever sees prepared (acquire) also sees the state.
  rd->state.store(state, std::memory_order_release);
  rd->prepared.store(true, std::memory_order_release);
  try {
    rd->worker = std::thread(rd_worker, rd);
  } catch (const std::system_error&) {
    debug_print("simulation worker thread could not be created\n");
    rd->failed.store(true);
  }
}

void rd_piece_task(void* data, const task_call_s& call) {
  rd_s* rd = (rd_s*)data;
  rd_state_s* state = rd->state.load(std::memory_order_relaxed);  // ordered by the launch
  rd_step_piece(state, rd->split, call.index0, call.index1);
}

void rd_step_launch(rd_s* rd, task_group* group, const rd_step_split_s& split) {
  rd->split = split;
  task_launch(group, rd_piece_task, rd, split.across, split.down, 1);
}

// Before the step that follows `steps` completed ones: the replayed change due now, else the
// newest shape the window asked for. Recorded under planes_lock with the step count, so a
// display copy always gets the changes that shaped the planes it copies.
static void rd_take_params(rd_s* rd, rd_state_s* state) {
  const int32_t steps = rd->steps.load();
  const std::vector<rd_change_s>& due = rd->replay.changes;
  rd_params_s params;
  if (rd->replayed < due.size() && due[rd->replayed].step <= steps) {
    params = due[rd->replayed++].params;
  } else {
    std::lock_guard<std::mutex> hold(rd->params_lock);
    if (!rd->params_pending) return;
    rd->params_pending = false;
    params = rd->params_wanted;
  }
  if (params == state->params) return;
  std::lock_guard<std::mutex> hold(rd->planes_lock);
  if (!rd_state_set_params(state, params, rd->source)) return;
  if (!rd->changes.empty() && rd->changes.back().step == steps)
    rd->changes.back().params = params;
  else
    rd->changes.push_back({steps, params});
}

static void rd_worker_loop(rd_s* rd, rd_state_s* state) {
  while (!rd->stop.load()) {
    // A restart from noise happens here, between two steps, so the window never writes
    // the planes or draws from the generator; the lock keeps a display copy whole.
    if (rd->randomize_requested.exchange(false)) {
      std::lock_guard<std::mutex> hold(rd->planes_lock);
      rd_state_randomize(state);
      rd->restarts++;
      rd->restart_step = rd->steps.load();
      // The changes before the restart no longer show in the pattern, only in the shape
      // it has now: one change at the restart stands for them all.
      rd_collapse_changes(rd, state->params, rd->restart_step);
    }
    rd_take_params(rd, state);
    const int32_t limit = rd->step_limit.load();
    const bool at_limit = limit > 0 && rd->steps.load() >= limit;
    if (rd->paused.load() || at_limit) {
      std::this_thread::sleep_for(RD_IDLE_SLICE);
      continue;
    }
    const rd_step_split_s split = rd_step_begin(state);
    task_group group = nullptr;
    rd_step_launch(rd, &group, split);
    task_sync(group);
    // The display copy takes this lock too: it sees the planes either before the exchange
    // or after the stretch, together with the matching step count.
    std::lock_guard<std::mutex> hold(rd->planes_lock);
    rd_step_finish(state);
    rd->steps.fetch_add(1);
  }
}

void rd_worker(rd_s* rd) {
  thread_name_set("vx-sim");
  try {
    rd_worker_loop(rd, rd->state.load(std::memory_order_acquire));
  } catch (const std::exception&) {
    // Only the launcher's bookkeeping can throw (out of memory); end the run instead of
    // the process. The picture keeps the last completed step.
    debug_print("simulation worker stopped: out of memory\n");
    rd->failed.store(true);
  }
}

void rd_update_display(rd_s* rd) {
  if (rd->paused.load()) return;
  if (rd->steps.load() == rd->shown) return;
  // The window never waits for the worker: while it finishes a step, this frame keeps the
  // picture it has and the next one copies.
  std::unique_lock<std::mutex> hold(rd->planes_lock, std::try_to_lock);
  if (!hold.owns_lock()) return;
  const rd_state_s* state = rd->state.load(std::memory_order_acquire);
  if (!state) return;
  rd->shown = rd->steps.load();
  rd->shown_recipe = {rd->seed,         rd->shown,        rd->restarts,
                      rd->restart_step, rd->start_params, int32_t(rd->changes.size())};
  rd->shown_changes = rd->changes;
  uint32_t* pixels = image_lock(rd->display);
  rd_state_to_pixels(state, pixels);
  hold.unlock();
  image_unlock(rd->display, true);  // the modified unlock makes the texture upload again
}

void rd_set_vis(rd_s* rd, int32_t mode) { rd->vis = mode; }

image_s* rd_result(rd_s* rd) { return image_retain(rd->display); }

void rd_request_randomize(rd_s* rd) {
  if (rd->prepared.load(std::memory_order_acquire)) rd->randomize_requested.store(true);
}

void rd_set_paused(rd_s* rd, bool paused) { rd->paused.store(paused); }

void rd_set_params(rd_s* rd, const rd_params_s& params) {
  if (!rd_params_valid(params)) return;
  std::lock_guard<std::mutex> hold(rd->params_lock);
  rd->params_wanted = params;
  rd->params_pending = true;
}

std::vector<rd_change_s> rd_shown_changes(const rd_s* rd) { return rd->shown_changes; }

void rd_set_step_limit(rd_s* rd, int32_t limit) {
  if (limit > 0) rd->step_limit.store(limit);
}

float rd_progress(const rd_s* rd) { return rd->progress.load(); }

bool rd_prepared(const rd_s* rd) { return rd->prepared.load(); }

bool rd_failed(const rd_s* rd) { return rd->failed.load(); }

int32_t rd_steps(const rd_s* rd) { return rd->steps.load(); }

int32_t rd_shown(const rd_s* rd) { return rd->shown; }

rd_recipe_s rd_shown_recipe(const rd_s* rd) { return rd->shown_recipe; }

bool rd_paused(const rd_s* rd) { return rd->paused.load(); }

int32_t rd_vis(const rd_s* rd) { return rd->vis; }

image_s* rd_source(const rd_s* rd) { return rd->source; }

image_s* rd_display(const rd_s* rd) { return rd->display; }

bool rd_wait_steps(rd_s* rd, int32_t n) {
  for (;;) {
    if (rd->steps.load() >= n) return true;
    if (rd->failed.load()) return false;
    const int32_t limit = rd->step_limit.load();
    if (limit > 0 && n > limit) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void rd_free(rd_s* rd) {
  if (!rd) return;
  // The preparation always runs to its end: stop is only set once it has finished, so the
  // worker it starts is the one joined below.
  if (rd->preparation.valid()) rd->preparation.wait();
  if (rd->worker.joinable()) {
    rd->stop.store(true);
    rd->worker.join();
  }
  rd_release(rd, nullptr);
}
