// Pixel exchange with a hand-made host record: the rectangles in use, the planes asked for,
// the mapping of plane bytes to colour words and back, strides and depths.
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "plugin/host_exchange.h"

namespace {

// A host whose advanceState hands out fixed buffers of w × h pixels, three or four bytes
// each as the host delivers them.
struct fake_host_s {
  filter_record_s record{};
  big_document_s big{};
  std::vector<uint8_t> in, out;
  int32_t pixel_bytes = 4;
  int32_t stride = 0;
  int calls = 0;
  pi_err error = noErr;
};
fake_host_s* g_fake = nullptr;

pi_err fake_advance() {
  ++g_fake->calls;
  if (g_fake->error != noErr) return g_fake->error;
  g_fake->record.inData = g_fake->in.data();
  g_fake->record.outData = g_fake->out.data();
  g_fake->record.inRowBytes = g_fake->record.outRowBytes = g_fake->stride;
  return noErr;
}

class Exchange : public ::testing::Test {
 protected:
  // Byte b of pixel (x, y) in the in buffer is 16 b + x + 7 y; padding and out bytes 0xEE.
  void make(int32_t w, int32_t h, int32_t padding, int16_t planes, bool big,
            bool dummy_channels = true) {
    host_ = fake_host_s{};
    g_fake = &host_;
    host_.pixel_bytes = planes == 3 && !dummy_channels ? 3 : 4;
    host_.stride = host_.pixel_bytes * w + padding;
    host_.in.assign(size_t(host_.stride) * size_t(h), 0xEE);
    host_.out.assign(size_t(host_.stride) * size_t(h), 0xEE);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int b = 0; b < host_.pixel_bytes; ++b)
          host_.in[size_t(y * host_.stride + host_.pixel_bytes * x + b)] =
              uint8_t(16 * b + x + 7 * y);
    host_.record.planes = planes;
    host_.record.depth = 8;
    host_.record.supportsDummyChannels = dummy_channels ? 1 : 0;
    host_.record.advanceState = fake_advance;
    if (big) {
      host_.record.bigDocumentData = &host_.big;
      host_.big.PluginUsing32BitCoordinates = 1;
      host_.big.filterRect32 = {0, 0, h, w};
    }
    host_.record.filterRect = {0, 0, int16_t(h), int16_t(w)};
  }
  fake_host_s host_;
};

uint32_t word(const image_s* picture, uint32_t x, uint32_t y) {
  return picture->pixels[y * picture->width + x];
}

}  // namespace

TEST_F(Exchange, PlanesMapToRedGreenBlueAlphaWhateverTheirCount) {
  struct case_s {
    int16_t planes;
    bool dummy_channels;
    int16_t hi_plane, dummies;
  };
  const case_s cases[] = {
      {3, true, 2, 1},   // a dummy plane keeps every pixel four bytes wide
      {4, true, 3, 0},   // the transparency plane is the fourth byte
      {3, false, 2, 0},  // three bytes a pixel, opaque
      {4, false, 3, 0},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(testing::Message() << c.planes << " planes, dummy channels " << c.dummy_channels);
    make(5, 3, 0, c.planes, true, c.dummy_channels);
    int16_t result = 99;
    rect32_s r = host_filter_rect(&host_.record);
    image_s* picture = host_read_source(&host_.record, r, &result);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(result, noErr);
    EXPECT_EQ(host_.record.inLoPlane, 0);
    EXPECT_EQ(host_.record.inHiPlane, c.hi_plane);
    EXPECT_EQ(host_.record.outHiPlane, c.hi_plane);
    EXPECT_EQ(host_.record.inPostDummyPlanes, c.dummies);
    EXPECT_EQ(host_.record.outPostDummyPlanes, c.dummies);
    EXPECT_EQ(host_.record.inPreDummyPlanes, 0);
    EXPECT_EQ(host_.record.inputRate, 0x00010000);
    EXPECT_EQ(host_.record.maskRate, 0x00010000);
    // Byte 3 is the transparency plane, or the host's dummy plane: either way alpha. Without
    // a fourth byte the picture is opaque.
    const int32_t step = host_.pixel_bytes;
    const uint8_t* p = &host_.in[size_t(1 * host_.stride + step * 2)];
    const uint32_t alpha = step == 4 ? p[3] : 255;
    EXPECT_EQ(word(picture, 2, 1),
              (alpha << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);

    image_s* result_picture = image_new(5, 3);
    for (uint32_t i = 0; i < 15; ++i) result_picture->pixels[i] = 0xFF102030u + i;
    host_write_result(&host_.record, result_picture);
    const uint8_t* q = &host_.out[size_t(2 * host_.stride + step * 4)];
    EXPECT_EQ(q[0], 0x10);
    EXPECT_EQ(q[1], 0x20);
    EXPECT_EQ(q[2], 0x30 + 14);
    if (step == 4) {
      EXPECT_EQ(q[3], 0xFF) << "the result's alpha goes into plane 3 or the dummy plane";
    }
    image_release(result_picture);
    image_release(picture);
  }
}

TEST_F(Exchange, ThreePlanesWithoutDummyChannelsAreThreeBytesAPixelAndNoMore) {
  // Rows of 4 pixels, 3 bytes each, then 2 bytes of padding that must stay as they are; the
  // buffers end with the last pixel of the last row.
  make(4, 3, 2, 3, false, false);
  host_.in.resize(host_.in.size() - 2);
  host_.out.resize(host_.out.size() - 2);
  int16_t result = 0;
  image_s* picture = host_read_source(&host_.record, host_filter_rect(&host_.record), &result);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(host_.record.inHiPlane, 2);
  EXPECT_EQ(host_.record.inPostDummyPlanes, 0);
  EXPECT_EQ(host_.record.outPostDummyPlanes, 0);
  for (uint32_t y = 0; y < 3; ++y)
    for (uint32_t x = 0; x < 4; ++x)
      EXPECT_EQ(word(picture, x, y), 0xFF000000u | (uint32_t(x + 7 * y) << 16) |
                                         (uint32_t(16 + x + 7 * y) << 8) | (32 + x + 7 * y))
          << x << "," << y;

  image_s* result_picture = image_new(4, 3);
  for (uint32_t i = 0; i < 12; ++i) result_picture->pixels[i] = 0x80000000u | (i << 16) | 0x0102;
  host_write_result(&host_.record, result_picture);
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t b = 0; b < host_.stride && size_t(y * host_.stride + b) < host_.out.size(); ++b) {
      const uint8_t got = host_.out[size_t(y * host_.stride + b)];
      if (b >= 12) {
        EXPECT_EQ(got, 0xEE) << "padding of row " << y << " byte " << b << " was written";
        continue;
      }
      const uint32_t i = uint32_t(y * 4 + b / 3);
      const uint8_t expected[3] = {uint8_t(i), 0x01, 0x02};
      EXPECT_EQ(got, expected[b % 3]) << "row " << y << " byte " << b;
    }
  image_release(result_picture);
  image_release(picture);
}

TEST_F(Exchange, BytesBetweenRowsAreNeitherReadNorWritten) {
  make(3, 4, 5, 4, true);
  int16_t result = 0;
  image_s* picture = host_read_source(&host_.record, host_filter_rect(&host_.record), &result);
  ASSERT_NE(picture, nullptr);
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < 3; ++x)
      EXPECT_EQ(word(picture, x, y) & 0xFF, uint32_t(16 * 2 + x + 7 * y)) << x << "," << y;
  image_s* white = image_new(3, 4);
  for (uint32_t i = 0; i < 12; ++i) white->pixels[i] = 0xFFFFFFFF;
  host_write_result(&host_.record, white);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t b = 0; b < host_.stride; ++b)
      EXPECT_EQ(host_.out[size_t(y * host_.stride + b)], b < 12 ? 0xFF : 0xEE)
          << "row " << y << " byte " << b;
  image_release(white);
  image_release(picture);
}

TEST_F(Exchange, OtherDepthsReadAsZeroAndWriteNothing) {
  make(4, 2, 0, 4, true);
  host_.record.depth = 16;
  int16_t result = 0;
  image_s* picture = host_read_source(&host_.record, host_filter_rect(&host_.record), &result);
  ASSERT_NE(picture, nullptr);
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(picture->pixels[i], 0u);
  image_s* white = image_new(4, 2);
  for (uint32_t i = 0; i < 8; ++i) white->pixels[i] = 0xFFFFFFFF;
  host_write_result(&host_.record, white);
  for (uint8_t b : host_.out) ASSERT_EQ(b, 0xEE);
  image_release(white);
  image_release(picture);
}

TEST_F(Exchange, RectanglesGoThroughThirtyTwoBitsOnlyWhenInUse) {
  struct case_s {
    bool big;
    int32_t flag;
    bool expect_32;
  };
  for (const case_s& c : {case_s{true, 1, true}, case_s{true, 0, false}, case_s{false, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "big " << c.big << " flag " << c.flag);
    make(6, 4, 0, 4, c.big);
    host_.big.PluginUsing32BitCoordinates = c.flag;
    host_.big.filterRect32 = {100, 200, 104, 206};
    host_.record.filterRect = {1, 2, 5, 8};
    rect32_s r = host_filter_rect(&host_.record);
    EXPECT_EQ(r.left, c.expect_32 ? 200 : 2);
    EXPECT_EQ(rect32_width(r), 6);
    EXPECT_EQ(rect32_height(r), 4);
    host_.record.haveMask = 1;
    int16_t result = 0;
    image_s* picture = host_read_source(&host_.record, r, &result);
    image_release(picture);
    if (c.expect_32) {
      EXPECT_EQ(host_.big.inRect32.left, 200);
      EXPECT_EQ(host_.big.outRect32.bottom, 104);
      EXPECT_EQ(host_.big.maskRect32.right, 206);
      EXPECT_EQ(host_.record.inRect.left, 0) << "the 16-bit rectangle was written too";
    } else {
      EXPECT_EQ(host_.record.inRect.left, 2);
      EXPECT_EQ(host_.record.outRect.bottom, 5);
      EXPECT_EQ(host_.record.maskRect.right, 8);
      EXPECT_EQ(host_.big.inRect32.left, 0);
    }
  }
}

TEST_F(Exchange, MaskRectangleIsAskedForOnlyWithAMask) {
  make(2, 2, 0, 4, true);
  host_.big.maskRect32 = {9, 9, 9, 9};
  int16_t result = 0;
  image_release(host_read_source(&host_.record, host_filter_rect(&host_.record), &result));
  EXPECT_EQ(host_.big.maskRect32.top, 9);
  host_.record.haveMask = 1;
  image_release(host_read_source(&host_.record, host_filter_rect(&host_.record), &result));
  EXPECT_EQ(host_.big.maskRect32.top, 0);
  EXPECT_EQ(host_.big.maskRect32.right, 2);
}

TEST_F(Exchange, AdvanceStateErrorIsTheResultAndNothingIsRead) {
  make(2, 2, 0, 4, true);
  host_.error = -4321;
  int16_t result = 0;
  EXPECT_EQ(host_read_source(&host_.record, host_filter_rect(&host_.record), &result), nullptr);
  EXPECT_EQ(result, -4321);
  EXPECT_EQ(host_.calls, 1);
}

TEST_F(Exchange, OnePixelAndAPictureLargerThanTheOutRectangle) {
  make(1, 1, 0, 4, true);
  int16_t result = 0;
  image_s* picture = host_read_source(&host_.record, host_filter_rect(&host_.record), &result);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(image_width(picture), 1u);
  EXPECT_EQ(picture->pixels[0], 0x30001020u);
  image_release(picture);

  // A picture bigger than the out rectangle never writes past the host's buffer.
  image_s* big = image_new(8, 8);
  for (uint32_t i = 0; i < 64; ++i) big->pixels[i] = 0x01020304;
  host_write_result(&host_.record, big);
  EXPECT_EQ(host_.out.size(), 4u);
  EXPECT_EQ(host_.out[0], 0x02);
  EXPECT_EQ(host_.out[3], 0x01);
  image_release(big);
}
