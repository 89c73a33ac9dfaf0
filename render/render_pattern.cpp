// The headless pattern: the picture reduced as the window reduces it, a session stepped to
// its limit, the last step's picture enlarged back.
#include <chrono>
#include <memory>
#include <new>
#include <thread>

#include "image/image.h"
#include "sim/rd.h"

#include "render/render.h"

// How often the waits look at the worker and report.
static constexpr auto RENDER_POLL = std::chrono::milliseconds(20);
// The preparation's share of the whole run; the steps take the rest.
static constexpr float RENDER_PREPARE_SHARE = 0.25f;

static void render_pattern_report(render_progress_fn progress, void* user, render_stage stage,
                                  float done) {
  if (!progress) return;
  // Written as the shares were first applied, so that hosts see the same percentages.
  const float overall = stage == RENDER_PREPARING
                            ? RENDER_PREPARE_SHARE * done
                            : RENDER_PREPARE_SHARE + (1.0f - RENDER_PREPARE_SHARE) * done;
  progress(user, {stage, done, overall});
}

// Waits for the background preparation; false when it failed.
static bool render_pattern_prepare(rd_s* rd, render_progress_fn progress, void* user) {
  while (!rd_prepared(rd)) {
    if (rd_failed(rd)) return false;
    render_pattern_report(progress, user, RENDER_PREPARING, rd_progress(rd));
    std::this_thread::sleep_for(RENDER_POLL);
  }
  if (rd_failed(rd)) return false;
  render_pattern_report(progress, user, RENDER_PREPARING, 1.0f);
  return true;
}

// Waits for the worker to complete n steps of all (it then idles at its step limit).
static bool render_pattern_steps(rd_s* rd, int32_t n, int32_t all, render_progress_fn progress,
                                 void* user) {
  for (;;) {
    int32_t done = rd_steps(rd);
    render_pattern_report(progress, user, RENDER_STEPPING, float(double(done) / double(all)));
    if (done >= n) return true;
    if (rd_failed(rd)) return false;
    std::this_thread::sleep_for(RENDER_POLL);
  }
}

// Brings the display to the step the worker idles at. The copy only skips while the worker
// still holds the planes after that step, so this settles at once.
static void render_pattern_show(rd_s* rd, int32_t step) {
  while (rd_shown(rd) < step) {
    rd_update_display(rd);
    if (rd_shown(rd) < step) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

image_s* render_pattern(image_s* picture, uint32_t max_side, const rd_options_s& options,
                        render_progress_fn progress, void* user, render_result* result) {
  return render_pattern_frames(picture, max_side, options, render_frames_s{}, progress, user,
                               result);
}

static image_s* render_pattern_run(image_s* picture, uint32_t max_side, const rd_options_s& options,
                                   const render_frames_s& frames, int32_t refine_steps,
                                   render_progress_fn progress, void* user, render_result* result) {
  *result = RENDER_FAILED;
  if (!picture || options.step_limit < 1) return nullptr;

  // A progress callback may throw: the working copy and the session are freed however this
  // ends. The preparation is heard of before the reduction, which takes a while on large
  // pictures.
  render_pattern_report(progress, user, RENDER_PREPARING, 0.0f);
  render_scale_s scale;
  std::unique_ptr<image_s, void (*)(image_s*)> working(render_reduce(picture, max_side, &scale),
                                                       image_release);
  if (!working) {
    *result = RENDER_REDUCE_MEMORY;
    return nullptr;
  }

  // The first frame's step is the session's limit from the start, so the worker never
  // passes it before it is seen.
  rd_options_s first = options;
  if (frames.count > 0) first.step_limit = frames.steps[0];
  rd_s* made = nullptr;
  try {
    made = rd_new_with(working.get(), first);
  } catch (const std::bad_alloc&) {
    made = nullptr;
  }
  working.reset();  // the session holds its own reference
  std::unique_ptr<rd_s, void (*)(rd_s*)> rd(made, rd_free);
  if (!rd || !render_pattern_prepare(rd.get(), progress, user)) return nullptr;
  for (uint32_t i = 0; i < frames.count; i++) {
    const int32_t step = frames.steps[i];  // the limit the worker idles at
    if (!render_pattern_steps(rd.get(), step, options.step_limit, progress, user)) return nullptr;
    render_pattern_show(rd.get(), step);
    // The display changes only when this thread copies a step into it: the worker steps on
    // to the next frame while the hook encodes this one.
    rd_set_step_limit(rd.get(), i + 1 < frames.count ? frames.steps[i + 1] : options.step_limit);
    if (!frames.frame(frames.user, rd_display(rd.get()), rd_source(rd.get()), i)) {
      *result = RENDER_STOPPED;
      return nullptr;
    }
  }
  if (!render_pattern_steps(rd.get(), options.step_limit, options.step_limit, progress, user))
    return nullptr;
  render_pattern_show(rd.get(), options.step_limit);
  if (refine_steps > 0 && scale.reduced) {
    image_s* refined = render_refine(rd.release(), picture, refine_steps, progress, user);
    if (!refined) return nullptr;
    *result = RENDER_OK;
    return refined;
  }

  image_s* pattern = rd_result(rd.get());
  rd.reset();  // its planes go back before the enlarged copy is made
  image_s* enlarged = render_enlarge(pattern, scale);
  image_release(pattern);
  if (!enlarged) return nullptr;
  *result = RENDER_OK;
  return enlarged;
}

image_s* render_pattern_frames(image_s* picture, uint32_t max_side, const rd_options_s& options,
                               const render_frames_s& frames, render_progress_fn progress,
                               void* user, render_result* result) {
  return render_pattern_run(picture, max_side, options, frames, 0, progress, user, result);
}

image_s* render_pattern_full(image_s* picture, uint32_t max_side, const rd_options_s& options,
                             const render_frames_s& frames, int32_t refine_steps,
                             render_progress_fn progress, void* user, render_result* result) {
  return render_pattern_run(picture, max_side, options, frames, refine_steps, progress, user,
                            result);
}
