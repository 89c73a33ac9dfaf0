// The settings' JSON: a round trip gives the same bits and the same text, left-out keys keep
// their defaults, and whatever cannot be taken is refused with the key named and the record
// left as it was.
#include <cmath>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "settings/settings.h"

namespace {

// Sends settings records through settings_to_json and settings_from_json, comparing accepted texts
// field for field and refused ones by their message. Texts that should be accepted go through
// read_back, which parses into a record whose ratio is already 2.5, so a parser that merely
// skipped a missing key would leave that 2.5 behind and fail the comparison. Its EXPECT_TRUE does
// not end the test, so after a failed parse the caller still gets a record and further mismatches
// can follow. Texts that should be refused are parsed directly, because those tests need the
// message and the record after the failure.
settings_s read_back(const std::string& text) {
  settings_s s;
  s.ratio = 2.5f;  // over something else than the defaults: a left-out key takes its default
  std::string why;
  EXPECT_TRUE(settings_from_json(text, &s, &why)) << why << "\n" << text;
  return s;
}

// Copies the float's representation, because == takes -0.0 and 0.0 as equal and so cannot prove
// that the bits survived. Going through memcpy avoids the undefined behaviour of reading a float
// through an integer pointer.
uint32_t bits(float v) {
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

settings_s unusual() {
  settings_s s;
  s.size_highlights = 7.25f;
  s.size_shadows = 33.0f;
  s.tone_gamma = 1.0f / 3.0f + 0.5f;  // no short decimal
  // One float step above 1.5, the low end of the range: a writer that rounds to a few digits would
  // bring back plain 1.5.
  s.ratio = std::nextafter(1.5f, 3.0f);
  // Equal to 0.0 under ==, so the round trip has to look at the sign bit separately.
  s.balance = -0.0f;
  s.speed = 0.002f;
  s.elongation = 4.0f;
  s.follow_edges = 12.5f;
  s.threshold = 0.1f;
  s.softness = 0.0f;
  s.invert = true;
  s.colors = SETTINGS_COLORS_GRADIENT;
  s.dark = 0xFF102030u;
  // The record keeps alpha in the top byte, while the text puts it last: this one is written as
  // "#ffeedd80".
  s.light = 0x80FFEEDDu;  // half transparent
  s.gradient_count = 3;
  s.gradient[0] = {0.0f, 0xFF1B2A49u};
  // Alpha is 0 here, yet the colour below it must come back too.
  s.gradient[1] = {0.3f, 0x00C0FFEEu};
  s.gradient[2] = {1.0f, 0xFFF4E3B2u};
  s.transparent_background = true;
  s.opacity = 66.6f;
  // Zero is a seed like any other: it must not be confused with an absent seed, which the text
  // writes as "random".
  s.seed = 0;
  s.line_weight = 12;
  s.detail = 0.9999f;
  s.line_color = 0xFF3D2B1Fu;
  s.paper_color = 0xFFFAF0E6u;
  return s;
}

TEST(SettingsJson, RoundTripGivesTheSameBitsAndText) {
  for (const settings_s& s : {settings_defaults(), unusual()}) {
    const std::string text = settings_to_json(s);
    const settings_s back = read_back(text);
    EXPECT_EQ(back, s) << text;
    // Writing the record again catches differences that the record's == may not see, such as a
    // lost minus sign.
    EXPECT_EQ(settings_to_json(back), text);
    EXPECT_EQ(bits(back.tone_gamma), bits(s.tone_gamma));
    EXPECT_EQ(std::signbit(back.balance), std::signbit(s.balance)) << text;
  }
}

TEST(SettingsJson, TextIsShortAndReadable) {
  const std::string text = settings_to_json(settings_defaults());
  // rfind with position 0 can match only at the very start, so a result of 0 means the text begins
  // with this prefix. It fixes the version as the first key and the indent as two spaces.
  EXPECT_EQ(text.rfind("{\n  \"version\": 1,\n  \"size-highlights\": 20.0,", 0), 0u) << text;
  for (const char* part :
       {"\"speed\": 0.04,", "\"detail\": 0.98,", "\"colours\": \"two-colours\"",
        "\"dark-colour\": \"#000000\"", "\"seed\": \"random\"", "\"line-weight\": 5,"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  const std::string other = settings_to_json(unusual());
  EXPECT_NE(other.find("\"light-colour\": \"#ffeedd80\""), std::string::npos) << other;
  // The float nearest 0.3 is not exactly 0.3, but the text must show the short form and not its
  // long expansion.
  EXPECT_NE(other.find("{\n      \"position\": 0.3,\n      \"colour\": \"#c0ffee00\"\n    }"),
            std::string::npos)
      << other;
}

TEST(SettingsJson, LeftOutKeysTakeTheirDefaults) {
  EXPECT_EQ(read_back("{}"), settings_defaults());
  EXPECT_EQ(read_back("{\"version\": 1}"), settings_defaults());
  settings_s want;
  want.speed = 0.01f;
  want.seed = 42;
  want.dark = 0xFFFF8800u;
  // Six hex digits carry no alpha, so the colour must come out opaque: "#FF8800" gives 0xFFFF8800.
  // The spaces and the newline around the object are accepted.
  EXPECT_EQ(read_back(" {\"speed\": 1e-2, \"seed\": 42, \"dark-colour\": \"#FF8800\"}\n"), want);
  // Windows editors may start a UTF-8 file with a byte order mark.
  EXPECT_EQ(read_back("\xEF\xBB\xBF{\"ratio\": 3}").ratio, 3.0f);
}

struct refused_s {
  const char* text;
  const char* message;  // the whole message, or its start when it ends in "..."
};

TEST(SettingsJson, WhatCannotBeTakenIsRefusedWithTheKeyNamed) {
  // Some cases depend on the order of the checks: with version 2 and an unknown key together, the
  // version is what gets reported. Version 1.0 is refused although it equals 1 as a number. The
  // seed 18446744073709551615 is the largest unsigned 64-bit value, and quoting it in full shows
  // that it did not wrap to -1.
  const refused_s cases[] = {
      {"{\"ratio\": 3.5}", "ratio 3.5 is out of range: use 1.5 to 3"},
      {"{\"ratio\": 1e300}", "ratio 1e+300 is out of range: use 1.5 to 3"},  // no float
      {"{\"ratio\": 1e400}", "not JSON: number overflow parsing '1e400'"},   // no double
      {"{\"ratio\": \"2\"}", "ratio must be a number"},
      {"{\"ratio\": null}", "ratio must be a number"},
      {"{\"invert\": 1}", "invert must be true or false"},
      {"{\"line-weight\": 2.5}", "line-weight must be a whole number: use 1 to 20"},
      {"{\"line-weight\": 21}", "line-weight 21 is out of range: use 1 to 20"},
      {"{\"seed\": -1}", "seed -1 is out of range: use 0 to 2147483647, or \"random\""},
      {"{\"seed\": 2147483648}",
       "seed 2147483648 is out of range: use 0 to 2147483647, or \"random\""},
      {"{\"seed\": 18446744073709551615}", "seed 18446744073709551615 is out of range: ..."},
      {"{\"seed\": \"any\"}", "seed must be a whole number: use 0 to 2147483647, or \"random\""},
      {"{\"colours\": \"rainbow\"}",
       "colours \"rainbow\" is no colour mode: use \"two-colours\", \"gradient\" or \"picture\""},
      {"{\"gradient\": {}}", "gradient must be a list of stops: ..."},
      {"{\"gradient\": [{\"position\": 0, \"colour\": \"#000000\"}]}",
       "gradient has 1 stop: use 2 to 5"},
      {"{\"gradient\": [{\"position\": 0, \"colour\": \"#000000\"}, {\"position\": 1}]}",
       "gradient stop 2 must hold a position and a colour: ..."},
      {"{\"gradient\": [{\"position\": 0, \"colour\": \"#000000\"}, {\"position\": 2, "
       "\"colour\": \"#ffffff\"}]}",
       "gradient stop 2: position 2 is out of range: use 0 to 1"},
      {"{\"gradient\": [{\"position\": 0.5, \"colour\": \"#000000\"}, {\"position\": 0.25, "
       "\"colour\": \"#ffffff\"}]}",
       "gradient stop 2: position 0.25 comes before stop 1's 0.5: ..."},
      {"{\"gradient\": [{\"position\": 0, \"colour\": \"#000000\", \"width\": 1}, {\"position\": "
       "1, \"colour\": \"#ffffff\"}]}",
       "gradient stop 1: unknown key \"width\" (a stop holds \"position\" and \"colour\")"},
      {"{\"gradient\": [{\"position\": 0, \"colour\": \"black\"}, {\"position\": 1, \"colour\": "
       "\"#ffffff\"}]}",
       "gradient stop 1: colour \"black\" is no colour: write \"#rrggbb\" or \"#rrggbbaa\""},
      {"{\"sizes\": 20}", "unknown setting \"sizes\""},
      {"{\"Ratio\": 2}", "unknown setting \"Ratio\""},
      {"{\"version\": 2, \"new-thing\": 1}", "version 2 is not one this vornix reads: it reads 1"},
      {"{\"version\": \"1\"}", "version \"1\" is not one this vornix reads: it reads 1"},
      {"{\"version\": 1.0}", "version 1.0 is not one this vornix reads: it reads 1"},
      {"[1, 2]", "settings are a JSON object: ..."},
      {"", "not JSON: ..."},
      {"{\"ratio\": 2,}", "not JSON: parse error at line 1, column 13: ..."},
      {"{\"ratio\": 2} x", "not JSON: ..."},
  };
  for (const auto& c : cases) {
    settings_s s = settings_defaults();
    // Moves the record off the defaults, so that a refusal which had already reset it would show
    // up in the comparison below.
    s.opacity = 50.0f;
    const settings_s before = s;
    std::string why;
    EXPECT_FALSE(settings_from_json(c.text, &s, &why)) << c.text;
    std::string want = c.message;
    // An expected text ending in "..." is compared without those three characters: "not JSON: ..."
    // has 13, so only the first 10 of the message must match.
    if (want.size() > 3 && want.compare(want.size() - 3, 3, "...") == 0)
      EXPECT_EQ(why.substr(0, want.size() - 3), want.substr(0, want.size() - 3)) << c.text;
    else
      EXPECT_EQ(why, want) << c.text;
    EXPECT_EQ(s, before) << c.text;
  }
}

TEST(SettingsJson, ColoursAreReadInEitherCaseWithAlphaLast) {
  const struct {
    const char* text;
    uint32_t argb;
  } good[] = {{"#ff8800", 0xFFFF8800u},
              {"#FF8800", 0xFFFF8800u},
              {"#ff880080", 0x80FF8800u},
              {"#00000000", 0x00000000u}};
  for (const auto& c : good) {
    const settings_s s = read_back(std::string("{\"light-colour\": \"") + c.text + "\"}");
    EXPECT_EQ(s.light, c.argb) << c.text;
  }
  // "#gg8800" and "#ff 880" have the right length, so they fail only if each character is checked;
  // the others have a wrong length or lack the "#".
  for (const char* bad : {"#ff880", "#ff8800800", "ff8800", "#gg8800", "#ff 880", "", "#"}) {
    settings_s s;
    std::string why;
    EXPECT_FALSE(settings_from_json(std::string("{\"light-colour\": \"") + bad + "\"}", &s, &why))
        << bad;
    EXPECT_EQ(why, std::string("light-colour \"") + bad +
                       "\" is no colour: write \"#rrggbb\" or \"#rrggbbaa\"");
  }
  settings_s s;
  std::string why;
  // A value of the wrong type gets the same message as a bad string, but appears without quotes.
  EXPECT_FALSE(settings_from_json("{\"dark-colour\": 255}", &s, &why));
  EXPECT_EQ(why, "dark-colour 255 is no colour: write \"#rrggbb\" or \"#rrggbbaa\"");
}

}  // namespace
