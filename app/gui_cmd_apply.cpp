// `vornix apply`: plays the image editor for the plug-in module Vornix.8bf. The picture file
// becomes the document, the module is driven through its selectors (its window opens in
// start), and OK writes the document to the output; Cancel writes nothing. Without the
// dialog it plays an automated action step instead, and it can apply Last Filter after.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_io.h"
#include "app/cli_progress.h"
#include "app/cli_settings.h"
#include "base/utf8.h"
#include "editor/editor.h"
#include "editor/editor_library.h"
#include "editor/editor_module.h"
#include "editor/editor_scripting.h"
#include "editor/editor_threads.h"
#include "image/image.h"
#include "platform/window.h"
#include "plugin/params.h"
#include "plugin/resources.h"

#include "formats/image_io.h"

namespace {

// Registers a command whose option values land in one static struct, which the parser fills
// through the addresses bound in apply_add and which apply_run reads. apply_run goes from the
// command line to the files, then the module, the display and the picture, and gives the last of
// these to an editor object that calls the module. Small helpers turn the options into a
// selection, weights, a document mode or a recorded descriptor. From the thread snapshot onwards,
// each early return gives back what has been taken so far. The output is written only when the
// first run and any repeats end with noErr.
struct apply_options_s {
  std::string input;
  std::string output;
  std::string selection;
  std::string mask;
  std::string document = "rgb";
  std::string module;
  std::string disposition;
  std::string host;
  double amount = 0.0;
  int32_t repeat = 0;
  bool ignore_selection = false;
  bool no_dialog = false;
  bool verbose = false;
  bool quiet = false;
  bool progress = false;
  CLI::Option* amount_option = nullptr;
  CLI::Option* disposition_option = nullptr;
  cli_settings_s settings;
};

// One instance for the whole run, built on first use. The parser keeps the addresses of its fields
// after apply_add has returned, so it must not be a local of that function.
apply_options_s& options() {
  static apply_options_s o;
  return o;
}

// The text stops right after the heading for the host behaviours because apply_add appends one
// line per behaviour there and then APPLY_FOOTER_END. Text added at the end of this literal would
// land between that heading and its list.
const char* const APPLY_FOOTER =
    "How it works:\n"
    "  vornix apply is a small image editor for the filter module Vornix.8bf: it loads the\n"
    "  module, reads its property list, and calls it the way an editor calls a filter\n"
    "  plug-in (parameters, prepare, start, continue, finish) over the decoded picture. In\n"
    "  start the filter opens its window: the pattern grows live over the picture; OK\n"
    "  (available once the first step is on screen) puts the picture on screen into the\n"
    "  document, Cancel or closing the window leaves it alone.\n"
    "\n"
    "Document:\n"
    "  --document chooses the document's mode and depth as an editor holds it: rgb (the\n"
    "  default), gray, gray16 or rgb48. A gray document is the picture's luma, 0.299 R +\n"
    "  0.587 G + 0.114 B; a 16-bit one holds the samples 0 ... 32768 as editors hand them to\n"
    "  filters. A picture with any alpha below 255 becomes a layer with transparency, which\n"
    "  the filter leaves as it was unless its colours are see-through (a transparent\n"
    "  background, a colour with alpha): then the pattern's alpha replaces it. An opaque\n"
    "  picture stays opaque. OUTPUT is written as an 8-bit picture either way.\n"
    "\n"
    "Selection and parameters:\n"
    "  --selection X,Y,W,H filters only that rectangle: the result lands there, through the\n"
    "  selection's mask, and the rest of the picture is kept as it was.\n"
    "  --mask FILE filters through a soft selection of any shape instead: a grey picture of\n"
    "  INPUT's size, white (255) selected, black (0) not, greys partly. The filter works on\n"
    "  the bounds of the selected pixels, and the editor blends its result in by each\n"
    "  pixel's weight: unselected pixels keep their samples.\n"
    "  --amount, --disposition and --ignore-selection are handed to the filter as a recorded\n"
    "  action's settings; options left out take the values of the last finished run. The\n"
    "  filter keeps and records them but its picture does not depend on them. After a run\n"
    "  the filter's settings are kept in $XDG_CONFIG_HOME/vornix/registry (else\n"
    "  ~/.config/vornix/registry), with the seed, steps and restarts of the pattern OK\n"
    "  accepted; --verbose prints the settings it recorded, as options that replay the run.\n"
    "\n"
    "Pattern settings:\n"
    "  --preset and the pattern's setting options (the same as 'vornix grow' takes, over the\n"
    "  defaults, not over the last run's) go to the filter as a recorded action's settings:\n"
    "  its window opens with them, --seed grows that pattern, and OK records the settings on\n"
    "  screen. With --no-dialog they replace the recorded settings the pattern is grown and\n"
    "  coloured with. Left out, the window opens with the last run's settings.\n"
    "\n"
    "Automation:\n"
    "  --no-dialog plays the filter as an editor plays a recorded action step with its dialog\n"
    "  off (batch automation, droplets): no window opens and no display is needed. The step\n"
    "  carries the settings last recorded in the registry: the pattern accepted there is\n"
    "  grown again (on the same picture, the same pixels OK wrote); without one, the filter\n"
    "  draws its two-tone line drawing (the pixels `vornix lines` writes).\n"
    "  --repeat N then applies Last Filter N times, as Ctrl+F in an editor does: each time on\n"
    "  the picture as the run before left it, with the module unloaded and loaded again in\n"
    "  between, as editors do.\n"
    "\n"
    "Files:\n"
    "  INPUT is a picture file (formats, orientation, colour profiles: see 'vornix --help').\n"
    "  OUTPUT is the whole picture after the filter, in the format its name ends in and\n"
    "  with INPUT's colour profile, replaced whole or not at all; it is not touched on\n"
    "  Cancel. The filter logs one line per call to Vornix.log on the desktop\n"
    "  (XDG_DESKTOP_DIR, else ~/Desktop), else in the current folder. The module is found\n"
    "  beside the program, or named with --module or $VORNIX_MODULE.\n"
    "\n"
    "Host behaviours:\n"
    "  --host LIST makes the editor behave like a more limited one, to try a module the way\n"
    "  other editors run it. LIST is comma-separated, or all:\n";

// After the list of host behaviours.
const char* const APPLY_FOOTER_END =
    "\n"
    "Needs a display with OpenGL 3.2, except with --no-dialog; `vornix grow` and\n"
    "`vornix lines` work without one too.\n"
    "\n"
    "Exit status: 0 OK, 1 the picture, the module or the display could not be had or the\n"
    "  filter failed, 2 wrong command line, 3 cancelled.\n"
    "\n"
    "Example:\n"
    "  vornix apply samples/chelsea.jpg -o chelsea-pattern.png\n"
    "  vornix apply other.jpg -o other-pattern.png --no-dialog --repeat 1";

// Binds each option to its field in options() and returns the subcommand. The checks attached here
// run during parsing, so apply_run can rely on the document mode and the disposition being listed
// names and on the repeat count being 0 to 1000. The selection, the mask and the host list are
// plain text at this point and are checked in apply_run.
CLI::App* apply_add(CLI::App& app) {
  apply_options_s& o = options();
  CLI::App* sub = app.add_subcommand(
      "apply", "Run the Vornix filter module on a picture, as an image editor would");
  // Kept in a variable, like output below, because cli_settings_options takes both positional and
  // output options at the end of this function.
  CLI::Option* input =
      sub->add_option("INPUT", o.input, "Picture to filter (PNG, JPEG, TIFF or WebP)")
          ->required()
          ->type_name("FILE");
  CLI::Option* output =
      sub->add_option("-o,--output", o.output,
                      "Where OK writes the picture: PNG, JPEG, TIFF or WebP by the name's ending")
          ->required()
          ->type_name("FILE");
  sub->add_option("--selection", o.selection,
                  "Filter only this rectangle: left, top, width, height in pixels")
      ->type_name("X,Y,W,H");
  sub->add_option("--mask", o.mask,
                  "Filter through a soft selection: a grey picture of INPUT's size, 255 "
                  "selected, 0 not")
      ->type_name("FILE");
  sub->add_option("--document", o.document,
                  "The document's mode and depth: rgb (default), gray, gray16 or rgb48")
      ->check(cli_one_of({"rgb", "gray", "gray16", "rgb48"}))
      ->type_name("MODE");
  // The option object is kept beside the value because 0 is a valid amount: script_from_options
  // asks its count to tell a given 0 from an option left out. Both stored pointers are null until
  // this function has run.
  o.amount_option = sub->add_option("--amount", o.amount, "Amount in percent, recorded")
                        ->type_name("P")
                        ->check(cli_number(-32768.0, 32767.0));
  o.disposition_option = sub->add_option("--disposition", o.disposition, "Disposition, recorded")
                             ->check(cli_one_of({"clear", "cool", "hot", "sick"}));
  sub->add_flag("--ignore-selection", o.ignore_selection,
                "Set the filter's ignore-selection switch, recorded");
  sub->add_flag("--no-dialog", o.no_dialog,
                "No window: replay the settings last recorded in the registry (see below)");
  sub->add_option("--repeat", o.repeat, "Then apply Last Filter N more times")
      ->type_name("N")
      ->check(cli_whole_number(0, 1000));
  sub->add_option("--module", o.module, "The filter module to load (default: beside vornix)")
      ->type_name("PATH");
  sub->add_option("--host", o.host, "Behave like a more limited editor (see below)")
      ->type_name("LIST");
  cli_progress_options(sub, &o.quiet, &o.progress);
  sub->add_flag("-v,--verbose", o.verbose,
                "Print the settings the filter recorded (as options that replay the run)");
  cli_settings_options(sub, &o.settings, {input, output});
  std::string behaviours;
  // The table ends at an entry whose bit is 0, so a new behaviour shows up in the help without any
  // change here.
  for (const editor_behaviour_s* b = editor_behaviours(); b->bit; ++b)
    behaviours += "    " + std::string(b->name) + ": " + b->description + "\n";
  sub->footer(APPLY_FOOTER + behaviours + APPLY_FOOTER_END);
  return sub;
}

// "X,Y,W,H" with whole numbers, W and H at least 1.
bool parse_selection(const std::string& text, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  // Parses into long and copies to the outputs only after the whole text has passed, so a refused
  // text leaves the caller's four values untouched.
  long v[4];
  const char* p = text.c_str();
  for (int i = 0; i < 4; ++i) {
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an older error would otherwise make a
    // good number look out of range.
    errno = 0;
    v[i] = std::strtol(p, &end, 10);
    // end == p means no digits were found, as in "10,,5,5". The limit of one thousand million
    // either way keeps each value within int32_t, so the narrowing casts at the end lose nothing.
    if (end == p || errno != 0 || v[i] < -1000000000 || v[i] > 1000000000) return false;
    p = end;
    while (*p == ' ') ++p;
    // A comma is required after the first three numbers only. After the fourth the text must end,
    // so "0,0,10,10" passes while "0,0,10" and "0,0,10,10,5" are refused.
    if (i < 3) {
      if (*p != ',') return false;
      ++p;
    }
  }
  if (*p != 0 || v[2] < 1 || v[3] < 1) return false;
  *x = int32_t(v[0]);
  *y = int32_t(v[1]);
  *w = int32_t(v[2]);
  *h = int32_t(v[3]);
  return true;
}

// Opens the display and checks that a GL 3.2 core window can be had: the filter's own window
// would fail the same way, and a failing window reads as a cancel. On success the display
// stays open until display_close, so the filter finds it as it was.
bool display_open(std::string* why) {
  // A hold taken here has to be matched by one display_close. When it fails, no hold is left to
  // give back, and the reason is read from window_error straight away.
  if (window_display_hold(true)) return true;
  *why = window_error();
  return false;
}

// Gives back one hold taken by display_open; call it once for each success, not after a failure.
void display_close() { window_display_release(); }

// Any alpha below 255 makes a layer with transparency; else the layer has none.
bool has_transparency(image_s* picture) {
  // Alpha sits in the top byte of each word: 0xFF102030 shifted right by 24 gives 0xFF and counts
  // as opaque, 0x80102030 gives 0x80 and ends the scan.
  const uint32_t* words = image_lock(picture);
  // The width is widened before the multiplication, so the product is formed in size_t and not in
  // 32 bits, where 70000 by 70000 would wrap.
  size_t count = size_t(image_width(picture)) * image_height(picture);
  bool opaque = true;
  for (size_t i = 0; i < count && opaque; ++i) opaque = (words[i] >> 24) == 0xFF;
  image_unlock(picture, false);
  return !opaque;
}

// The record's image mode of a --document name.
int16_t mode_of(const std::string& name) {
  // Anything not matched falls through to RGB, which is how "rgb" itself is handled. A new mode
  // name needs a line here as well as in the option's check, or it would silently run as RGB.
  if (name == "gray") return PI_MODE_GRAYSCALE;
  if (name == "gray16") return PI_MODE_GRAY16;
  if (name == "rgb48") return PI_MODE_RGB48;
  return PI_MODE_RGB;
}

// The selection a grey picture makes: each pixel's grey is its weight. Fails with the status
// and the message given (exit 1: the file cannot be read; 2: it does not fit the input).
int load_mask(const std::string& path, uint32_t width, uint32_t height,
              std::vector<uint8_t>* weights) {
  // Returns 0 with one weight per pixel, row after row as the picture stores them, or an exit
  // status whose message cli_fail has been given. Every path after a successful load releases the
  // mask picture.
  std::string error;
  image_s* mask = cli_load_picture(path, &error);
  if (!mask) return cli_fail("--mask: " + error, 1);
  // The sizes are copied out first because the message below still needs them once the mask has
  // been released.
  const uint32_t w = image_width(mask), h = image_height(mask);
  if (w != width || h != height) {
    image_release(mask);
    return cli_fail("the mask '" + path + "' is " + cli_size_text(w, h) + " and the picture is " +
                        cli_size_text(width, height) + ": the mask must be the picture's size",
                    2);
  }
  const uint32_t* words = image_lock(mask);
  weights->resize(size_t(w) * h);
  // Tracks whether at least one weight is above 0. An all-black mask has no bounds to filter, and
  // it is refused with status 2 like any other mask that does not fit the input.
  bool any = false;
  for (size_t i = 0; i < weights->size(); ++i) {
    (*weights)[i] = uint8_t(editor_grey_of(words[i]));
    any = any || (*weights)[i] != 0;
  }
  image_unlock(mask, false);
  image_release(mask);
  if (!any) return cli_fail("the mask '" + path + "' selects no pixel: it is black all over", 2);
  return 0;
}

// Goes from the recorded enumerator to the table index and then to the name, which is the spelling
// --disposition accepts.
const char* disposition_name(uint32_t enumerator) {
  return params_dispositions()[params_disposition_of(enumerator)].name;
}

// The recorded action's settings: the options given, the rest from the last finished run
// (with `keep_pattern`, that run's pattern recipe, settings and shape history too).
editor_descriptor_s script_from_options(const apply_options_s& o, const editor_registry_s& registry,
                                        bool keep_pattern) {
  // Starting values for when the registry has no usable entry. A stored value replaces them, and
  // an option on the command line replaces that: with 30 stored and --amount 70 the script carries
  // 70, with no option it carries 30.
  double amount = 50.0;
  uint32_t disposition = params_enumerator_of(1);
  editor_descriptor_s script;
  auto stored = registry.entries.find(VORNIX_UNIQUE_STRING);
  if (stored != registry.entries.end()) {
    const editor_descriptor_s& d = stored->second.descriptor;
    // True for the --no-dialog replay, which has to grow the accepted pattern again. False for a
    // windowed run, where the script carries just the amount, disposition and switch unless
    // put_settings adds more.
    if (keep_pattern) {
      // The pattern grows again only with the settings and the shape history it grew with.
      std::vector<uint32_t> kept = {PARAMS_KEY_HISTORY};
      for (int32_t i = 0; i < PARAMS_PATTERN_KEYS; ++i)
        kept.push_back(params_pattern_keys()[i].key);
      for (const params_setting_key_s& k : params_setting_keys()) kept.push_back(k.key);
      // Keys the stored descriptor lacks are skipped, so a registry entry without a pattern adds
      // nothing here and the filter gets a script without a seed.
      for (uint32_t key : kept)
        if (const editor_item_s* k = editor_descriptor_find(&d, key))
          editor_descriptor_put(&script, *k);
    }
    const editor_item_s* a = editor_descriptor_find(&d, PARAMS_KEY_AMOUNT);
    // The type is checked before the field is read, because an item holds its value in a different
    // field for each type; an entry of another type leaves the default in place.
    if (a && a->type == EDITOR_TYPE_UNIT_FLOAT) amount = a->number;
    const editor_item_s* e = editor_descriptor_find(&d, PARAMS_KEY_DISPOSITION);
    if (e && e->type == EDITOR_TYPE_ENUMERATED) disposition = e->enumerator;
  }
  // Asks whether the option was given rather than looking at its value, since o.amount is 0 both
  // when left out and when set to 0.
  if (o.amount_option->count()) amount = o.amount;
  if (o.disposition_option->count())
    for (int16_t i = 0; i < 4; ++i)
      if (o.disposition == params_dispositions()[i].name)
        disposition = params_dispositions()[i].enumerator;

  editor_item_s item;
  item.key = PARAMS_KEY_AMOUNT;
  item.type = EDITOR_TYPE_UNIT_FLOAT;
  item.unit = PARAMS_UNIT_PERCENT;
  item.number = amount;
  editor_descriptor_put(&script, item);
  // The item is reused, so it is reset to keep the unit and number of the previous key out of the
  // next one.
  item = {};
  item.key = PARAMS_KEY_DISPOSITION;
  item.type = EDITOR_TYPE_ENUMERATED;
  item.unit = PARAMS_TYPE_DISPOSITION;
  item.enumerator = disposition;
  editor_descriptor_put(&script, item);
  // Written only when the switch is on. The stored switch is not carried over, so leaving the
  // option out gives a script without this key even if the last run had it.
  if (o.ignore_selection) {
    item = {};
    item.key = PARAMS_KEY_IGNORE_SELECTION;
    item.type = EDITOR_TYPE_BOOLEAN;
    item.flag = true;
    editor_descriptor_put(&script, item);
  }
  return script;
}

// The settings as the filter's keys in script, over what it holds: the window opens with them
// and a replay colours with them; a seed given is the pattern's.
void put_settings(const settings_s& settings, editor_descriptor_s* script) {
  // Must run after script_from_options, whose copied pattern keys these are meant to override. All
  // the setting keys are written, not just those the user named.
  for (const params_setting_key_s& k : params_setting_keys())
    editor_descriptor_put(script, editor_item_of(k.key, params_setting_value(settings, k)));
  // Without a seed the script keeps the one it has: the registry's in a replay, none in a windowed
  // run.
  if (!settings.seed) return;
  editor_item_s seed;
  seed.key = PARAMS_KEY_SEED;
  seed.type = EDITOR_TYPE_INTEGER;
  seed.integer = int32_t(*settings.seed);
  editor_descriptor_put(script, seed);
}

// The options that give the filter the settings of this descriptor again.
std::string replay_options(const editor_descriptor_s& d) {
  // Builds a fragment with a leading space before each option, so the caller can append it to the
  // command as it is. Items missing from the descriptor give no option.
  std::ostringstream text;
  const editor_item_s* a = editor_descriptor_find(&d, PARAMS_KEY_AMOUNT);
  if (a) text << " --amount " << a->number;
  const editor_item_s* e = editor_descriptor_find(&d, PARAMS_KEY_DISPOSITION);
  if (e) text << " --disposition " << disposition_name(e->enumerator);
  const editor_item_s* i = editor_descriptor_find(&d, PARAMS_KEY_IGNORE_SELECTION);
  if (i && i->flag) text << " --ignore-selection";
  // The accepted pattern is replayed from the registry, where the run left it.
  if (editor_descriptor_find(&d, PARAMS_KEY_SEED)) text << " --no-dialog";
  return text.str();
}

// Returns text made of the listed plain characters unchanged and puts anything else in single
// quotes for a POSIX shell. A single quote cannot stand inside such quotes, so each one closes
// them, adds an escaped quote and opens them again: it's becomes 'it'\''s'.
std::string shell_quote(const std::string& s) {
  if (s.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./,") ==
      std::string::npos)
    return s;
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Frees the module as editors do after a run; false, with every thread named on stderr, when
// the module left threads of its own running.
bool unload_checked(editor_module_s* module, const editor_thread_snapshot_s* before) {
  // The module is given up whatever the result, so the caller must not use the pointer again even
  // when this returns false. The snapshot has to date from before the module was loaded, since it
  // is what the remaining threads are compared with.
  const editor_unload_s unload = editor_module_free_checked(module, before);
  if (unload.survivors.empty()) return true;
  std::fprintf(stderr,
               "vornix: the filter module left %zu thread(s) running after it was unloaded:\n",
               unload.survivors.size());
  for (const editor_thread_survivor_s& t : unload.survivors)
    std::fprintf(stderr, "  %s\n", t.description.c_str());
  return false;
}

// Returns the exit status: 0 done, 1 a failure of a file, the module, the display or the filter, 2
// a bad command line, 3 cancelled. Checks that need neither module nor display come first, so a
// mistyped option is reported before a window appears.
int apply_run() {
  const apply_options_s& o = options();
  std::string error;
  settings_s settings;
  bool settings_only = false;  // --list-presets or --save-preset alone
  if (int status = cli_settings_run(o.settings, !o.input.empty(), !o.output.empty(), &settings,
                                    &settings_only))
    return status;
  if (settings_only) return 0;
  // Remembered because settings go into the script only when the user gave some. Otherwise the
  // defaults in settings would override the recorded pattern settings.
  const bool settings_given = cli_settings_given(o.settings);

  editor_options_s host_options;
  if (!editor_behaviour_parse(o.host, &host_options.behaviour, &error))
    return cli_fail("--host: " + error, 2);

  // Everything that can be checked is checked before the window opens.
  uint32_t width = 0, height = 0;
  if (int status = cli_preflight(o.input, o.output, nullptr, &width, &height)) return status;

  pi_rect32_s selection = {0, 0, int32_t(height), int32_t(width)};
  if (!o.selection.empty()) {
    int32_t x = 0, y = 0, w = 0, h = 0;
    if (!parse_selection(o.selection, &x, &y, &w, &h))
      return cli_fail(
          "--selection takes X,Y,W,H: four whole numbers, width and height at least 1 "
          "(got '" +
              o.selection + "')",
          2);
    // Worked out in signed 64 bits so that a negative left or top compares correctly with the
    // unsigned picture size. A selection may hang over an edge but must touch the picture: x = -10
    // with w = 10 gives right = 0 and is refused, w = 11 gives right = 1 and passes.
    int64_t right = int64_t(x) + w, bottom = int64_t(y) + h;
    if (x >= int64_t(width) || y >= int64_t(height) || right <= 0 || bottom <= 0)
      return cli_fail("the selection " + o.selection + " lies outside the " +
                          cli_size_text(width, height) + " picture '" + o.input + "'",
                      2);
    // The rectangle's order is top, left, bottom, right, not the X,Y,W,H of the option. On a 451
    // by 300 picture, 100,50,400,300 gives right 500 and bottom 350, which are cut to 451 and 300.
    selection = {y, x, int32_t(std::min<int64_t>(bottom, height)),
                 int32_t(std::min<int64_t>(right, width))};
  }
  if (!o.mask.empty() && !o.selection.empty())
    return cli_fail("--mask and --selection both choose the selection: give one of them", 2);
  // Stays empty without --mask, and that emptiness is what later decides whether a mask is set on
  // the host. The loader refuses a mask that selects nothing, so an empty vector cannot mean a
  // black mask.
  std::vector<uint8_t> weights;
  if (!o.mask.empty())
    if (int status = load_mask(o.mask, width, height, &weights)) return status;
  const int16_t mode = mode_of(o.document);

  const std::string module_path = o.module.empty() ? editor_module_default_path() : o.module;
  const char* named = std::getenv("VORNIX_MODULE");
  // This longer message lists the default places, so it is kept for the case where neither
  // --module nor a non-empty VORNIX_MODULE names a file. A named module that cannot be loaded gets
  // the loader's own error below.
  if (o.module.empty() && !(named && *named) && !editor_library_readable(module_path)) {
    const std::vector<std::string> places = editor_module_default_places();
    return cli_fail("cannot find the filter module: Vornix.8bf is not beside the program (" +
                        places[0] + "), in its parent folder (" + places[1] + ") nor in " +
                        places[2] + "; build it, or name it with --module FILE or VORNIX_MODULE",
                    1);
  }
  // What runs before the module is loaded; whatever of it runs after it is freed is a fault.
  editor_thread_snapshot_s* threads = editor_thread_snapshot();
  editor_module_s* module = editor_module_load(module_path, &error);
  if (!module) {
    editor_thread_snapshot_free(threads);
    return cli_fail(error, 1);
  }
  // An editor greys the filter out in a mode its property list does not name.
  if (!editor_pipl_has_mode(module->pipl, mode)) {
    editor_module_free(module);
    editor_thread_snapshot_free(threads);
    return cli_fail(module_path + " does not offer its filter for " + o.document +
                        " documents; try another --document",
                    1);
  }
  host_options.pipl = module->pipl;

  std::string why;
  const bool windowed = !o.no_dialog;
  if (windowed && !display_open(&why)) {
    editor_module_free(module);
    editor_thread_snapshot_free(threads);
    return cli_fail("vornix apply needs a display with OpenGL 3.2 for the filter's window (" + why +
                        "); --no-dialog, `vornix grow` and `vornix lines` work without one",
                    1);
  }
  // Lets the shared exit paths below run the same way in both modes; with --no-dialog no hold was
  // taken, so there is none to release.
  auto display_done = [&] {
    if (windowed) display_close();
  };

  image_meta_s meta;  // the input's colour profile goes into the output
  image_s* picture = cli_load_picture(o.input, &error, &meta);
  if (!picture) {
    display_done();
    editor_module_free(module);
    editor_thread_snapshot_free(threads);
    return cli_fail(error, 1);
  }

  editor_s* host = editor_new(module->entry, host_options);
  // Transparency is decided from the decoded picture, before the document takes on its mode; this
  // function has no use for the picture afterwards and drops it.
  editor_set_document_image_as(host, picture, mode, has_transparency(picture));
  image_release(picture);
  if (!o.selection.empty()) editor_select(host, selection);
  if (!weights.empty()) editor_select_mask(host, weights.data());

  // Loaded before any script is built, because script_from_options takes the last run's values
  // from it. A failure is only a warning: the run goes on with whatever the registry then holds.
  if (!editor_registry_load(&host->registry, editor_registry_default_path(), &error))
    utf8_print(stderr, "vornix: warning: " + error + "\n");
  // Only the filter's windowless renderings report progress; a bar appears with each.
  cli_progress_s* bar = nullptr;
  // The callback captures local variables by reference, so the host must not call it after this
  // function has returned. The bar is made on the first report, which means a run that reports
  // nothing shows none. A total of 0 would divide by zero and is skipped; 3 of 4 sets the bar to
  // 0.75.
  host->progress = [&](int32_t done, int32_t total) {
    if (!bar) bar = cli_progress_new("Rendering", cli_progress_shown(o.quiet, o.progress));
    if (total > 0) cli_progress_set(bar, double(done) / double(total));
  };
  // Setting the pointer back to null makes the next round's first report start a new bar instead
  // of using the finished one.
  auto bar_done = [&] {
    if (bar) cli_progress_finish(bar);
    bar = nullptr;
  };

  int16_t result = noErr;
  // A replay always gets a script, even with no options given, because the script is what carries
  // the recorded pattern. The window gets one only when an option or setting was given.
  if (o.no_dialog) {
    editor_action_s step;
    editor_descriptor_s script = script_from_options(o, host->registry, true);
    if (settings_given) put_settings(settings, &script);
    step.descriptor = editor_descriptor_encode(script);
    result = editor_play_action(host, step, PI_PLAY_DIALOG_DONT_DISPLAY);
  } else {
    if (o.amount_option->count() || o.disposition_option->count() || o.ignore_selection ||
        settings_given) {
      editor_descriptor_s script = script_from_options(o, host->registry, false);
      if (settings_given) put_settings(settings, &script);
      editor_set_script(host, &script);
    }
    result = editor_run(host);
  }
  bar_done();
  // Last Filter, each time with the module loaded afresh as editors do; the handles the
  // filter keeps (its parameter and data blocks) stay with the editor.
  bool left_running = false;
  // Stops at the first round that does not end with noErr; the status below then covers the whole
  // series, and what earlier rounds did to the document is not written.
  for (int32_t round = 0; round < o.repeat && result == noErr; ++round) {
    left_running = !unload_checked(module, threads);
    // With threads left running the module is not loaded again. The null pointer sends both cases
    // into the same exit, which must not free the module a second time.
    module = left_running ? nullptr : editor_module_load(module_path, &error);
    if (!module) {
      editor_free(host);
      display_done();
      editor_thread_snapshot_free(threads);
      return cli_fail(left_running ? "the filter module was not unloaded cleanly" : error, 1);
    }
    // The entry point belonged to the module just unloaded, so the host has to be given the new
    // one before the next call.
    host->entry = module->entry;
    result = editor_run_last_filter(host);
    bar_done();
  }

  int status = 0;
  // The filter reports a window that failed to open with the same code as a user's cancel. Taking
  // a second hold on the display tells them apart: failure gives status 1, success means a real
  // cancel and gives status 3.
  if (result == userCanceledErr) {
    // The window could have failed after all (it reads as a cancel): say so when it did.
    if (windowed && !display_open(&why)) {
      status = cli_fail("the filter's window could not be opened (" + why +
                            "); `vornix grow` and `vornix lines` work without a display",
                        1);
    } else {
      // Gives back the extra hold the test above has just taken; the one from the start of the run
      // is released at the end.
      display_done();
      std::fprintf(stderr, "cancelled\n");
      status = 3;
    }
  } else if (result != noErr) {
    status = cli_fail("the filter failed with result code " + std::to_string(result) + "; '" +
                          o.output + "' was not written",
                      1);
  } else {
    // The picture is taken from the host, so it shows the document after the last repeat, and it
    // is written with the profile read from the input.
    image_s* document = editor_document_image(host);
    if (!document)
      status = cli_fail("not enough memory for the filtered picture", 1);
    else if (!cli_write_picture(document, o.output, &error, &meta))
      status = cli_fail(error, 1);
    image_release(document);
    // Printed only once the output has been written, so the replay line describes a run that
    // succeeded. The selection, mask, mode and host list are added here because they belong to the
    // editor and are not in the filter's descriptor.
    if (status == 0 && o.verbose) {
      editor_descriptor_s recorded;
      if (editor_script(host, &recorded)) {
        std::printf("recorded: %s\n", editor_descriptor_text(recorded).c_str());
        std::string replay = "vornix apply " + shell_quote(o.input) + " -o " +
                             shell_quote(o.output) + replay_options(recorded);
        if (!o.selection.empty()) replay += " --selection " + shell_quote(o.selection);
        if (!o.mask.empty()) replay += " --mask " + shell_quote(o.mask);
        if (mode != PI_MODE_RGB) replay += " --document " + o.document;
        if (!o.host.empty()) replay += " --host " + shell_quote(o.host);
        std::printf("replay: %s\n", replay.c_str());
      }
    }
  }
  // Has to come before editor_free, as the text belongs to the host. It is a warning only and
  // leaves the status as it is, since the picture may well have been written.
  if (!host->registry_error.empty())
    utf8_print(stderr, "vornix: warning: the filter's settings were not kept: " +
                           host->registry_error + "\n");
  editor_free(host);
  display_done();
  // The unload stands first in the condition so that it runs even when the status is already set;
  // swapping the two operands would skip it after a failure or a cancel. An earlier failure keeps
  // its own status, and the snapshot is freed only after this last comparison.
  if (!unload_checked(module, threads) && status == 0)
    status = cli_fail("the filter module was not unloaded cleanly", 1);
  editor_thread_snapshot_free(threads);
  return status;
}

// Ties apply_add and apply_run to the command line. Nothing else here refers to the two functions,
// so the command exists through this object alone.
const cli_registrar_s apply_registrar({5, apply_add, apply_run});

}  // namespace
