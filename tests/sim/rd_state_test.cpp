// The simulation state: construction order and its draws, loading from a picture, the
// restart from noise and the grey picture of the pattern.
#include "sim/rd_state.h"

#include <cmath>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"

#include "analysis/orient.h"

namespace {

// Each pixel holds the same word, so one number describes the whole picture and the expected
// luminance is the same at each index. The caller gives the picture back with image_release.
image_s* uniform_picture(uint32_t w, uint32_t h, uint32_t word) {
  std::vector<uint32_t> words((size_t)w * h, word);
  return image_new_copy(w, h, words.data());
}

// Copies the bytes with memcpy, since reading a float through a uint32_t pointer would break the
// aliasing rules. Comparing bits lets a test pin a value down to its last place.
uint32_t float_bits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  return u;
}

// The draws of rd_state_new as an independent chain on the standard generator.
struct reference_draws {
  std::mt19937 mt;
  explicit reference_draws(uint32_t seed) : mt(seed) {}
  // Maps the generator's range 0..4294967295 onto -1..1: a draw of 0 gives -1 and the largest draw
  // gives 1. The arithmetic runs in double and narrows to float once at the end; rounding earlier
  // could change the last bit, and the tests compare with exact equality.
  float signed_draw() { return (float)(2.0 * ((double)mt() * (1.0 / 4294967295.0)) - 1.0); }
};

}  // namespace

// Replays the construction with a second generator of the same seed. Seed 7 must give 35 pattern
// values first and then 512 points, so an extra, missing or reordered draw anywhere shows up as a
// mismatch from that index on.
TEST(RdState, ConstructionDrawsPatternThenSamplePointsInOrder) {
  const int32_t w = 7, h = 5;
  rd_state_s* s = rd_state_new_seeded(w, h, 7);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->params.size_highlights, 20.0f);
  EXPECT_EQ(float_bits(s->params.delta), 0x3D23D70Au);
  EXPECT_EQ(s->width, w);
  EXPECT_EQ(s->height, h);
  EXPECT_EQ(s->sample_set, 0);
  EXPECT_EQ(s->orient, nullptr);

  // The reference must be consumed in the order the constructor draws: the pattern loop below has
  // to come before the sample loop, because both share this one stream.
  reference_draws ref(7);
  for (int i = 0; i < w * h; i++) {
    ASSERT_EQ(s->cur[i], ref.signed_draw()) << "pattern value " << i;
    ASSERT_EQ(s->scale[i], 1.0f) << "scale " << i;
    ASSERT_EQ(s->next[i], 0.0f) << "next " << i;
  }
  // Counts the pairs thrown away. The ellipse covers about 39 % of the square the pairs are drawn
  // from, so some 800 rejections are to be expected for 512 points.
  int rejected = 0;
  for (int e = 0; e < 512; e++) {
    float x, y;
    for (;;) {
      // x is drawn before y, and a rejected pair uses up both draws. Swapping the two lines or
      // redrawing just one coordinate would shift the rest of the stream.
      x = ref.signed_draw();
      y = ref.signed_draw();
      float x2 = x * x, y2 = y * y;
      // The squares are floats but the sum is a double. The rounding matters at the rim: one pair
      // judged differently here than in the constructor would put all later samples out of step.
      if (4.0 * (double)y2 + (double)x2 <= 1.0) break;
      rejected++;
    }
    ASSERT_EQ(s->samples[e][0], x) << "sample " << e;
    ASSERT_EQ(s->samples[e][1], y) << "sample " << e;
  }
  // Without a rejection the loop above would have proved nothing about how discarded pairs are
  // handled.
  EXPECT_GT(rejected, 0);
  rd_state_free(s);
}

// Checks the points set by set: set k occupies the n entries starting at n * k, so a set whose
// points crowd to one side fails even when the eight sets together look even.
TEST(RdState, EverySampleSetSpreadsItsPointsInsideTheEllipse) {
  for (int32_t n : {RD_POINTS, RD_POINTS_FINE}) {
    rd_params_s params;
    params.points = n;
    rd_state_s* s = rd_state_new_with(3, 3, 5, params);
    ASSERT_NE(s, nullptr);
    for (int k = 0; k < 8; k++) {
      int left = 0, right = 0, up = 0, down = 0, wide = 0;
      for (int j = 0; j < n; j++) {
        float x = s->samples[n * k + j][0], y = s->samples[n * k + j][1];
        float x2 = x * x, y2 = y * y;
        ASSERT_LE(4.0 * (double)y2 + (double)x2, 1.0)
            << n << " points, set " << k << " point " << j << " (" << x << ", " << y << ")";
        // A coordinate of exactly 0 counts for neither side, so left and right need not add up to
        // n.
        left += x < 0;
        right += x > 0;
        up += y < 0;
        down += y > 0;
        // For uniform points about 39 % of the ellipse lies beyond half its long axis.
        wide += std::fabs(x) > 0.5f;
      }
      // Uniform over the ellipse: each half holds some points, and so does the outer part
      // of the long axis.
      const int eighth = n / 8, sixteenth = n / 16;
      // The bounds are far below the expected counts so that chance cannot trip them: with 64
      // points a half should hold about 32 and must hold more than 8, and the outer part should
      // hold about 25 and must hold more than 4.
      EXPECT_GT(left, eighth) << n << " points, set " << k;
      EXPECT_GT(right, eighth) << n << " points, set " << k;
      EXPECT_GT(up, eighth) << n << " points, set " << k;
      EXPECT_GT(down, eighth) << n << " points, set " << k;
      EXPECT_GT(wide, sixteenth) << n << " points, set " << k;
    }
    rd_state_free(s);
  }
}

// Compares 64 floats of noise from two states made one right after the other, so a seed that
// repeats between back-to-back calls would make the planes equal and fail the test.
TEST(RdState, UnseededStatesDiffer) {
  rd_state_s* a = rd_state_new(8, 8);
  rd_state_s* b = rd_state_new(8, 8);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(std::memcmp(a->cur, b->cur, sizeof(float) * 64), 0);
  rd_state_free(a);
  rd_state_free(b);
}

// A picture of no pixels is a valid state that can be randomized, drawn and freed, while a
// negative side gives null. Freeing null is allowed.
TEST(RdState, EmptyAndInvalidSizes) {
  rd_state_s* s = rd_state_new_seeded(0, 0, 1);
  ASSERT_NE(s, nullptr);
  rd_state_randomize(s);
  // The output is one word with a recognisable value: with zero pixels to write, it has to come
  // back unchanged.
  uint32_t untouched = 0x12345678;
  rd_state_to_pixels(s, &untouched);
  EXPECT_EQ(untouched, 0x12345678u);
  rd_state_free(s);
  EXPECT_EQ(rd_state_new(-1, 4), nullptr);
  EXPECT_EQ(rd_state_new(4, -1), nullptr);
  rd_state_free(nullptr);
}

struct luma_case {
  uint32_t word;
  float expected;
};

TEST(RdState, LoadingTakesTheLuminanceIntoScaleAndPattern) {
  // The expected values are compared exactly. Grey 0x80 is 128 / 255 = 0.50196081, and the pure
  // red and green words isolate the weights 0.299 and 0.587.
  const luma_case cases[] = {
      {0xFFFFFFFFu, 1.0f},   {0xFF000000u, 0.0f},   {0xFF808080u, 0.50196081f},
      {0xFFFF0000u, 0.299f}, {0xFF00FF00u, 0.587f}, {0x00FFFFFFu, 1.0f},  // alpha ignored
  };
  for (const luma_case& c : cases) {
    image_s* picture = uniform_picture(6, 4, c.word);
    rd_state_s* s = rd_state_new_seeded(6, 4, 3);
    ASSERT_TRUE(rd_state_load_image(s, picture));
    // Covers all 6 * 4 pixels. The pattern held random values after construction, so equality here
    // also shows that loading overwrote the noise.
    for (int i = 0; i < 24; i++) {
      ASSERT_EQ(s->scale[i], c.expected)
          << std::hex << "word 0x" << c.word << std::dec << ", pixel " << i;
      ASSERT_EQ(s->cur[i], c.expected) << std::hex << "word 0x" << c.word;
    }
    // The orientation field of a uniform picture: tangent (1, 0) everywhere.
    ASSERT_NE(s->orient, nullptr);
    orient_sample_s o = orient_at(s->orient, 3, 2);
    EXPECT_EQ(o.tx, 1.0f);
    EXPECT_EQ(o.ty, 0.0f);
    rd_state_free(s);
    image_release(picture);
  }
}

// The second load must swap in a field built on the new picture, and a picture of another size
// must be turned down before anything is written.
TEST(RdState, LoadingAgainReplacesTheFieldAndRefusesAnotherSize) {
  image_s* dark = uniform_picture(5, 5, 0xFF000000u);
  image_s* bright = uniform_picture(5, 5, 0xFFFFFFFFu);
  image_s* wrong = uniform_picture(5, 4, 0xFFFFFFFFu);
  rd_state_s* s = rd_state_new_seeded(5, 5, 3);
  ASSERT_TRUE(rd_state_load_image(s, dark));
  ASSERT_TRUE(rd_state_load_image(s, bright));
  // Pointer identity, not equal content: the field must refer to the picture loaded last.
  EXPECT_EQ(s->orient->image, bright);
  EXPECT_EQ(s->cur[12], 1.0f);
  // Same width but one row fewer, so a check of the width alone would let this picture through.
  EXPECT_FALSE(rd_state_load_image(s, wrong));
  EXPECT_EQ(s->cur[12], 1.0f) << "a refused picture must leave the pattern alone";
  // The state goes before the pictures, so its field never outlives the picture it points to.
  rd_state_free(s);
  image_release(dark);
  image_release(bright);
  image_release(wrong);
}

TEST(RdState, RandomizeReplacesOnlyThePatternWithTheNextDraws) {
  image_s* picture = uniform_picture(9, 6, 0xFF406080u);
  rd_state_s* s = rd_state_new_seeded(9, 6, 11);
  ASSERT_TRUE(rd_state_load_image(s, picture));
  const int n = 54;
  // Gives each entry its own value, so a stray write to this plane, or a swap with the pattern
  // plane, is noticed below.
  for (int i = 0; i < n; i++) s->next[i] = (float)i;
  std::vector<float> scale(s->scale, s->scale + n);
  std::vector<float> samples(&s->samples[0][0], &s->samples[0][0] + 2 * std::size(s->samples));
  orient_s* field = s->orient;
  // A copy of the generator taken before the restart; drawing from it afterwards yields the very
  // values the restart must have used, without disturbing the state's own generator.
  rng_s twin = s->rng;

  rd_state_randomize(s);
  for (int i = 0; i < n; i++) {
    ASSERT_EQ(s->cur[i], rng_signed(&twin)) << "pattern value " << i;
    ASSERT_EQ(s->scale[i], scale[i]) << "scale " << i;
    ASSERT_EQ(s->next[i], (float)i) << "next " << i;
  }
  EXPECT_EQ(std::memcmp(samples.data(), s->samples, sizeof s->samples), 0);
  // The same pointer as before: a restart keeps the orientation field and does not rebuild it.
  EXPECT_EQ(s->orient, field);
  rd_state_free(s);
  image_release(picture);
}

struct grey_case {
  float value;
  uint32_t word;
};

// The expected words fit (value + 1) * 127.5, clamped to 0..255 and truncated: 0.5 gives 191.25,
// hence 0xBF, and 1.04 gives 260.1, hence 255. NaN has to come out black rather than as an
// arbitrary integer.
TEST(RdState, GreyPictureMapsMinusOneToBlackAndOneToWhite) {
  const grey_case cases[] = {
      {-1.0f, 0xFF000000u},
      {0.0f, 0xFF7F7F7Fu},  // 127.5 truncated
      {1.0f, 0xFFFFFFFFu},
      {1.04f, 0xFFFFFFFFu},
      {-1.04f, 0xFF000000u},
      {0.5f, 0xFFBFBFBFu},  // 191.25
      {std::numeric_limits<float>::quiet_NaN(), 0xFF000000u},
      {std::numeric_limits<float>::infinity(), 0xFFFFFFFFu},
      {-std::numeric_limits<float>::infinity(), 0xFF000000u},
  };
  const int n = sizeof cases / sizeof cases[0];
  // A picture one row high with one pixel per case, so the index of a pixel is the index of its
  // case.
  rd_state_s* s = rd_state_new_seeded(n, 1, 1);
  for (int i = 0; i < n; i++) s->cur[i] = cases[i].value;
  std::vector<uint32_t> out(n, 0);
  rd_state_to_pixels(s, out.data());
  for (int i = 0; i < n; i++)
    EXPECT_EQ(out[i], cases[i].word)
        << "value " << cases[i].value << " gave 0x" << std::hex << out[i];
  rd_state_free(s);
}

// The shape settings that act on the state itself: the sample ellipse's aspect, the gamma
// the scale is bent by, the random field of directions, and settings the step cannot use.
TEST(RdState, ShapeSettingsSetSamplesScaleAndDirections) {
  // The ellipse is x * x + (e * y) * (e * y) <= 1, so y reaches at most 1 / e. At e = 2 that is
  // 0.5, and the widest point must pass 0.4.
  for (float e : {1.0f, 2.0f, 3.5f}) {
    rd_params_s p;
    p.elongation = e;
    rd_state_s* s = rd_state_new_with(4, 4, 7, p);
    ASSERT_NE(s, nullptr);
    float widest = 0.0f;
    for (const auto& point : s->samples) {
      ASSERT_LE(e * e * (double)point[1] * point[1] + (double)point[0] * point[0], 1.0) << e;
      widest = std::fmax(widest, std::fabs(point[1]));
    }
    EXPECT_GT(widest, 0.8f / e) << "the points fill the ellipse across, elongation " << e;
    rd_state_free(s);
  }

  image_s* picture = uniform_picture(6, 4, 0xFF808080u);
  rd_params_s bent;
  bent.tone_gamma = 2.0f;
  rd_state_s* s = rd_state_new_with(6, 4, 3, bent);
  ASSERT_TRUE(rd_state_load_image(s, picture));
  // The gamma bends the scale alone: 0.50196081 squared is about 0.252, while the pattern below
  // keeps 0.50196081.
  EXPECT_EQ(s->scale[5], std::pow(0.50196081f, 2.0f));
  EXPECT_EQ(s->cur[5], 0.50196081f) << "the pattern starts from the luminance itself";
  rd_state_free(s);
  image_release(picture);

  // A picture whose flow runs along the rows everywhere: 100 % keeps it, less turns it away
  // by an amount that grows as the following falls, always to unit directions, the same for
  // the same seed.
  image_s* ramp = image_new(48, 48);
  uint32_t* words = image_lock(ramp);
  // i / 48 is the row, so brightness is constant along a row and climbs by 5 per row up to 47 * 5
  // = 235. That still fits a byte, so multiplying by 0x010101 copies it into three channels
  // without a carry.
  for (int i = 0; i < 48 * 48; i++) words[i] = 0xFF000000u | (uint32_t)(i / 48 * 5) * 0x010101u;
  image_unlock(ramp, true);
  // One total per following strength, kept from the first run so that the second run and the
  // comparisons after the loops can use it.
  double turned[3] = {};
  const float follows[3] = {1.0f, 0.6f, 0.0f};
  for (int k = 0; k < 3; k++) {
    for (int again = 0; again < 2; again++) {
      rd_params_s p;
      p.size_highlights = 3.0f;  // a random field cell of 18 px: several over the picture
      p.follow_edges = follows[k];
      rd_state_s* f = rd_state_new_with(48, 48, 9, p);
      ASSERT_TRUE(rd_state_load_image(f, ramp));
      // Copied before the mixing, which rewrites the field's tangents in place.
      std::vector<float> before(f->orient->tx, f->orient->tx + 48 * 48);
      rd_state_follow_edges(f);
      double sum = 0.0;
      for (int i = 0; i < 48 * 48; i++) {
        const float tx = f->orient->tx[i], ty = f->orient->ty[i];
        ASSERT_NEAR(tx * tx + ty * ty, 1.0f, 1e-5f) << follows[k];
        // The ramp's tangents lie along x, so the product of the x parts serves as the cosine of
        // the turn. A direction and its opposite are the same flow, hence the absolute value: no
        // turn adds 0, a turn of 60 degrees adds 0.5.
        sum += 1.0 - std::fabs(tx * before[i]);
      }
      if (k == 0) {
        // Full following must leave the tangents bit for bit, not merely close to what they were.
        EXPECT_EQ(std::memcmp(before.data(), f->orient->tx, before.size() * 4), 0);
      }
      if (again == 0) {
        turned[k] = sum;
      } else {
        EXPECT_EQ(sum, turned[k]) << "the same seed turns the same way";
      }
      rd_state_free(f);
    }
  }
  EXPECT_LT(turned[0], turned[1]);
  EXPECT_LT(turned[1], turned[2]);
  image_release(ramp);

  // Each entry breaks one setting and leaves the others at their defaults, so a refusal can come
  // from that setting alone.
  rd_params_s bad[6];
  bad[0].size_highlights = -1.0f;
  bad[1].ratio = std::numeric_limits<float>::quiet_NaN();
  bad[2].follow_edges = 1.5f;
  bad[3].elongation = 0.0f;
  bad[4].size_floor = -1.0f;
  bad[5].points = 100;  // the kernels know two counts
  for (const rd_params_s& p : bad) EXPECT_EQ(rd_state_new_with(4, 4, 1, p), nullptr);
  // The sample points were drawn for the state's count: another is refused between steps.
  rd_state_s* drawn = rd_state_new_with(4, 4, 1, rd_params_s{});
  rd_params_s finer;
  finer.points = RD_POINTS_FINE;
  // The refusal must also leave the params as they were, or the state would claim a count its
  // points were not drawn for.
  EXPECT_FALSE(rd_state_set_params(drawn, finer, nullptr));
  EXPECT_EQ(drawn->params.points, RD_POINTS);
  rd_state_free(drawn);
}

namespace {

// What a shape sets up beforehand, copied out of a state.
struct derived_s {
  std::vector<float> scale, tx, ty, samples;
};

// Reads the orientation field, so the state must have had a picture loaded. The 1024 floats are
// the x and y of 512 points, the eight sets of the default count. The braces fill the members in
// their declared order.
derived_s derived_of(const rd_state_s* s) {
  const size_t n = (size_t)s->width * s->height;
  return {std::vector<float>(s->scale, s->scale + n),
          std::vector<float>(s->orient->tx, s->orient->tx + n),
          std::vector<float>(s->orient->ty, s->orient->ty + n),
          std::vector<float>(&s->samples[0][0], &s->samples[0][0] + 1024)};
}

// Compares bits, so 0 and -0 differ and identical NaNs match. The size test comes first and keeps
// memcmp within both vectors.
bool same_floats(const std::vector<float>& a, const std::vector<float>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// Bright and dark areas with edges across them: the gamma, the sizes and the mix of
// directions all leave marks on it.
image_s* shaded_picture(uint32_t w, uint32_t h) {
  std::vector<uint32_t> words((size_t)w * h);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      // The casts come before the subtraction, since unsigned values would wrap around left of and
      // above the centre.
      const int dx = (int)x - (int)w / 2, dy = (int)y - (int)h / 2;
      // The disc has a radius of a third of the height, 16 pixels at 64 x 48. Outside it the grey
      // runs from 20 to 199 and drops back where the remainder wraps, which makes slanted edges: x
      // = 10, y = 20 gives 70 + 20 = 90.
      const uint32_t g = dx * dx + dy * dy < (int)(h * h / 9) ? 230 : (x + 3 * y) % 180 + 20;
      words[(size_t)y * w + x] = 0xFF000000u | g * 0x010101u;
    }
  return image_new_copy(w, h, words.data());
}

// A state as a session prepares it: loaded, two flow passes, directions mixed.
rd_state_s* prepared_state(image_s* picture, const rd_params_s& params) {
  // The seed is fixed, so two calls with the same picture and params give identical states; the
  // tests below depend on that. The order matters as well: loading makes the field, the passes
  // smooth it, and the mixing then starts from the smoothed tangents.
  rd_state_s* s =
      rd_state_new_with((int32_t)image_width(picture), (int32_t)image_height(picture), 5, params);
  // EXPECT and not ASSERT, because a fatal assertion returns without a value and so does not
  // compile in a function that returns one.
  EXPECT_NE(s, nullptr);
  EXPECT_TRUE(rd_state_load_image(s, picture));
  for (int i = 0; i < 2; i++) orient_etf(s->orient, 3);
  EXPECT_TRUE(rd_state_follow_edges(s));
  return s;
}

// Takes the params by value and returns the altered copy, so the caller's set stays as it is and
// calls can be nested to change several settings.
rd_params_s with(rd_params_s p, float rd_params_s::*field, float value) {
  p.*field = value;
  return p;
}

// One route through the settings: from start to b directly, and from start by way of a to b. The
// flags compare b with start and ignore a, so a case that returns to its start has all three false
// even though a moved something.
struct change_case {
  const char* what;
  rd_params_s start, a, b;
  // Which of the planes b sets up differ from those of start.
  bool scale_moves, directions_move, samples_move;
};

}  // namespace

// A change's planes depend on the construction and the params it asks for alone: going
// through a first change a on the way to b leaves what b alone leaves, back at the start
// gives the start's planes exactly (full following its tangents, the drawn elongation its
// points), and each setting moves only the planes it shapes. The pattern and the generator
// are never touched.
TEST(RdState, ShapeChangesSetUpWhatTheParamsAskForWhateverCameBefore) {
  const rd_params_s d;
  rd_params_s mixed;
  mixed.follow_edges = 0.4f;
  mixed.elongation = 3.0f;
  // Differs from mixed in gamma, sizes, elongation and following, so the last case moves all three
  // kinds of plane together.
  rd_params_s far = mixed;
  far.tone_gamma = 2.2f;
  far.size_highlights = 9.0f;
  far.size_shadows = 4.0f;
  far.elongation = 1.3f;
  far.follow_edges = 0.1f;
  const change_case cases[] = {
      {"gamma", d, with(d, &rd_params_s::tone_gamma, 3.0f), with(d, &rd_params_s::tone_gamma, 0.5f),
       true, false, false},
      {"gamma back to 1", d, with(d, &rd_params_s::tone_gamma, 0.7f), d, false, false, false},
      {"elongation", d, with(d, &rd_params_s::elongation, 4.0f),
       with(d, &rd_params_s::elongation, 1.0f), false, false, true},
      {"elongation back to the drawn one", mixed, with(mixed, &rd_params_s::elongation, 1.5f),
       mixed, false, false, false},
      {"following down", d, with(d, &rd_params_s::follow_edges, 0.0f),
       with(d, &rd_params_s::follow_edges, 0.6f), false, true, false},
      {"following back to full", mixed, with(mixed, &rd_params_s::follow_edges, 0.8f),
       with(mixed, &rd_params_s::follow_edges, 1.0f), false, true, false},
      {"full following from a mixed start, then mixed again", mixed,
       with(mixed, &rd_params_s::follow_edges, 1.0f), mixed, false, false, false},
      {"size below full following: the random field's cell", mixed,
       with(mixed, &rd_params_s::size_highlights, 40.0f),
       with(mixed, &rd_params_s::size_highlights, 6.0f), false, true, false},
      {"shadow size above the highlights' sets the cell too", mixed,
       with(mixed, &rd_params_s::size_shadows, 30.0f),
       with(mixed, &rd_params_s::size_shadows, 25.0f), false, true, false},
      {"size at full following leaves the tangents", d,
       with(d, &rd_params_s::size_highlights, 7.0f), with(d, &rd_params_s::size_highlights, 33.0f),
       false, false, false},
      {"settings the step reads leave every plane", d, with(d, &rd_params_s::ratio, 3.0f),
       with(with(with(d, &rd_params_s::ratio, 1.5f), &rd_params_s::balance, 0.1f),
            &rd_params_s::delta, 0.01f),
       false, false, false},
      {"all at once", mixed, far, with(far, &rd_params_s::tone_gamma, 0.8f), true, true, true},
  };
  image_s* picture = shaded_picture(64, 48);
  for (const change_case& c : cases) {
    // Three identical states: one stays as prepared and supplies the starting planes, one takes b
    // alone, and one takes a and then b.
    rd_state_s* fresh = prepared_state(picture, c.start);
    rd_state_s* direct = prepared_state(picture, c.start);
    rd_state_s* detour = prepared_state(picture, c.start);
    const derived_s start = derived_of(fresh);
    const std::vector<float> pattern(detour->cur, detour->cur + 64 * 48);
    // Taken before the changes, to show at the end that they drew nothing from the generator.
    rng_s twin = detour->rng;
    ASSERT_TRUE(rd_state_set_params(direct, c.b, picture)) << c.what;
    ASSERT_TRUE(rd_state_set_params(detour, c.a, picture)) << c.what;
    ASSERT_TRUE(rd_state_set_params(detour, c.b, picture)) << c.what;
    EXPECT_TRUE(detour->params == c.b) << c.what;
    const derived_s want = derived_of(direct), got = derived_of(detour);
    EXPECT_TRUE(same_floats(got.scale, want.scale)) << c.what << ": scale";
    EXPECT_TRUE(same_floats(got.tx, want.tx) && same_floats(got.ty, want.ty))
        << c.what << ": directions";
    EXPECT_TRUE(same_floats(got.samples, want.samples)) << c.what << ": sample points";
    // Agreement between the two routes would also hold if a change did nothing at all. Comparing
    // with the starting planes rules that out, and it catches a setting that moves a plane it
    // should leave alone.
    EXPECT_EQ(!same_floats(want.scale, start.scale), c.scale_moves) << c.what << ": scale";
    EXPECT_EQ(!same_floats(want.tx, start.tx) || !same_floats(want.ty, start.ty), c.directions_move)
        << c.what << ": directions";
    EXPECT_EQ(!same_floats(want.samples, start.samples), c.samples_move) << c.what << ": points";
    EXPECT_TRUE(same_floats(std::vector<float>(detour->cur, detour->cur + 64 * 48), pattern))
        << c.what << ": the pattern is kept";
    // Equal next values mean that both generators stand at the same place in the stream.
    EXPECT_EQ(rng_signed(&detour->rng), rng_signed(&twin)) << c.what << ": no draws";
    for (rd_state_s* s : {fresh, direct, detour}) rd_state_free(s);
  }
  image_release(picture);
}

// At another elongation the drawn points are squeezed or stretched across, so they stay inside
// the new ellipse and still fill it; an invalid shape is refused and changes nothing.
TEST(RdState, ShapeChangeFitsThePointsAndRefusesInvalidParams) {
  image_s* picture = shaded_picture(32, 24);
  rd_state_s* s = prepared_state(picture, rd_params_s{});
  // The points at the default elongation, kept as the base for each comparison in the loop.
  const std::vector<float> drawn(&s->samples[0][0], &s->samples[0][0] + 1024);
  for (float e : {1.0f, 3.0f, 6.5f}) {
    ASSERT_TRUE(rd_state_set_params(s, with(s->params, &rd_params_s::elongation, e), picture));
    float widest = 0.0f;
    for (int i = 0; i < 512; i++) {
      const float x = s->samples[i][0], y = s->samples[i][1];
      ASSERT_EQ(x, drawn[2 * i]) << "point " << i << ", elongation " << e;
      // The factor is 2 / e from the drawn points, whatever elongation was set before: 1 doubles
      // y, 3 takes two thirds of it. Exact equality across three changes in a row shows that the
      // fitting starts from the drawn points and does not pile up rounding.
      ASSERT_EQ(y, drawn[2 * i + 1] * (2.0f / e)) << "point " << i << ", elongation " << e;
      // The small allowance is for a point near the rim, which rounding in the float
      // multiplication may push just outside.
      ASSERT_LE(e * e * (double)y * y + (double)x * x, 1.0 + 1e-6) << "point " << i << ", " << e;
      widest = std::fmax(widest, std::fabs(y));
    }
    EXPECT_GT(widest, 0.8f / e) << "the points fill the ellipse across, elongation " << e;
  }

  // Taken after the last change, so the reference holds the points fitted to elongation 6.5 and
  // not the drawn ones.
  const derived_s before = derived_of(s);
  const rd_params_s kept = s->params;
  // These start from the defaults, so they differ from the kept params in elongation as well as in
  // the invalid setting. Applying any part of them before the refusal would therefore move the
  // sample points and be caught.
  rd_params_s bad[3];
  bad[0].size_shadows = -2.0f;
  bad[1].tone_gamma = 0.0f;
  bad[2].follow_edges = std::numeric_limits<float>::infinity();
  for (const rd_params_s& p : bad) {
    EXPECT_FALSE(rd_state_set_params(s, p, picture));
    EXPECT_TRUE(s->params == kept);
    const derived_s after = derived_of(s);
    EXPECT_TRUE(same_floats(after.scale, before.scale) && same_floats(after.tx, before.tx) &&
                same_floats(after.samples, before.samples));
  }
  rd_state_free(s);
  image_release(picture);
}
