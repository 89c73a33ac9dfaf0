// The settings' defaults, the table of their names and ranges, and the checks that hold a
// record to them.
#include "settings/settings.h"

#include <charconv>
#include <cmath>

#include "settings/settings_internal.h"

// Holds one table that ties each setting's written name to its kind, its field in the record and
// its range, and checks records against it. settings_check walks the table in order and stops at
// the first value it refuses, so the table's order also decides which fault a message names. The
// JSON reader and writer walk the same table through settings_keys, and build their messages with
// the number and gradient-count texts made here. Nothing here changes a record; settings_check
// only reports, through its result and the optional why.
const char* const SETTINGS_COLOR_NAMES[3] = {"two-colours", "gradient", "picture"};

namespace {

using S = settings_s;

// The member pointer must match the kind, because settings_check follows it without a null test.
settings_key_s number(const char* key, float S::*member, float lo, float hi) {
  settings_key_s k{key, SETTINGS_KIND_NUMBER};
  k.number = member;
  k.lo = lo;
  k.hi = hi;
  return k;
}

settings_key_s flag(const char* key, bool S::*member) {
  settings_key_s k{key, SETTINGS_KIND_FLAG};
  k.flag = member;
  return k;
}

settings_key_s color(const char* key, uint32_t S::*member) {
  settings_key_s k{key, SETTINGS_KIND_COLOR};
  k.color = member;
  return k;
}

// The bounds are kept as floats, which hold whole numbers of this size exactly, so 1 and 20 still
// print as "1" and "20".
settings_key_s whole(const char* key, int S::*member, int lo, int hi) {
  settings_key_s k{key, SETTINGS_KIND_WHOLE};
  k.whole = member;
  k.lo = static_cast<float>(lo);
  k.hi = static_cast<float>(hi);
  return k;
}

// The colour mode, gradient and seed rows carry no member pointer or range; code that walks the
// table must branch on kind and reach those fields by name.
const settings_key_s KEYS[] = {
    number("size-highlights", &S::size_highlights, 0.0f, 80.0f),
    number("size-shadows", &S::size_shadows, 0.0f, 80.0f),
    number("tone-gamma", &S::tone_gamma, 0.3f, 3.0f),
    number("ratio", &S::ratio, 1.5f, 3.0f),
    number("balance", &S::balance, -0.2f, 0.2f),
    number("speed", &S::speed, 0.002f, 0.1f),
    number("elongation", &S::elongation, 1.0f, 4.0f),
    number("follow-edges", &S::follow_edges, 0.0f, 100.0f),
    number("threshold", &S::threshold, 0.0f, 100.0f),
    number("softness", &S::softness, 0.0f, 100.0f),
    flag("invert", &S::invert),
    {"colours", SETTINGS_KIND_MODE},
    color("dark-colour", &S::dark),
    color("light-colour", &S::light),
    {"gradient", SETTINGS_KIND_GRADIENT},
    flag("transparent-background", &S::transparent_background),
    number("opacity", &S::opacity, 0.0f, 100.0f),
    {"seed", SETTINGS_KIND_SEED},
    whole("line-weight", &S::line_weight, 1, 20),
    number("detail", &S::detail, 0.9f, 1.0f),
    color("line-colour", &S::line_color),
    color("paper-colour", &S::paper_color),
};

std::string range_text(const settings_key_s& k) {
  return "use " + settings_number_text(k.lo) + " to " + settings_number_text(k.hi);
}

// NaN fails both comparisons, so it is refused with the rest.
bool number_ok(float value, float lo, float hi) { return value >= lo && value <= hi; }

// Returns false so that a caller can report and leave in one statement; a null why drops the text
// but not the refusal.
bool fail(std::string* why, const std::string& message) {
  if (why) *why = message;
  return false;
}

bool check_gradient(const settings_s& s, std::string* why) {
  // Must come before the loop, since the count bounds the index into the fixed array of stops.
  if (s.gradient_count < SETTINGS_GRADIENT_MIN || s.gradient_count > SETTINGS_GRADIENT_MAX)
    return fail(why, settings_gradient_count_message(s.gradient_count));
  for (int i = 0; i < s.gradient_count; ++i) {
    const float at = s.gradient[i].position;
    const std::string stop = "gradient stop " + std::to_string(i + 1) + ": position ";
    if (!number_ok(at, 0.0f, 1.0f))
      return fail(why, stop + settings_number_text(at) +
                           (std::isfinite(at) ? " is out of range" : " is not a finite number") +
                           ": use 0 to 1");
    // Equal neighbours pass, so two stops may share a position. Positions 0, 0.6, 0.4 fail at i =
    // 2 with "gradient stop 3: position 0.4 comes before stop 2's 0.6".
    if (i > 0 && at < s.gradient[i - 1].position)
      return fail(why, stop + settings_number_text(at) + " comes before stop " + std::to_string(i) +
                           "'s " + settings_number_text(s.gradient[i - 1].position) +
                           ": list the stops from 0 to 1");
  }
  return true;
}

}  // namespace

std::span<const settings_key_s> settings_keys() { return KEYS; }

std::string settings_number_text(float value) {
  // Handled ahead of to_chars so that every NaN reads the same, whatever its sign or payload.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  // to_chars writes no terminating zero, so the string is cut at the end it returned.
  return std::string(text, end);
}

std::string settings_gradient_count_message(int64_t count) {
  return "gradient has " + std::to_string(count) + (count == 1 ? " stop" : " stops") + ": use " +
         std::to_string(SETTINGS_GRADIENT_MIN) + " to " + std::to_string(SETTINGS_GRADIENT_MAX);
}

settings_s settings_defaults() { return settings_s{}; }

bool settings_check(const settings_s& s, std::string* why) {
  for (const settings_key_s& k : KEYS) {
    switch (k.kind) {
      case SETTINGS_KIND_NUMBER: {
        const float v = s.*k.number;
        if (!number_ok(v, k.lo, k.hi))
          return fail(why,
                      std::string(k.key) + " " + settings_number_text(v) +
                          (std::isfinite(v) ? " is out of range: " : " is not a finite number: ") +
                          range_text(k));
        break;
      }
      case SETTINGS_KIND_WHOLE: {
        const int v = s.*k.whole;
        if (!number_ok(static_cast<float>(v), k.lo, k.hi))
          return fail(why, std::string(k.key) + " " + std::to_string(v) +
                               " is out of range: " + range_text(k));
        break;
      }
      case SETTINGS_KIND_MODE:
        // Keeps the mode within 0 to 2, the indexes that SETTINGS_COLOR_NAMES has.
        if (s.colors < SETTINGS_COLORS_TWO || s.colors > SETTINGS_COLORS_PICTURE)
          return fail(why, std::string(k.key) + " " + std::to_string(int(s.colors)) +
                               " is no colour mode: use two-colours, gradient or picture");
        break;
      case SETTINGS_KIND_GRADIENT:
        if (!check_gradient(s, why)) return false;
        break;
      case SETTINGS_KIND_SEED:
        // An unset seed passes, and the type is unsigned, so only the upper bound needs a test.
        if (s.seed && *s.seed > SETTINGS_SEED_MAX)
          return fail(why, std::string(k.key) + " " + std::to_string(*s.seed) +
                               " is out of range: use 0 to " + std::to_string(SETTINGS_SEED_MAX) +
                               ", or random");
        break;
      case SETTINGS_KIND_FLAG:
      case SETTINGS_KIND_COLOR: break;  // every value is one
    }
  }
  return true;
}

bool settings_see_through(const settings_s& s) {
  if (s.transparent_background) return true;
  switch (s.colors) {
    // The top byte is alpha: 0x80FF0000 >> 24 gives 0x80, so one such colour is enough for true.
    case SETTINGS_COLORS_TWO: return (s.dark >> 24) != 0xFF || (s.light >> 24) != 0xFF;
    case SETTINGS_COLORS_GRADIENT:
      // Stops beyond gradient_count are ignored, and the second bound keeps the loop inside the
      // array even for a record that was not checked.
      for (int i = 0; i < s.gradient_count && i < SETTINGS_GRADIENT_MAX; ++i)
        if ((s.gradient[i].color >> 24) != 0xFF) return true;
      return false;
    case SETTINGS_COLORS_PICTURE: break;
  }
  return false;
}
