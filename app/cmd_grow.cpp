// `vornix grow`: the interactive filter's run without a window: reduce the picture, prepare a
// simulation session, run a fixed number of steps, enlarge the pattern back and write it.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_batch.h"
#include "app/cli_io.h"
#include "app/cli_progress.h"
#include "app/cli_settings.h"
#include "app/cli_signals.h"
#include "base/utf8.h"
#include "image/image.h"
#include "sim/rd.h"
#include "sim/rng.h"

#include "formats/anim.h"
#include "formats/image_io.h"
#include "render/render.h"
#include "render/render_colour.h"
#include "render/render_options.h"

namespace {

// Peak working memory per pixel of the working picture: the picture and the display (8
// bytes), the state's three planes (12), the orientation record's ten planes (40) and a
// flow pass's two new planes (8); per pixel of the input: the decoded picture and the
// enlarged result (8).
constexpr uint64_t GROW_BYTES_PER_WORK_PIXEL = 68;
constexpr uint64_t GROW_BYTES_PER_INPUT_PIXEL = 8;
// The colour pass's picture, beside the pattern it is made from, when the settings ask for one.
constexpr uint64_t GROW_BYTES_PER_COLOURED_PIXEL = 4;
// An animation's frame per pixel of the working picture: the coloured frame and libwebp's
// canvases and candidate encodings (about 0.6 GB at 16 megapixels).
constexpr uint64_t GROW_BYTES_PER_FRAME_PIXEL = 40;

struct grow_options_s {
  std::vector<std::string> inputs;  // one picture, or a batch
  std::string input;
  std::string output;
  int32_t steps = 200;
  uint32_t max_side = 1024;
  bool full_resolution = false;  // the pattern carried to the input's size and stepped there
  int32_t refine_steps = 40;     // those steps: enough for sharp edges, too few to move them
  rd_options_s shape;            // the settings' session options, for the memory checks
  image_format format = IMAGE_FORMAT_NONE;  // --format; NONE: by the output's name
  bool quiet = false;
  bool progress = false;
  bool verbose = false;
  cli_batch_s batch;  // --name, --overwrite
  cli_settings_s settings;
  bool coloured = false;  // the colour pass runs
  std::string animate;    // --animate: the growth's frames go here
  uint32_t frames = 50;
  int frame_ms = 80;
};

// Built on first use and alive until the program ends: CLI11 keeps references to these fields and
// fills them while parsing, after grow_add has returned; grow_run then reads the same object.
grow_options_s& options() {
  static grow_options_s o;
  return o;
}

CLI::Option*& name_option() {
  static CLI::Option* option = nullptr;
  return option;
}

const char* const GROW_FOOTER =
    "How it works:\n"
    "  The picture is reduced to at most --max-side pixels on its longer side (a side is\n"
    "  never reduced below one pixel). Its edge directions are measured (structure tensor\n"
    "  of radius 13, then eight edge tangent flow passes), and a pattern of random values\n"
    "  is stepped N times: at every pixel the mean over a small ellipse laid along the\n"
    "  edges is compared with the mean over one twice as large, and the pixel rises or\n"
    "  falls a little; the ellipses grow with the picture's brightness. The grey picture\n"
    "  of the pattern is enlarged back to the input's size when it was reduced.\n"
    "\n"
    "Full resolution:\n"
    "  An enlarged pattern has soft edges, as wide as the enlargement. With --full-resolution\n"
    "  the pattern grown at the working size is carried to the input's own size instead and\n"
    "  stepped --refine-steps more times there, with the ellipses scaled by the same factor\n"
    "  (and 256 points to each rather than 64): the same structures at the same places, with\n"
    "  edges a few pixels wide. It takes about 30 bytes a pixel of the input more (0.5 GB\n"
    "  at 16 megapixels), and a step at full size as long as about a hundred at the working\n"
    "  size. With --animate the frames stay at the working size; the still (-o) is the\n"
    "  full-size one.\n"
    "\n"
    "Reproducible runs:\n"
    "  The same INPUT, settings, --seed, --steps and --max-side give a byte-identical OUTPUT,\n"
    "  whatever the number of threads (VORNIX_THREADS). Without --seed (or with --seed\n"
    "  random) a run draws a seed and says it on stderr, so it can be grown again.\n"
    "\n"
    "Settings and presets:\n"
    "  The pattern's settings start from their defaults, or from --preset's, and each option\n"
    "  given overrides one. --save-preset FILE writes them; 'vornix grow --list-presets'\n"
    "  lists the shipped presets and yours ($XDG_CONFIG_HOME/vornix/presets/NAME.json, or\n"
    "  ~/.config/vornix/presets; %APPDATA%\\Vornix\\presets on Windows).\n"
    "\n"
    "Files:\n"
    "  INPUT is a picture of at most 400 megapixels (the formats, orientation and colour\n"
    "  profiles: see 'vornix --help'). OUTPUT's format follows its name (.png, .jpg or\n"
    "  .jpeg, .tif or .tiff, .webp) or --format, and it keeps INPUT's colour profile; it is\n"
    "  written through a temporary file renamed into place, so an existing OUTPUT is\n"
    "  replaced whole or not at all (a pipe or a device such as /dev/null is written into).\n"
    "  INPUT - reads the standard input; OUTPUT - writes the standard output (PNG unless\n"
    "  --format names another), which must not be a terminal.\n"
    "\n"
    "Progress and messages:\n"
    "  On a terminal, progress bars on stderr follow reading the picture, the preparation,\n"
    "  the steps and writing the pattern; --quiet turns them off, --progress draws them\n"
    "  where stderr is not a terminal too (a log, a pipe).\n"
    "  Errors are one line on stderr starting \"vornix:\".\n"
    "\n"
    "Animated growth:\n"
    "  With --animate out.webp the growth is written as an animated WebP (lossless,\n"
    "  looping), with --animate 'frames/%04d.png' as numbered PNG files (frames/0001.png,\n"
    "  ...: %d, or %0Nd for at least N digits, stands for the number, %% for a percent\n"
    "  sign). The --frames frames are spread evenly over the --steps steps, the last one\n"
    "  after the final step (more frames than steps give one a step). Each is the pattern\n"
    "  at its step through the colour settings, at the working size (the picture reduced\n"
    "  to --max-side), and a WebP shows it --frame-ms milliseconds. -o is then optional;\n"
    "  given too, it takes the final pattern at the input's size as it does alone. Frames\n"
    "  are written as they are made, never all held, and the same seed gives the same\n"
    "  frames whatever the number of threads. An animation takes one picture, not a batch.\n"
    "\n"
    "Batches:\n"
    "  Several INPUTs, or folders of pictures (their .png, .jpg, .jpeg, .tif, .tiff and .webp\n"
    "  files, not hidden ones), with -o FOLDER/ write one pattern per picture into FOLDER\n"
    "  (made when missing), named by --name: {stem} is the input's name without its\n"
    "  extension, {name} with it, {ext} the extension alone (default '{stem}-pattern.png');\n"
    "  the name's ending picks the format. Outputs that exist are skipped unless\n"
    "  --overwrite; two inputs that would make one output are refused before any work.\n"
    "  Each picture runs as a call of its own would: with --seed S every picture gets S;\n"
    "  without it each draws its own, which --verbose prints. Small pictures run side by\n"
    "  side, large ones one at a time with all threads. One progress line follows the\n"
    "  batch, and a summary on stderr ends it: done, skipped, failed and why.\n"
    "  A failed picture never stops the others and never leaves a half-written output.\n"
    "\n"
    "Exit status: 0 done (in a batch: no picture failed), 1 the picture (in a batch: one\n"
    "  of them) could not be read, grown or written, 2 wrong command line, 130 or 143 a\n"
    "  batch stopped by Ctrl+C or SIGTERM: the summary lists the pictures done, stopped\n"
    "  (no output written) and not started.\n"
    "\n"
    "Example:\n"
    "  vornix grow photo.jpg -o photo-pattern.png --steps 300 --seed 7\n"
    "  vornix grow photo.jpg --animate growth.webp --frames 60 --steps 300";

CLI::App* grow_add(CLI::App& app) {
  grow_options_s& o = options();
  CLI::App* sub = app.add_subcommand(
      "grow", "Grow a reaction-diffusion pattern over a picture, as the filter's window does");
  CLI::Option* input =
      sub->add_option("INPUT", o.inputs,
                      "Picture to grow the pattern over (PNG, JPEG, TIFF or WebP); - reads the "
                      "standard input. Several pictures or folders make a batch")
          ->required()
          ->type_name("FILE");
  CLI::Option* output =
      sub->add_option(
             "-o,--output", o.output,
             "Pattern to write: PNG, JPEG, TIFF or WebP by the name's ending; - writes to the "
             "standard output; FOLDER/ takes a batch's patterns, named by --name; optional "
             "with --animate")
          ->required()
          ->type_name("FILE");
  sub->add_option("-n,--steps", o.steps, "Simulation steps to run")
      ->capture_default_str()
      ->check(cli_whole_number(1, 1000000000))
      ->type_name("N");
  sub->add_option("-m,--max-side", o.max_side,
                  "Longest side the pattern is grown at; 0 keeps the full size")
      ->capture_default_str()
      ->check(cli_whole_number(0, 4294967295u))
      ->type_name("M");
  CLI::Option* full_resolution = sub->add_flag(
      "--full-resolution", o.full_resolution,
      "Finish the pattern at the picture's own size (sharp edges, the same structures) instead "
      "of enlarging the working size's");
  sub->add_option("--refine-steps", o.refine_steps,
                  "Steps at the picture's own size with --full-resolution")
      ->capture_default_str()
      ->check(cli_whole_number(1, 10000))
      ->needs(full_resolution)
      ->type_name("N");
  cli_add_format_option(sub, &o.format);
  cli_progress_options(sub, &o.quiet, &o.progress);
  CLI::Option* animate =
      sub->add_option("--animate", o.animate,
                      "Write the growth as an animation: an animated .webp, or numbered PNG "
                      "files named like 'frames/%04d.png'; -o is then optional")
          ->type_name("FILE")
          ->group("Animation");
  // Callbacks run before the parse checks what is required.
  animate->each([output](const std::string&) { output->required(false); });
  sub->add_option("--frames", o.frames, "Frames of the animation, spread over the steps")
      ->capture_default_str()
      ->check(cli_whole_number(2, 10000))
      ->needs(animate)
      ->type_name("N")
      ->group("Animation");
  sub->add_option("--frame-ms", o.frame_ms, "How long each frame of an animated WebP shows")
      ->capture_default_str()
      ->check(cli_whole_number(1, ANIM_FRAME_MS_MAX))
      ->needs(animate)
      ->type_name("MS")
      ->group("Animation");
  sub->add_flag("-v,--verbose", o.verbose,
                "Print the output's name, size and time on stdout (stderr with -o -)");
  name_option() = cli_batch_options(sub, &o.batch, "{stem}-pattern.png");
  cli_settings_options(sub, &o.settings, {input, output});
  sub->footer(GROW_FOOTER);
  return sub;
}

uint64_t working_pixels(uint32_t width, uint32_t height, uint32_t max_side) {
  uint32_t w = 0, h = 0;
  image_reduced_size(width, height, max_side, &w, &h);
  return uint64_t(w) * h;
}

// The bars of a run: "Preparing", then "Growing" once the steps start, "Full size" for the
// steps at the picture's own size; and when the steps started and were last heard of, for
// --verbose.
struct grow_bars_s {
  bool enabled;
  cli_progress_s* bar = nullptr;
  render_stage stage = RENDER_PREPARING;
  std::chrono::steady_clock::time_point steps_start{}, steps_end{};
};

void grow_report(void* user, const render_progress_s& progress) {
  auto* bars = static_cast<grow_bars_s*>(user);
  const auto now = std::chrono::steady_clock::now();
  if (!bars->bar) {
    bars->bar = cli_progress_new("Preparing", bars->enabled);
  } else if (progress.stage != bars->stage) {
    cli_progress_finish(bars->bar);
    const bool refining = progress.stage == RENDER_REFINING;
    bars->bar = cli_progress_new(refining ? "Full size" : "Growing", bars->enabled);
    if (!refining) bars->steps_start = now;
  }
  if (progress.stage == RENDER_STEPPING) bars->steps_end = now;
  bars->stage = progress.stage;
  cli_progress_set(bars->bar, double(progress.done));
}

// An animation under way: its writer, the steps its frames show, and the first failure.
struct grow_animation_s {
  anim_writer_s* writer = nullptr;
  uint32_t width = 0, height = 0;  // the frames': the working size
  std::vector<int32_t> steps;
  const settings_s* settings = nullptr;
  grow_bars_s* bars = nullptr;
  std::string error;
};

// Checks the animation's name before any work: a wrong one is a mistake on the command line.
int grow_animation_name(const std::string& path) {
  const anim_format format = anim_format_of(path.c_str());
  if (format == ANIM_FORMAT_NONE)
    return cli_fail("cannot tell what animation to write to '" + path +
                        "': name an animated .webp file, or numbered PNG files such as "
                        "'frames/%04d.png'",
                    2);
  anim_pattern_s pattern;
  std::string why;
  if (format == ANIM_FORMAT_PNG_SEQUENCE && !anim_pattern_parse(path.c_str(), &pattern, &why))
    return cli_fail(why, 2);
  return 0;
}

// The frames' steps, said on stderr when there are fewer than asked (also with --quiet: the
// animation is not what the command line says).
std::vector<int32_t> grow_animation_steps(const grow_options_s& o) {
  anim_schedule_s schedule;
  anim_schedule_make(uint32_t(o.steps), o.frames, &schedule);
  if (schedule.clamped)
    utf8_print(stderr, "vornix: --frames " + std::to_string(o.frames) + " is more than --steps " +
                           std::to_string(o.steps) + ": writing one frame a step, " +
                           std::to_string(schedule.frames) + " frames\n");
  std::vector<int32_t> steps(schedule.frames);
  for (uint32_t i = 0; i < schedule.frames; i++)
    steps[i] = int32_t(anim_schedule_step(schedule, i));
  return steps;
}

bool grow_frame(void* user, image_s* pattern, image_s* working, uint32_t frame) {
  auto* animation = static_cast<grow_animation_s*>(user);
  image_s* coloured = render_colour(pattern, working, *animation->settings);
  if (!coloured) {
    animation->error = "not enough memory for frame " + std::to_string(frame + 1);
    return false;
  }
  const bool added = anim_writer_add(animation->writer, coloured, &animation->error);
  image_release(coloured);
  if (animation->bars->bar)
    cli_progress_note(
        animation->bars->bar,
        std::to_string(frame + 1) + " of " + std::to_string(animation->steps.size()) + " frames");
  return added;
}

cli_work_s grow_work(const grow_options_s& o) {
  return {
      "growing a pattern on",
      // At full resolution the working size is not what takes the memory.
      o.full_resolution ? "leave out --full-resolution (the pattern is then enlarged from the "
                          "working size) or scale the picture down first"
                        : "use a smaller --max-side or scale the picture down first",
      [&o](uint32_t w, uint32_t h) {
        return uint64_t(w) * h *
                   (GROW_BYTES_PER_INPUT_PIXEL + (o.coloured ? GROW_BYTES_PER_COLOURED_PIXEL : 0)) +
               working_pixels(w, h, o.max_side) *
                   (GROW_BYTES_PER_WORK_PIXEL +
                    (o.animate.empty() ? 0 : GROW_BYTES_PER_FRAME_PIXEL)) +
               (o.full_resolution ? render_full_bytes(w, h, o.max_side, o.shape) : 0);
      }};
}

// Each picture is a run of `vornix grow` with these settings; with --seed they all share it,
// so each pattern is the one a call of its own makes.
int grow_batch(grow_options_s& o, const settings_s& settings) {
  const cli_work_s job = grow_work(o);
  cli_batch_s& batch = o.batch;
  batch.command = "grow";
  batch.inputs = o.inputs;
  batch.folder = o.output;
  batch.options = {"--steps", std::to_string(o.steps), "--max-side", std::to_string(o.max_side)};
  if (o.full_resolution)
    batch.options.insert(batch.options.end(),
                         {"--full-resolution", "--refine-steps", std::to_string(o.refine_steps)});
  const std::vector<std::string> words = cli_settings_words(o.settings);
  batch.options.insert(batch.options.end(), words.begin(), words.end());
  if (settings.seed)
    batch.options.insert(batch.options.end(), {"--seed", std::to_string(*settings.seed)});
  else
    batch.seed_each = true;
  batch.work = &job;
  // At full resolution the last steps work on the picture itself.
  batch.work_pixels = [&o](uint32_t w, uint32_t h) {
    return o.full_resolution ? uint64_t(w) * h : working_pixels(w, h, o.max_side);
  };
  batch.format = o.format;
  batch.quiet = o.quiet;
  batch.progress = o.progress;
  batch.verbose = o.verbose;
  return cli_batch_run(batch);
}

// Grows the pattern over the one picture: the animation's frames on the way when one is given,
// the still output at the end when -o is.
int grow_picture(grow_options_s& o, const settings_s& settings, grow_bars_s& bars,
                 grow_animation_s* animation) {
  const auto start = std::chrono::steady_clock::now();
  const bool shown = bars.enabled;
  cli_progress_before_work();
  std::string error;
  image_meta_s meta;  // the input's colour profile goes into the output
  image_s* picture = nullptr;
  if (!cli_progress_phase("Reading", shown, [&] {
        picture = cli_load_picture(o.input, &error, &meta);
        return picture != nullptr;
      }))
    return cli_fail(error, 1);
  const uint32_t width = image_width(picture);
  const uint32_t height = image_height(picture);

  rd_options_s session_options;
  render_options_from(settings, &session_options);
  session_options.step_limit = o.steps;
  if (!session_options.seeded) {
    // Drawn here rather than by the session, so the run can be told how to grow it again.
    session_options.seeded = true;
    session_options.seed = rng_draw_seed();
    // Also with --quiet, which silences the bars only: the line is what makes it again.
    utf8_print(stderr, "vornix: seed " + std::to_string(session_options.seed) + " (give --seed " +
                           std::to_string(session_options.seed) + " to grow this again)\n");
  }

  render_frames_s frames;
  if (animation) {
    frames.steps = animation->steps.data();
    frames.count = uint32_t(animation->steps.size());
    frames.frame = grow_frame;
    frames.user = animation;
  }
  render_result outcome = RENDER_OK;
  image_s* pattern = o.full_resolution
                         ? render_pattern_full(picture, o.max_side, session_options, frames,
                                               o.refine_steps, grow_report, &bars, &outcome)
                         : render_pattern_frames(picture, o.max_side, session_options, frames,
                                                 grow_report, &bars, &outcome);
  const bool still = !o.output.empty();
  image_s* result = pattern && still ? render_colour(pattern, picture, settings) : nullptr;
  image_release(picture);
  if (!pattern || (still && !result)) {
    image_release(pattern);
    cli_progress_abandon(bars.bar);
    if (outcome == RENDER_STOPPED) return cli_fail(animation->error, 1);
    if (outcome == RENDER_REDUCE_MEMORY)
      return cli_fail("not enough memory to reduce the picture '" + o.input + "'", 1);
    return cli_fail("cannot grow a pattern on the " + cli_size_text(width, height) + " picture '" +
                        o.input + "': not enough memory or threads",
                    1);
  }
  image_release(pattern);
  cli_progress_finish(bars.bar);

  if (animation &&
      !cli_progress_phase("Writing", shown && anim_format_of(o.animate.c_str()) == ANIM_FORMAT_WEBP,
                          [&] { return anim_writer_finish(animation->writer, &error); }))
    return cli_fail(error, 1);
  if (still) {
    bool written = cli_progress_phase("Writing", shown, [&] {
      return cli_write_picture(result, o.output, &error, &meta, o.format);
    });
    image_release(result);
    if (!written) return cli_fail(error, 1);
  }

  if (o.verbose) {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The steps are heard of every few milliseconds: the rate is exact enough over a run.
    const double stepping =
        std::chrono::duration<double>(bars.steps_end - bars.steps_start).count();
    char said[160];
    int length = std::snprintf(said, sizeof said, " of %d steps", o.steps);
    if (o.full_resolution)
      length += std::snprintf(said + length, sizeof said - size_t(length), " and %d at full size",
                              o.refine_steps);
    length +=
        std::snprintf(said + length, sizeof said - size_t(length), " written in %.2f s", seconds);
    // The rate is the working size's steps'.
    if (stepping > 0.0)
      std::snprintf(said + length, sizeof said - size_t(length), " (%.1f steps/s)",
                    double(o.steps) / stepping);
    // The picture itself may be on stdout.
    FILE* out = cli_is_stdio(o.output) ? stderr : stdout;
    if (still)
      utf8_print(out, o.output + ": " + cli_size_text(width, height) + " pattern" + said + "\n");
    if (animation)
      utf8_print(out, o.animate + ": " + std::to_string(anim_writer_frames(animation->writer)) +
                          " frames of the growth at " +
                          cli_size_text(animation->width, animation->height) + said + "\n");
  }
  return 0;
}

int grow_run() {
  grow_options_s& o = options();
  settings_s settings;
  bool done = false;
  const bool animated = !o.animate.empty();
  if (int status = cli_settings_run(o.settings, !o.inputs.empty(), !o.output.empty() || animated,
                                    &settings, &done))
    return status;
  if (done) return 0;
  o.coloured = !render_colour_is_identity(settings);
  render_options_from(settings, &o.shape);
  const bool batch = cli_batch_wanted(o.inputs, o.output, name_option()->count() > 0);
  if (batch && animated)
    return cli_fail("--animate takes one picture, not a batch: animate each picture on its own", 2);
  if (batch) return grow_batch(o, settings);
  if (animated) {
    if (int status = grow_animation_name(o.animate)) return status;
    if (o.full_resolution && o.output.empty())
      return cli_fail(
          "--full-resolution finishes the still picture, and the frames stay at the working "
          "size: give -o FILE for it, or leave --full-resolution out",
          2);
    // The still would replace the animation just written.
    if (o.animate == o.output)
      return cli_fail("--animate and -o both name '" + o.output + "': give each its own file", 2);
  }
  o.input = o.inputs.front();
  const cli_work_s job = grow_work(o);
  uint32_t width = 0, height = 0;
  if (int status = cli_preflight(o.input, o.output, &job, &width, &height, o.format)) return status;

  grow_bars_s bars{cli_progress_shown(o.quiet, o.progress)};
  if (!animated) return grow_picture(o, settings, bars, nullptr);

  grow_animation_s animation;
  animation.settings = &settings;
  animation.bars = &bars;
  animation.steps = grow_animation_steps(o);
  image_reduced_size(width, height, o.max_side, &animation.width, &animation.height);
  // Caught from the writer's first look at its folder until the animation is written, so a
  // stopping signal leaves none of its temporary files.
  cli_signals_s* signals = cli_signals_catch();
  animation.writer =
      anim_writer_create(o.animate.c_str(), animation.width, animation.height,
                         anim_format_of(o.animate.c_str()), o.frame_ms, &animation.error);
  const int status =
      animation.writer ? grow_picture(o, settings, bars, &animation) : cli_fail(animation.error, 1);
  anim_writer_destroy(animation.writer);
  cli_signals_restore(signals);
  return status;
}

// Constructed during static initialization, which is how the subcommand gets registered; 10 places
// it ahead of lines, which has 20.
const cli_registrar_s grow_registrar({10, grow_add, grow_run});

}  // namespace
