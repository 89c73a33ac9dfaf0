// The colour pass over a grey ramp (every level 0 … 255 once, as the pattern's bytes) and a
// photo of one colour: what each setting does to the tones and colours, the defaults that
// leave the pattern's bytes, alpha through the pass, and the opacity's two ends.
#include "render/render_colour.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "sim/rd.h"
#include "support/pictures.h"

#include "render/render.h"
#include "render/render_options.h"

namespace {

constexpr uint32_t PHOTO = 0xFFC08040u;  // orange: red above green above blue

// The shift binds tighter than the mask, so this is (word >> shift) & 0xFF. Shift 24 gives alpha,
// 16 red, 8 green and 0 blue.
uint32_t channel(uint32_t word, int shift) { return word >> shift & 0xFF; }

// The pattern's 256 levels in one row, over the photo.
std::vector<uint32_t> coloured(const settings_s& s, uint32_t photo = PHOTO) {
  // Pixel x has grey level x, so in the returned words the index is the level: w[128] is what
  // became of grey 128.
  image_s* pattern = test_picture(256, 1, [](int x, int) { return test_grey(x); });
  image_s* picture = test_picture(256, 1, [photo](int, int) { return photo; });
  // test_take_words uses up the picture that render_colour returns, while the two inputs remain
  // this function's to release.
  std::vector<uint32_t> words = test_take_words(render_colour(pattern, picture, s));
  image_release(picture);
  image_release(pattern);
  return words;
}

// Adds each bool as 0 or 1, so the sum is the number of words that pass.
size_t count_if(const std::vector<uint32_t>& words, const std::function<bool(uint32_t)>& fn) {
  size_t n = 0;
  for (uint32_t w : words) n += fn(w);
  return n;
}

// Judged by red alone, which is enough for the black, white and grey words it is used on. 127 is
// dark and 128 is not.
bool dark(uint32_t w) { return channel(w, 16) < 128; }

TEST(RenderColour, DefaultsGiveThePatternsOwnBytesAndTheToneIsTheGreyLevel) {
  const settings_s d = settings_defaults();
  EXPECT_TRUE(render_colour_is_identity(d));
  std::vector<uint32_t> ramp;
  for (int g = 0; g < 256; ++g) ramp.push_back(test_grey(g));
  EXPECT_EQ(coloured(d), ramp);
  // The look at its defaults is the identity also when the colours make the pass run.
  uint8_t tones[256];
  render_colour_tones(d, tones);
  for (int g = 0; g < 256; ++g) EXPECT_EQ(tones[g], g);
  settings_s tinted = d;
  // One step of blue away from white, the smallest change there is, already has to switch the
  // identity off. The black end of the ramp must not move with it.
  tinted.light = 0xFFFFFFFEu;
  EXPECT_FALSE(render_colour_is_identity(tinted));
  EXPECT_EQ(coloured(tinted).front(), 0xFF000000u);
  // The shape's settings and the line drawing's are not the colour pass's.
  settings_s shaped = d;
  shaped.ratio = 3.0f;
  shaped.line_weight = 2;
  shaped.seed = 5;
  EXPECT_TRUE(render_colour_is_identity(shaped));
}

TEST(RenderColour, EachSettingChangesThePictureAsItSays) {
  const settings_s d = settings_defaults();
  // The defaults return the ramp itself, so this is 128: the levels 0 to 127.
  const size_t dark_at_defaults = count_if(coloured(d), dark);
  struct case_s {
    const char* name;
    // std::function and not a plain pointer, because the first case's check captures
    // dark_at_defaults.
    std::function<void(settings_s*)> set;
    std::function<void(const std::vector<uint32_t>&)> expect;
  } cases[] = {
      {"a higher threshold darkens more of the pattern",
       [](settings_s* s) { s->threshold = 70.0f; },
       [&](const std::vector<uint32_t>& w) {
         // More than 168 of the 256 levels have to be dark, against 128 at the defaults.
         EXPECT_GT(count_if(w, dark), dark_at_defaults + 40);
       }},
      {"no softness leaves only the two colours, split at the threshold",
       [](settings_s* s) {
         s->softness = 0.0f;
         s->threshold = 25.0f;
       },
       [](const std::vector<uint32_t>& w) {
         EXPECT_EQ(count_if(w, [](uint32_t c) { return c != 0xFF000000u && c != 0xFFFFFFFFu; }),
                   0u);
         // 25 percent of 255 is 63.75, so the levels 0 to 63 fall on the dark side, which makes 64
         // of them.
         EXPECT_EQ(count_if(w, dark), 64u);
       }},
      {"a narrower ramp makes steeper tones", [](settings_s* s) { s->softness = 50.0f; },
       [](const std::vector<uint32_t>& w) {
         // The ramp now covers the middle half of the range, from 63.75 to 191.25. Level 63 lies
         // just below it and 192 just above, and level 128 gives (128 - 63.75) / 127.5 × 255 =
         // 128.5, hence the tolerance of 1.
         EXPECT_EQ(w[63], 0xFF000000u);
         EXPECT_EQ(w[192], 0xFFFFFFFFu);
         EXPECT_NEAR(double(channel(w[128], 16)), 129.0, 1.0);
       }},
      {"invert swaps dark and light", [](settings_s* s) { s->invert = true; },
       [](const std::vector<uint32_t>& w) {
         for (int g = 0; g < 256; ++g) EXPECT_EQ(w[size_t(g)], test_grey(255 - g)) << g;
       }},
      {"two colours run from the dark one to the light one",
       [](settings_s* s) {
         s->dark = 0xFF102030u;
         s->light = 0xFFF0E0D0u;
       },
       [](const std::vector<uint32_t>& w) {
         EXPECT_EQ(w.front(), 0xFF102030u);
         EXPECT_EQ(w.back(), 0xFFF0E0D0u);
         // Red goes from 16 to 240: 16 + 224 × 128 / 255 = 128.4, which rounds to 128. Green and
         // blue start at 32 and 48, and they also come to 128 at this level.
         EXPECT_EQ(w[128], 0xFF808080u);  // 128 / 255 of the way, each channel rounded
       }},
      {"a gradient takes its middle stop's colour at its position",
       [](settings_s* s) {
         s->colors = SETTINGS_COLORS_GRADIENT;
         s->gradient_count = 3;
         s->gradient[0] = {0.0f, 0xFF000080u};
         s->gradient[1] = {0.6f, 0xFFFF0000u};
         s->gradient[2] = {1.0f, 0xFFFFFF00u};
       },
       [](const std::vector<uint32_t>& w) {
         EXPECT_EQ(w.front(), 0xFF000080u);
         EXPECT_EQ(w[153], 0xFFFF0000u);  // 153 / 255 = 0.6
         EXPECT_EQ(w.back(), 0xFFFFFF00u);
         // 200 / 255 is about 0.78, past the stop at 0.6. Both stops around it have full red and
         // differ only in green.
         EXPECT_EQ(channel(w[200], 16), 255u);  // red stays between the last two stops
       }},
      {"the picture's colours are darker on dark tones and lighter on light ones, same hue",
       [](settings_s* s) { s->colors = SETTINGS_COLORS_PICTURE; },
       [](const std::vector<uint32_t>& w) {
         // Red above green above blue is the photo's own order, and it stands for the hue here.
         // The comparisons are strict, so even the two ends may not reach pure black or white.
         for (uint32_t c : {w.front(), w[128], w.back()}) {
           EXPECT_GT(channel(c, 16), channel(c, 8));
           EXPECT_GT(channel(c, 8), channel(c, 0));
         }
         // In numbers: red below 96 at the dark end, blue above 124 at the light end, and green
         // within 16 of the photo's 128 in the middle.
         EXPECT_LT(channel(w.front(), 16), channel(PHOTO, 16) / 2);
         EXPECT_GT(channel(w.back(), 0), channel(PHOTO, 0) + 60);
         EXPECT_NEAR(double(channel(w[128], 8)), double(channel(PHOTO, 8)), 16.0);
       }},
      {"a transparent background clears the light tone and keeps the dark one",
       [](settings_s* s) { s->transparent_background = true; },
       [](const std::vector<uint32_t>& w) {
         EXPECT_EQ(w.front(), 0xFF000000u);
         EXPECT_EQ(channel(w.back(), 24), 0u);
         // Alpha falls as the tone rises: 255 - 128 = 127.
         EXPECT_EQ(channel(w[128], 24), 127u);
       }},
      {"half opacity is half-way between the picture and the pattern",
       [](settings_s* s) { s->opacity = 50.0f; },
       [](const std::vector<uint32_t>& w) {
         // The photo's C0, 80, 40 mixed half and half with black gives 60, 40, 20. With white it
         // gives 223.5, 191.5 and 159.5, which round up to E0, C0 and A0.
         EXPECT_EQ(w.front(), 0xFF604020u);
         EXPECT_EQ(w.back(), 0xFFE0C0A0u);
       }},
      {"no opacity gives the picture back",
       [](settings_s* s) {
         s->opacity = 0.0f;
         // A colour mode other than the default is set as well, to show that it has no effect once
         // the opacity is 0.
         s->colors = SETTINGS_COLORS_PICTURE;
       },
       [](const std::vector<uint32_t>& w) {
         EXPECT_EQ(count_if(w, [](uint32_t c) { return c != PHOTO; }), 0u);
       }},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case changes a new copy of the defaults, so no setting carries over into the next one.
    settings_s s = d;
    c.set(&s);
    c.expect(coloured(s));
  }
}

TEST(RenderColour, ThePicturesAlphaAndTheColoursAlphaGoThrough) {
  settings_s s = settings_defaults();
  s.colors = SETTINGS_COLORS_PICTURE;
  const std::vector<uint32_t> own = coloured(s, 0x80C08040u);
  EXPECT_EQ(count_if(own, [](uint32_t c) { return channel(c, 24) != 0x80; }), 0u);
  s.transparent_background = true;
  const std::vector<uint32_t> cleared = coloured(s, 0x80C08040u);
  // The dark tone keeps the picture's own alpha of 0x80 and is not made opaque, while the light
  // tone goes to 0 as it does over an opaque photo.
  EXPECT_EQ(channel(cleared.front(), 24), 0x80u);
  EXPECT_EQ(channel(cleared.back(), 24), 0u);
  settings_s two = settings_defaults();
  two.dark = 0x40000000u;  // a colour with alpha of its own
  // The photo is opaque here, so the 0x40 can only come from the dark colour.
  EXPECT_EQ(coloured(two).front(), 0x40000000u);
}

TEST(RenderColour, PicturesOfAnotherSizeAreRefused) {
  settings_s s = settings_defaults();
  // The defaults would make the pass an identity. Inverting gives it real work to do on the two
  // pictures.
  s.invert = true;
  image_s* pattern = test_picture(4, 4, [](int, int) { return test_grey(0); });
  image_s* picture = test_picture(4, 5, [](int, int) { return PHOTO; });
  // A refusal returns null, and both inputs still belong to the caller, who releases them below.
  EXPECT_EQ(render_colour(pattern, picture, s), nullptr);
  image_release(picture);
  image_release(pattern);
}

// The window's form: into a picture it keeps. The defaults copy the pattern; any picture of
// another size is refused and the kept one left as it was.
TEST(RenderColourInto, DefaultsCopyThePatternAndOtherSizesLeaveTheKeptPictureAlone) {
  // x * 60 + y runs from 0 to 183 without a repeat on 4 × 4 pixels, so a copy with shifted or
  // swapped pixels would not compare equal.
  image_s* pattern = test_picture(4, 4, [](int x, int y) { return test_grey(x * 60 + y); });
  image_s* picture = test_picture(4, 4, [](int, int) { return PHOTO; });
  image_s* out = test_picture(4, 4, [](int, int) { return 0x12345678u; });
  // test_take_words uses up a reference, so it is given an extra one. That way a picture can be
  // read several times and still be released at the end.
  auto test_words = [](image_s* image) { return test_take_words(image_retain(image)); };
  ASSERT_TRUE(render_colour_into(pattern, picture, settings_defaults(), out));
  EXPECT_EQ(test_words(out), test_words(pattern));

  settings_s s = settings_defaults();
  s.invert = true;
  image_s* other = test_picture(4, 5, [](int, int) { return PHOTO; });
  // Taken after the copy above, so a refused call that wrote even part of its result into the kept
  // picture would show.
  const std::vector<uint32_t> before = test_words(out);
  EXPECT_FALSE(render_colour_into(pattern, other, s, out)) << "a picture of another size";
  EXPECT_FALSE(render_colour_into(pattern, picture, s, other)) << "a kept one of another size";
  EXPECT_EQ(test_words(out), before);
  image_release(other);
  image_release(out);
  image_release(picture);
  image_release(pattern);
}

TEST(RenderLinesColour, LinesAndPaperTakeTheirColoursAndOnlyTheyChange) {
  image_s* drawing = test_picture(3, 1, [](int x, int) {
    const uint32_t words[] = {0xFF000000u, 0xFFFFFFFFu, 0xFF808080u};
    return words[x];
  });
  settings_s s = settings_defaults();
  s.line_color = 0xFF402010u;
  s.paper_color = 0x00000000u;
  render_lines_colour(drawing, s);
  // Exact black takes the line colour and exact white the paper colour, alpha included, so the
  // paper becomes fully transparent. The grey between them stays as it was. The drawing is
  // recoloured in place and then used up by test_take_words.
  EXPECT_EQ(test_take_words(drawing), (std::vector<uint32_t>{0xFF402010u, 0u, 0xFF808080u}));
}

TEST(RenderOptionsFrom, AGivenSeedIsKeptAndNoneLeavesTheSessionToDrawOne) {
  settings_s s = settings_defaults();
  rd_options_s options;
  render_options_from(s, &options);
  EXPECT_FALSE(options.seeded);
  s.seed = 123u;
  // The same options object is filled a second time, so seeded has to change from false to true.
  render_options_from(s, &options);
  EXPECT_TRUE(options.seeded);
  EXPECT_EQ(options.seed, 123u);
}

}  // namespace
