// Luminance and per-byte blends of colour words.
#include "image/color.h"

#include <cstdint>

#include <gtest/gtest.h>

namespace {

// Grey words check that the three weights add up to one: 0x80 is 128, and 128 / 255 = 0.50196. Two
// white words that differ only in alpha must give the same luma.
TEST(ColorLuma, WeightsGreenRedBlueAndIgnoresAlpha) {
  struct case_s {
    uint32_t word;
    float luma;
  };
  const case_s cases[] = {
      {0xFF808080u, 0.50196081f}, {0xFFFF0000u, 0.299f}, {0xFF00FF00u, 0.587f},
      {0xFF0000FFu, 0.114f},      {0xFFFFFFFFu, 1.0f},   {0x00FFFFFFu, 1.0f},
      {0xFF000000u, 0.0f},        {0x00000000u, 0.0f},   {0x80000000u, 0.0f},
  };
  for (const case_s& c : cases) {
    EXPECT_EQ(color_luma(c.word), c.luma) << std::hex << "word 0x" << c.word;
  }
}

TEST(ColorLuma, SumIsFormedInDoubleThenRounded) {
  // Exactly the double sum rounded once; a float sum would differ in the last bit for some.
  for (uint32_t v = 0; v < 256; v += 5) {
    // The factors 7 and 13, cut to a byte, make the channels differ: v = 40 gives red 40, green
    // 280 - 256 = 24 and blue 520 - 512 = 8.
    uint32_t word = 0xFF000000u | (v << 16) | (((v * 7) & 0xFF) << 8) | ((v * 13) & 0xFF);
    double r = v, g = (v * 7) & 0xFF, b = (v * 13) & 0xFF;
    // The terms are added in the order green, red, blue; double addition rounds at each step, so
    // another order could change the result.
    float expected = static_cast<float>(g * (0.587 / 255) + r * (0.299 / 255) + b * (0.114 / 255));
    EXPECT_EQ(color_luma(word), expected) << std::hex << "word 0x" << word;
  }
}

TEST(ColorLerp, BlendsEachByteAndTruncates) {
  struct case_s {
    const char* what;
    uint32_t result;
    uint32_t expected;
  };
  // Worked by hand: 0x48 is 72, and 72 · 0.875 = 63 = 0x3f; 0x60 is 96, and 96 + 159 · 0.125 =
  // 115.875, cut to 115 = 0x73. Darkening and lightening keep the opaque alpha, while color_lerp
  // blends it like the other bytes.
  const case_s cases[] = {
      {"darken 0xff484848 by 0.125", color_darken(0xff484848u, 0.125f), 0xff3f3f3fu},
      {"lighten 0xff606060 by 0.125", color_lighten(0xff606060u, 0.125f), 0xff737373u},
      {"darken 0xff484848 by 0.2", color_darken(0xff484848u, 0.2f), 0xff393939u},
      {"darken 0xff484848 by 0.1", color_darken(0xff484848u, 0.1f), 0xff404040u},
      {"t = 0 gives a", color_lerp(0x12345678u, 0x9abcdef0u, 0.0f), 0x12345678u},
      {"t = 1 gives b", color_lerp(0x12345678u, 0x9abcdef0u, 1.0f), 0x9abcdef0u},
      {"alpha is blended too", color_lerp(0x00000000u, 0xffffffffu, 0.5f), 0x7f7f7f7fu},
      {"bytes stay apart", color_lerp(0xff000000u, 0x00ff00ffu, 0.5f), 0x7f7f007fu},
      {"truncation, not rounding", color_lerp(0x00000000u, 0x000000ffu, 0.999f), 0x000000feu},
      {"downward blend truncates toward zero", color_lerp(0x000000ffu, 0x00000000u, 0.999f),
       0x00000000u},
  };
  for (const case_s& c : cases) {
    EXPECT_EQ(c.result, c.expected)
        << c.what << std::hex << ": got 0x" << c.result << ", want 0x" << c.expected;
  }
}

}  // namespace
