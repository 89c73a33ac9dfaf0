// Drawable components to colour words and back: each layout's byte order, grey spread and
// taken back, missing alpha read as opaque, and alpha written only when asked.
#include "gimp/gimp_pixels.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "support/compare.h"

namespace {

// One channel layout with two pixels' worth of component bytes in memory order. Two pixels, not
// one, so that a wrong step from pixel to pixel shows in the second word.
struct layout_case_s {
  int channels;
  std::vector<uint8_t> bytes;  // two pixels
  // Alpha sits in the top byte, then red, green and blue: the four-channel bytes 01 02 03 40 read
  // as 0x40010203.
  uint32_t words[2];           // what they read as
};

// In the two-channel row the second pixel has alpha 0 yet must still read as 0x00E0E0E0: its grey
// is not dropped or scaled by alpha.
const layout_case_s LAYOUTS[] = {
    {1, {0x10, 0xE0}, {0xFF101010, 0xFFE0E0E0}},
    {2, {0x10, 0x80, 0xE0, 0x00}, {0x80101010, 0x00E0E0E0}},
    {3, {0x01, 0x02, 0x03, 0xA1, 0xA2, 0xA3}, {0xFF010203, 0xFFA1A2A3}},
    {4, {0x01, 0x02, 0x03, 0x40, 0xA1, 0xA2, 0xA3, 0xC0}, {0x40010203, 0xC0A1A2A3}},
};

TEST(GimpPixels, EachLayoutReadsAsTheFileDecoderWouldGiveIt) {
  for (const layout_case_s& c : LAYOUTS) {
    // No expected word is zero, so a pixel left unwritten fails the comparison.
    std::vector<uint32_t> words(2, 0);
    gimp_pixels_unpack(c.bytes.data(), c.channels, 2, words.data());
    EXPECT_TRUE(test_same_bits(words, {c.words[0], c.words[1]}, 2)) << c.channels << " channels";
  }
}

TEST(GimpPixels, PackingWritesColourAndLeavesAlphaAsItWas) {
  // Grey results (the pattern, the drawing): grey layouts take the red byte.
  const uint32_t result[2] = {0xFF5A5A5A, 0xFFC3C3C3};
  struct pack_case_s {
    int channels;
    std::vector<uint8_t> before, after;
  } cases[] = {
      {1, {0x10, 0xE0}, {0x5A, 0xC3}},
      {2, {0x10, 0x80, 0xE0, 0x00}, {0x5A, 0x80, 0xC3, 0x00}},
      {3, {1, 2, 3, 4, 5, 6}, {0x5A, 0x5A, 0x5A, 0xC3, 0xC3, 0xC3}},
      {4, {1, 2, 3, 0x40, 5, 6, 7, 0x07}, {0x5A, 0x5A, 0x5A, 0x40, 0xC3, 0xC3, 0xC3, 0x07}},
  };
  for (const pack_case_s& c : cases) {
    // Packing works in place, so each run needs its own copy; the alpha expected in "after" is
    // whatever "before" held.
    std::vector<uint8_t> bytes = c.before;
    gimp_pixels_pack(result, 2, c.channels, bytes.data());
    EXPECT_EQ(bytes, c.after) << c.channels << " channels";

    std::vector<float> values(c.before.begin(), c.before.end());
    // Start and expected values come from the same division by 255.0f, so exact equality is fair:
    // an alpha of 0x80 / 255 must come back with the very same bits.
    for (float& v : values) v /= 255.0f;
    gimp_pixels_pack_float(result, 2, c.channels, values.data());
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(values[i], float(c.after[i]) / 255.0f) << c.channels << " channels, float " << i;
  }
}

// See-through results: the words' alpha replaces the layer's where the layout has alpha, and
// a layout without alpha takes the colour alone.
TEST(GimpPixels, WithAlphaTheWordsAlphaIsWrittenWhereTheLayoutHasIt) {
  // The second word's colour bytes differ, which shows what a grey layout picks: 0xFF102030 must
  // give 0x10, its red, not a mean of the three.
  const uint32_t result[2] = {0x205A5A5A, 0xFF102030};
  struct pack_case_s {
    int channels;
    std::vector<uint8_t> before, after;
  } cases[] = {
      {1, {0x10, 0xE0}, {0x5A, 0x10}},
      {2, {0x10, 0x80, 0xE0, 0x00}, {0x5A, 0x20, 0x10, 0xFF}},
      {3, {1, 2, 3, 4, 5, 6}, {0x5A, 0x5A, 0x5A, 0x10, 0x20, 0x30}},
      {4, {1, 2, 3, 0x40, 5, 6, 7, 0x07}, {0x5A, 0x5A, 0x5A, 0x20, 0x10, 0x20, 0x30, 0xFF}},
  };
  for (const pack_case_s& c : cases) {
    std::vector<uint8_t> bytes = c.before;
    gimp_pixels_pack(result, 2, c.channels, bytes.data(), true);
    EXPECT_EQ(bytes, c.after) << c.channels << " channels";

    // Not divided by 255 here: with alpha written, every component is replaced, so a leftover such
    // as 128.0 would fail the check.
    std::vector<float> values(c.before.begin(), c.before.end());
    gimp_pixels_pack_float(result, 2, c.channels, values.data(), true);
    for (size_t i = 0; i < values.size(); ++i)
      EXPECT_EQ(values[i], float(c.after[i]) / 255.0f) << c.channels << " channels, float " << i;
  }
}

TEST(GimpPixels, ColourPixelsKeepTheirOwnOrder) {
  // Alpha 0x80 in the word and 0x99 in the bytes differ on purpose, so the last check can tell
  // which of them was kept.
  const uint32_t result[1] = {0x80123456};
  uint8_t bytes[4] = {0, 0, 0, 0x99};
  gimp_pixels_pack(result, 1, 4, bytes);
  EXPECT_EQ(bytes[0], 0x12);
  EXPECT_EQ(bytes[1], 0x34);
  EXPECT_EQ(bytes[2], 0x56);
  EXPECT_EQ(bytes[3], 0x99) << "alpha comes from the drawable, not the result";
}

TEST(GimpPixels, OnlyOneToFourChannelsAreSupported) {
  for (int channels : {0, 5, -1}) EXPECT_FALSE(gimp_pixels_supported(channels)) << channels;
  for (int channels : {1, 2, 3, 4}) EXPECT_TRUE(gimp_pixels_supported(channels)) << channels;
}

}  // namespace
