// What the checks and the text form share: one table of the settings' names as the user writes
// them, with each one's place in the record and range, so a name or a range is written once.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "settings/settings.h"

enum settings_kind {
  SETTINGS_KIND_NUMBER,    // a float with its range
  SETTINGS_KIND_WHOLE,     // an int with its range
  SETTINGS_KIND_FLAG,      // true or false
  SETTINGS_KIND_COLOR,     // "#rrggbb" or "#rrggbbaa"
  SETTINGS_KIND_MODE,      // the colour mode's name
  SETTINGS_KIND_GRADIENT,  // a list of stops
  SETTINGS_KIND_SEED,      // a whole number or "random"
};

struct settings_key_s {
  const char* key;  // as in the JSON and on the command line
  settings_kind kind;
  float settings_s::*number = nullptr;
  int settings_s::*whole = nullptr;
  bool settings_s::*flag = nullptr;
  uint32_t settings_s::*color = nullptr;
  float lo = 0.0f, hi = 0.0f;  // NUMBER and WHOLE
};

// Every setting, in the order the text form writes them.
std::span<const settings_key_s> settings_keys();

// The shortest decimal text that reads back to the same float ("0.04", "20", "nan").
std::string settings_number_text(float value);
// "gradient has 6 stops: use 2 to 5".
std::string settings_gradient_count_message(int64_t count);
// The colour modes' names, indexed by settings_colors.
extern const char* const SETTINGS_COLOR_NAMES[3];

// A preset that comes with the program.
struct settings_shipped_s {
  const char* name;         // lower case, words joined by hyphens, so it needs no quotes in a shell
  const char* description;  // what it looks like, in a few words, for --list-presets
  const char* json;         // a preset file's text
};

// The shipped presets, in the order they are listed.
std::span<const settings_shipped_s> settings_shipped();
