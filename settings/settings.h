// settings_s: everything an artist sets about the pattern and the line drawing, in one record
// with its defaults, its checks and its text form (the JSON of a preset file). The defaults
// are what the programs have always drawn, so a record left as made changes no output.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// What the pattern's tones become. Its type is fixed so that any number a caller stores can
// be checked without undefined behaviour.
enum settings_colors : int32_t {
  SETTINGS_COLORS_TWO = 0,   // dark and light: the dark colour where the pattern is low
  SETTINGS_COLORS_GRADIENT,  // the tones run through the gradient's stops
  SETTINGS_COLORS_PICTURE,   // the photo's own colours, made darker and lighter by the tones
};

// One stop of a gradient: a tone 0 … 1 and the colour it takes there.
struct settings_stop_s {
  float position = 0.0f;
  uint32_t color = 0;  // 0xAARRGGBB, straight alpha, as the picture's words

  bool operator==(const settings_stop_s&) const = default;
};

static constexpr int SETTINGS_GRADIENT_MIN = 2;
static constexpr int SETTINGS_GRADIENT_MAX = 5;
static constexpr uint32_t SETTINGS_SEED_MAX = 0x7FFFFFFFu;  // seeds are 31 bits

// Sizes are in pixels of the picture the pattern grows on; percentages are 0 … 100.
struct settings_s {
  // ---- The pattern's shape ----
  // The small ellipse's radius at luminance 1 and at luminance 0, in between along the
  // luminance; the engine keeps every radius at 3 px or more, so shadows 0 is the plain
  // "20 px times the brightness" of old. Swapping the two puts the coarse pattern in the
  // shadows.
  float size_highlights = 20.0f;
  float size_shadows = 0.0f;
  float tone_gamma = 1.0f;  // the luminance raised to this before it sets the size
  float ratio = 2.0f;       // the large ellipse's radius over the small one's
  // A pixel rises when the small mean exceeds the large one by more than this: 0 draws
  // stripes and mazes, either sign spots or holes.
  float balance = 0.0f;
  float speed = 0.04f;          // how far a pixel rises or falls per step
  float elongation = 2.0f;      // the ellipses' length over their width: 1 is round
  float follow_edges = 100.0f;  // % of the ellipses' turn that follows the picture's flow

  // ---- The look: pattern values (-1 … 1) to tones ----
  float threshold = 50.0f;  // % of the pattern's range where the tone is half-way
  // % of the pattern's range the ramp from dark to light spans around the threshold: 100 is
  // the straight line from -1 to 1 that the grey pattern has always been, 0 a hard edge.
  float softness = 100.0f;
  bool invert = false;

  // ---- Colours ----
  settings_colors colors = SETTINGS_COLORS_TWO;
  uint32_t dark = 0xFF000000u;   // two colours: where the tone is 0
  uint32_t light = 0xFFFFFFFFu;  // and where it is 1
  int gradient_count = 2;        // SETTINGS_GRADIENT_MIN … MAX stops used, in order of position
  settings_stop_s gradient[SETTINGS_GRADIENT_MAX] = {{0.0f, 0xFF000000u}, {1.0f, 0xFFFFFFFFu}};
  bool transparent_background = false;  // the light tone left transparent
  float opacity = 100.0f;               // % of the result over the original picture

  // Unset: each run draws a seed of its own (and says which, so it can be made again).
  std::optional<uint32_t> seed;

  // ---- The line drawing ----
  // The inner blur's radius in pixels; the outer one is 1.6 times it, rounded (5 and 8).
  int line_weight = 5;
  // The outer blur's weight in the difference of the two: nearer 1 finds fainter edges.
  float detail = 0.98f;
  uint32_t line_color = 0xFF000000u;
  uint32_t paper_color = 0xFFFFFFFFu;

  bool operator==(const settings_s&) const = default;
};

// ---- Defaults and checks ------------------------------------------------------------------

// Today's look; the same as a value-initialised record.
settings_s settings_defaults();
// True when every setting is in its range (floats also finite, gradient positions in order).
// Otherwise false with *why naming the first setting that is not, as the user writes it
// ("ratio 3.5 is out of range: use 1.5 to 3").
bool settings_check(const settings_s& settings, std::string* why);
// Whether the pattern's colours can make pixels that are not opaque: a transparent background,
// or a colour in use (the two colours, or the gradient's stops) with alpha below 255. Otherwise
// a layer with transparency keeps its own under the new colours.
bool settings_see_through(const settings_s& settings);

// ---- Text form ----------------------------------------------------------------------------
// A JSON object whose keys are the settings' names as on the command line ("size-highlights",
// "dark-colour", ...), with "version": 1 first; colours as "#rrggbb", or "#rrggbbaa" when not
// opaque. Numbers are written so that they read back to the same bits.

std::string settings_to_json(const settings_s& settings);
// Reads text over the defaults: a key left out keeps its default, "version" may be left out
// (it is 1). False with *why naming the key on a syntax error, an unknown key, a value of the
// wrong type or out of range, or a version other than 1; *settings is then untouched.
bool settings_from_json(const std::string& text, settings_s* settings, std::string* why);

// ---- The command line -----------------------------------------------------------------------
// One setting as an option: its key (the option is --key), whether it is a flag, the value's
// name, and a help line that ends with the range and the default.
struct settings_option_s {
  const char* key;
  bool flag;
  bool lines;  // the line drawing's, else the pattern's
  std::string value_name;
  std::string help;
};
std::vector<settings_option_s> settings_options();
// The command line's words that give these settings over the defaults, in the table's order
// ("--ratio", "2.5", "--invert", ...; a flag alone): what `vornix grow` takes to grow with them.
std::vector<std::string> settings_words(const settings_s& settings);
// Sets key from the word the command line gave it (a number, "#rrggbb[aa]", a colour mode's
// name, a seed or "random", "true" or "false", a gradient "0:#000000,1:#ffffff"). False with
// *why naming the key and what it takes; *settings is then untouched.
bool settings_set(settings_s* settings, const std::string& key, const std::string& text,
                  std::string* why);
