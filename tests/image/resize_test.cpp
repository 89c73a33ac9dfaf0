// Resampling: the fitted sizes, exact sizes, channel handling and the lock protocol.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "support/compare.h"

namespace {

// A source size, the length a asked for its longer side, and the size that must result.
struct fit_case_s {
  uint32_t w, h, a;
  uint32_t new_w, new_h;
};

TEST(ImageResize, FitModeScalesTheLongerSideToA) {
  // The shorter side is rounded, not cut off: 100 * 1024 / 1025 = 99.9 gives 100, while 1000 *
  // 1024 / 3000 = 341.3 gives 341. For 1 x 5000 the width would be 0.2, so the minimum of one
  // pixel applies; for 1 x 2000 it is 0.51 and rounds to 1 by itself.
  const fit_case_s cases[] = {
      {4000, 3000, 1024, 1024, 768},
      {1500, 1500, 1024, 1024, 1024},
      {3000, 1000, 1024, 1024, 341},
      {1000, 3000, 1024, 341, 1024},
      {1025, 100, 1024, 1024, 100},
      {100, 50, 1024, 1024, 512},  // smaller: enlarged
      {3, 2, 5, 5, 3},
      {7, 7, 7, 7, 7},
      // A side that would round to nothing keeps one pixel; one that rounds to one is alike.
      {1, 5000, 1024, 1, 1024},
      {5000, 1, 1024, 1024, 1},
      {3, 5000, 1024, 1, 1024},
      {1, 2000, 1024, 1, 1024},
      {1000, 3, 10, 10, 1},
  };
  for (const fit_case_s& c : cases) {
    image_s* source = image_new(c.w, c.h);
    ASSERT_NE(source, nullptr);
    // A last argument of 0 selects the fit mode; a positive one is the exact height, and the
    // argument before it is then the width.
    image_s* result = image_resize(source, c.a, 0);
    ASSERT_NE(result, nullptr) << c.w << " x " << c.h;
    EXPECT_TRUE(test_size_is(result, c.new_w, c.new_h)) << c.w << " x " << c.h << " fit to " << c.a;
    image_release(result);
    image_release(source);
  }
}

TEST(ImageResize, ExactModeGivesThatSizeAndLeavesTheSourceAlone) {
  image_s* source = image_new(10, 7);
  ASSERT_NE(source, nullptr);
  uint32_t* p = image_lock(source);
  for (int i = 0; i < 70; ++i) {
    // i * 3 reaches at most 207, so it stays in the blue byte and all 70 pixels differ.
    p[i] = 0xFF000000u | static_cast<uint32_t>(i * 3);
  }
  // Unlocking as modified brings the version to 1. The later check for 1 therefore means that
  // resizing added nothing.
  image_unlock(source, true);
  std::vector<uint32_t> before(source->pixels, source->pixels + 70);

  // Listening starts after the fill, so the log holds what the resize does and nothing earlier.
  std::vector<uint32_t> events;
  auto hear = [](void* user, uint32_t event, void* data) {
    auto* list = static_cast<std::vector<uint32_t>*>(user);
    list->push_back(event);
    // For an unlock, data points to a byte telling whether the pixels were modified. It is logged
    // right after the event, so the 0 ending the expected list means "unmodified".
    if (event == IMAGE_EVENT_UNLK) {
      list->push_back(*static_cast<unsigned char*>(data));
    }
  };
  ASSERT_TRUE(image_listen(source, &events, hear, &events));

  image_s* result = image_resize(source, 23, 5);
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(test_size_is(result, 23, 5));
  EXPECT_EQ(result->refs, 1);
  EXPECT_EQ(result->version, 1) << "the new picture is unlocked as modified once";
  EXPECT_EQ(image_flags(result), 0u);
  EXPECT_EQ(source->refs, 1);
  EXPECT_EQ(source->version, 1) << "the source is unlocked as unmodified";
  EXPECT_EQ(image_flags(source), 0u);
  EXPECT_EQ(events, (std::vector<uint32_t>{IMAGE_EVENT_LOCK, IMAGE_EVENT_UNLK, 0}));
  EXPECT_EQ(std::vector<uint32_t>(source->pixels, source->pixels + 70), before);

  // Back to the former size: the dimensions come back exactly.
  image_s* back = image_resize(result, 10, 7);
  ASSERT_NE(back, nullptr);
  EXPECT_TRUE(test_size_is(back, 10, 7));
  image_release(back);
  image_release(result);
  image_release(source);
}

// Four independent byte channels: no alpha weighting, so colour under zero alpha survives,
// and a uniform picture stays that colour whether reduced, kept or enlarged.
TEST(ImageResize, UniformPictureKeepsItsBytesInEveryChannel) {
  const uint32_t words[] = {0x80FF4010u, 0x00FF0000u, 0xFFFFFFFFu, 0x01020304u};
  // One size smaller than the 16 x 12 source, one equal and one larger, so each direction of
  // scaling is covered.
  const uint32_t sizes[][2] = {{5, 3}, {16, 12}, {40, 30}};
  for (uint32_t word : words) {
    image_s* source = image_new(16, 12);
    ASSERT_NE(source, nullptr);
    for (int i = 0; i < 16 * 12; ++i) {
      source->pixels[i] = word;
    }
    for (const auto& size : sizes) {
      image_s* result = image_resize(source, size[0], static_cast<int>(size[1]));
      ASSERT_NE(result, nullptr);
      for (uint32_t i = 0; i < size[0] * size[1]; ++i) {
        // Exact equality: if the filter's weights for a pixel did not add up to one, or rounding
        // drifted by a single step, a channel would be off here.
        ASSERT_EQ(result->pixels[i], word)
            << std::hex << "word 0x" << word << std::dec << " at " << size[0] << " x " << size[1]
            << ", pixel " << i << std::hex << ": 0x" << result->pixels[i];
      }
      image_release(result);
    }
    image_release(source);
  }
}

TEST(ImageResize, SameSizeStillPassesThroughTheFilter) {
  image_s* source = image_new(8, 8);
  ASSERT_NE(source, nullptr);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      // Black and white are both opaque, so any difference found below comes from the colour
      // channels. Neighbours differ as much as they can, which makes even slight smoothing
      // visible.
      source->pixels[y * 8 + x] = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF000000u;
    }
  }
  image_s* result = image_resize(source, 8, 8);
  ASSERT_NE(result, nullptr);
  // The result needs a pixel block of its own; with a shared one the loop would compare the pixels
  // with themselves.
  ASSERT_NE(result->pixels, source->pixels);
  int softened = 0;
  for (int i = 0; i < 64; ++i) {
    softened += result->pixels[i] != source->pixels[i];
  }
  EXPECT_GT(softened, 0) << "a checkerboard came through the resampler untouched";
  image_release(result);
  image_release(source);
}

TEST(ImageResize, OnlyPicturesBeyondTheLimitAreReduced) {
  struct reduce_case_s {
    uint32_t w, h, max_side;
    bool reduced;
    // The size to work at: the source's own when it is kept, else the fitted one. For 1025 x 10
    // the height is 9.99, rounded to 10; for 5000 x 1 within 2000 it would be 0.4 and is held at
    // 1.
    uint32_t work_w, work_h;
  } cases[] = {
      {1024, 700, 1024, false, 1024, 700},  // exactly at the limit: kept
      {1025, 10, 1024, true, 1024, 10},    {4000, 3000, 0, false, 4000, 3000},  // no limit
      {1, 5000, 1024, true, 1, 1024},      {5000, 1, 2000, true, 2000, 1},
  };
  for (const reduce_case_s& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " within " << c.max_side);
    uint32_t w = 0, h = 0;
    EXPECT_EQ(image_reduced_size(c.w, c.h, c.max_side, &w, &h), c.reduced);
    EXPECT_EQ(w, c.work_w);
    EXPECT_EQ(h, c.work_h);
    // The picture itself comes back when it fits, else a copy of that size.
    image_s* source = image_new(c.w, c.h);
    ASSERT_NE(source, nullptr);
    // image_reduce takes over one reference, so a second is added to keep source readable
    // afterwards. Refs go from 2 to 1 either way: when the picture is kept, by releasing work,
    // which is source itself; when it is reduced, inside image_reduce.
    image_retain(source);
    // Starts as the opposite of the expected answer, so a flag that is never written fails.
    bool reduced = !c.reduced;
    image_s* work = image_reduce(source, c.max_side, &reduced);
    EXPECT_EQ(reduced, c.reduced);
    EXPECT_EQ(work == source, !c.reduced);
    EXPECT_TRUE(test_size_is(work, c.work_w, c.work_h));
    image_release(work);
    EXPECT_EQ(source->refs, 1) << "the picture taken over is released once";
    image_release(source);
  }
}

TEST(ImageResize, RefusedSizesGiveNull) {
  image_s* source = image_new(4, 4);
  ASSERT_NE(source, nullptr);
  // The pixel count is 2^32 + 65536, which would pass as a mere 65536 if it were computed in 32
  // bits.
  EXPECT_EQ(image_resize(source, 65536, 65537), nullptr);
  // A negative height is neither the 0 of the fit mode nor a size, and must not be converted to a
  // huge unsigned one.
  EXPECT_EQ(image_resize(source, 4, -1), nullptr);
  EXPECT_EQ(source->refs, 1);
  image_release(source);
}

TEST(ImageResize, EmptySourceGivesAZeroFilledPicture) {
  // A picture of 0 x 0 is a valid object, not null, so resizing has to cope with having no pixels
  // to sample.
  image_s* source = image_new(0, 0);
  ASSERT_NE(source, nullptr);
  image_s* result = image_resize(source, 4, 3);
  ASSERT_NE(result, nullptr);
  EXPECT_TRUE(test_size_is(result, 4, 3));
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(result->pixels[i], 0u);
  }
  image_release(result);
  // With no longer side to scale from, the fit stays 0 x 0; the one-pixel minimum does not apply
  // here.
  image_s* fitted = image_resize(source, 1024, 0);
  ASSERT_NE(fitted, nullptr);
  EXPECT_TRUE(test_size_is(fitted, 0, 0));
  image_release(fitted);
  image_release(source);
}

}  // namespace
