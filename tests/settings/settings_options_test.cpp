// The settings as the command line gives them: each kind of word read into the record, wrong
// words refused with the setting named and the record left alone, and the help of every
// option carrying its range and default.
#include <string>

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "settings/settings_internal.h"

namespace {

// Feeds settings_set one key and one word at a time, then holds the option table and the list of
// words against the same keys. Successive calls build up a single record, each changing the
// setting it names, so a test can set several and look at them together. The last test closes the
// circle: words set a record, settings_words turns it back into words, and those must rebuild an
// equal record from the defaults.
TEST(SettingsSet, EachKindOfWordIsReadIntoTheRecord) {
  settings_s s = settings_defaults();
  std::string why;
  ASSERT_TRUE(settings_set(&s, "ratio", "2.5", &why)) << why;
  ASSERT_TRUE(settings_set(&s, "line-weight", "7", &why)) << why;
  ASSERT_TRUE(settings_set(&s, "invert", "true", &why)) << why;
  ASSERT_TRUE(settings_set(&s, "colours", "picture", &why)) << why;
  ASSERT_TRUE(settings_set(&s, "dark-colour", "#10203080", &why)) << why;
  ASSERT_TRUE(settings_set(&s, "gradient", "0:#000000,0.25:#ff0000,1:#ffffff", &why)) << why;
  ASSERT_TRUE(settings_set(&s, "seed", "42", &why)) << why;
  EXPECT_EQ(s.ratio, 2.5f);
  EXPECT_EQ(s.line_weight, 7);
  EXPECT_TRUE(s.invert);
  EXPECT_EQ(s.colors, SETTINGS_COLORS_PICTURE);
  EXPECT_EQ(s.dark, 0x80102030u);
  ASSERT_EQ(s.gradient_count, 3);
  EXPECT_EQ(s.gradient[1].position, 0.25f);
  EXPECT_EQ(s.gradient[1].color, 0xFFFF0000u);
  EXPECT_EQ(s.seed, 42u);
  // The seed holds 42 at this point, so this proves that "random" clears a value already set.
  ASSERT_TRUE(settings_set(&s, "seed", "random", &why)) << why;
  EXPECT_FALSE(s.seed.has_value());
}

TEST(SettingsSet, WrongWordsAreNamedAndLeaveTheRecordAlone) {
  // The last column is only the start of the message, so a case may stop before the advice on what
  // to write instead. In the two cases with stray bytes, each bad byte turns into the three bytes
  // EF BF BD, the UTF-8 replacement character, which keeps the message valid UTF-8.
  const struct {
    const char* key;
    const char* word;
    const char* said;
  } cases[] = {
      {"ratio", "3.5", "ratio 3.5 is out of range: use 1.5 to 3"},
      {"ratio", "wide", "ratio must be a number"},
      {"ratio", "[2]", "ratio must be a number"},
      {"line-weight", "2.5", "line-weight must be a whole number: use 1 to 20"},
      {"invert", "yes", "invert must be true or false"},
      {"seed", "2147483648", "seed 2147483648 is out of range: use 0 to 2147483647, or \"random\""},
      {"gradient", "0:#000000,0.5", "gradient '0:#000000,0.5' is no list of stops"},
      {"gradient", "0.5:#000000,0.2:#ffffff", "gradient stop 2: position 0.2 comes before stop 1"},
      {"gradient", "0:#000000,x:#ffffff", "gradient stop 2: position must be a number 0 to 1"},
      {"dark-colour", "black", "dark-colour \"black\" is no colour"},
      // Bytes that are not UTF-8 (a script's Latin-1) are said, not thrown.
      {"dark-colour", "#\x96\xff", "dark-colour \"#\xef\xbf\xbd\xef\xbf\xbd\" is no colour"},
      {"colours", "tw\x96o", "colours \"tw\xef\xbf\xbdo\" is no colour mode"},
      {"stripes", "1", "unknown setting \"stripes\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " " + c.word);
    settings_s s = settings_defaults();
    std::string why;
    EXPECT_FALSE(settings_set(&s, c.key, c.word, &why));
    EXPECT_EQ(why.rfind(c.said, 0), 0u) << why;
    EXPECT_EQ(s, settings_defaults());
  }
}

TEST(SettingsOptions, EveryKeyIsAnOptionWhoseHelpEndsWithItsRangeAndDefault) {
  const auto options = settings_options();
  // The loop indexes both lists with the same i, so a difference in length has to end the test
  // here.
  ASSERT_EQ(options.size(), settings_keys().size());
  for (size_t i = 0; i < options.size(); ++i) {
    SCOPED_TRACE(options[i].key);
    EXPECT_STREQ(options[i].key, settings_keys()[i].key);
    EXPECT_EQ(options[i].help.back(), ')');
    EXPECT_NE(options[i].help.find("default "), std::string::npos);
    EXPECT_EQ(options[i].flag, settings_keys()[i].kind == SETTINGS_KIND_FLAG);
    const std::string key = options[i].key;
    // Exactly these four keys may carry the mark; a new key that has it must be added here as
    // well.
    EXPECT_EQ(options[i].lines, key == "line-weight" || key == "detail" || key == "line-colour" ||
                                    key == "paper-colour");
  }
  // Index 3 is the ratio's place in the key table, so a key inserted before it shifts this check
  // onto another option.
  EXPECT_NE(options[3].help.find("(1.5 to 3; default 2)"), std::string::npos) << options[3].help;
}

}  // namespace

namespace {

// The words say every setting that differs from the defaults, and only those: read back as
// the command line reads them, they give the same record.
TEST(SettingsWords, ReadBackAsOptionsTheyGiveTheSameSettings) {
  settings_s s = settings_defaults();
  EXPECT_TRUE(settings_words(s).empty());
  std::string why;
  // Each word differs from its default, since a setting left at its default would produce no
  // words. The middle stop is half transparent, so the gradient's word has to carry alpha too.
  for (const auto& [key, word] : std::vector<std::pair<std::string, std::string>>{
           {"ratio", "2.5"},
           {"follow-edges", "40"},
           {"invert", "true"},
           {"colours", "gradient"},
           {"gradient", "0:#102030,0.4:#ff800080,1:#ffffff"},
           {"light-colour", "#fafafa"},
           {"seed", "7"},
           {"detail", "0.97"}})
    ASSERT_TRUE(settings_set(&s, key, word, &why)) << key << ": " << why;
  const std::vector<std::string> words = settings_words(s);
  settings_s back = settings_defaults();
  // Each pass starts on an option name; one that takes a value also consumes the next word through
  // the ++i below.
  for (size_t i = 0; i < words.size(); i++) {
    ASSERT_EQ(words[i].rfind("--", 0), 0u) << words[i];
    const std::string key = words[i].substr(2);
    // A flag stands alone in the list, so its "true" is supplied here and no word is consumed.
    if (key == "invert") {
      ASSERT_TRUE(settings_set(&back, key, "true", &why)) << why;
      continue;
    }
    // Must come before the ++i on the next line, which would otherwise read past the end when the
    // last option lacks its value.
    ASSERT_LT(i + 1, words.size()) << key << " has no value";
    ASSERT_TRUE(settings_set(&back, key, words[++i], &why)) << key << ": " << why;
  }
  EXPECT_EQ(back, s);
  // Equality alone would not notice words for settings still at their defaults, as they read back
  // harmlessly; the count does: 7 × 2 + 1 = 15.
  EXPECT_EQ(words.size(), 15u) << "seven options with a value and one flag";
}

}  // namespace
