// `vornix lines`: the windowless rendering as a command: a picture file in, its two-tone
// flow-guided line drawing out, at full size.
#include <chrono>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_batch.h"
#include "app/cli_io.h"
#include "app/cli_progress.h"
#include "app/cli_settings.h"
#include "base/utf8.h"
#include "image/image.h"

#include "formats/image_io.h"
#include "render/render.h"

namespace {

// Peak working memory per pixel: the picture (4 bytes), the orientation record's ten float
// planes (40), the drawing's three luminance planes with a blur row buffer (16) and the
// result (4), with some slack for the encoder.
constexpr uint64_t LINES_BYTES_PER_PIXEL = 68;

// Sets the lines flag before any option is bound, because this is the initial value of the
// settings member. The same object later goes to cli_settings_options, cli_settings_run and
// cli_settings_words, so all three see the flag set.
cli_settings_s lines_settings() {
  cli_settings_s s;
  s.lines = true;
  return s;
}

// What the command line is parsed into. lines_add binds the fields to options, and lines_run reads
// them after the parse.
struct lines_options_s {
  std::vector<std::string> inputs;  // one picture, or a batch
  // Not bound to an option: lines_run fills it from the first of the inputs once a batch is ruled
  // out.
  std::string input;
  std::string output;
  image_format format = IMAGE_FORMAT_NONE;  // --format; NONE: by the output's name
  bool quiet = false;
  bool progress = false;
  bool verbose = false;
  cli_batch_s batch;  // --name, --overwrite
  cli_settings_s settings = lines_settings();
};

// The options bound in lines_add keep references to these fields and write to them during the
// parse, so the object must outlive that call and stay at one address. A function-local static
// does both.
lines_options_s& options() {
  static lines_options_s o;
  return o;
}

// Returns the pointer by reference so that lines_add can store into it. It is null until then, and
// lines_run dereferences it, so lines_add must have run first.
CLI::Option*& name_option() {
  static CLI::Option* option = nullptr;
  return option;
}

// The 68 bytes per pixel and the '{stem}-lines.png' default are typed out in this text. They
// repeat LINES_BYTES_PER_PIXEL and the template passed in lines_add, so change them together.
const char* const LINES_FOOTER =
    "How it works:\n"
    "  The picture's edge directions are measured (orientation field of radius 3), smoothed\n"
    "  along the edges by three edge tangent flow passes of radius 5, and then a difference\n"
    "  of two blurred copies of the brightness (radii 5 and 8, surround weight 0.98) is\n"
    "  averaged across and along that flow (8 samples each way along it, 2 across).\n"
    "  Every pixel where the result is clearly dark becomes black; all others white.\n"
    "  The drawing has the input's full size and is fully opaque.\n"
    "\n"
    "Files:\n"
    "  INPUT is a picture of at most 400 megapixels (the formats, orientation and colour\n"
    "  profiles: see 'vornix --help'); the work needs about 68 bytes of memory per pixel and\n"
    "  a picture that would need more memory than the machine has is refused.\n"
    "  OUTPUT's format follows its name (.png, .jpg or .jpeg, .tif or .tiff, .webp) or\n"
    "  --format, and it keeps INPUT's colour profile. It is written to a temporary file in\n"
    "  the same folder and renamed into place, so an existing OUTPUT is replaced whole or\n"
    "  not at all (a pipe or a device such as /dev/null is written into); OUTPUT may be\n"
    "  INPUT itself. INPUT - reads the standard input; OUTPUT - writes the standard output\n"
    "  (PNG unless --format names another), which must not be a terminal.\n"
    "\n"
    "Progress and messages:\n"
    "  On a terminal, progress bars on stderr follow reading the picture, the orientation\n"
    "  field, the three passes and the drawing, and writing it; --quiet turns them off,\n"
    "  --progress draws them where stderr is not a terminal too (a log, a pipe).\n"
    "  Errors are one line on stderr starting \"vornix:\".\n"
    "\n"
    "Batches:\n"
    "  Several INPUTs, or folders of pictures (their .png, .jpg, .jpeg, .tif, .tiff and .webp\n"
    "  files, not hidden ones), with -o FOLDER/ write one drawing per picture into FOLDER\n"
    "  (made when missing), named by --name: {stem} is the input's name without its\n"
    "  extension, {name} with it, {ext} the extension alone (default '{stem}-lines.png');\n"
    "  the name's ending picks the format. Outputs that exist are skipped unless\n"
    "  --overwrite; two inputs that would make one output are refused before any work.\n"
    "  Each picture gives the bytes a call of its own would. Small pictures run side by\n"
    "  side, large ones one at a time with all threads. One progress line follows the\n"
    "  batch, and a summary on stderr ends it: done, skipped, failed and why.\n"
    "  A failed picture never stops the others and never leaves a half-written output.\n"
    "\n"
    "Settings and presets:\n"
    "  The line weight, detail and the two colours start from their defaults, or from\n"
    "  --preset's (a preset holds the pattern's settings too, which lines leaves alone),\n"
    "  and each option given overrides one; --save-preset FILE writes them. Two opaque\n"
    "  colours still make a 1-bit palette PNG.\n"
    "\n"
    "Exit status: 0 done (in a batch: no picture failed), 1 the picture (in a batch: one\n"
    "  of them) could not be read, drawn or written, 2 wrong command line, 130 or 143 a\n"
    "  batch stopped by Ctrl+C or SIGTERM: the summary lists the pictures done, stopped\n"
    "  (no output written) and not started.\n"
    "\n"
    "Example:\n"
    "  vornix lines photo.jpg -o photo-lines.png";

CLI::App* lines_add(CLI::App& app) {
  lines_options_s& o = options();
  CLI::App* sub = app.add_subcommand(
      "lines", "Turn a picture into a black-on-white line drawing that follows its edges");
  CLI::Option* input =
      sub->add_option("INPUT", o.inputs,
                      "Picture to draw from (PNG, JPEG, TIFF or WebP); - reads the standard input. "
                      "Several pictures or folders make a batch")
          ->required()
          ->type_name("FILE");
  CLI::Option* output =
      sub->add_option(
             "-o,--output", o.output,
             "Drawing to write: PNG, JPEG, TIFF or WebP by the name's ending; - writes to the "
             "standard output; FOLDER/ takes a batch's drawings, named by --name")
          ->required()
          ->type_name("FILE");
  cli_add_format_option(sub, &o.format);
  cli_progress_options(sub, &o.quiet, &o.progress);
  sub->add_flag("-v,--verbose", o.verbose,
                "Print the output's name, size and time on stdout (stderr with -o -)");
  // The option is kept because its count tells a --name that was typed from the default template.
  name_option() = cli_batch_options(sub, &o.batch, "{stem}-lines.png");
  cli_settings_options(sub, &o.settings, {input, output});
  sub->footer(LINES_FOOTER);
  return sub;
}

// Passes on the overall progress rather than a stage's own, so one bar runs through the whole
// drawing. The user pointer is the bar that lines_run gave to render_lines_with.
void report_overall(void* user, const render_progress_s& progress) {
  cli_progress_set(static_cast<cli_progress_s*>(user), double(progress.overall));
}

// Settles the settings first, then either hands everything to the batch runner or takes one
// picture through preflight, reading, drawing and writing. The return value is the exit status:
// each failure returns at once, after releasing the images held by then.
int lines_run() {
  lines_options_s& o = options();
  // The memory estimate by picture size: 4000 x 3000 is 12,000,000 pixels, times 68 gives
  // 816,000,000 bytes. Widening w first keeps the product in 64 bits; in 32 bits, 65536 x 65536
  // would wrap to 0.
  const cli_work_s job = {
      "drawing lines on", "scale the picture down first",
      [](uint32_t w, uint32_t h) { return uint64_t(w) * h * LINES_BYTES_PER_PIXEL; }};
  settings_s settings;
  bool done = false;
  if (int status =
          cli_settings_run(o.settings, !o.inputs.empty(), !o.output.empty(), &settings, &done))
    return status;
  // Has to come before the inputs are used: a run that is done here may have none, and front() on
  // an empty vector is undefined.
  if (done) return 0;
  if (cli_batch_wanted(o.inputs, o.output, name_option()->count() > 0)) {
    cli_batch_s& batch = o.batch;
    batch.options = cli_settings_words(o.settings);
    batch.command = "lines";
    batch.inputs = o.inputs;
    batch.folder = o.output;
    // Points at a local, which stays alive for the whole of cli_batch_run.
    batch.work = &job;
    // The full pixel count, since a drawing is made at the picture's own size with no reduction.
    batch.work_pixels = [](uint32_t w, uint32_t h) { return uint64_t(w) * h; };
    batch.format = o.format;
    batch.quiet = o.quiet;
    batch.progress = o.progress;
    batch.verbose = o.verbose;
    return cli_batch_run(batch);
  }
  o.input = o.inputs.front();
  // Started ahead of the preflight, so the time --verbose prints covers the checks, reading,
  // drawing and writing.
  auto start = std::chrono::steady_clock::now();
  uint32_t width = 0, height = 0;
  // The width and height filled in here serve the messages further down, where the picture itself
  // has already been released.
  if (int status = cli_preflight(o.input, o.output, &job, &width, &height, o.format)) return status;

  const bool shown = cli_progress_shown(o.quiet, o.progress);
  cli_progress_before_work();
  std::string error;
  image_meta_s meta;  // the input's colour profile goes into the output
  image_s* picture = nullptr;
  if (!cli_progress_phase("Reading", shown, [&] {
        picture = cli_load_picture(o.input, &error, &meta);
        return picture != nullptr;
      }))
    return cli_fail(error, 1);

  cli_progress_s* bar = cli_progress_new("Drawing lines", shown);
  image_s* drawing = nullptr;
  // Running out of memory can arrive as an exception or as a null result. Turning the first into
  // the second gives both one path, which releases the picture and ends the bar.
  try {
    drawing = render_lines_with(picture, settings, report_overall, bar);
  } catch (const std::bad_alloc&) {
    drawing = nullptr;
  }
  // Released ahead of the check so that success and failure both free it, and so that its memory
  // is not held while the drawing is encoded.
  image_release(picture);
  if (!drawing) {
    cli_progress_abandon(bar);
    return cli_fail("not enough memory to draw lines on the " + cli_size_text(width, height) +
                        " picture '" + o.input + "'",
                    1);
  }
  cli_progress_finish(bar);

  bool written = cli_progress_phase("Writing", shown, [&] {
    return cli_write_picture(drawing, o.output, &error, &meta, o.format);
  });
  // Also released before the result is tested, so a failed write does not leak the drawing.
  image_release(drawing);
  if (!written) return cli_fail(error, 1);

  if (o.verbose) {
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Holds only the numbers and fixed words, which fit; the output's name can be of any length
    // and is joined as a string instead.
    char said[96];
    std::snprintf(said, sizeof said, ": %u x %u line drawing written in %.2f s\n", width, height,
                  seconds);
    // The picture itself may be on stdout.
    utf8_print(cli_is_stdio(o.output) ? stderr : stdout, o.output + said);
  }
  return 0;
}

// Constructed during static initialisation, which is how the two functions get registered: nothing
// else in this file calls them.
const cli_registrar_s lines_registrar({20, lines_add, lines_run});

}  // namespace
