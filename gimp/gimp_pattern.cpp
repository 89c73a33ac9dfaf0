// GIMP's values become the words `vornix grow` takes for the same settings, so that one
// reading (settings_set) checks them and rounds them to the same floats; the stored run is a
// line-based text whose shapes are the recorded runs' history form, exact to the bit.
#include "gimp/gimp_pattern.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <sstream>

#include "image/image.h"
#include "session/filter_session.h"

#include "formats/anim.h"
#include "render/render_colour.h"
#include "render/render_history.h"
#include "render/render_options.h"
#include "settings/settings_preset.h"

namespace {

// The kind each pattern setting travels as; its words come from settings_options().
struct param_kind_s {
  // Must match a key of settings_options() exactly, as gimp_pattern_params looks the setting up by
  // it.
  const char* key;
  gimp_pattern_kind kind;
};

// The order of these rows is the order of the procedure's parameters, and gimp_pattern_settings
// matches a call's values to them by position. Moving or inserting a row therefore shifts the
// meaning of the values that existing scripts pass.
const param_kind_s KINDS[] = {
    {"size-highlights", GIMP_PATTERN_FLOAT}, {"size-shadows", GIMP_PATTERN_FLOAT},
    {"tone-gamma", GIMP_PATTERN_FLOAT},      {"ratio", GIMP_PATTERN_FLOAT},
    {"balance", GIMP_PATTERN_FLOAT},         {"speed", GIMP_PATTERN_FLOAT},
    {"elongation", GIMP_PATTERN_FLOAT},      {"follow-edges", GIMP_PATTERN_FLOAT},
    {"threshold", GIMP_PATTERN_FLOAT},       {"softness", GIMP_PATTERN_FLOAT},
    {"invert", GIMP_PATTERN_BOOL},           {"colours", GIMP_PATTERN_MODE},
    {"dark-colour", GIMP_PATTERN_COLOUR},    {"light-colour", GIMP_PATTERN_COLOUR},
    {"gradient", GIMP_PATTERN_GRADIENT},     {"transparent-background", GIMP_PATTERN_BOOL},
    {"opacity", GIMP_PATTERN_FLOAT},
};

// The colour modes' words, by the numbers the procedure takes.
const char* const MODE_WORDS[] = {"two-colours", "gradient", "picture"};

const char* const MODE_BLURB =
    "What the tones become: 0 two colours (dark and light), 1 the gradient's stops, 2 the "
    "picture's own colours made darker and lighter (default 0)";

std::string blurb_of(const settings_option_s& option, gimp_pattern_kind kind) {
  switch (kind) {
    case GIMP_PATTERN_MODE: return MODE_BLURB;
    case GIMP_PATTERN_BOOL: return option.help + ": TRUE (1) or FALSE (0)";
    case GIMP_PATTERN_GRADIENT: return option.help + "; \"\" keeps the preset's or the default";
    case GIMP_PATTERN_COLOUR:
    case GIMP_PATTERN_FLOAT: break;
  }
  return option.help;
}

// The shortest text that reads back to the same double: the command line's reading then
// rounds it to the float a user typing that number gets.
std::string number_word(double value) {
  // std::to_chars without a precision gives the shortest text that reads back exactly, at most 24
  // characters for a double, and ignores the locale, so the decimal sign is always a point. It
  // writes no terminating zero, hence the string built from the two ends.
  char text[40];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// As GIMP makes bytes of a GimpRGB's components (gimp_rgb_get_uchar).
unsigned colour_byte(double component) {
  // Written as a negation so that NaN, for which each comparison is false, gives 0 along with zero
  // and the negatives. Between the ends the value is rounded: 0.5 gives 127.5 and so 128.
  if (!(component > 0.0)) return 0;
  if (component >= 1.0) return 255;
  return unsigned(std::lround(component * 255.0));
}

std::string colour_word(const double rgba[4]) {
  char text[12];
  // Opacity is judged on the rounded byte, so an alpha of 0.999 (254.7, rounded to 255) counts as
  // opaque and takes the short form. Components 1, 0.5, 0 give "#ff8000" when opaque and
  // "#ff800080" with alpha 0.5.
  const unsigned alpha = colour_byte(rgba[3]);
  if (alpha == 255)
    std::snprintf(text, sizeof text, "#%02x%02x%02x", colour_byte(rgba[0]), colour_byte(rgba[1]),
                  colour_byte(rgba[2]));
  else
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", colour_byte(rgba[0]),
                  colour_byte(rgba[1]), colour_byte(rgba[2]), alpha);
  return text;
}

// The value as the word the setting takes; false with *why for an int that names nothing.
// An empty word leaves the setting alone.
bool word_of(const gimp_pattern_param_s& param, const gimp_pattern_value_s& value,
             std::string* word, std::string* why) {
  switch (param.kind) {
    case GIMP_PATTERN_FLOAT: *word = number_word(value.number); return true;
    case GIMP_PATTERN_BOOL:
      if (value.whole != 0 && value.whole != 1) {
        *why = std::string(param.key) + " must be 0 (FALSE) or 1 (TRUE), not " +
               std::to_string(value.whole);
        return false;
      }
      *word = value.whole ? "true" : "false";
      return true;
    case GIMP_PATTERN_MODE:
      // The check also guards the index into MODE_WORDS below, so the limit here must follow the
      // length of that table.
      if (value.whole < 0 || value.whole > 2) {
        *why = std::string(param.key) +
               " must be 0 (two colours), 1 (the gradient) or 2 (the picture's colours), not " +
               std::to_string(value.whole);
        return false;
      }
      *word = MODE_WORDS[value.whole];
      return true;
    case GIMP_PATTERN_COLOUR: *word = colour_word(value.rgba); return true;
    // The only kind that can yield an empty word, when the caller passes "". The text is not
    // checked here; settings_set does that later.
    case GIMP_PATTERN_GRADIENT: *word = value.text; return true;
  }
  return false;
}

}  // namespace

const std::vector<gimp_pattern_param_s>& gimp_pattern_params() {
  // Built on the first call and kept for the life of the program, so the returned reference stays
  // valid. The keys point into KINDS, not into the local options, which are gone once the list is
  // made.
  static const std::vector<gimp_pattern_param_s> params = [] {
    std::vector<gimp_pattern_param_s> made;
    const std::vector<settings_option_s> options = settings_options();
    // KINDS is the outer loop so that its order, not that of settings_options(), decides the order
    // of the parameters. A key without a matching option would add no parameter and so change the
    // count a call must supply.
    for (const param_kind_s& k : KINDS)
      for (const settings_option_s& option : options)
        if (option.key == std::string(k.key))
          made.push_back({k.key, k.kind, blurb_of(option, k.kind)});
    return made;
  }();
  return params;
}

bool gimp_pattern_settings(const gimp_pattern_call_s& call, settings_s* settings,
                           std::string* why) {
  // Borrows the range checks of the plain procedure. The mode keeps its default, so only steps,
  // seed and max-side can fail here.
  gimp_job_values_s job;
  job.steps = call.steps;
  job.seed = call.seed;
  job.max_side = call.max_side;
  if (!gimp_job_check(job, why)) return false;
  const std::vector<gimp_pattern_param_s>& params = gimp_pattern_params();
  // The values carry no names and are indexed in step with params below, so the counts must agree
  // before the loop runs.
  if (call.values.size() != params.size()) {
    *why = "the call has " + std::to_string(call.values.size()) + " settings' values, not " +
           std::to_string(params.size());
    return false;
  }

  // Kept unchanged as the yardstick for the probes below, while made collects the result.
  // *settings is written only at the very end, so a refused call leaves it alone.
  const settings_s defaults = settings_defaults();
  settings_s made = defaults;
  if (!call.preset.empty() && !settings_preset_load(call.preset, &made, why)) {
    *why = "preset: " + *why;
    return false;
  }
  for (size_t i = 0; i < params.size(); ++i) {
    std::string word;
    if (!word_of(params[i], call.values[i], &word, why)) return false;
    if (word.empty()) continue;
    // A value at its default leaves the preset's: a script names only what it changes.
    settings_s probe = defaults;
    // The word is applied to a copy of the defaults and the whole records are compared, so a
    // number that rounds to the default's float also counts as the default. It follows that
    // passing the default outright cannot undo a preset's value. When the word is refused, the
    // probe stays silent and the next line repeats the attempt to get the message in *why.
    if (settings_set(&probe, params[i].key, word, nullptr) && probe == defaults) continue;
    if (!settings_set(&made, params[i].key, word, why)) return false;
  }
  if (call.frames != 0 &&
      (call.frames < GIMP_PATTERN_FRAMES_MIN || call.frames > GIMP_PATTERN_FRAMES_MAX)) {
    *why = "frames must be 0 (the result on the layer) or " +
           std::to_string(GIMP_PATTERN_FRAMES_MIN) + " to " +
           std::to_string(GIMP_PATTERN_FRAMES_MAX) + " (the growth as layers), not " +
           std::to_string(call.frames);
    return false;
  }
  // Comes after the preset so that an explicit seed, 0 included, wins over the preset's; −1 leaves
  // whatever made already holds.
  if (call.seed >= 0) made.seed = uint32_t(call.seed);
  *settings = made;
  return true;
}

// ---- The stored run --------------------------------------------------------------------

namespace {

// Version 2 carries the recipe's shape and its changes as one history line, the form the
// module's recorded runs carry; a version 1 text reads as no stored run.
const char* const LAST_HEADER = "vornix-gimp-last 2";

// Whether a history can follow the recipe: every shape one the step can use, the changes in
// step order within its steps.
bool history_fits(const rd_recipe_s& recipe, const std::vector<rd_change_s>& changes) {
  if (!rd_params_valid(recipe.params)) return false;
  // Holds the lowest step the next change may have. A change at step 0 is allowed, as is one at
  // recipe.steps, but two at the same step are not: after a change at 5 the next must be at 6 or
  // later.
  int32_t after = 0;
  for (const rd_change_s& change : changes) {
    if (change.step < after || change.step > recipe.steps || !rd_params_valid(change.params))
      return false;
    after = change.step + 1;
  }
  return true;
}

// A whole number alone as the rest of a line's words, from low to high.
bool read_whole(std::istringstream& in, int64_t low, int64_t high, int64_t* value) {
  // Reading into 64 bits lets the range be tested before the caller narrows the number. A seed of
  // 4294967296 is thus refused instead of wrapping to 0. Text that is no number fails the
  // extraction itself.
  return bool(in >> *value) && *value >= low && *value <= high;
}

}  // namespace

bool gimp_pattern_last_text(const gimp_pattern_last_s& last, std::string* text) {
  // Applies whether or not the run was accepted, and matches the limit the reader passes to
  // render_history_parse.
  if (last.changes.size() > GIMP_PATTERN_CHANGES_MAX) return false;
  std::ostringstream out;
  out << LAST_HEADER << "\n";
  out << "steps " << last.steps << "\nmax-side " << last.max_side << "\n";
  // Left out when 0, because the reader takes only 2 to 10000 on this line and treats a missing
  // line as 0.
  if (last.frames > 0) out << "frames " << last.frames << "\n";
  // The recipe line must come before the history line: the reader refuses a history until it has
  // the recipe whose steps the changes are checked against.
  if (last.accepted) {
    const rd_recipe_s& r = last.recipe;
    out << "recipe " << r.seed << " " << r.steps << " " << r.restarts << " " << r.restart_step
        << "\nhistory " << render_history_text(r.params, last.changes) << "\n";
  }
  // The settings go last because their JSON has no end mark: the reader takes everything after
  // this word as JSON.
  out << "settings\n" << settings_to_json(last.settings);
  *text = out.str();
  // *text is filled even when it is too long, so the caller must go by the result and not by
  // whether there is text.
  return text->size() <= GIMP_PATTERN_TEXT_MAX;
}

bool gimp_pattern_last_read(const std::string& text, gimp_pattern_last_s* last) {
  if (text.size() > GIMP_PATTERN_TEXT_MAX) return false;
  std::istringstream lines(text);
  std::string line;
  if (!std::getline(lines, line) || line != LAST_HEADER) return false;
  // All parsing goes into this local record, which reaches *last only after the final check; that
  // is what keeps *last unchanged on failure.
  gimp_pattern_last_s read;
  int64_t steps = 0, side = 0, frames = 0;
  // These flags refuse a repeated line and tell a missing one from a value of 0, which max-side
  // may really have.
  bool has_steps = false, has_side = false, has_frames = false, has_recipe = false;
  // The loop ends at the "settings" line or at the end of the text; the check after it tells the
  // two apart, so a text cut off before its settings is refused.
  while (std::getline(lines, line) && line != "settings") {
    std::istringstream words(line);
    std::string key;
    words >> key;
    if (key == "steps") {
      if (has_steps || !read_whole(words, 1, 1000000000, &steps)) return false;
      has_steps = true;
    } else if (key == "max-side") {
      if (has_side || !read_whole(words, 0, INT32_MAX, &side)) return false;
      has_side = true;
    } else if (key == "frames") {
      if (has_frames ||
          !read_whole(words, GIMP_PATTERN_FRAMES_MIN, GIMP_PATTERN_FRAMES_MAX, &frames))
        return false;
      has_frames = true;
    } else if (key == "recipe") {
      int64_t seed = 0, recipe_steps = 0, restarts = 0, restart_step = 0;
      // The order of these reads matters: restart_step is bounded by recipe_steps, which has just
      // been read and checked. A recipe of 200 steps can have restarted at step 200 but not at
      // 201.
      if (has_recipe || !read_whole(words, 0, UINT32_MAX, &seed) ||
          !read_whole(words, 1, 1000000000, &recipe_steps) ||
          !read_whole(words, 0, INT32_MAX, &restarts) ||
          !read_whole(words, 0, recipe_steps, &restart_step))
        return false;
      has_recipe = true;
      read.recipe.seed = uint32_t(seed);
      read.recipe.steps = int32_t(recipe_steps);
      read.recipe.restarts = int32_t(restarts);
      read.recipe.restart_step = int32_t(restart_step);
    } else if (key == "history") {
      std::string history;
      // The history is taken as a single word without spaces. accepted doubles as the flag for a
      // history already seen, so a second one is refused, and it is set only once the shapes and
      // the order of the changes have passed.
      if (!has_recipe || read.accepted || !(words >> history) ||
          !render_history_parse(history, GIMP_PATTERN_CHANGES_MAX, &read.recipe.params,
                                &read.changes) ||
          !history_fits(read.recipe, read.changes))
        return false;
      read.accepted = true;
    } else {
      return false;
    }
    // Each line must be used up: "steps 200 5" reads its number and is then refused for the 5.
    std::string extra;
    if (words >> extra) return false;
  }
  // frames may be missing, but steps and max-side may not. The last comparison refuses a recipe
  // without its history, which could not be replayed.
  if (line != "settings" || !has_steps || !has_side || has_recipe != read.accepted) return false;
  // Starts just after the "settings" line and takes the rest, line breaks included. The extra
  // parentheses around the first iterator keep C++ from reading this as a function declaration.
  const std::string json((std::istreambuf_iterator<char>(lines)), std::istreambuf_iterator<char>());
  if (!settings_from_json(json, &read.settings, nullptr)) return false;
  read.steps = int32_t(steps);
  read.max_side = int32_t(side);
  read.frames = int32_t(frames);
  // The count is not stored in the text, so it is derived from the list and always agrees with it.
  read.recipe.changes = int32_t(read.changes.size());
  *last = std::move(read);
  return true;
}

// ---- Runs ------------------------------------------------------------------------------

namespace {

// The session's options and working side of a stored run: the settings', or after OK the
// accepted recipe's at the window's size.
uint32_t pattern_options(const gimp_pattern_last_s& last, rd_options_s* options) {
  // For an accepted run the stored steps and max_side are ignored: the length comes from the
  // recipe, and the side must be the window's for the same pattern to grow again.
  if (last.accepted) {
    render_options_replay(last.settings, last.recipe, last.changes, options);
    return FS_REDUCE_LIMIT;
  }
  render_options_from(last.settings, options);
  // The settings record holds no step count, so the stored one is added after the options have
  // been made from it.
  options->step_limit = last.steps;
  return uint32_t(last.max_side);
}

std::string pattern_memory(image_s* picture) {
  return "not enough memory or threads for the " + std::to_string(image_width(picture)) + " x " +
         std::to_string(image_height(picture)) + " picture";
}

// The frames on their way from the session to the caller's hook.
struct frames_s {
  // The pointers here are borrowed from gimp_pattern_render_frames and its caller, so they must
  // stay valid until its render returns.
  const gimp_pattern_last_s* last;
  uint32_t width, height;  // the picture's
  const std::vector<int32_t>* steps;
  gimp_pattern_frame_fn frame;
  void* user;
  // Set before pattern_frame stops the render, so that the message can tell lack of memory from a
  // hook that asked to stop.
  bool memory = false;  // a frame could not be coloured or enlarged
};

bool pattern_frame(void* user, image_s* pattern, image_s* working, uint32_t index) {
  auto* f = static_cast<frames_s*>(user);
  image_s* coloured = render_colour(pattern, working, f->last->settings);
  // The flag says whether the working size differs from the picture's in either direction. A 4000
  // x 3000 picture worked at 1024 x 768 sets it; one grown at its own size does not.
  const render_scale_s scale = {
      f->width, f->height, image_width(working) != f->width || image_height(working) != f->height};
  image_s* frame = coloured ? render_enlarge(coloured, scale) : nullptr;
  image_release(coloured);
  if (!frame) {
    f->memory = true;
    return false;
  }
  // The answer is held in a variable because the frame has to outlive the hook's call and be
  // released after it. A hook that wants to keep the frame needs a reference of its own.
  const bool go_on =
      f->frame(f->user, frame, index, uint32_t(f->steps->size()), (*f->steps)[index]);
  image_release(frame);
  return go_on;
}

}  // namespace

gimp_job_outcome_s gimp_pattern_render(image_s* picture, const gimp_pattern_last_s& last,
                                       render_progress_fn progress, void* user) {
  gimp_job_outcome_s outcome;
  rd_options_s options;
  const uint32_t max_side = pattern_options(last, &options);
  render_result result = RENDER_OK;
  image_s* pattern = render_pattern(picture, max_side, options, progress, user, &result);
  // A null pattern skips the colouring, so a failure of either step ends in the one test below.
  // The original picture goes in too, as a colour mode can take its colours.
  image_s* coloured = pattern ? render_colour(pattern, picture, last.settings) : nullptr;
  image_release(pattern);
  if (!coloured) {
    outcome.status = GIMP_JOB_FAILED;
    outcome.message = pattern_memory(picture);
    return outcome;
  }
  outcome.status = GIMP_JOB_DONE;
  outcome.picture = coloured;
  // Taken from the options rather than last.steps, so an accepted run reports what was replayed.
  outcome.steps = options.step_limit;
  outcome.alpha = gimp_job_writes_alpha(last.settings);
  return outcome;
}

gimp_job_outcome_s gimp_pattern_render_frames(image_s* picture, const gimp_pattern_last_s& last,
                                              gimp_pattern_frame_fn frame, void* frame_user,
                                              const char* stopped, render_progress_fn progress,
                                              void* user) {
  gimp_job_outcome_s outcome;
  rd_options_s options;
  const uint32_t max_side = pattern_options(last, &options);
  anim_schedule_s schedule;
  // A refused schedule ends the call before anything is rendered. The step limit comes from
  // pattern_options, so an accepted run's frames are spread over the recipe's steps.
  if (!anim_schedule_make(uint32_t(options.step_limit), uint32_t(last.frames), &schedule)) {
    outcome.status = GIMP_JOB_BAD_VALUE;
    outcome.message = "frames must be 2 or more for the growth as layers";
    return outcome;
  }
  // Sized by the schedule, not by last.frames, so the count the hook hears is the schedule's. Both
  // records below point at this vector, which therefore must not change or go away during the
  // render.
  std::vector<int32_t> steps(schedule.frames);
  for (uint32_t i = 0; i < schedule.frames; ++i)
    steps[i] = int32_t(anim_schedule_step(schedule, i));
  frames_s hooked = {&last, image_width(picture), image_height(picture), &steps, frame, frame_user};
  render_frames_s frames;
  frames.steps = steps.data();
  frames.count = uint32_t(steps.size());
  frames.frame = pattern_frame;
  frames.user = &hooked;
  render_result result = RENDER_OK;
  image_s* pattern =
      render_pattern_frames(picture, max_side, options, frames, progress, user, &result);
  // The final pattern only shows that the render finished, as its frames have already gone to the
  // hook. After the release the pointer is compared with null but never followed, and
  // outcome.picture stays null.
  image_release(pattern);
  if (!pattern) {
    outcome.status = GIMP_JOB_FAILED;
    // pattern_frame returns false both when memory runs out and when the caller's hook stops, and
    // either can end in RENDER_STOPPED. Only a stop without the memory flag gets the caller's own
    // sentence.
    outcome.message =
        result == RENDER_STOPPED && !hooked.memory ? std::string(stopped) : pattern_memory(picture);
    return outcome;
  }
  outcome.status = GIMP_JOB_DONE;
  outcome.steps = options.step_limit;
  return outcome;
}

gimp_pattern_last_s gimp_pattern_last_of_window(const gimp_job_outcome_s& outcome) {
  gimp_pattern_last_s last;
  last.settings = outcome.settings;
  // At least 1, as gimp_pattern_last_read refuses a lower count. The steps and side matter when
  // the run is kept without its recipe: the settings then grow afresh to the same length at the
  // window's size.
  last.steps = outcome.recipe.steps > 0 ? outcome.recipe.steps : 1;
  last.max_side = int32_t(FS_REDUCE_LIMIT);
  last.accepted = true;
  last.recipe = outcome.recipe;
  last.changes = outcome.changes;
  return last;
}
