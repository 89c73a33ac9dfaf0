// The plug-in's runs: the values checked, the pattern or the line drawing rendered with the
// same functions the `vornix` commands call, and the window run.
#include "gimp/gimp_job.h"

#include <new>

#include "image/image.h"
#include "platform/window.h"
#include "session/filter_session.h"
#include "sim/rd.h"

#include "render/render.h"

// `vornix grow --steps` takes the same range.
static constexpr int32_t JOB_MAX_STEPS = 1000000000;

// The window-less runs share these constants so that a caller can compare pointers to notice that
// a new part has begun; two stages of the pattern share JOB_GROWING.
static const char* const JOB_PREPARING = "Preparing the picture";
static const char* const JOB_GROWING = "Growing the pattern";
static const char* const JOB_DRAWING = "Drawing lines";

bool gimp_job_check(const gimp_job_values_s& values, std::string* why) {
  struct range_s {
    const char* name;
    int32_t value, low, high;
    const char* allowed;
  };
  const range_s ranges[] = {
      {"mode", values.mode, GIMP_JOB_PATTERN, GIMP_JOB_LINES,
       "0 (the pattern) or 1 (the line drawing)"},
      {"steps", values.steps, 1, JOB_MAX_STEPS, "1 to 1000000000"},
      {"seed", values.seed, -1, INT32_MAX, "-1 (a fresh random pattern) or 0 to 2147483647"},
      {"max-side", values.max_side, 0, INT32_MAX,
       "0 (the full size) or a number of pixels up to 2147483647"},
  };
  // Rows are tried in table order and the first one out of range supplies the message; both bounds
  // are allowed. With steps = 0 the sentence reads "steps must be 1 to 1000000000, not 0". *why
  // stays untouched when all rows pass.
  for (const range_s& r : ranges) {
    if (r.value >= r.low && r.value <= r.high) continue;
    *why = std::string(r.name) + " must be " + r.allowed + ", not " + std::to_string(r.value);
    return false;
  }
  return true;
}

gimp_job_values_s gimp_job_values_of_window(int32_t steps) {
  gimp_job_values_s values;
  // Mode and seed keep the record's defaults, the pattern and −1. A count of 0 is raised to 1,
  // since gimp_job_check refuses anything lower.
  values.steps = steps > 0 ? steps : 1;
  values.max_side = int32_t(FS_REDUCE_LIMIT);
  return values;
}

static std::string job_size_text(uint32_t width, uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

void gimp_job_progress_words(const render_progress_s& progress, const char** what, float* done) {
  // The line drawing's stages return early with the overall share, so the bar fills once across
  // all three. The pattern's stages fall through to the stage's own share below.
  switch (progress.stage) {
    case RENDER_PREPARING: *what = JOB_PREPARING; break;
    case RENDER_STEPPING:
    case RENDER_REFINING: *what = JOB_GROWING; break;
    case RENDER_FIELD:
    case RENDER_FLOW:
    case RENDER_DRAWING:
      *what = JOB_DRAWING;
      *done = progress.overall;
      return;
  }
  *done = progress.done;
}

bool gimp_job_writes_alpha(const settings_s& s) { return settings_see_through(s); }

// The outcome's defaults do the rest: picture stays null and steps 0, so a failure never carries a
// result.
static gimp_job_outcome_s job_failed(gimp_job_status status, std::string message) {
  gimp_job_outcome_s outcome;
  outcome.status = status;
  outcome.message = std::move(message);
  return outcome;
}

gimp_job_outcome_s gimp_job_render(image_s* picture, const gimp_job_values_s& values,
                                   render_progress_fn progress, void* user) {
  std::string why;
  if (!gimp_job_check(values, &why)) return job_failed(GIMP_JOB_BAD_VALUE, why);
  const uint32_t width = image_width(picture), height = image_height(picture);
  const std::string memory =
      "not enough memory or threads for the " + job_size_text(width, height) + " picture";

  gimp_job_outcome_s outcome;
  if (values.mode == GIMP_JOB_LINES) {
    // A thrown bad_alloc becomes a null picture, so both ways of running out of memory end in the
    // same message.
    try {
      outcome.picture = render_lines(picture, progress, user);
    } catch (const std::bad_alloc&) {
      outcome.picture = nullptr;
    }
    if (!outcome.picture) return job_failed(GIMP_JOB_FAILED, memory);
    outcome.status = GIMP_JOB_DONE;
    return outcome;
  }

  rd_options_s options;
  // The flag is needed because 0 is itself a valid seed: seed 0 gives seeded = true, while −1
  // gives seeded = false with 0 as mere filler.
  options.seeded = values.seed >= 0;
  options.seed = options.seeded ? uint32_t(values.seed) : 0;
  options.step_limit = values.steps;
  render_result result = RENDER_OK;
  // gimp_job_check has already refused a negative max_side, so the cast keeps its value. Success
  // is judged by the picture alone; result is not read.
  outcome.picture =
      render_pattern(picture, uint32_t(values.max_side), options, progress, user, &result);
  if (!outcome.picture) return job_failed(GIMP_JOB_FAILED, memory);
  outcome.status = GIMP_JOB_DONE;
  outcome.steps = values.steps;
  return outcome;
}

gimp_job_outcome_s gimp_job_show(image_s* picture, const settings_s& settings,
                                 const char* procedure) {
  const uint32_t width = image_width(picture), height = image_height(picture);
  filter_session_result_s run =
      filter_session_run(picture, int32_t(width), int32_t(height), nullptr, settings);
  // An accepted run without a picture is a failure, not a cancel, so it is sorted out before the
  // cancelled cases.
  if (run.accepted && !run.picture)
    return job_failed(GIMP_JOB_FAILED, "not enough memory to enlarge the pattern back to the " +
                                           job_size_text(width, height) + " picture");
  if (!run.accepted) {
    // A run that was not accepted has two causes: window_error gives text when the window could
    // not be had, and null means that the user cancelled or closed it.
    if (const char* missing = window_error())
      return job_failed(GIMP_JOB_NO_WINDOW,
                        std::string("Vornix's window needs a display with OpenGL 3.2: ") + missing +
                            ". Without one, call " + procedure +
                            " non-interactively (from a script) to grow the pattern without "
                            "the window");
    gimp_job_outcome_s cancelled;
    cancelled.status = GIMP_JOB_CANCELLED;
    return cancelled;
  }
  gimp_job_outcome_s outcome;
  outcome.status = GIMP_JOB_DONE;
  // The run's reference passes on to the caller here, so this function must not release the
  // picture.
  outcome.picture = run.picture;
  outcome.steps = run.steps;
  outcome.settings = run.settings;
  outcome.recipe = run.recipe;
  outcome.changes = std::move(run.changes);
  outcome.alpha = gimp_job_writes_alpha(run.settings);
  return outcome;
}
