// The settings as JSON text: what a preset file holds. Written in the table's order with
// "version" first; read over the defaults, refusing what it cannot take with the key named.
#include <cfloat>
#include <charconv>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "settings/settings.h"
#include "settings/settings_internal.h"

using json = nlohmann::ordered_json;

static constexpr int SETTINGS_VERSION = 1;

namespace {

bool fail(std::string* why, const std::string& message) {
  if (why) *why = message;
  return false;
}

// Through the float's shortest text, so a file says 0.04 rather than 0.039999999105930328;
// the double that text reads as is kept only when it rounds back to the same float.
json number_json(float value) {
  const std::string text = settings_number_text(value);
  double shortest = 0.0;
  std::from_chars(text.data(), text.data() + text.size(), shortest);
  return static_cast<float>(shortest) == value ? json(shortest) : json(double(value));
}

std::string color_text(uint32_t argb) {
  char text[10];
  const unsigned a = argb >> 24, r = argb >> 16 & 0xFF, g = argb >> 8 & 0xFF, b = argb & 0xFF;
  if (a == 0xFF)
    std::snprintf(text, sizeof text, "#%02x%02x%02x", r, g, b);
  else
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", r, g, b, a);
  return text;
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool color_read(const json& value, uint32_t* argb) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
  uint32_t word = 0;
  for (size_t i = 1; i < text.size(); ++i) {
    const int digit = hex_digit(text[i]);
    if (digit < 0) return false;
    word = word << 4 | static_cast<uint32_t>(digit);
  }
  // #rrggbbaa holds alpha last; the word holds it first.
  *argb = text.size() == 7 ? 0xFF000000u | word : word >> 8 | word << 24;
  return true;
}

// The value as the file wrote it, for messages.
// Text from the command line or a host need not be UTF-8: a byte that is not shows as U+FFFD
// in the message instead of throwing.
std::string shown(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string range_text(float lo, float hi) {
  return "use " + settings_number_text(lo) + " to " + settings_number_text(hi);
}

// The number as the float the record keeps, compared with the bounds after rounding: the text
// "0.002" is a double a little below the float 0.002 that bounds the speed. False when it is
// beyond any float (a conversion that has no result).
bool float_read(const json& value, float lo, float hi, float* out) {
  const double v = value.get<double>();
  if (!(v >= -double(FLT_MAX) && v <= double(FLT_MAX))) return false;
  const float f = static_cast<float>(v);
  if (!(f >= lo && f <= hi)) return false;
  *out = f;
  return true;
}

bool number_read(const settings_key_s& k, const json& value, float* out, std::string* why) {
  if (!value.is_number()) return fail(why, std::string(k.key) + " must be a number");
  if (!float_read(value, k.lo, k.hi, out))
    return fail(why, std::string(k.key) + " " + shown(value) +
                         " is out of range: " + range_text(k.lo, k.hi));
  return true;
}

// A whole number within lo … hi, as 64 bits whatever the JSON held.
bool whole_read(const char* key, const json& value, int64_t lo, int64_t hi, int64_t* out,
                std::string* why, const std::string& range) {
  if (!value.is_number_integer())
    return fail(why, std::string(key) + " must be a whole number: " + range);
  const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= uint64_t(hi)
                                               : value.get<int64_t>() <= hi;
  if (!fits || value.get<int64_t>() < lo)
    return fail(why, std::string(key) + " " + shown(value) + " is out of range: " + range);
  *out = value.get<int64_t>();
  return true;
}

const char* const STOP_EXAMPLE = "[{\"position\": 0, \"colour\": \"#000000\"}, ...]";

bool gradient_read(const json& value, settings_s* s, std::string* why) {
  if (!value.is_array())
    return fail(why, std::string("gradient must be a list of stops: ") + STOP_EXAMPLE);
  if (value.size() < size_t(SETTINGS_GRADIENT_MIN) || value.size() > size_t(SETTINGS_GRADIENT_MAX))
    return fail(why, settings_gradient_count_message(static_cast<int64_t>(value.size())));
  settings_stop_s stops[SETTINGS_GRADIENT_MAX] = {};
  for (size_t i = 0; i < value.size(); ++i) {
    const json& stop = value[i];
    const std::string name = "gradient stop " + std::to_string(i + 1);
    if (!stop.is_object() || !stop.contains("position") || !stop.contains("colour"))
      return fail(why, name + " must hold a position and a colour: " + STOP_EXAMPLE);
    for (const auto& item : stop.items())
      if (item.key() != "position" && item.key() != "colour")
        return fail(why, name + ": unknown key " + shown(json(item.key())) +
                             " (a stop holds \"position\" and \"colour\")");
    const json& at = stop["position"];
    if (!at.is_number()) return fail(why, name + ": position must be a number 0 to 1");
    if (!float_read(at, 0.0f, 1.0f, &stops[i].position))
      return fail(why, name + ": position " + shown(at) + " is out of range: use 0 to 1");
    if (!color_read(stop["colour"], &stops[i].color))
      return fail(why, name + ": colour " + shown(stop["colour"]) +
                           " is no colour: write \"#rrggbb\" or \"#rrggbbaa\"");
  }
  s->gradient_count = static_cast<int>(value.size());
  for (int i = 0; i < SETTINGS_GRADIENT_MAX; ++i) s->gradient[i] = stops[i];
  return true;
}

bool value_read(const settings_key_s& k, const json& value, settings_s* s, std::string* why) {
  const std::string key = k.key;
  switch (k.kind) {
    case SETTINGS_KIND_NUMBER: return number_read(k, value, &(s->*k.number), why);
    case SETTINGS_KIND_WHOLE: {
      int64_t v = 0;
      if (!whole_read(k.key, value, int64_t(k.lo), int64_t(k.hi), &v, why, range_text(k.lo, k.hi)))
        return false;
      s->*k.whole = static_cast<int>(v);
      return true;
    }
    case SETTINGS_KIND_FLAG:
      if (!value.is_boolean()) return fail(why, key + " must be true or false");
      s->*k.flag = value.get<bool>();
      return true;
    case SETTINGS_KIND_COLOR:
      if (!color_read(value, &(s->*k.color)))
        return fail(why,
                    key + " " + shown(value) + " is no colour: write \"#rrggbb\" or \"#rrggbbaa\"");
      return true;
    case SETTINGS_KIND_MODE:
      for (int i = 0; i < 3; ++i)
        if (value == SETTINGS_COLOR_NAMES[i]) {
          s->colors = static_cast<settings_colors>(i);
          return true;
        }
      return fail(why, key + " " + shown(value) +
                           " is no colour mode: use \"two-colours\", \"gradient\" or \"picture\"");
    case SETTINGS_KIND_GRADIENT: return gradient_read(value, s, why);
    case SETTINGS_KIND_SEED: {
      if (value == "random") {
        s->seed.reset();
        return true;
      }
      int64_t v = 0;
      const std::string range = "use 0 to " + std::to_string(SETTINGS_SEED_MAX) + ", or \"random\"";
      if (!whole_read(k.key, value, 0, SETTINGS_SEED_MAX, &v, why, range)) return false;
      s->seed = static_cast<uint32_t>(v);
      return true;
    }
  }
  return fail(why, key + " cannot be read");
}

const settings_key_s* key_find(const std::string& key) {
  for (const settings_key_s& k : settings_keys())
    if (key == k.key) return &k;
  return nullptr;
}

// nlohmann's messages open with "[json.exception.parse_error.101] ": the rest is the user's.
std::string parse_message(const char* what) {
  std::string text = what;
  const size_t close = text.find("] ");
  return close == std::string::npos ? text : text.substr(close + 2);
}

}  // namespace

std::string settings_to_json(const settings_s& s) {
  json doc;
  doc["version"] = SETTINGS_VERSION;
  for (const settings_key_s& k : settings_keys()) {
    json& out = doc[k.key];
    switch (k.kind) {
      case SETTINGS_KIND_NUMBER: out = number_json(s.*k.number); break;
      case SETTINGS_KIND_WHOLE: out = s.*k.whole; break;
      case SETTINGS_KIND_FLAG: out = s.*k.flag; break;
      case SETTINGS_KIND_COLOR: out = color_text(s.*k.color); break;
      case SETTINGS_KIND_MODE:
        out = s.colors >= SETTINGS_COLORS_TWO && s.colors <= SETTINGS_COLORS_PICTURE
                  ? SETTINGS_COLOR_NAMES[s.colors]
                  : "unknown";
        break;
      case SETTINGS_KIND_GRADIENT:
        out = json::array();
        for (int i = 0; i < s.gradient_count && i < SETTINGS_GRADIENT_MAX; ++i)
          out.push_back({{"position", number_json(s.gradient[i].position)},
                         {"colour", color_text(s.gradient[i].color)}});
        break;
      case SETTINGS_KIND_SEED: out = s.seed ? json(*s.seed) : json("random"); break;
    }
  }
  return doc.dump(2) + "\n";
}

bool settings_from_json(const std::string& text, settings_s* settings, std::string* why) {
  json doc;
  try {
    doc = json::parse(text);
  } catch (const json::exception& e) {
    return fail(why, "not JSON: " + parse_message(e.what()));
  }
  if (!doc.is_object())
    return fail(why, "settings are a JSON object: {\"version\": 1, \"ratio\": 2, ...}");
  // The version first: a later version's new keys would otherwise be called unknown.
  if (doc.contains("version")) {
    const json& version = doc["version"];
    if (!version.is_number_integer() || version != SETTINGS_VERSION)
      return fail(why, "version " + shown(version) + " is not one this vornix reads: it reads " +
                           std::to_string(SETTINGS_VERSION));
  }
  settings_s s = settings_defaults();
  for (const auto& item : doc.items()) {
    if (item.key() == "version") continue;
    const settings_key_s* k = key_find(item.key());
    if (!k) return fail(why, "unknown setting " + shown(json(item.key())));
    if (!value_read(*k, item.value(), &s, why)) return false;
  }
  // What each key holds is in range; the order of the gradient's stops is the record's.
  if (!settings_check(s, why)) return false;
  *settings = s;
  return true;
}

namespace {

// "0:#000000,0.5:#ff8000,1:#ffffff" as the stops a file lists; null when a stop lacks its colon.
json gradient_words(const std::string& text) {
  json stops = json::array();
  size_t start = 0;
  for (;;) {
    const size_t comma = text.find(',', start);
    const std::string word = text.substr(start, comma == std::string::npos ? comma : comma - start);
    const size_t colon = word.find(':');
    if (colon == std::string::npos) return nullptr;
    json position = json::parse(word.substr(0, colon), nullptr, false);
    stops.push_back({{"position", position.is_discarded() ? json(word.substr(0, colon)) : position},
                     {"colour", word.substr(colon + 1)}});
    if (comma == std::string::npos) return stops;
    start = comma + 1;
  }
}

// The command line's word as the JSON a file would hold for the key; strings stay strings so
// that the message quotes what was written.
json word_json(const settings_key_s& k, const std::string& text) {
  switch (k.kind) {
    case SETTINGS_KIND_NUMBER:
    case SETTINGS_KIND_WHOLE:
    case SETTINGS_KIND_SEED: {
      if (k.kind == SETTINGS_KIND_SEED && text == "random") return text;
      // Only a plain number: JSON would also take "[1]" or "true".
      json number = json::parse(text, nullptr, false);
      return number.is_number() ? number : json(text);
    }
    case SETTINGS_KIND_FLAG:
      if (text == "true" || text == "false") return text == "true";
      return text;
    case SETTINGS_KIND_GRADIENT: return gradient_words(text);
    case SETTINGS_KIND_COLOR:
    case SETTINGS_KIND_MODE: break;
  }
  return text;
}

}  // namespace

bool settings_set(settings_s* settings, const std::string& key, const std::string& text,
                  std::string* why) {
  const settings_key_s* k = key_find(key);
  if (!k) return fail(why, "unknown setting \"" + key + "\"");
  const json value = word_json(*k, text);
  if (k->kind == SETTINGS_KIND_GRADIENT && value.is_null())
    return fail(why, "gradient '" + text +
                         "' is no list of stops: write position:colour pairs, "
                         "\"0:#000000,0.5:#ff8000,1:#ffffff\" (2 to 5 stops)");
  settings_s s = *settings;
  if (!value_read(*k, value, &s, why) || !settings_check(s, why)) return false;
  *settings = s;
  return true;
}
