// `vornix view`: the filter's own window on a picture file: the pattern grows live, and OK
// writes the picture on screen (at the input's size) to the output file.
#include <cstdio>
#include <string>

#include "app/cli.h"
#include "app/cli_io.h"
#include "app/cli_settings.h"
#include "base/utf8.h"
#include "image/image.h"
#include "platform/window.h"
#include "session/filter_session.h"

#include "formats/image_io.h"

namespace {

struct view_options_s {
  std::string input;
  std::string output;
  bool verbose = false;
  cli_settings_s settings;
};

// Static because the parser writes through references to these fields after view_add has returned.
view_options_s& options() {
  static view_options_s o;
  return o;
}

const char* const VIEW_FOOTER =
    "The window:\n"
    "  The picture (reduced to at most 1024 pixels on its longer side) is prepared first\n"
    "  (a percentage is shown), then the pattern grows over it step after step, the step\n"
    "  count faint at the top left. End pauses and resumes, 1 restarts from noise, the wheel\n"
    "  or a Ctrl-drag zooms about the pointer, a middle-drag pans, Ctrl+S saves the picture\n"
    "  on screen as PNG through the desktop's save dialog (zenity or kdialog).\n"
    "  OK is available once the first step is on screen; Enter is OK, Escape is Cancel.\n"
    "  Without -o nothing is written: the OK button reads \"Close without saving\".\n"
    "\n"
    "Settings and presets:\n"
    "  The window opens with the pattern's settings at their defaults, or --preset's, with\n"
    "  each option given over them: the same options as 'vornix grow' takes. With --seed the\n"
    "  window grows that pattern; --verbose says at OK the seed, the steps on screen and the\n"
    "  'vornix grow' command that writes the same picture with the settings at OK (unless\n"
    "  the pattern was restarted or reshaped while it grew, which it then says).\n"
    "\n"
    "Files:\n"
    "  INPUT is a picture file (formats, orientation, colour profiles: see 'vornix --help').\n"
    "  OK writes the picture on screen, enlarged back to INPUT's size, to OUTPUT when -o is\n"
    "  given (the format its name ends in, with INPUT's colour profile), replacing it whole\n"
    "  or not at all. Cancel or closing the window writes nothing.\n"
    "\n"
    "Needs a display with OpenGL 3.2; `vornix grow` and `vornix lines` work without one.\n"
    "\n"
    "Exit status: 0 OK, 1 the picture could not be read or written or there is no display,\n"
    "  2 wrong command line, 3 cancelled.\n"
    "\n"
    "Example:\n"
    "  vornix view photo.jpg -o photo-pattern.png";

CLI::App* view_add(CLI::App& app) {
  view_options_s& o = options();
  CLI::App* sub = app.add_subcommand(
      "view", "Open a window that grows the pattern live over a picture; OK keeps it");
  CLI::Option* input = sub->add_option("INPUT", o.input,
                                       "Picture to grow the pattern over (PNG, JPEG, TIFF or WebP)")
                           ->required()
                           ->type_name("FILE");
  sub->add_option("-o,--output", o.output,
                  "Where OK writes the picture: PNG, JPEG, TIFF or WebP by the name's ending")
      ->type_name("FILE");
  sub->add_flag("-v,--verbose", o.verbose,
                "At OK, print the seed and the steps on screen (with the settings, what "
                "'vornix grow' needs to write the same picture)");
  cli_settings_options(sub, &o.settings, {input});
  sub->footer(VIEW_FOOTER);
  return sub;
}

// A word as a POSIX shell reads it back: quoted unless it is made of characters a shell
// leaves alone (a colour's # would start a comment).
std::string view_shell_word(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_.,:/+=-") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// What grows the accepted pattern again without the window, on stdout: the settings at OK
// (a preset picked, colours changed in the window) as grow's options, with the seed and the
// steps, unless the pattern went through restarts or shape changes that grow cannot replay.
void view_tell(const filter_session_result_s& run) {
  const rd_recipe_s& r = run.recipe;
  std::string text =
      "accepted: seed " + std::to_string(r.seed) + " after " + std::to_string(r.steps) + " steps\n";
  if (r.restarts > 0 || !run.changes.empty()) {
    text +=
        "the pattern was restarted or reshaped while it grew: 'vornix grow' cannot grow this "
        "picture again (the plug-in module and GIMP's Repeat can)\n";
  } else {
    text += "grow it again: vornix grow INPUT -o FILE --steps " + std::to_string(r.steps);
    for (const std::string& word : settings_words(run.settings))
      text += " " + view_shell_word(word);
    text += "\n";
  }
  utf8_print(stdout, text);
}

int view_run() {
  view_options_s& o = options();
  settings_s settings;
  bool done = false;
  // The output is optional here: only the picture can be missing.
  if (int status =
          cli_settings_run(o.settings, !o.input.empty(), !o.input.empty(), &settings, &done))
    return status;
  if (done) return 0;
  // The output is checked before the window opens, so a run is never lost at the end.
  uint32_t width = 0, height = 0;
  if (!o.output.empty()) {
    if (int status = cli_preflight(o.input, o.output, nullptr, &width, &height)) return status;
  }

  std::string error;
  image_meta_s meta;  // the input's colour profile goes into the output
  image_s* picture = cli_load_picture(o.input, &error, &meta);
  if (!picture) return cli_fail(error, 1);
  width = image_width(picture);
  height = image_height(picture);

  // Without -o OK keeps nothing: the window says so before it is pressed, and where the
  // picture can be kept instead.
  if (o.output.empty())
    filter_session_set_ok("Close without saving",
                          "Nothing is saved when the window closes; Ctrl+S saves the picture");
  filter_session_result_s run = filter_session_run(picture, static_cast<int32_t>(width),
                                                   static_cast<int32_t>(height), nullptr, settings);
  image_release(picture);  // the run borrowed it
  image_s* result = run.picture;
  if (!run.accepted) {
    if (const char* why = window_error())
      return cli_fail(std::string("the view needs a display with OpenGL 3.2: ") + why +
                          ". `vornix grow` and `vornix lines` work without one",
                      1);
    std::fprintf(stderr, "cancelled\n");
    return 3;
  }
  if (!result) return cli_fail("not enough memory to enlarge the picture back to its size", 1);
  if (o.verbose) view_tell(run);

  int status = 0;
  if (!o.output.empty()) {
    if (!cli_write_picture(result, o.output, &error, &meta)) status = cli_fail(error, 1);
  }
  image_release(result);
  return status;
}

}  // namespace

// Passes the two functions above to the command line, as they cannot be named from outside.
const cli_registrar_s view_registrar({30, view_add, view_run});
