// The procedure that takes the artist's settings, without GIMP: its parameters after the run
// mode, image and drawable, how GIMP's values become a settings record, the last run kept
// between calls as text (the settings, the steps and, after a window's OK, how the accepted
// pattern grew), and the renders that make a call's or a repeat's pixels. An adapter only
// moves GIMP's values into gimp_pattern_call_s and the stored text in and out.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gimp/gimp_job.h"
#include "sim/rd.h"

#include "render/render.h"
#include "settings/settings.h"

struct image_s;

// ---- Parameters ------------------------------------------------------------------------
// How a setting travels as a GIMP value.
enum gimp_pattern_kind {
  GIMP_PATTERN_FLOAT,     // a float
  GIMP_PATTERN_BOOL,      // an int: 0 (FALSE) or 1 (TRUE)
  GIMP_PATTERN_MODE,      // an int: 0 two colours, 1 the gradient, 2 the picture's colours
  GIMP_PATTERN_COLOUR,    // a GimpRGB: components 0 … 1, alpha too
  GIMP_PATTERN_GRADIENT,  // a string of stops as `vornix grow --gradient` takes; "" the default
};

struct gimp_pattern_param_s {
  const char* key;  // the setting's name, as on the command line and in a preset file
  gimp_pattern_kind kind;
  std::string blurb;  // what it is, its range and its default, for the procedure browser
};

// The pattern's settings (the seed aside, which comes earlier) in the order the procedure
// takes them, after preset, steps, seed and max-side; the frames value comes after them.
const std::vector<gimp_pattern_param_s>& gimp_pattern_params();
// How many values come before the settings: run mode, image, drawable, preset, steps, seed,
// max-side.
constexpr int GIMP_PATTERN_LEADING = 7;

// One setting's value as GIMP handed it over; the field of its kind is read.
struct gimp_pattern_value_s {
  double number = 0.0;                    // FLOAT
  int32_t whole = 0;                      // BOOL, MODE
  double rgba[4] = {0.0, 0.0, 0.0, 1.0};  // COLOUR
  std::string text;                       // GRADIENT
};

// A non-interactive call's values after the run mode, image and drawable.
struct gimp_pattern_call_s {
  std::string preset;  // a preset's name or a .json file; empty: none
  int32_t steps = 200;
  int32_t seed = -1;  // −1: the preset's seed when it has one, else a fresh random pattern
  int32_t max_side = 1024;
  std::vector<gimp_pattern_value_s> values;  // one per gimp_pattern_params(), in order
  int32_t frames = 0;  // 0: the result on the layer; 2 … 10000: the growth as new layers
};

// The frames value's range besides 0, as `vornix grow --frames` takes it.
constexpr int32_t GIMP_PATTERN_FRAMES_MIN = 2;
constexpr int32_t GIMP_PATTERN_FRAMES_MAX = 10000;
// How long GIMP's animation playback and GIF export show each frame: the layer's name says it.
constexpr int32_t GIMP_PATTERN_FRAME_MS = 80;

// The settings a call asks for: the preset's (the defaults without one), then each value that
// differs from its setting's default over them, then the seed when it is 0 or more. True when
// steps, seed, max-side and frames are in range too; else false with one sentence in *why
// that names the parameter at fault.
bool gimp_pattern_settings(const gimp_pattern_call_s& call, settings_s* settings, std::string* why);

// ---- The last run ----------------------------------------------------------------------
// What a repeat needs. After a window's OK, accepted is set and recipe and changes replay the
// pattern on screen at the window's size; else the settings (with or without a seed) grow a
// pattern of steps steps at max_side.
struct gimp_pattern_last_s {
  settings_s settings;
  int32_t steps = 200;
  int32_t max_side = 1024;
  bool accepted = false;
  rd_recipe_s recipe = {};
  std::vector<rd_change_s> changes;
  int32_t frames = 0;  // a call's frames value; a window's OK keeps 0
};

// The most shape changes a stored run keeps, and the longest text read back: GIMP holds the
// data in memory for the whole session, and a damaged blob must not make us allocate without
// bound. A window run with more changes is kept without its recipe (a repeat then grows the
// settings afresh), which the adapter is told.
constexpr size_t GIMP_PATTERN_CHANGES_MAX = 100000;
constexpr size_t GIMP_PATTERN_TEXT_MAX = 16u << 20;

// The text GIMP keeps: a versioned header, the numbers (the recipe's shape and changes in
// render_history_text's form, so a repeat gets them exactly), then the settings' JSON. False when
// it has too many changes to keep.
bool gimp_pattern_last_text(const gimp_pattern_last_s& last, std::string* text);
// Reads what gimp_pattern_last_text wrote. False (and *last left as it was) for anything
// else: another version, a damaged or cut text, values out of range, changes out of order.
bool gimp_pattern_last_read(const std::string& text, gimp_pattern_last_s* last);

// ---- Runs ------------------------------------------------------------------------------
// The pixels of a call or a repeat, without a window: render_pattern with the settings (or,
// after OK, the accepted recipe and changes at the window's size), then render_colour with
// the settings, as `vornix grow` with the same settings, --seed, --steps and --max-side
// writes them. Borrows the picture; progress (may be null) hears the render's reports.
gimp_job_outcome_s gimp_pattern_render(image_s* picture, const gimp_pattern_last_s& last,
                                       render_progress_fn progress, void* user);
// Hears each frame of the growth: the pattern after step `step` through the colour settings,
// at the picture's size (enlarged from the working size when that is smaller), borrowed for
// the call; frame counts from 0 of count. False stops the render.
using gimp_pattern_frame_fn = bool (*)(void* user, image_s* frame, uint32_t index, uint32_t count,
                                       int32_t step);
// The growth of a call with frames: the frames spread over the steps as `vornix grow --frames
// --animate` spreads them (the last after the final step), each handed to frame on the
// caller's thread. Done with no picture, or failed with the message; a frame hook that
// returned false fails with its *stopped.
gimp_job_outcome_s gimp_pattern_render_frames(image_s* picture, const gimp_pattern_last_s& last,
                                              gimp_pattern_frame_fn frame, void* frame_user,
                                              const char* stopped, render_progress_fn progress,
                                              void* user);

// What a window run that ended with OK leaves for the next call: its settings, recipe and
// changes.
gimp_pattern_last_s gimp_pattern_last_of_window(const gimp_job_outcome_s& outcome);
