// The settings as command-line options: each one's help line, with the range and the default
// taken from the one table and the defaults' text form, so neither is written twice.
#include <nlohmann/json.hpp>

#include "settings/settings.h"
#include "settings/settings_internal.h"

namespace {

// The words a person reads for one setting. Rows are joined to settings_keys() by key text alone;
// kind, range and default come from there.
struct option_words_s {
  const char* key;
  const char* value_name;
  const char* help;
};

// The order of rows is free, since words_of searches by key and the options come out in the order
// of settings_keys(). An empty value_name goes with a flag, which takes no value.
const option_words_s WORDS[] = {
    {"size-highlights", "PX", "Small ellipse's radius where the picture is white"},
    {"size-shadows", "PX", "Small ellipse's radius where the picture is black (3 px at least)"},
    {"tone-gamma", "G", "Power the brightness is raised to before it sets the size"},
    {"ratio", "R", "Large ellipse's radius over the small one's: stripe width against spacing"},
    {"balance", "B", "0 draws stripes and mazes; above or below, spots or holes"},
    {"speed", "D", "How far a pixel moves per step: small is smooth, large blocky"},
    {"elongation", "E", "The ellipses' length over their width: 1 round, more stripier"},
    {"follow-edges", "PERCENT", "How much the stripes follow the picture's edges"},
    {"threshold", "PERCENT", "Where in the pattern's range the tone is half-way"},
    {"softness", "PERCENT", "Width of the ramp from dark to light: 0 a hard edge"},
    {"invert", "", "Swap the pattern's dark and light"},
    {"colours", "MODE",
     "What the tones become: two colours, a gradient, or the picture made darker and lighter"},
    {"dark-colour", "COLOUR", "Two colours: the dark one (#rrggbbaa with alpha)"},
    {"light-colour", "COLOUR", "Two colours: the light one"},
    {"gradient", "STOPS",
     "The gradient's stops as tone:colour, e.g. '0:#1b1b3a,0.5:#c2185b,1:#ffe082'"},
    {"transparent-background", "", "Leave the light tone transparent (PNG, TIFF, WebP)"},
    {"opacity", "PERCENT", "The result over the original picture: 0 the picture alone"},
    {"seed", "SEED", "Seed of the noise the pattern grows from"},
    {"line-weight", "PX", "Width of the lines: the inner blur's radius"},
    {"detail", "K", "Nearer 1 finds fainter edges"},
    {"line-colour", "COLOUR", "Colour of the lines"},
    {"paper-colour", "COLOUR", "Colour of the paper"},
};

// Wrapping the key in a std::string makes this compare characters; two char pointers would compare
// as addresses.
const option_words_s* words_of(const char* key) {
  for (const option_words_s& w : WORDS)
    if (std::string(w.key) == key) return &w;
  // settings_options takes null as no words: that option gets an empty value name and a help line
  // of only range and default.
  return nullptr;
}

// The default as the user would type it: the text form without JSON's quotes and braces.
std::string default_text(const nlohmann::ordered_json& value) {
  if (value.is_string()) return value.get<std::string>();
  // Gradient stops are joined as tone:colour with commas, so positions 0 and 1 give the shape
  // "0:#0b3040,1:#ffd9c2", the form the gradient option's help shows.
  if (value.is_array()) {
    std::string text;
    for (const auto& stop : value) {
      if (!text.empty()) text += ",";
      text += settings_number_text(stop["position"].get<float>()) + ":" +
              stop["colour"].get<std::string>();
    }
    return text;
  }
  if (value.is_boolean()) return value.get<bool>() ? "on" : "off";
  // JSON keeps numbers as doubles; going back to float gives settings_number_text the setting's
  // own precision. A number parsed as an integer isn't a float here and is dumped as its digits.
  if (value.is_number_float()) return settings_number_text(value.get<float>());
  return value.dump();
}

// An empty result means there is no range to show, as for colours and flags; settings_options then
// leaves out the "; " as well.
std::string range_text(const settings_key_s& k) {
  switch (k.kind) {
    case SETTINGS_KIND_NUMBER:
    case SETTINGS_KIND_WHOLE:
      return settings_number_text(k.lo) + " to " + settings_number_text(k.hi);
    case SETTINGS_KIND_SEED: return "0 to " + std::to_string(SETTINGS_SEED_MAX) + " or random";
    case SETTINGS_KIND_MODE: return "two-colours, gradient or picture";
    case SETTINGS_KIND_GRADIENT:
      return std::to_string(SETTINGS_GRADIENT_MIN) + " to " +
             std::to_string(SETTINGS_GRADIENT_MAX) + " stops, tones 0 to 1";
    case SETTINGS_KIND_COLOR:
    case SETTINGS_KIND_FLAG: break;
  }
  return "";
}

}  // namespace

// Gives the command-line words that turn the defaults into these settings. Both sides pass through
// settings_to_json, so a value counts as changed only if its JSON differs.
std::vector<std::string> settings_words(const settings_s& settings) {
  const auto now = nlohmann::ordered_json::parse(settings_to_json(settings));
  const auto defaults = nlohmann::ordered_json::parse(settings_to_json(settings_defaults()));
  std::vector<std::string> words;
  for (const settings_key_s& k : settings_keys()) {
    // A key absent from the JSON yields no words. The defaults are asked with contains first
    // because a const JSON object may only be indexed by a key it holds.
    if (!now.contains(k.key) || (defaults.contains(k.key) && now[k.key] == defaults[k.key]))
      continue;
    const std::string option = std::string("--") + k.key;
    if (k.kind == SETTINGS_KIND_FLAG) {
      // A flag is one word, with its value attached when off: "--invert" or "--invert=false".
      // Other settings give two words, the option and its value.
      words.push_back(now[k.key].get<bool>() ? option : option + "=false");
      continue;
    }
    words.push_back(option);
    words.push_back(default_text(now[k.key]));
  }
  return words;
}

std::vector<settings_option_s> settings_options() {
  const auto defaults = nlohmann::ordered_json::parse(settings_to_json(settings_defaults()));
  std::vector<settings_option_s> options;
  // Once set this stays set, so line-weight and each key after it in the table are marked as line
  // settings. Moving line-weight in the table moves that boundary.
  bool lines = false;
  for (const settings_key_s& k : settings_keys()) {
    // The line drawing's settings close the table.
    if (std::string(k.key) == "line-weight") lines = true;
    const option_words_s* w = words_of(k.key);
    std::string help = w ? w->help : "";
    const std::string range = range_text(k);
    // The help ends in "(LO to HI; default D)", or "(default D)" where range_text is empty.
    help += " (" + (range.empty() ? "" : range + "; ") + "default " +
            default_text(defaults[k.key]) + ")";
    options.push_back({k.key, k.kind == SETTINGS_KIND_FLAG, lines, w ? w->value_name : "", help});
  }
  return options;
}
