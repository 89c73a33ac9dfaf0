// UTF-8 and UTF-16 converted both ways: every script and the characters beyond the first plane
// exactly, the unpaired surrogates Windows names may hold through WTF-8, and bytes that are no
// UTF-8 as U+FFFD, one for each byte that starts nothing valid.
#include "base/utf8.h"

#include <string>

#include <gtest/gtest.h>

namespace {

struct text_case_s {
  const char* what;
  std::string utf8;
  std::u16string utf16;
};

TEST(Utf8, ValidTextConvertsExactlyBothWays) {
  const text_case_s cases[] = {
      {"empty", "", u""},
      {"plain letters", "picture.png", u"picture.png"},
      {"accents", "\xC3\xA9t\xC3\xA9 \xC3\x9F", u"\u00E9t\u00E9 \u00DF"},
      {"a CJK letter", "\xE7\x8C\xAB.png", u"\u732B.png"},
      {"an emoji (a surrogate pair)", "\xF0\x9F\x90\x88", u"\U0001F408"},
      {"the ends of each length", "\x7F\xDF\xBF\xEF\xBF\xBF\xF4\x8F\xBF\xBF",
       u"\u007F\u07FF\uFFFF\U0010FFFF"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_to_utf16(c.utf8), c.utf16) << c.what;
    EXPECT_EQ(utf8_from_utf16(c.utf16), c.utf8) << c.what;
  }
}

TEST(Utf8, UnpairedSurrogatesSurviveTheRoundTrip) {
  const std::u16string names[] = {
      std::u16string(1, char16_t(0xD83D)) + u".png",         // a high half alone
      u"a" + std::u16string(1, char16_t(0xDC08)),            // a low half alone
      std::u16string({char16_t(0xDC08), char16_t(0xD83D)}),  // the halves the wrong way round
  };
  for (const auto& name : names) {
    std::string narrow = utf8_from_utf16(name);
    EXPECT_EQ(utf8_to_utf16(narrow), name) << narrow;
  }
}

TEST(Utf8, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  const struct {
    const char* what;
    std::string bytes;
    std::u16string expected;
  } cases[] = {
      {"a stray continuation byte",
       "a\x80"
       "b",
       u"a\uFFFDb"},
      {"an overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"an overlong three-byte form", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
      {"a sequence cut off at the end", "x\xE7\x8C", u"x\uFFFD\uFFFD"},
      {"a sequence cut off by a letter",
       "\xE7\x8C"
       "a",
       u"\uFFFD\uFFFDa"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
      {"a byte no sequence starts with", "\xFF", u"\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_to_utf16(c.bytes), c.expected) << c.what;
}

}  // namespace
