// The artist's settings as descriptor keys, and the shape history's text form. A value goes
// into the settings through settings_set, as the command line's words do, so every range and
// message is the settings' own.
#include <charconv>
#include <cmath>
#include <exception>

#include <nlohmann/json.hpp>

#include "plugin/params.h"

#include "render/render_history.h"
#include "render/render_options.h"
#include "render/render_params.h"
#include "settings/settings_internal.h"

namespace {

constexpr uint32_t UNIT_PERCENT = pi_code("#Prc");
constexpr uint32_t UNIT_PIXELS = pi_code("#Pxl");

std::string double_text(double value) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

// "0:#000000,1:#ffffff", as the command line writes a gradient.
std::string gradient_text(const nlohmann::ordered_json& stops) {
  std::string text;
  for (const auto& stop : stops) {
    if (!text.empty()) text += ",";
    text += settings_number_text(stop["position"].get<float>()) + ":" +
            stop["colour"].get<std::string>();
  }
  return text;
}

}  // namespace

std::vector<params_setting_key_s> params_setting_keys() {
  // Percentages are unit floats in percent and sizes in pixels, which real editors show with
  // their unit; the rest are plain numbers. Colours are text "#rrggbb" ("#rrggbbaa" when not
  // opaque): an action shows that as it is, where a 32-bit integer would show as a large
  // negative number.
  return {
      {pi_code("vxSH"), "size-highlights", "size highlights", PI_TYPE_UNIT_FLOAT, UNIT_PIXELS},
      {pi_code("vxSS"), "size-shadows", "size shadows", PI_TYPE_UNIT_FLOAT, UNIT_PIXELS},
      {pi_code("vxTG"), "tone-gamma", "tone gamma", PI_TYPE_FLOAT, 0},
      {pi_code("vxRa"), "ratio", "ratio", PI_TYPE_FLOAT, 0},
      {pi_code("vxBa"), "balance", "balance", PI_TYPE_FLOAT, 0},
      {pi_code("vxSp"), "speed", "speed", PI_TYPE_FLOAT, 0},
      {pi_code("vxEl"), "elongation", "elongation", PI_TYPE_FLOAT, 0},
      {pi_code("vxFE"), "follow-edges", "follow edges", PI_TYPE_UNIT_FLOAT, UNIT_PERCENT},
      {pi_code("vxTh"), "threshold", "threshold", PI_TYPE_UNIT_FLOAT, UNIT_PERCENT},
      {pi_code("vxSo"), "softness", "softness", PI_TYPE_UNIT_FLOAT, UNIT_PERCENT},
      {pi_code("vxIv"), "invert", "invert", PI_TYPE_BOOLEAN, 0},
      {pi_code("vxCo"), "colours", "colours", PI_TYPE_ENUMERATED, PARAMS_TYPE_COLOURS},
      {pi_code("vxDk"), "dark-colour", "dark colour", PI_TYPE_TEXT, 0},
      {pi_code("vxLi"), "light-colour", "light colour", PI_TYPE_TEXT, 0},
      {pi_code("vxGr"), "gradient", "gradient", PI_TYPE_TEXT, 0},
      {pi_code("vxTB"), "transparent-background", "transparent background", PI_TYPE_BOOLEAN, 0},
      {pi_code("vxOp"), "opacity", "opacity", PI_TYPE_UNIT_FLOAT, UNIT_PERCENT},
      {pi_code("vxLW"), "line-weight", "line weight", PI_TYPE_INTEGER, 0},
      {pi_code("vxDe"), "detail", "detail", PI_TYPE_FLOAT, 0},
      {pi_code("vxLC"), "line-colour", "line colour", PI_TYPE_TEXT, 0},
      {pi_code("vxPC"), "paper-colour", "paper colour", PI_TYPE_TEXT, 0},
  };
}

const params_disposition_s* params_colour_modes() {
  // The names are the settings' own for the modes (settings_set takes them).
  static const params_disposition_s table[PARAMS_COLOUR_MODES] = {
      {pi_code("vxC2"), "two-colours", "dark and light colours"},
      {pi_code("vxCG"), "gradient", "the tones through the gradient"},
      {pi_code("vxCP"), "picture", "the picture's colours, darker and lighter"},
  };
  return table;
}

params_value_s params_setting_value(const settings_s& settings, const params_setting_key_s& key) {
  // Through the text form, which knows every setting by the name the table gives.
  const auto json = nlohmann::ordered_json::parse(settings_to_json(settings));
  const auto& v = json[key.setting];
  params_value_s value;
  value.type = key.type;
  value.unit = key.unit;
  switch (key.type) {
    case PI_TYPE_FLOAT:
    case PI_TYPE_UNIT_FLOAT: {
      // The double the float's shortest text reads as, so an action shows 0.98 and not
      // 0.980000019, when it rounds back to the same float (as the settings' text form does).
      const float f = v.get<float>();
      const std::string text = settings_number_text(f);
      std::from_chars(text.data(), text.data() + text.size(), value.number);
      if (float(value.number) != f) value.number = double(f);
      break;
    }
    case PI_TYPE_INTEGER: value.integer = v.get<int32_t>(); break;
    case PI_TYPE_BOOLEAN: value.flag = v.get<bool>(); break;
    case PI_TYPE_ENUMERATED:
      value.enumerator = params_colour_modes()[int(settings.colors)].enumerator;
      break;
    default: value.text = v.is_array() ? gradient_text(v) : v.get<std::string>(); break;
  }
  return value;
}

bool params_setting_apply(settings_s* settings, const params_setting_key_s& key,
                          const params_value_s& value) {
  if (value.type != key.type) return false;
  std::string word;
  switch (key.type) {
    case PI_TYPE_UNIT_FLOAT:
      if (value.unit != key.unit) return false;
      [[fallthrough]];
    case PI_TYPE_FLOAT:
      // A double beyond the float range would become infinite: refused as out of range.
      if (!(std::fabs(value.number) < 1e30)) return false;
      word = double_text(value.number);  // read as this double, then as the float nearest it
      break;
    case PI_TYPE_INTEGER: word = std::to_string(value.integer); break;
    case PI_TYPE_BOOLEAN: word = value.flag ? "true" : "false"; break;
    case PI_TYPE_ENUMERATED:
      for (int32_t i = 0; i < PARAMS_COLOUR_MODES; ++i)
        if (params_colour_modes()[i].enumerator == value.enumerator)
          word = params_colour_modes()[i].name;
      if (word.empty()) return false;
      break;
    default: word = value.text; break;
  }
  // Nothing may throw into the host: a value that cannot be taken is one that does not read.
  try {
    return settings_set(settings, key.setting, word, nullptr);
  } catch (const std::exception&) {
    return false;
  }
}

// ---- History ---------------------------------------------------------------------------

std::string params_history_text(const params_history_s& h) {
  return render_history_text(h.start, h.changes);
}

bool params_history_parse(const std::string& text, params_history_s* history) {
  if (text.size() > PARAMS_MAX_TEXT) return false;
  params_history_s h;
  h.kept = true;
  if (!render_history_parse(text, size_t(PARAMS_MAX_CHANGES), &h.start, &h.changes)) return false;
  *history = std::move(h);
  return true;
}

// ---- Recording and replay --------------------------------------------------------------

void params_record(params_s* params, const rd_recipe_s& recipe,
                   const std::vector<rd_change_s>& changes, int32_t working_side) {
  params_pattern_s grown = {
      1, int32_t(recipe.seed), recipe.steps, recipe.restarts, recipe.restart_step, working_side};
  params->history = {};
  params->pattern = params_pattern_sound(grown) ? grown : params_pattern_s{};
  if (!params->pattern.recorded) return;
  params_history_s history{true, recipe.params, changes};
  const bool moved = !changes.empty() || !(recipe.params == render_params_from(params->settings));
  if (!moved) return;
  if (params_history_sound(history, params->pattern))
    params->history = std::move(history);
  else
    params->pattern = params_pattern_s{};
}

rd_options_s params_replay_options(const params_s& params) {
  const params_pattern_s& p = params.pattern;
  const bool kept = params.history.kept;
  const rd_recipe_s recipe = {uint32_t(p.seed),
                              p.steps,
                              p.restarts,
                              p.restart_step,
                              kept ? params.history.start : render_params_from(params.settings),
                              int32_t(params.history.changes.size())};
  rd_options_s options;
  render_options_replay(params.settings, recipe,
                        kept ? params.history.changes : std::vector<rd_change_s>{}, &options);
  return options;
}
