// The headless pattern: the picture reduced as the window reduces it, a session stepped to
// its limit, the last step's picture enlarged back.
#include <chrono>
#include <memory>
#include <new>
#include <thread>

#include "image/image.h"
#include "sim/rd.h"

// How often the waits look at the worker and report.
static constexpr auto RD_GROW_POLL = std::chrono::milliseconds(20);

static void rd_grow_report(rd_grow_progress_fn progress, void* user, rd_grow_phase phase,
                           float done) {
  if (progress) progress(user, phase, done);
}

// Waits for the background preparation; false when it failed.
static bool rd_grow_prepare(rd_s* rd, rd_grow_progress_fn progress, void* user) {
  while (!rd_prepared(rd)) {
    if (rd_failed(rd)) return false;
    rd_grow_report(progress, user, RD_GROW_PREPARING, rd_progress(rd));
    std::this_thread::sleep_for(RD_GROW_POLL);
  }
  if (rd_failed(rd)) return false;
  rd_grow_report(progress, user, RD_GROW_PREPARING, 1.0f);
  return true;
}

// Waits for the worker to complete n steps (it then idles at its step limit).
static bool rd_grow_steps(rd_s* rd, int32_t n, rd_grow_progress_fn progress, void* user) {
  for (;;) {
    int32_t done = rd_steps(rd);
    rd_grow_report(progress, user, RD_GROW_STEPPING, float(double(done) / double(n)));
    if (done >= n) return true;
    if (rd_failed(rd)) return false;
    std::this_thread::sleep_for(RD_GROW_POLL);
  }
}

image_s* rd_grow(image_s* picture, uint32_t max_side, const rd_options_s& options,
                 rd_grow_progress_fn progress, void* user, rd_grow_result* result) {
  *result = RD_GROW_FAILED;
  if (!picture) return nullptr;
  const uint32_t width = image_width(picture);
  const uint32_t height = image_height(picture);
  if (options.step_limit < 1) {
    image_release(picture);
    return nullptr;
  }

  // A progress callback may throw: the picture and the session are freed however this ends.
  // The preparation is heard of before the reduction, which takes a while on large pictures.
  std::unique_ptr<image_s, void (*)(image_s*)> held(picture, image_release);
  rd_grow_report(progress, user, RD_GROW_PREPARING, 0.0f);

  // The window works on a reduced copy of large pictures; so does this.
  bool reduced = false;
  held.reset(image_reduce(held.release(), max_side, &reduced));
  if (!held) {
    *result = RD_GROW_REDUCE_MEMORY;
    return nullptr;
  }

  rd_s* made = nullptr;
  try {
    made = rd_new_with(held.get(), options);
  } catch (const std::bad_alloc&) {
    made = nullptr;
  }
  held.reset();  // the session holds its own reference
  std::unique_ptr<rd_s, void (*)(rd_s*)> rd(made, rd_free);
  if (!rd || !rd_grow_prepare(rd.get(), progress, user) ||
      !rd_grow_steps(rd.get(), options.step_limit, progress, user))
    return nullptr;
  // The worker idles at its limit; the copy only skips while it still holds the planes
  // after the last step, so this settles at once.
  while (rd_shown(rd.get()) < options.step_limit) {
    rd_update_display(rd.get());
    if (rd_shown(rd.get()) < options.step_limit)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  image_s* pattern = rd_result(rd.get());
  rd.reset();  // its planes go back before the enlarged copy is made
  if (reduced) {
    image_s* enlarged = image_resize(pattern, width, int(height));
    image_release(pattern);
    if (!enlarged) return nullptr;
    pattern = enlarged;
  }
  *result = RD_GROW_OK;
  return pattern;
}
