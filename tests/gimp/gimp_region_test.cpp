// Pictures out of and into GEGL buffers as GIMP hands them to the plug-in: the region read
// at its place in every layout, the colour written over the drawable's own alpha at any
// precision, nothing outside the region touched, and formats the plug-in cannot take.
#include "gimp/gimp_region.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gimp/gimp_pixels.h"
#include "image/image.h"
#include "support/compare.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace {

// GEGL is started once for the suite, with the caches babl and GEGL keep under
// XDG_CACHE_HOME in a folder of the test's own rather than the home. The tests use buffers
// only, so GEGL loads none of its operation modules (an empty GEGL_PATH): the libraries
// those pull in leave allocations behind when gegl_exit unloads them.
class GimpRegion : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    cache = std::make_unique<test_temp_folder_s>("vornix-gegl-cache");
    ASSERT_FALSE(cache->path.empty()) << cache->error;
    setenv("XDG_CACHE_HOME", cache->path.c_str(), 1);
    setenv("GEGL_PATH", cache->path.c_str(), 1);
    gegl_init(nullptr, nullptr);
  }
  static void TearDownTestSuite() {
    gegl_exit();
    cache.reset();
  }
  static std::unique_ptr<test_temp_folder_s> cache;
};
std::unique_ptr<test_temp_folder_s> GimpRegion::cache;

constexpr int BUFFER_W = 90, BUFFER_H = 150;  // over two bands of rows
constexpr gimp_region_s REGION = {7, 5, 60, 140};

// A buffer of the format whose byte k of pixel (x, y) is byte_at(x, y, k).
template <typename F>
GeglBuffer* make_buffer(const char* format, F byte_at) {
  const Babl* f = babl_format(format);
  const int bpp = babl_format_get_bytes_per_pixel(f);
  std::vector<uint8_t> bytes(size_t(BUFFER_W) * BUFFER_H * bpp);
  for (int y = 0; y < BUFFER_H; ++y)
    for (int x = 0; x < BUFFER_W; ++x)
      for (int k = 0; k < bpp; ++k) bytes[(size_t(y) * BUFFER_W + x) * bpp + k] = byte_at(x, y, k);
  const GeglRectangle extent = {0, 0, BUFFER_W, BUFFER_H};
  GeglBuffer* buffer = gegl_buffer_new(&extent, f);
  gegl_buffer_set(buffer, &extent, 0, f, bytes.data(), GEGL_AUTO_ROWSTRIDE);
  return buffer;
}

uint8_t pattern_byte(int x, int y, int k) { return uint8_t(x * 3 + y * 7 + k * 50); }

// The whole buffer's values of type T in format.
template <typename T>
std::vector<T> buffer_values(GeglBuffer* buffer, const char* format) {
  const Babl* f = babl_format(format);
  std::vector<T> values(size_t(BUFFER_W) * BUFFER_H * babl_format_get_n_components(f));
  const GeglRectangle extent = {0, 0, BUFFER_W, BUFFER_H};
  gegl_buffer_get(buffer, &extent, 1.0, f, values.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
  return values;
}

bool inside(int x, int y) {
  return x >= REGION.x && x < REGION.x + REGION.width && y >= REGION.y &&
         y < REGION.y + REGION.height;
}

// The grey result the write puts back: level (x + 2y) at region position (x, y).
image_s* grey_result() {
  return test_picture(REGION.width, REGION.height,
                      [](int x, int y) { return test_grey(x + 2 * y); });
}

struct progress_log_s {
  std::vector<float> heard;
};
void log_progress(void* user, float done) {
  static_cast<progress_log_s*>(user)->heard.push_back(done);
}

const struct layout_s {
  const char* format;
  int channels;
} LAYOUTS[] = {{"R'G'B'A u8", 4}, {"R'G'B' u8", 3}, {"Y'A u8", 2}, {"Y' u8", 1}};

TEST_F(GimpRegion, ReadsTheRegionAtItsPlaceInEveryLayout) {
  for (const layout_s& layout : LAYOUTS) {
    GeglBuffer* buffer = make_buffer(layout.format, pattern_byte);
    progress_log_s progress;
    image_s* picture = gimp_region_read(buffer, REGION, log_progress, &progress);
    ASSERT_TRUE(test_size_is(picture, REGION.width, REGION.height)) << layout.format;

    std::vector<uint32_t> want(size_t(REGION.width) * REGION.height);
    for (int y = 0; y < REGION.height; ++y)
      for (int x = 0; x < REGION.width; ++x) {
        uint8_t bytes[4];
        for (int k = 0; k < layout.channels; ++k)
          bytes[k] = pattern_byte(REGION.x + x, REGION.y + y, k);
        gimp_pixels_unpack(bytes, layout.channels, 1, &want[size_t(y) * REGION.width + x]);
      }
    EXPECT_TRUE(test_same_bits(test_take_words(picture), want, REGION.width)) << layout.format;
    ASSERT_FALSE(progress.heard.empty()) << layout.format;
    EXPECT_EQ(progress.heard.back(), 1.0f) << layout.format;
    for (size_t i = 1; i < progress.heard.size(); ++i)
      EXPECT_LE(progress.heard[i - 1], progress.heard[i]) << layout.format;
    g_object_unref(buffer);
  }
}

TEST_F(GimpRegion, WritesTheColourOverTheDrawablesAlphaAndNothingOutside) {
  GeglBuffer* source = make_buffer("R'G'B'A u8", pattern_byte);
  GeglBuffer* target = make_buffer("R'G'B'A u8", [](int, int, int) { return uint8_t(0xEE); });
  image_s* result = grey_result();
  ASSERT_TRUE(gimp_region_write(result, source, target, REGION, nullptr, nullptr));
  image_release(result);

  const std::vector<uint8_t> bytes = buffer_values<uint8_t>(target, "R'G'B'A u8");
  for (int y = 0; y < BUFFER_H; ++y)
    for (int x = 0; x < BUFFER_W; ++x) {
      const uint8_t* p = &bytes[(size_t(y) * BUFFER_W + x) * 4];
      if (!inside(x, y)) {
        ASSERT_EQ(p[0] & p[1] & p[2] & p[3], 0xEE) << "outside the region at " << x << ", " << y;
        continue;
      }
      const uint8_t grey = uint8_t(x - REGION.x + 2 * (y - REGION.y));
      ASSERT_EQ(p[0], grey) << x << ", " << y;
      ASSERT_EQ(p[1], grey) << x << ", " << y;
      ASSERT_EQ(p[2], grey) << x << ", " << y;
      ASSERT_EQ(p[3], pattern_byte(x, y, 3)) << "alpha at " << x << ", " << y;
    }
  g_object_unref(source);
  g_object_unref(target);
}

// Drawables of 16 bits and floats keep their alpha to the last bit (a write through bytes
// would round it), and the colour bytes land as the values of those bytes.
TEST_F(GimpRegion, DeeperDrawablesKeepTheirAlphaExactly) {
  struct deep_case_s {
    const char* format;
    const char* as_float;  // the same layout in floats, to set and compare values
    int channels;
    float tolerance;  // of the stored colour against byte / 255
  } cases[] = {{"R'G'B'A u16", "R'G'B'A float", 4, 1e-5f},
               {"R'G'B'A float", "R'G'B'A float", 4, 0.0f},
               {"Y'A float", "Y'A float", 2, 0.0f}};
  const GeglRectangle extent = {0, 0, BUFFER_W, BUFFER_H};
  for (const deep_case_s& c : cases) {
    // Alpha values no byte holds.
    std::vector<float> values(size_t(BUFFER_W) * BUFFER_H * c.channels, 0.5f);
    for (size_t i = c.channels - 1; i < values.size(); i += c.channels)
      values[i] = float(i % 97) / 97.0f + 0.001f;
    GeglBuffer* source = gegl_buffer_new(&extent, babl_format(c.format));
    gegl_buffer_set(source, &extent, 0, babl_format(c.as_float), values.data(),
                    GEGL_AUTO_ROWSTRIDE);
    GeglBuffer* target = gegl_buffer_new(&extent, babl_format(c.format));

    image_s* result = grey_result();
    ASSERT_TRUE(gimp_region_write(result, source, target, REGION, nullptr, nullptr)) << c.format;
    image_release(result);

    const std::vector<float> got = buffer_values<float>(target, c.as_float);
    const std::vector<float> stored = buffer_values<float>(source, c.as_float);
    for (int y = REGION.y; y < REGION.y + REGION.height; ++y)
      for (int x = REGION.x; x < REGION.x + REGION.width; ++x) {
        const size_t p = (size_t(y) * BUFFER_W + x) * c.channels;
        ASSERT_EQ(got[p + c.channels - 1], stored[p + c.channels - 1])
            << c.format << " alpha at " << x << ", " << y;
        const uint8_t grey = uint8_t(x - REGION.x + 2 * (y - REGION.y));
        ASSERT_NEAR(got[p], float(grey) / 255.0f, c.tolerance)
            << c.format << " at " << x << ", " << y;
      }
    g_object_unref(source);
    g_object_unref(target);
  }
}

TEST_F(GimpRegion, FormatsOtherThanGreyOrRgbAreRefused) {
  const Babl* palette = nullptr;
  const Babl* palette_alpha = nullptr;
  babl_new_palette(nullptr, &palette, &palette_alpha);
  const Babl* refused[] = {palette, palette_alpha, babl_format("CMYK u8"),
                           babl_format("CIE Lab float")};
  for (const Babl* format : refused) {
    EXPECT_FALSE(gimp_region_supported(format)) << babl_get_name(format);
    const GeglRectangle extent = {0, 0, BUFFER_W, BUFFER_H};
    GeglBuffer* buffer = gegl_buffer_new(&extent, format);
    EXPECT_EQ(gimp_region_read(buffer, REGION, nullptr, nullptr), nullptr) << babl_get_name(format);
    image_s* result = grey_result();
    EXPECT_FALSE(gimp_region_write(result, buffer, buffer, REGION, nullptr, nullptr))
        << babl_get_name(format);
    image_release(result);
    g_object_unref(buffer);
  }
  for (const char* format : {"R'G'B'A u8", "RGB u16", "Y float", "Y'A half"})
    EXPECT_TRUE(gimp_region_supported(babl_format(format))) << format;
}

TEST_F(GimpRegion, APictureOfAnotherSizeIsNotWritten) {
  GeglBuffer* source = make_buffer("R'G'B'A u8", pattern_byte);
  GeglBuffer* target = make_buffer("R'G'B'A u8", [](int, int, int) { return uint8_t(0xEE); });
  image_s* wrong = test_picture(REGION.width, REGION.height - 1, [](int, int) { return 0u; });
  EXPECT_FALSE(gimp_region_write(wrong, source, target, REGION, nullptr, nullptr));
  image_release(wrong);
  for (uint8_t b : buffer_values<uint8_t>(target, "R'G'B'A u8")) ASSERT_EQ(b, 0xEE);
  g_object_unref(source);
  g_object_unref(target);
}

}  // namespace
