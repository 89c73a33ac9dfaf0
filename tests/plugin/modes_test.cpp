// The real module on documents in every mode it is offered in (Gray and RGB, 8 and 16 bits,
// with and without transparency), through the windowless rendering: the planes it asks for,
// what it writes, the transparency it leaves alone, and a soft selection the host masks.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "support/host_fixture.h"

namespace {

constexpr int32_t W = 64, H = 48;

class Modes : public HostTest {
 protected:
  // A grey picture with edges to draw (squares of light and dark with gradients) and an
  // alpha that varies across it.
  static image_s* grey_picture() {
    image_s* picture = image_new(W, H);
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x) {
        const bool light = ((x / 8) + (y / 8)) % 2 == 0;
        const uint32_t g = light ? uint32_t(200 + y % 40) : uint32_t(30 + x % 50);
        const uint32_t a = uint32_t(128 + (x * 3 + y) % 128);
        picture->pixels[y * W + x] = a << 24 | g << 16 | g << 8 | g;
      }
    return picture;
  }

  // A host with the picture as its document in the mode, set for the batch rendering.
  editor_s* document_host(int16_t mode, bool transparency) {
    editor_s* host = make_host();
    image_s* picture = grey_picture();
    EXPECT_TRUE(editor_set_document_image_as(host, picture, mode, transparency));
    image_release(picture);
    editor_descriptor_s script = batch_script();
    editor_set_script(host, &script);
    return host;
  }

  static bool sixteen(int16_t mode) { return mode == PI_MODE_GRAY16 || mode == PI_MODE_RGB48; }
  static int32_t colours(int16_t mode) {
    return mode == PI_MODE_GRAYSCALE || mode == PI_MODE_GRAY16 ? 1 : 3;
  }

  // Every sample of the document, pixel by pixel.
  static std::vector<uint32_t> samples(const editor_document_s& doc) {
    std::vector<uint32_t> all;
    for (int32_t y = 0; y < doc.height; ++y)
      for (int32_t x = 0; x < doc.width; ++x)
        for (int32_t plane = 0; plane < doc.planes; ++plane)
          all.push_back(editor_document_sample(doc, x, y, plane));
    return all;
  }
};

}  // namespace

TEST_F(Modes, EveryModeGetsTheTwoToneDrawingInItsOwnPlanesAndKeepsItsTransparency) {
  struct case_s {
    const char* what;
    int16_t mode;
    bool transparency;
  };
  const case_s cases[] = {
      {"Gray", PI_MODE_GRAYSCALE, false}, {"Gray with transparency", PI_MODE_GRAYSCALE, true},
      {"RGB", PI_MODE_RGB, false},        {"RGB with transparency", PI_MODE_RGB, true},
      {"Gray16", PI_MODE_GRAY16, false},  {"Gray16 with transparency", PI_MODE_GRAY16, true},
      {"RGB48", PI_MODE_RGB48, false},    {"RGB48 with transparency", PI_MODE_RGB48, true},
  };
  // The first colour plane of every result, by mode and transparency.
  std::map<std::pair<int16_t, bool>, std::vector<uint32_t>> drawn;
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    editor_s* host = document_host(c.mode, c.transparency);
    const int32_t planes = colours(c.mode) + (c.transparency ? 1 : 0);
    ASSERT_EQ(host->document.planes, planes);
    const std::vector<uint32_t> before = samples(host->document);
    ASSERT_EQ(editor_run(host), noErr);

    // The planes the document has, and nothing more; a dummy plane only pads 8-bit RGB.
    const filter_record_s& rec = host->record;
    EXPECT_EQ(rec.inLoPlane, 0);
    EXPECT_EQ(rec.inHiPlane, planes - 1);
    EXPECT_EQ(rec.outLoPlane, 0);
    EXPECT_EQ(rec.outHiPlane, planes - 1);
    EXPECT_EQ(rec.inPostDummyPlanes, c.mode == PI_MODE_RGB && !c.transparency ? 1 : 0);

    const uint32_t full = sixteen(c.mode) ? 32768 : 255;
    const std::vector<uint32_t> after = samples(host->document);
    std::set<uint32_t> tones;
    std::vector<uint32_t>& first = drawn[std::make_pair(c.mode, c.transparency)];
    for (size_t p = 0; p < size_t(W * H); ++p) {
      const uint32_t* s = &after[p * size_t(planes)];
      for (int32_t i = 1; i < colours(c.mode); ++i)
        ASSERT_EQ(s[i], s[0]) << "pixel " << p << " is not grey";
      if (c.transparency) {
        ASSERT_EQ(s[planes - 1], before[p * size_t(planes) + size_t(planes - 1)])
            << "transparency of pixel " << p;
      }
      tones.insert(s[0]);
      first.push_back(s[0]);
    }
    EXPECT_EQ(tones, (std::set<uint32_t>{0, full}));
    editor_free(host);
  }

  // Grey documents get the drawing RGB ones get of the same grey picture, and 16-bit ones
  // the 8-bit drawing on the full scale.
  for (bool transparency : {false, true}) {
    SCOPED_TRACE(transparency ? "with transparency" : "without transparency");
    auto of = [&](int16_t mode) { return drawn[std::make_pair(mode, transparency)]; };
    EXPECT_EQ(of(PI_MODE_GRAYSCALE), of(PI_MODE_RGB));
    EXPECT_EQ(of(PI_MODE_GRAY16), of(PI_MODE_RGB48));
    std::vector<uint32_t> wide = of(PI_MODE_RGB);
    for (uint32_t& v : wide) v = v ? 32768 : 0;
    EXPECT_EQ(of(PI_MODE_RGB48), wide);
  }
}

TEST_F(Modes, SoftEllipticalSelectionWithAHoleIsBlendedByTheHost) {
  // An ellipse feathered over its outer fifth, with a round hole feathered the same way.
  std::vector<uint8_t> weights(size_t(W * H));
  pi_rect32_s bounds = {H, W, 0, 0};
  for (int32_t y = 0; y < H; ++y)
    for (int32_t x = 0; x < W; ++x) {
      const double dx = x + 0.5 - 30, dy = y + 0.5 - 22;
      const double r = std::sqrt(dx * dx / (26.0 * 26.0) + dy * dy / (17.0 * 17.0));
      const double hole = std::sqrt(dx * dx + dy * dy);
      const double outer = std::clamp((1.0 - r) / 0.2, 0.0, 1.0);
      const double inner = std::clamp((hole - 4.0) / 3.0, 0.0, 1.0);
      const uint8_t w = uint8_t(std::lround(255 * std::min(outer, inner)));
      weights[size_t(y * W + x)] = w;
      if (w)
        bounds = {std::min(bounds.top, y), std::min(bounds.left, x), std::max(bounds.bottom, y + 1),
                  std::max(bounds.right, x + 1)};
    }

  for (int16_t mode : {PI_MODE_RGB, PI_MODE_GRAY16}) {
    SCOPED_TRACE(testing::Message() << "mode " << mode);
    // What the filter writes over the selection's bounds, as a rectangular selection shows it.
    editor_s* whole = document_host(mode, true);
    ASSERT_TRUE(editor_select(whole, bounds));
    ASSERT_EQ(editor_run(whole), noErr);
    const std::vector<uint32_t> drawn = samples(whole->document);
    editor_free(whole);

    editor_s* host = document_host(mode, true);
    const std::vector<uint32_t> before = samples(host->document);
    ASSERT_TRUE(editor_select_mask(host, weights.data()));
    EXPECT_EQ(host->record.autoMask, 1) << "the module leaves the mask to the host";
    ASSERT_EQ(editor_run(host), noErr);
    const std::vector<uint32_t> after = samples(host->document);
    const size_t planes = size_t(host->document.planes);
    size_t unselected = 0, changed = 0;
    for (size_t p = 0; p < size_t(W * H); ++p) {
      const int32_t w = weights[p];
      if (w == 0) ++unselected;
      for (size_t i = 0; i < planes; ++i) {
        const size_t at = p * planes + i;
        const int32_t was = int32_t(before[at]);
        const int32_t n = (int32_t(drawn[at]) - was) * w + 127;
        const int32_t expected = was + (n >= 0 ? n / 255 : -((-n + 254) / 255));
        ASSERT_EQ(after[at], uint32_t(expected))
            << "pixel " << p % W << "," << p / W << " plane " << i << " weight " << w;
        if (after[at] != before[at]) ++changed;
      }
    }
    // Outside the ellipse and in the hole, plenty of pixels were kept; inside, the drawing.
    EXPECT_GT(unselected, size_t(W * H / 4));
    EXPECT_GT(changed, size_t(W * H / 8));
    editor_free(host);
  }
}
