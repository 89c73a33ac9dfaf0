// What the GIMP plug-in does, without GIMP: the procedure's values and their checks, the
// runs without a window that give the bytes `vornix grow` and `vornix lines` write, and the
// window run. An adapter for one GIMP version only moves values and pixels between GIMP and
// these functions and gimp_region.h's.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "sim/rd.h"

#include "render/render.h"
#include "settings/settings.h"

struct image_s;

// ---- The procedure's values ------------------------------------------------------------
// The values after the run mode, image and drawable, in the procedure's order. GIMP keeps
// the last ones between runs as the procedure's data, so the record is plain.
enum gimp_job_mode : int32_t { GIMP_JOB_PATTERN = 0, GIMP_JOB_LINES = 1 };

struct gimp_job_values_s {
  int32_t mode = GIMP_JOB_PATTERN;
  int32_t steps = 200;      // simulation steps, 1 … 1000000000 as `vornix grow --steps`
  int32_t seed = -1;        // −1: a fresh random pattern; 0 … 2147483647 repeat a pattern
  int32_t max_side = 1024;  // the longest side the pattern grows at; 0 keeps the full size
};

// True when every value is in range; else false with one sentence in *why that names the
// value, its range and what was given. The line drawing ignores steps, seed and max-side,
// but they are checked all the same, so a script's mistake shows whichever mode it asks.
bool gimp_job_check(const gimp_job_values_s& values, std::string* why);
// The values that repeat a window run accepted after steps steps without the window: the
// pattern at the window's size, from a fresh seed.
gimp_job_values_s gimp_job_values_of_window(int32_t steps);

// ---- Runs ------------------------------------------------------------------------------
enum gimp_job_status {
  GIMP_JOB_DONE = 0,   // the picture is the result
  GIMP_JOB_CANCELLED,  // the window was cancelled or closed: nothing to write
  GIMP_JOB_BAD_VALUE,  // a value is out of range
  GIMP_JOB_NO_WINDOW,  // no display with OpenGL 3.2 for the window
  GIMP_JOB_FAILED,     // memory or threads ran out
};

struct gimp_job_outcome_s {
  gimp_job_status status = GIMP_JOB_FAILED;
  image_s* picture = nullptr;  // the result at the input's size, with a reference for the
                               // caller; null unless done
  int32_t steps = 0;           // the steps of the pattern; 0 for the line drawing
  std::string message;         // one sentence for the user unless done or cancelled
  // After a window's OK: the settings on screen (with the seed), and how the pattern grew
  // (filter_session_result_s's recipe and changes), so that it can be grown again.
  settings_s settings;
  rd_recipe_s recipe = {};
  std::vector<rd_change_s> changes;
  // The settings make see-through pixels (gimp_job_writes_alpha): the picture's alpha is
  // written too, where the layer has none it gets an alpha channel.
  bool alpha = false;
};

// Both borrow the picture, as the renders do: the caller keeps its reference and releases it.
// Renders the picture without a window, as `vornix grow` (with --seed when seed ≥ 0, --steps
// and --max-side) or `vornix lines` would for the same pixels; progress (may be null) hears
// the render's reports on the caller's thread.
gimp_job_outcome_s gimp_job_render(image_s* picture, const gimp_job_values_s& values,
                                   render_progress_fn progress, void* user);
// Opens the window on the picture with the settings as `vornix view` does; returns when the
// user pressed OK or Cancel or closed the window. procedure names the call that works
// without a display, for the message when there is none.
gimp_job_outcome_s gimp_job_show(image_s* picture, const settings_s& settings = settings_s{},
                                 const char* procedure = "plug-in-vornix");

// Whether the picture's alpha is written into the layer: when the settings make see-through
// pixels (settings_see_through).
bool gimp_job_writes_alpha(const settings_s& settings);

// What GIMP's progress bar shows for a render's report: the words of the part that runs
// ("Growing the pattern"; the same pointer for every report of one part) and how far that
// part is (0 … 1). The pattern's two stages each fill the bar; the line drawing fills one.
void gimp_job_progress_words(const render_progress_s& progress, const char** what, float* done);
