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
  // Value-initialised, so a rectangle or plane field the filter never sets still reads zero.
  // Several tests take that zero as proof that a field was left alone.
  filter_record_s record{};
  // Reached by the filter only through record.bigDocumentData, which make() sets for big hosts and
  // leaves null otherwise.
  big_document_s big{};
  // What advanceState hands out as inData and outData. The vectors must not be resized between
  // that call and the last use of those pointers, because a reallocation would leave the record
  // pointing at freed memory.
  std::vector<uint8_t> in, out;
  int32_t pixel_bytes = 4;
  // Bytes from the start of one row to the next, padding included. It serves both buffers.
  int32_t stride = 0;
  // Calls of advanceState, failed ones included, so a test can tell a refusal made before asking
  // the host from an error the host returned.
  int calls = 0;
  // Anything but noErr makes fake_advance fail with this code.
  pi_err error = noErr;
};
// The callback takes no arguments, so it finds its host through this pointer. make() and
// make_layer() set it anew, since each test runs on its own fixture object.
fake_host_s* g_fake = nullptr;

// Hands over the whole buffers whatever rectangle the record asks for. A test must therefore ask
// for a rectangle of the size it gave make(), or the rows would not line up. On an error it
// returns before touching the pointers, so the record keeps the old ones.
pi_err fake_advance() {
  ++g_fake->calls;
  if (g_fake->error != noErr) return g_fake->error;
  g_fake->record.inData = g_fake->in.data();
  g_fake->record.outData = g_fake->out.data();
  g_fake->record.inRowBytes = g_fake->record.outRowBytes = g_fake->stride;
  return noErr;
}

// A test first lays out a host with make() or make_layer(), then reads with host_read_source and
// writes with host_write_result. The order matters: the read is what fills in the output pointer,
// row bytes and rectangle that the write goes by, unless the test sets them by hand.
class Exchange : public ::testing::Test {
 protected:
  // Byte b of pixel (x, y) in the in buffer is 16 b + x + 7 y; padding and out bytes 0xEE.
  void make(int32_t w, int32_t h, int32_t padding, int16_t planes, bool big,
            bool dummy_channels = true) {
    // Starts from a blank host, so that loops over cases can call this once per case with nothing
    // left from the case before. Changes a test makes to the record must come after this call.
    host_ = fake_host_s{};
    g_fake = &host_;
    // Only three planes without dummy channels give three bytes a pixel; with a dummy plane, or
    // with transparency, a pixel takes four.
    host_.pixel_bytes = planes == 3 && !dummy_channels ? 3 : 4;
    // For example, 3 pixels of 4 bytes with 5 bytes of padding make a stride of 17.
    host_.stride = host_.pixel_bytes * w + padding;
    host_.in.assign(size_t(host_.stride) * size_t(h), 0xEE);
    host_.out.assign(size_t(host_.stride) * size_t(h), 0xEE);
    // The pattern tells planes, columns and rows apart: pixel (2, 1) holds 9, 25, 41 and, if there
    // is a fourth byte, 57. Swapped planes or a wrong stride therefore change the words read.
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x)
        for (int b = 0; b < host_.pixel_bytes; ++b)
          host_.in[size_t(y * host_.stride + host_.pixel_bytes * x + b)] =
              uint8_t(16 * b + x + 7 * y);
    host_.record.planes = planes;
    host_.record.imageMode = PI_MODE_RGB;
    host_.record.depth = 8;
    host_.record.supportsDummyChannels = dummy_channels ? 1 : 0;
    host_.record.advanceState = fake_advance;
    // The sides are in the order top, left, bottom, right, so the height comes before the width
    // here and in the 16-bit rectangle below.
    if (big) {
      host_.record.bigDocumentData = &host_.big;
      host_.big.PluginUsing32BitCoordinates = 1;
      host_.big.filterRect32 = {0, 0, h, w};
    }
    // Filled in for big hosts too, as the filter has to choose between the two by the flag and not
    // by which one is empty.
    host_.record.filterRect = {0, 0, int16_t(h), int16_t(w)};
  }
  // A w × h layer in `mode` with `planes` planes, depth 8 or 16, holding samples (planes
  // per pixel, rows top first) in the layout the filter must ask for: no dummy planes, no
  // padding. The out buffer starts as 0xEE bytes.
  void make_layer(int16_t mode, int16_t planes, int32_t depth, int32_t w, int32_t h,
                  const std::vector<uint32_t>& samples) {
    host_ = fake_host_s{};
    g_fake = &host_;
    // Set here for put() and get(), which turn a sample's index into a byte offset with it: 1 at
    // depth 8, 2 at depth 16. It must be set before the samples are stored below.
    bytes_ = depth / 8;
    host_.pixel_bytes = planes * bytes_;
    host_.stride = host_.pixel_bytes * w;
    host_.in.assign(size_t(host_.stride) * size_t(h), 0);
    host_.out.assign(host_.in.size(), 0xEE);
    // Samples run plane by plane within a pixel, then by column, then by row, so sample i belongs
    // to pixel i / planes.
    for (size_t i = 0; i < samples.size(); ++i) put(host_.in, i, samples[i]);
    host_.record.planes = planes;
    host_.record.imageMode = mode;
    host_.record.depth = depth;
    // Dummy channels are on offer, so a filter that asked for one where these layers need none
    // would show up in the plane counts.
    host_.record.supportsDummyChannels = 1;
    host_.record.advanceState = fake_advance;
    host_.record.filterRect = {0, 0, int16_t(h), int16_t(w)};
  }
  // Sample i of a buffer in the layer's layout.
  void put(std::vector<uint8_t>& buffer, size_t i, uint32_t v) const {
    if (bytes_ == 1) {
      buffer[i] = uint8_t(v);
    } else {
      const uint16_t w = uint16_t(v);
      // Copied bytewise, because the buffer is an array of bytes and reading or writing it through
      // a uint16_t pointer would break the aliasing rules. The sample is in the machine's own byte
      // order.
      std::memcpy(&buffer[2 * i], &w, 2);
    }
  }
  uint32_t get(const std::vector<uint8_t>& buffer, size_t i) const {
    if (bytes_ == 1) return buffer[i];
    uint16_t w;
    std::memcpy(&w, &buffer[2 * i], 2);
    return w;
  }

  fake_host_s host_;
  int32_t bytes_ = 1;
};

// Pictures have no row padding, so the width is the stride. A word is 0xAARRGGBB.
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
    // Width and height differ, so an exchange of the two would be noticed.
    make(5, 3, 0, c.planes, true, c.dummy_channels);
    // Starts as something other than noErr, so the check below proves that the read sets it on
    // success as well.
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
    // Pixel (2, 1). At four bytes a pixel the offset is 20 + 8 = 28 and the bytes 9, 25, 41, 57
    // make the word 0x39091929.
    const uint8_t* p = &host_.in[size_t(1 * host_.stride + step * 2)];
    const uint32_t alpha = step == 4 ? p[3] : 255;
    EXPECT_EQ(word(picture, 2, 1),
              (alpha << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2]);

    image_s* result_picture = image_new(5, 3);
    // Adding i up to 14 changes only the blue byte, from 0x30 to 0x3E, so blue tells which pixel
    // was written where.
    for (uint32_t i = 0; i < 15; ++i) result_picture->pixels[i] = 0xFF102030u + i;
    host_write_result(&host_.record, result_picture);
    // The last pixel, (4, 2), is number 2 * 5 + 4 = 14, which is why blue is expected to be 0x30 +
    // 14.
    const uint8_t* q = &host_.out[size_t(2 * host_.stride + step * 4)];
    EXPECT_EQ(q[0], 0x10);
    EXPECT_EQ(q[1], 0x20);
    EXPECT_EQ(q[2], 0x30 + 14);
    // The transparency plane gets the source's alpha back; a dummy plane, whose bytes the
    // host drops, the result's.
    if (c.planes == 4) {
      // The source byte here is 48 + 4 + 14 = 66, which cannot be mistaken for the 0xFF alpha of
      // the result picture.
      EXPECT_EQ(q[3], host_.in[size_t(2 * host_.stride + step * 4 + 3)]);
    } else if (step == 4) {
      EXPECT_EQ(q[3], 0xFF);
    }
    image_release(result_picture);
    image_release(picture);
  }
}

TEST_F(Exchange, ThreePlanesWithoutDummyChannelsAreThreeBytesAPixelAndNoMore) {
  // Rows of 4 pixels, 3 bytes each, then 2 bytes of padding that must stay as they are; the
  // buffers end with the last pixel of the last row.
  make(4, 3, 2, 3, false, false);
  // A row takes 12 + 2 = 14 bytes, three rows 42. Cut to 40, the buffers end at 2 * 14 + 12, so a
  // filter that handled the last row by its full stride would run past the end.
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
  // Red carries the pixel's number, green and blue are fixed. The alpha of 0x80 has no plane to go
  // to and must not turn up among the bytes.
  for (uint32_t i = 0; i < 12; ++i) result_picture->pixels[i] = 0x80000000u | (i << 16) | 0x0102;
  host_write_result(&host_.record, result_picture);
  // The second condition on b ends the last row at byte 12, where the shortened buffer stops; the
  // other rows are checked through their padding.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t b = 0; b < host_.stride && size_t(y * host_.stride + b) < host_.out.size(); ++b) {
      const uint8_t got = host_.out[size_t(y * host_.stride + b)];
      if (b >= 12) {
        EXPECT_EQ(got, 0xEE) << "padding of row " << y << " byte " << b << " was written";
        continue;
      }
      // Three bytes a pixel: b / 3 is the column and b % 3 the plane, so byte 7 of row 1 is green
      // of pixel 6.
      const uint32_t i = uint32_t(y * 4 + b / 3);
      const uint8_t expected[3] = {uint8_t(i), 0x01, 0x02};
      EXPECT_EQ(got, expected[b % 3]) << "row " << y << " byte " << b;
    }
  image_release(result_picture);
  image_release(picture);
}

TEST_F(Exchange, BytesBetweenRowsAreNeitherReadNorWritten) {
  // Rows are 12 bytes of pixels and 5 of padding. Code that took 12 for the stride would find row
  // 1 starting in the 0xEE bytes.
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
    for (int32_t b = 0; b < host_.stride; ++b) {
      // Four planes, so b / 4 is the column and the fourth byte keeps the source's value, 48 + x +
      // 7 y. The value is meaningless in the padding, where the check below does not use it.
      const uint8_t source_alpha = uint8_t(16 * 3 + b / 4 + 7 * y);
      EXPECT_EQ(host_.out[size_t(y * host_.stride + b)], b >= 12      ? 0xEE
                                                         : b % 4 == 3 ? source_alpha
                                                                      : 0xFF)
          << "row " << y << " byte " << b;
    }
  image_release(white);
  image_release(picture);
}

TEST_F(Exchange, RectanglesGoThroughThirtyTwoBitsOnlyWhenInUse) {
  struct case_s {
    bool big;
    int32_t flag;
    bool expect_32;
  };
  // Three hosts: one that uses 32-bit rectangles, one that has the structure but does not use it,
  // and one without the structure. Having the structure alone must not switch the filter over.
  for (const case_s& c : {case_s{true, 1, true}, case_s{true, 0, false}, case_s{false, 0, false}}) {
    SCOPED_TRACE(testing::Message() << "big " << c.big << " flag " << c.flag);
    make(6, 4, 0, 4, c.big);
    // make() has just set the flag to 1, so the case's value has to be put in after it.
    host_.big.PluginUsing32BitCoordinates = c.flag;
    // The two rectangles lie in different places, so the left side tells which was taken, but both
    // are 6 wide and 4 high to match the buffers.
    host_.big.filterRect32 = {100, 200, 104, 206};
    host_.record.filterRect = {1, 2, 5, 8};
    rect32_s r = host_filter_rect(&host_.record);
    EXPECT_EQ(r.left, c.expect_32 ? 200 : 2);
    EXPECT_EQ(rect32_width(r), 6);
    EXPECT_EQ(rect32_height(r), 4);
    // Without a mask the mask rectangle would not be set, and the checks on it below would fail.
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
  // Marks the rectangle with a value the filter would not ask for, so that an untouched rectangle
  // differs from one set to the filter rectangle, whose top is 0.
  host_.big.maskRect32 = {9, 9, 9, 9};
  int16_t result = 0;
  image_release(host_read_source(&host_.record, host_filter_rect(&host_.record), &result));
  EXPECT_EQ(host_.big.maskRect32.top, 9);
  // The same record is read again with only the mask added, so the change in the rectangle can
  // come from nothing else.
  host_.record.haveMask = 1;
  image_release(host_read_source(&host_.record, host_filter_rect(&host_.record), &result));
  EXPECT_EQ(host_.big.maskRect32.top, 0);
  EXPECT_EQ(host_.big.maskRect32.right, 2);
}

TEST_F(Exchange, AdvanceStateErrorIsTheResultAndNothingIsRead) {
  make(2, 2, 0, 4, true);
  host_.error = -4321;
  int16_t result = 0;
  // The host's code comes back unchanged with a null picture, so there is nothing to release. The
  // single call counted below shows that the failed request is not repeated.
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
  // Pixel (0, 0) holds the bytes 0, 16, 32 and 48: red 0x00, green 0x10, blue 0x20 and alpha 0x30.
  EXPECT_EQ(picture->pixels[0], 0x30001020u);
  image_release(picture);

  // A picture bigger than the out rectangle never writes past the host's buffer.
  image_s* big = image_new(8, 8);
  for (uint32_t i = 0; i < 64; ++i) big->pixels[i] = 0x01020304;
  // The output rectangle is still the one pixel set by the read above. The picture that was read
  // is already released, as the write takes the source's alpha from the host's input buffer.
  host_write_result(&host_.record, big);
  EXPECT_EQ(host_.out.size(), 4u);
  // Red of the picture's first pixel. Its alpha, 0x01, gives way to the source's 0x30 in the last
  // byte.
  EXPECT_EQ(host_.out[0], 0x02);
  EXPECT_EQ(host_.out[3], 0x30) << "the source's alpha";
  image_release(big);
}

TEST_F(Exchange, GreyAndSixteenBitLayersExchangeTheirOwnPlanes) {
  struct case_s {
    const char* what;
    int16_t mode, planes;
    int32_t depth;
  };
  const case_s cases[] = {
      {"Gray", PI_MODE_GRAYSCALE, 1, 8},
      {"Gray with transparency", PI_MODE_GRAYSCALE, 2, 8},
      {"Gray16", PI_MODE_GRAY16, 1, 16},
      {"Gray16 with transparency", PI_MODE_GRAY16, 2, 16},
      {"RGB48", PI_MODE_RGB48, 3, 16},
      {"RGB48 with transparency", PI_MODE_RGB48, 4, 16},
      {"RGB48 from an older host", PI_MODE_RGB48, 3, 0},
  };
  constexpr int32_t W = 3, H = 2;
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken from the mode and not from the depth, since one case reports depth 0 although its
    // samples are 16 bits wide.
    const bool sixteen = c.mode == PI_MODE_GRAY16 || c.mode == PI_MODE_RGB48;
    // Also the index of the transparency plane, if there is one: plane 1 after grey, plane 3 after
    // red, green and blue.
    const int32_t colours = c.mode == PI_MODE_GRAYSCALE || c.mode == PI_MODE_GRAY16 ? 1 : 3;
    // Byte v of each sample, stored at 16 bits as the middle of that byte's range.
    auto byte_of = [](int32_t x, int32_t y, int32_t plane) {
      // At most 40 * 3 + 10 * 2 + 60 + 5 = 205, so it fits a byte. At 16 bits a 5 is stored as 5 *
      // 128 + 64 = 704, which reads back as 704 * 255 / 32768 = 5.48, rounded to 5.
      return 40 * plane + 10 * x + 60 * y + 5;
    };
    std::vector<uint32_t> samples;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        for (int32_t plane = 0; plane < c.planes; ++plane)
          samples.push_back(sixteen ? uint32_t(byte_of(x, y, plane) * 128 + 64)
                                    : uint32_t(byte_of(x, y, plane)));
    // The buffers need the true sample width, so the case with depth 0 is laid out at 16 bits.
    make_layer(c.mode, c.planes, sixteen ? 16 : c.depth, W, H, samples);
    // Only now does the record get the depth the case reports, which may be 0; the layout above
    // stays as it is.
    host_.record.depth = c.depth;

    int16_t result = 99;
    image_s* picture = host_read_source(&host_.record, host_filter_rect(&host_.record), &result);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(result, noErr);
    EXPECT_EQ(host_.record.inLoPlane, 0);
    EXPECT_EQ(host_.record.inHiPlane, c.planes - 1);
    EXPECT_EQ(host_.record.outHiPlane, c.planes - 1);
    EXPECT_EQ(host_.record.inPostDummyPlanes, 0) << "a dummy plane only pads 8-bit RGB";
    EXPECT_EQ(host_.record.outPostDummyPlanes, 0);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const uint32_t red = uint32_t(byte_of(x, y, 0));
        // Grey has one colour plane, which is repeated in red, green and blue.
        const uint32_t green = uint32_t(byte_of(x, y, colours == 3 ? 1 : 0));
        const uint32_t blue = uint32_t(byte_of(x, y, colours == 3 ? 2 : 0));
        const uint32_t alpha = c.planes > colours ? uint32_t(byte_of(x, y, colours)) : 255;
        EXPECT_EQ(word(picture, uint32_t(x), uint32_t(y)),
                  alpha << 24 | red << 16 | green << 8 | blue)
            << x << "," << y;
      }

    // Black and white, one colour, and at (2, 1) the source's own colour.
    image_s* drawn = image_new(W, H);
    for (int32_t i = 0; i < W * H; ++i) drawn->pixels[i] = i % 2 ? 0xFFFFFFFFu : 0xFF000000u;
    drawn->pixels[1] = 0x80102030u;
    // Pixel 5 is (2, 1). It is given the very word that was read, so the write must leave its
    // samples as they were and not rebuild them from bytes.
    drawn->pixels[5] = word(picture, 2, 1);
    host_write_result(&host_.record, drawn);
    // White at 16 bits is 32768, not 65535 or 32767.
    const uint32_t full = sixteen ? 32768 : 255;
    for (int32_t i = 0; i < W * H; ++i) {
      const int32_t x = i % W, y = i / W;
      for (int32_t plane = 0; plane < c.planes; ++plane) {
        const size_t at = size_t(i * c.planes + plane);
        uint32_t expected = i % 2 ? full : 0;
        if (plane == colours || i == 5) {
          expected = samples[at];  // transparency and a kept colour keep every bit
        } else if (i == 1) {
          // Red 0x10, green 0x20, blue 0x30 (grey takes red), at 16 bits on the full scale.
          const uint32_t bytes[3] = {0x10, 0x20, 0x30}, wide[3] = {2056, 4112, 6168};
          // The wide values are the bytes scaled by 32768 / 255 and rounded: 16 gives 2056, 32
          // gives 4112, 48 gives 6168.
          expected = sixteen ? wide[plane] : bytes[plane];
        }
        EXPECT_EQ(get(host_.out, at), expected) << "pixel " << x << "," << y << " plane " << plane;
      }
    }
    image_release(drawn);
    image_release(picture);
  }
}

TEST_F(Exchange, SixteenBitSamplesRoundToTheNearestByteAndKeepTheirBitsWhereTheResultDid) {
  // Chosen around the rounding limits. A byte is the sample times 255 / 32768: 64 gives 0.498 and
  // reads as 0, 65 gives 0.506 and reads as 1, 16384 gives exactly 127.5 and goes up to 128, 32703
  // reads as 254 and 32704 as 255.
  const std::vector<uint32_t> samples = {0, 64, 65, 128, 16384, 32767, 32703, 32704, 32768};
  make_layer(PI_MODE_RGB48, 3, 16, 3, 1, samples);
  int16_t result = 0;
  image_s* picture = host_read_source(&host_.record, host_filter_rect(&host_.record), &result);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(word(picture, 0, 0), 0xFF000001u);
  EXPECT_EQ(word(picture, 1, 0), 0xFF0180FFu);
  EXPECT_EQ(word(picture, 2, 0), 0xFFFEFFFFu);

  // The picture as read leaves every sample as it was.
  host_write_result(&host_.record, picture);
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(get(host_.out, i), samples[i]) << i;

  // Where the result moves a sample's byte the sample goes on the full scale (1 is 129,
  // 254 is 32639); where it keeps it (65 and 128 read as 1, 32767 as 255) the sample stays.
  picture->pixels[0] = 0xFF010101u;
  picture->pixels[1] = 0xFF0101FFu;
  picture->pixels[2] = 0xFFFEFEFEu;
  // The input buffer still holds the original samples, so this second write compares with them and
  // not with what the first one wrote.
  host_write_result(&host_.record, picture);
  // In the last pixel 32703 already reads as 254 and stays, while 32704 and 32768 read as 255, are
  // moved to 254 and become 32639.
  const std::vector<uint32_t> expected = {129, 129, 65, 128, 129, 32767, 32703, 32639, 32639};
  for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(get(host_.out, i), expected[i]) << i;
  image_release(picture);
}

TEST_F(Exchange, DocumentsItDoesNotHandleFailWithBadModeAndAskForNothing) {
  struct case_s {
    const char* what;
    int16_t mode, planes;
    int32_t depth;
  };
  const case_s cases[] = {
      {"bitmap", 0, 1, 1},
      {"indexed colour", 2, 1, 8},
      {"CMYK", 4, 4, 8},
      {"Lab", 9, 3, 8},
      {"Lab48", 12, 3, 16},
      {"RGB96", 16, 3, 32},
      {"RGB saying 16 bits", PI_MODE_RGB, 3, 16},
      {"RGB48 saying 8 bits", PI_MODE_RGB48, 3, 8},
      {"RGB with one plane", PI_MODE_RGB, 1, 8},
      {"Gray without planes", PI_MODE_GRAYSCALE, 0, 8},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    // Begins with a host the filter accepts, so that the mode, planes and depth set next are the
    // only ground for refusing it.
    make(2, 2, 0, 4, false);
    host_.record.imageMode = c.mode;
    host_.record.planes = c.planes;
    host_.record.depth = c.depth;
    EXPECT_EQ(host_check_mode(&host_.record), filterBadMode);
    int16_t result = 0;
    EXPECT_EQ(host_read_source(&host_.record, host_filter_rect(&host_.record), &result), nullptr);
    EXPECT_EQ(result, filterBadMode);
    // The refusal has to come before advanceState is called, and the rectangle and planes below
    // must still be zero from make().
    EXPECT_EQ(host_.calls, 0);
    EXPECT_EQ(host_.record.inRect.bottom, 0) << "a rectangle was asked for";
    EXPECT_EQ(host_.record.inHiPlane, 0);
    // Nor does a result reach such a document.
    host_.record.outData = host_.out.data();
    // The refused read never filled these in, so they are set by hand. Without a usable output
    // buffer and rectangle, the untouched bytes below would prove nothing.
    host_.record.outRect = {0, 0, 2, 2};
    host_.record.outRowBytes = host_.stride;
    image_s* white = image_new(2, 2);
    for (uint32_t i = 0; i < 4; ++i) white->pixels[i] = 0xFFFFFFFF;
    host_write_result(&host_.record, white);
    for (uint8_t b : host_.out) ASSERT_EQ(b, 0xEE);
    image_release(white);
  }
  // The counterpart: each handled mode passes at its own depth. Four planes are accepted for grey
  // as well, so planes beyond those it needs are no reason to refuse.
  for (int16_t mode : {PI_MODE_GRAYSCALE, PI_MODE_RGB, PI_MODE_GRAY16, PI_MODE_RGB48}) {
    host_.record.imageMode = mode;
    host_.record.planes = 4;
    // Relies on both 16-bit modes having higher numbers than the two 8-bit ones.
    host_.record.depth = mode >= PI_MODE_GRAY16 ? 16 : 8;
    EXPECT_EQ(host_check_mode(&host_.record), noErr) << "mode " << mode;
  }
}

TEST_F(Exchange, TheTransparencyPlaneTakesThePicturesAlphaOnlyWhenAskedInAnEditableCase) {
  struct case_s {
    const char* what;
    int16_t filter_case;
    bool with_alpha, written;
  };
  const case_s cases[] = {
      {"editable transparency", PI_CASE_EDITABLE_TRANSPARENCY, true, true},
      {"editable transparency in a selection", PI_CASE_EDITABLE_TRANSPARENCY_SELECTED, true, true},
      {"editable transparency, opaque colours", PI_CASE_EDITABLE_TRANSPARENCY, false, false},
      {"protected transparency", PI_CASE_PROTECTED_TRANSPARENCY, true, false},
      {"protected transparency in a selection", PI_CASE_PROTECTED_TRANSPARENCY_SELECTED, true,
       false},
      {"a host that names no case", 0, true, false},
  };
  constexpr int32_t W = 4, H = 1;
  for (int32_t depth : {8, 16}) {
    for (const case_s& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << ", " << depth << " bits");
      // Source alpha 0x40 … 0x43, at 16 bits the middle of that byte's range.
      std::vector<uint32_t> samples;
      for (int32_t x = 0; x < W; ++x)
        for (uint32_t v : {10u, 20u, 30u, uint32_t(0x40 + x)})
          samples.push_back(depth == 16 ? v * 128 + 64 : v);
      make_layer(depth == 16 ? PI_MODE_RGB48 : PI_MODE_RGB, 4, depth, W, H, samples);
      // Must follow make_layer(), which clears the record.
      host_.record.filterCase = c.filter_case;
      int16_t result = 0;
      image_s* source = host_read_source(&host_.record, host_filter_rect(&host_.record), &result);
      ASSERT_NE(source, nullptr);

      // Clear, opaque, half, and the source's own alpha, which keeps its 16 bits.
      const uint32_t alphas[W] = {0x00, 0xFF, 0x80, 0x43};
      image_s* picture = image_new(W, H);
      for (int32_t x = 0; x < W; ++x) picture->pixels[x] = alphas[x] << 24 | 0x102030u;
      host_write_result(&host_.record, picture, c.with_alpha);
      for (int32_t x = 0; x < W; ++x) {
        const size_t at = size_t(x * 4 + 3);
        // The source's sample is the expected value unless the case is one that writes alpha.
        uint32_t expected = samples[at];
        // Pixel 3 is left out because its alpha, 0x43, is what the source already reads as. At 16
        // bits its sample stays 67 * 128 + 64 = 8640, where scaling the byte would give 8610. For
        // the others, 0x80 becomes 16448 and 0xFF becomes 32768.
        if (c.written && x != 3)
          expected = depth == 16 ? (alphas[x] * 32768 + 127) / 255 : alphas[x];
        EXPECT_EQ(get(host_.out, at), expected) << "pixel " << x;
        // The colours are written in every case, so a protected transparency plane holds back the
        // alpha alone.
        EXPECT_EQ(get(host_.out, at - 3), depth == 16 ? 2056u : 0x10u) << "red of pixel " << x;
      }
      image_release(picture);
      image_release(source);
    }
  }
}
