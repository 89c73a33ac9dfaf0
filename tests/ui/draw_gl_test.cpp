// The drawing context on a real GL 3.2 core context: frame bracket, clear, shapes, text
// metrics, pictures and their texture binding. Pixels are read back from the frame.
#include <gtest/gtest.h>

#include "image/image.h"
#include "support/gl_fixture.h"
#include "ui/draw.h"

#include "nanovg.h"

namespace {

using DrawGlTest = GlTest;

// Draws small scenes between begin() and end() and judges most of them by pixels read back, so a
// test sees what reached the frame. The background is 0xff484848, and a sample still of that
// colour was left unpainted. Picture tests write pixels between image_lock and image_unlock, draw
// the picture and release it at the end; the listener count shows how many texture bindings it
// has. The last test runs the drawing calls on a context without NanoVG and needs no GL.
TEST_F(DrawGlTest, ClearFillsTheFrameWithTheBackground) {
  begin();
  end();
  EXPECT_TRUE(ColorNear(pixel(0, 0), 0xff484848, 0));
  // Opposite corners together show that the clear reaches the whole frame.
  EXPECT_TRUE(ColorNear(pixel(kWidth - 1, kHeight - 1), 0xff484848, 0));
}

TEST_F(DrawGlTest, BeginWithRatioZeroSetsTheViewportToTheFrameSize) {
  // Calls draw_begin directly to choose size and ratio. A ratio of 0 must give the 200 × 100
  // viewport that a ratio of 1 would.
  draw_begin(draw_, 200, 100, 0);
  // glGetIntegerv leaves the array alone on an error, so -1 keeps a failed read from passing as
  // the origin 0.
  GLint viewport[4] = {-1, -1, -1, -1};
  glGetIntegerv(GL_VIEWPORT, viewport);
  draw_end(draw_);
  EXPECT_EQ(viewport[0], 0);
  EXPECT_EQ(viewport[1], 0);
  EXPECT_EQ(viewport[2], 200);
  EXPECT_EQ(viewport[3], 100);

  draw_begin(draw_, 100, 60, 2);
  glGetIntegerv(GL_VIEWPORT, viewport);
  draw_end(draw_);
  EXPECT_EQ(viewport[2], 200) << "ratio 2 doubles the viewport";
  EXPECT_EQ(viewport[3], 120);
  // NanoVG's GL backend switches depth testing off when it flushes, so other GL code depends on it
  // being restored.
  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST)) << "the frame's end turns depth testing back on";
}

TEST_F(DrawGlTest, RectFillsWithFillColourAndRoundedCornersLeaveTheCornerOut) {
  begin();
  draw_fill_color(draw_, 0xff00ff00);
  // With both colours equal, a sample near an edge reads the same whether fill or stroke covered
  // it.
  draw_stroke_color(draw_, 0xff00ff00);
  draw_rect(draw_, 10, 10, 40, 30);
  draw_rounded_rect(draw_, 100, 10, 40, 30, 10, 0);
  draw_rounded_rect(draw_, 200, 10, 40, 30, 10, CORNER_ALL);
  draw_rounded_rect(draw_, 200, 100, 40, 30, 10, CORNER_TL);
  end();
  EXPECT_TRUE(ColorNear(pixel(30, 25), 0xff00ff00));
  EXPECT_TRUE(ColorNear(pixel(101, 11), 0xff00ff00)) << "flags 0: a plain rectangle";
  // The arc of radius 10 has its centre at (210, 20). The middle of pixel (201, 11) is 8.5 away on
  // both axes, about 12 in all, and so lies outside the arc.
  EXPECT_TRUE(ColorNear(pixel(201, 11), 0xff484848)) << "flags 15: the corner is rounded off";
  EXPECT_TRUE(ColorNear(pixel(220, 25), 0xff00ff00));
  EXPECT_TRUE(ColorNear(pixel(201, 101), 0xff484848)) << "top-left rounded";
  // This sample and the next sit as deep in their corners as the rounded one does, so they would
  // show the background if their corners were rounded too.
  EXPECT_TRUE(ColorNear(pixel(238, 101), 0xff00ff00)) << "top-right square";
  EXPECT_TRUE(ColorNear(pixel(201, 128), 0xff00ff00)) << "bottom-left square";
}

TEST_F(DrawGlTest, RoundedRectWithNegativeSizeStillBendsItsCornersInward) {
  begin();
  draw_fill_color(draw_, 0xff00ff00);
  draw_stroke_color(draw_, 0xff00ff00);
  // The same rectangle as (100, 100, 40, 30), described from its bottom-right corner.
  draw_rounded_rect(draw_, 140, 130, -40, -30, 10, CORNER_ALL);
  end();
  EXPECT_TRUE(ColorNear(pixel(120, 115), 0xff00ff00));
  // The arc centres are (110, 110) and (130, 120), and both samples are about 12 away from theirs,
  // beyond the radius of 10. Arcs bent the wrong way for the negative sides would cover them.
  EXPECT_TRUE(ColorNear(pixel(101, 101), 0xff484848));
  EXPECT_TRUE(ColorNear(pixel(138, 128), 0xff484848));
}

TEST_F(DrawGlTest, ShadowDarkensAroundTheRectangleButNotInside) {
  begin();
  draw_shadow(draw_, 100, 100, 60, 40);
  end();
  EXPECT_TRUE(ColorNear(pixel(130, 120), 0xff484848, 0)) << "the rectangle is cut out";
  // Three units below the bottom edge at 140, within the halo; the sample at 175 is 35 below it.
  // One byte is enough to compare, as the background is grey.
  const uint32_t below = pixel(130, 143);
  EXPECT_LT(below & 0xff, 0x48u) << "just below the rectangle: " << hex(below);
  EXPECT_TRUE(ColorNear(pixel(130, 175), 0xff484848, 0)) << "beyond the halo";
}

TEST_F(DrawGlTest, PictureShowsRedAsRedAndBlueAsBlue) {
  // Pixels are 0xAARRGGBB, which a little-endian machine stores as blue, green, red, alpha. An
  // upload that took them for RGBA would swap the two halves.
  image_s* picture = image_new(4, 2);
  uint32_t* px = image_lock(picture);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) px[y * 4 + x] = x < 2 ? 0xffff0000u : 0xff0000ffu;
  image_unlock(picture, true);

  begin();
  // Each picture pixel becomes 20 units wide, so red covers x 20..60 and blue 60..100. The samples
  // at 30 and 90 stay clear of the seam, where filtering may mix the colours.
  draw_image(draw_, picture, 20, 20, 80, 40);
  end();
  EXPECT_TRUE(ColorNear(pixel(30, 40), 0xffff0000)) << "left half red";
  EXPECT_TRUE(ColorNear(pixel(90, 40), 0xff0000ff)) << "right half blue";
  EXPECT_TRUE(ColorNear(pixel(10, 40), 0xff484848, 0)) << "nothing outside the rectangle";
  image_release(picture);
}

TEST_F(DrawGlTest, ModifyingUnlockUploadsThePictureAgain) {
  image_s* picture = image_new(2, 2);
  uint32_t* px = image_lock(picture);
  for (int i = 0; i < 4; ++i) px[i] = 0xffff0000u;
  image_unlock(picture, true);
  // The colour in the middle of a frame showing the picture 40 × 40 at the origin.
  auto shown = [&] {
    // Each call draws a complete frame, so the pixel read shows the texture as it is now and not
    // an earlier picture.
    begin();
    draw_image(draw_, picture, 0, 0, 40, 40);
    end();
    return pixel(20, 20);
  };
  // This first showing also creates the texture, without which the later unlocks would have
  // nothing to update or leave stale.
  ASSERT_TRUE(ColorNear(shown(), 0xffff0000));

  // Changed but reported unchanged: the texture keeps the old pixels.
  px = image_lock(picture);
  for (int i = 0; i < 4; ++i) px[i] = 0xff00ff00u;
  image_unlock(picture, false);
  EXPECT_TRUE(ColorNear(shown(), 0xffff0000)) << "an unlock without change uploads nothing";

  // Nothing is written here: the green pixels are already in the picture, and the flag alone
  // brings the upload.
  image_lock(picture);
  image_unlock(picture, true);
  EXPECT_TRUE(ColorNear(shown(), 0xff00ff00)) << "the next frame shows the new pixels";
  image_release(picture);
}

TEST_F(DrawGlTest, TextureBindingIsMadeOncePerContext) {
  image_s* picture = image_new(8, 8);
  const int first = image_nvg(picture, draw_->vg);
  const int second = image_nvg(picture, draw_->vg);
  // NanoVG returns 0 when it fails to create an image, so a valid handle is above 0.
  EXPECT_GT(first, 0);
  EXPECT_EQ(first, second);
  EXPECT_EQ(picture->listener_count, 1u);

  draw_s* other = draw_new();
  ASSERT_NE(other->vg, nullptr);
  // A NanoVG image handle means something only in its own context, so the third may equal the
  // first by chance and is not compared with it.
  const int third = image_nvg(picture, other->vg);
  EXPECT_GT(third, 0);
  EXPECT_EQ(picture->listener_count, 2u) << "a second context gets a binding of its own";

  // A modifying unlock updates both; then the picture goes first, the contexts after it.
  image_lock(picture);
  image_unlock(picture, true);
  // Released while both contexts are alive, since a NanoVG image can be deleted only through the
  // context that made it.
  image_release(picture);
  draw_free(other);
}

TEST_F(DrawGlTest, TextSizeIsWidthAndLineHeightUnderTopAlignment) {
  begin();
  draw_font(draw_, "text", 20);
  float w = 0, h = 0;
  draw_text_size(draw_, "Cancel", &w, &h);
  float w2 = 0, h2 = 0;
  draw_text_size(draw_, "Cancel Cancel", &w2, &h2);
  // The height is the bottom edge of text placed at y = 0 and so depends on the alignment: the
  // full line under top alignment, only the part below the baseline here. The width must not
  // change.
  nvgTextAlign(draw_->vg, NVG_ALIGN_LEFT | NVG_ALIGN_BASELINE);
  float wb = 0, hb = 0;
  draw_text_size(draw_, "Cancel", &wb, &hb);
  end();
  EXPECT_GT(w, 30.0f);
  EXPECT_LT(w, 80.0f);
  EXPECT_GE(h, 20.0f) << "a line of a 20-unit face";
  EXPECT_LT(h, 30.0f);
  // Two words and the space between them are wider than twice one word.
  EXPECT_GT(w2, 2 * w);
  EXPECT_EQ(h2, h);
  EXPECT_EQ(wb, w);
  EXPECT_LT(hb, 8.0f) << "under baseline alignment the bottom edge is the descender";
}

TEST_F(DrawGlTest, TextDrawsInTheFillColour) {
  begin();
  draw_font(draw_, "text", 40);
  draw_fill_color(draw_, 0xffffffff);
  draw_text(draw_, 10, 10, "IIII");
  end();
  // Where the strokes fall depends on the font, so the area is searched for its brightest pixel.
  // The background's 0x48 is far below the limit of 0xf0, which only the white text can pass.
  uint32_t brightest = 0;
  for (int y = 10; y < 60; ++y)
    for (int x = 10; x < 80; ++x) {
      const uint32_t c = pixel(x, y) & 0xff;
      if (c > brightest) brightest = c;
    }
  EXPECT_GT(brightest, 0xf0u);
}

TEST(DrawNoContextTest, EveryOperationIsANoOpWithoutNanoVG) {
  draw_s draw{nullptr};
  image_s* picture = image_new(2, 2);
  draw_begin(&draw, 10, 10, 1);
  draw_clear(&draw, 0xffffffff);
  draw_fill_color(&draw, 0xffffffff);
  draw_stroke_color(&draw, 0xffffffff);
  draw_font(&draw, "text", 20);
  draw_save(&draw);
  draw_translate(&draw, 3, 4);
  draw_scissor(&draw, 0, 0, 5, 5);
  draw_rect(&draw, 0, 0, 5, 5);
  draw_rounded_rect(&draw, 0, 0, 5, 5, 2, CORNER_ALL);
  draw_shadow(&draw, 0, 0, 5, 5);
  draw_image(&draw, picture, 0, 0, 5, 5);
  draw_text(&draw, 0, 0, "x");
  // Starting from -1 shows that the 0 results are really written and not just left alone.
  float w = -1, h = -1;
  draw_text_size(&draw, "x", &w, &h);
  draw_restore(&draw);
  draw_end(&draw);
  EXPECT_EQ(w, 0.0f);
  EXPECT_EQ(h, 0.0f);
  EXPECT_EQ(draw_add_text_font(&draw, 0, nullptr), -1);
  EXPECT_EQ(picture->listener_count, 0u) << "no texture binding without a context";
  image_release(picture);
  // Passing null must be harmless too; the context above lives on the stack and is not freed here.
  draw_free(nullptr);
}

}  // namespace
