// Driving a seeded session at exact steps, as the window's sliders and dice do while it grows,
// and the replay of what it showed: shared by the tests of shape changes in the simulation and
// in the windowless render.
#pragma once
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "image/image.h"
#include "sim/rd.h"
#include "sim/rd_internal.h"

#include "render/render_options.h"

// What the session does at a step: a shape change, or a restart from noise.
struct live_event_s {
  int32_t step;
  bool restart;
  rd_params_s params;  // of a change
};

// Runs to n steps (a session made with a step limit) and shows them.
inline bool live_run_to(rd_s* rd, int32_t n) {
  rd_set_step_limit(rd, n);
  if (!rd_wait_steps(rd, n)) return false;
  // The display copy skips a frame while the worker finishes a step; a frame loop retries.
  while (rd_shown(rd) < n) {
    rd_update_display(rd);
    if (rd_shown(rd) < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Carries the event out where the worker idles and returns once the worker has taken it, so
// that it lands on that step however the threads are timed (the worker takes it before it
// looks at the step limit again).
inline void live_apply(rd_s* rd, const live_event_s& event) {
  if (event.restart) {
    rd_request_randomize(rd);
    while (rd->randomize_requested.load())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return;
  }
  rd_set_params(rd, event.params);
  for (;;) {
    {
      std::lock_guard<std::mutex> hold(rd->params_lock);
      if (!rd->params_pending) return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A seeded session from start, through the events (in step order, each after step 1 or
// later), shown at steps; null when it could not be made or did not get there.
inline rd_s* live_session(image_s* picture, uint32_t seed, const rd_params_s& start,
                          const std::vector<live_event_s>& events, int32_t steps) {
  rd_options_s options;
  options.seeded = true;
  options.seed = seed;
  options.params = start;
  options.step_limit = events.empty() ? steps : events[0].step;
  rd_s* rd = rd_new_with(picture, options);
  if (!rd) return nullptr;
  bool there = true;
  for (const live_event_s& event : events) {
    there = there && live_run_to(rd, event.step);
    if (there) live_apply(rd, event);
  }
  if (!there || !live_run_to(rd, steps)) {
    rd_free(rd);
    return nullptr;
  }
  return rd;
}

// The options that grow again what the session shows: its recipe and its changes.
inline rd_options_s live_replay_options(const rd_s* rd) {
  rd_options_s options;
  render_options_replay(settings_defaults(), rd_shown_recipe(rd), rd_shown_changes(rd), &options);
  return options;
}

// The display's words.
inline std::vector<uint32_t> live_display_words(rd_s* rd) {
  image_s* display = rd_display(rd);
  const uint32_t* p = image_lock(display);
  std::vector<uint32_t> words(p, p + (size_t)image_width(display) * image_height(display));
  image_unlock(display, false);
  return words;
}
