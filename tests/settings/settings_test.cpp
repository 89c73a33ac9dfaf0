// The settings' defaults (today's look, which the reference pictures depend on) and the checks:
// each setting's range holds at its ends and refuses just outside them, and every kind of
// wrong value is put into words that name the setting as the user writes it.
#include "settings/settings.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "settings/settings_internal.h"

namespace {

TEST(Settings, DefaultsAreTodaysLook) {
  const settings_s s = settings_defaults();
  EXPECT_EQ(s, settings_s{});
  // The engine's constants: radius 20 × luminance with nothing in the shadows, ellipses 2:1
  // and twice as large, delta 0.04, the grey ramp straight from -1 to 1.
  EXPECT_EQ(s.size_highlights, 20.0f);
  EXPECT_EQ(s.size_shadows, 0.0f);
  EXPECT_EQ(s.tone_gamma, 1.0f);
  EXPECT_EQ(s.ratio, 2.0f);
  EXPECT_EQ(s.balance, 0.0f);
  EXPECT_EQ(s.speed, 0.04f);
  EXPECT_EQ(s.elongation, 2.0f);
  EXPECT_EQ(s.follow_edges, 100.0f);
  EXPECT_EQ(s.threshold, 50.0f);
  EXPECT_EQ(s.softness, 100.0f);
  EXPECT_FALSE(s.invert);
  EXPECT_EQ(s.colors, SETTINGS_COLORS_TWO);
  EXPECT_EQ(s.dark, 0xFF000000u);
  EXPECT_EQ(s.light, 0xFFFFFFFFu);
  ASSERT_EQ(s.gradient_count, 2);
  EXPECT_EQ(s.gradient[0], (settings_stop_s{0.0f, 0xFF000000u}));
  EXPECT_EQ(s.gradient[1], (settings_stop_s{1.0f, 0xFFFFFFFFu}));
  EXPECT_FALSE(s.transparent_background);
  EXPECT_EQ(s.opacity, 100.0f);
  EXPECT_FALSE(s.seed.has_value());
  // The line drawing's blurs 5 and 8 (1.6 × 5), tau 0.98, black lines on white.
  EXPECT_EQ(s.line_weight, 5);
  EXPECT_EQ(s.detail, 0.98f);
  EXPECT_EQ(s.line_color, 0xFF000000u);
  EXPECT_EQ(s.paper_color, 0xFFFFFFFFu);
  std::string why;
  EXPECT_TRUE(settings_check(s, &why)) << why;
}

// The defaults with one number set.
settings_s with(const settings_key_s& k, float value) {
  settings_s s;
  if (k.kind == SETTINGS_KIND_NUMBER)
    s.*k.number = value;
  else
    s.*k.whole = static_cast<int>(value);
  return s;
}

// Every number's range, from the one table the checks and the text form read.
TEST(Settings, EachRangeHoldsAtItsEndsAndRefusesJustOutside) {
  for (const settings_key_s& k : settings_keys()) {
    if (k.kind != SETTINGS_KIND_NUMBER && k.kind != SETTINGS_KIND_WHOLE) continue;
    std::string why;
    for (float end : {k.lo, k.hi})
      EXPECT_TRUE(settings_check(with(k, end), &why)) << k.key << " at " << end << ": " << why;
    const bool whole = k.kind == SETTINGS_KIND_WHOLE;
    for (float v : {whole ? k.lo - 1 : std::nextafter(k.lo, -1e9f),
                    whole ? k.hi + 1 : std::nextafter(k.hi, 1e9f)}) {
      EXPECT_FALSE(settings_check(with(k, v), &why)) << k.key << " at " << v;
      EXPECT_EQ(why.rfind(std::string(k.key) + " ", 0), 0u) << why;
      EXPECT_NE(why.find("is out of range: use " + settings_number_text(k.lo) + " to " +
                         settings_number_text(k.hi)),
                std::string::npos)
          << why;
    }
  }
}

struct wrong_case_s {
  const char* what;
  std::function<void(settings_s*)> make;
  const char* message;  // the whole message
};

TEST(Settings, EachKindOfWrongValueIsNamedWithItsRange) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const wrong_case_s cases[] = {
      {"above the range", [](settings_s* s) { s->ratio = 3.5f; },
       "ratio 3.5 is out of range: use 1.5 to 3"},
      {"below the range", [](settings_s* s) { s->balance = -0.25f; },
       "balance -0.25 is out of range: use -0.2 to 0.2"},
      {"not a number", [nan](settings_s* s) { s->speed = nan; },
       "speed nan is not a finite number: use 0.002 to 0.1"},
      {"infinite", [inf](settings_s* s) { s->size_highlights = inf; },
       "size-highlights inf is not a finite number: use 0 to 80"},
      {"a whole number", [](settings_s* s) { s->line_weight = 0; },
       "line-weight 0 is out of range: use 1 to 20"},
      {"too many stops", [](settings_s* s) { s->gradient_count = 6; },
       "gradient has 6 stops: use 2 to 5"},
      {"too few stops", [](settings_s* s) { s->gradient_count = 1; },
       "gradient has 1 stop: use 2 to 5"},
      {"a stop outside 0 … 1", [](settings_s* s) { s->gradient[1].position = 1.5f; },
       "gradient stop 2: position 1.5 is out of range: use 0 to 1"},
      {"a stop that is no number", [nan](settings_s* s) { s->gradient[0].position = nan; },
       "gradient stop 1: position nan is not a finite number: use 0 to 1"},
      {"stops out of order",
       [](settings_s* s) {
         s->gradient_count = 3;
         s->gradient[1] = {0.5f, 0xFF808080u};
         s->gradient[2] = {0.25f, 0xFFFFFFFFu};
       },
       "gradient stop 3: position 0.25 comes before stop 2's 0.5: list the stops from 0 to 1"},
      {"a seed of 32 bits", [](settings_s* s) { s->seed = 0x80000000u; },
       "seed 2147483648 is out of range: use 0 to 2147483647, or random"},
      {"no colour mode", [](settings_s* s) { s->colors = static_cast<settings_colors>(7); },
       "colours 7 is no colour mode: use two-colours, gradient or picture"},
  };
  for (const auto& c : cases) {
    settings_s s;
    c.make(&s);
    std::string why;
    EXPECT_FALSE(settings_check(s, &why)) << c.what;
    EXPECT_EQ(why, c.message) << c.what;
  }
}

TEST(Settings, EqualStopsAndTheLargestSeedPass) {
  settings_s s;
  s.gradient_count = 3;
  s.gradient[1] = {1.0f, 0xFF808080u};  // a hard step at the end
  s.gradient[2] = {1.0f, 0xFFFFFFFFu};
  s.seed = SETTINGS_SEED_MAX;
  std::string why;
  EXPECT_TRUE(settings_check(s, &why)) << why;
}

}  // namespace
