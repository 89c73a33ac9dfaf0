// The editor's document as a filter meets it, without a module: modes and depths in the
// record and the buffers, the filter case and autoMask a module's 'fici' makes, the blend of
// a result through a soft selection, and the conversions between pictures and documents.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "editor/editor.h"
#include "filterapi/pi_resources.h"
#include "image/image.h"

namespace {

// A filter for the editor alone. Start asks for every plane of the filter rectangle and the
// mask, keeps what the record and the buffers said, writes after[x] (x counted from the
// rectangle's left) into every colour sample of the out buffer, and clears autoMask when
// told; continue ends the run.
struct fake_filter_s {
  std::vector<uint32_t> after;
  bool clear_auto_mask = false;
  int calls = 0;
  int16_t mode = 0, planes = 0, filter_case = 0;
  int32_t depth = 0;
  uint8_t have_mask = 0, auto_mask = 0;
  std::vector<uint32_t> in;   // every sample of the in buffer, rows top first
  std::vector<uint8_t> mask;  // the mask buffer's weights
};
fake_filter_s g_fake;

uint32_t load(const uint8_t* p, int32_t bytes) {
  if (bytes == 1) return p[0];
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

void fake_entry(int16_t selector, void* record, intptr_t*, int16_t* result) {
  auto* rec = static_cast<filter_record_s*>(record);
  ++g_fake.calls;
  *result = noErr;
  if (selector == PI_SELECTOR_CONTINUE) {
    rec->inRect = rec->outRect = rec->maskRect = {0, 0, 0, 0};
    return;
  }
  if (selector != PI_SELECTOR_START) return;
  g_fake.mode = rec->imageMode;
  g_fake.planes = rec->planes;
  g_fake.depth = rec->depth;
  g_fake.filter_case = rec->filterCase;
  g_fake.have_mask = rec->haveMask;
  g_fake.auto_mask = rec->autoMask;
  rec->inRect = rec->outRect = rec->filterRect;
  rec->maskRect = rec->haveMask ? rec->filterRect : pi_rect16_s{0, 0, 0, 0};
  rec->inLoPlane = rec->outLoPlane = 0;
  rec->inHiPlane = rec->outHiPlane = int16_t(rec->planes - 1);
  rec->inputRate = rec->maskRate = 0x00010000;
  *result = rec->advanceState();
  if (*result != noErr) return;
  const int32_t w = rec->filterRect.right - rec->filterRect.left;
  const int32_t h = rec->filterRect.bottom - rec->filterRect.top;
  const int32_t bytes = rec->depth == 16 ? 2 : 1;
  const int32_t colours =
      rec->imageMode == PI_MODE_GRAYSCALE || rec->imageMode == PI_MODE_GRAY16 ? 1 : 3;
  g_fake.in.clear();
  g_fake.mask.clear();
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const auto* in = static_cast<const uint8_t*>(rec->inData) + y * rec->inRowBytes;
      for (int32_t plane = 0; plane < rec->planes; ++plane)
        g_fake.in.push_back(load(in + (x * rec->planes + plane) * bytes, bytes));
      if (rec->maskData)
        g_fake.mask.push_back(
            static_cast<const uint8_t*>(rec->maskData)[y * rec->maskRowBytes + x]);
      auto* out = static_cast<uint8_t*>(rec->outData) + y * rec->outRowBytes;
      for (int32_t plane = 0; plane < colours; ++plane) {
        const uint16_t v = uint16_t(g_fake.after[size_t(x) % g_fake.after.size()]);
        std::memcpy(out + (x * rec->planes + plane) * bytes, &v, size_t(bytes));
      }
    }
  if (g_fake.clear_auto_mask) rec->autoMask = 0;
}

// A host on the fake filter; cases are the module's 'fici' entries (none: every case with the
// host's mask), modes its 'mode' bytes.
editor_s* fake_host(std::vector<std::vector<uint8_t>> cases = {}, uint16_t modes = 0) {
  g_fake = fake_filter_s{};
  g_fake.after = {0};
  editor_options_s options;
  options.pipl.filter_cases = std::move(cases);
  if (modes) {
    options.pipl.keys = {pi_code("mode")};
    options.pipl.mode[0] = uint8_t(modes >> 8);
    options.pipl.mode[1] = uint8_t(modes);
  }
  return editor_new(fake_entry, options);
}

// Seven 'fici' cases that all filter with the host's mask.
std::vector<std::vector<uint8_t>> plain_cases() {
  return std::vector<std::vector<uint8_t>>(7, std::vector<uint8_t>{4, 4, 0x06, 0});
}

bool sixteen(int16_t mode) { return mode == PI_MODE_GRAY16 || mode == PI_MODE_RGB48; }

// Samples of a w × h document in the mode: bytes, or uint16_t in native order.
std::vector<uint8_t> samples_of(int16_t mode, const std::vector<uint32_t>& values) {
  std::vector<uint8_t> bytes(values.size() * (sixteen(mode) ? 2 : 1));
  for (size_t i = 0; i < values.size(); ++i) {
    if (!sixteen(mode)) {
      bytes[i] = uint8_t(values[i]);
    } else {
      const uint16_t v = uint16_t(values[i]);
      std::memcpy(&bytes[2 * i], &v, 2);
    }
  }
  return bytes;
}

}  // namespace

TEST(EditorDocument, EveryServedModeReachesTheFilterAsItIsStored) {
  struct case_s {
    const char* what;
    int16_t mode;
    int32_t planes;
  };
  const case_s cases[] = {
      {"Gray", PI_MODE_GRAYSCALE, 1}, {"Gray with transparency", PI_MODE_GRAYSCALE, 2},
      {"RGB", PI_MODE_RGB, 3},        {"RGB with transparency", PI_MODE_RGB, 4},
      {"Gray16", PI_MODE_GRAY16, 1},  {"Gray16 with transparency", PI_MODE_GRAY16, 2},
      {"RGB48", PI_MODE_RGB48, 3},    {"RGB48 with transparency", PI_MODE_RGB48, 4},
  };
  constexpr int32_t W = 3, H = 2;
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    const int32_t colours = c.planes >= 3 ? 3 : 1;
    const uint32_t full = sixteen(c.mode) ? 32768 : 255;
    // Every sample distinct, the last one full scale: 16-bit samples are never spread to 65535.
    std::vector<uint32_t> values;
    for (int32_t i = 0; i < W * H * c.planes; ++i)
      values.push_back(i == W * H * c.planes - 1 ? full : uint32_t(7 + 11 * i));
    editor_s* host = fake_host(plain_cases());
    const std::vector<uint8_t> stored = samples_of(c.mode, values);
    ASSERT_TRUE(editor_set_document_mode(host, W, H, c.mode, c.planes, stored.data()));
    g_fake.after = {full, 0, 5};
    ASSERT_EQ(editor_run(host), noErr);

    EXPECT_EQ(g_fake.mode, c.mode);
    EXPECT_EQ(g_fake.depth, sixteen(c.mode) ? 16 : 8);
    EXPECT_EQ(g_fake.planes, c.planes);
    EXPECT_EQ(g_fake.in, values);
    const editor_document_s& doc = host->document;
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        for (int32_t plane = 0; plane < c.planes; ++plane) {
          const uint32_t was = values[size_t((y * W + x) * c.planes + plane)];
          EXPECT_EQ(editor_document_sample(doc, x, y, plane),
                    plane < colours ? g_fake.after[size_t(x)] : was)
              << "pixel " << x << "," << y << " plane " << plane;
        }
    editor_free(host);
  }
}

TEST(EditorDocument, FilterCaseAndAutoMaskFollowTheDocumentAndTheModulesCases) {
  // 'fici' entries changed from plain_cases(): {case, input handling, first flag byte}.
  struct change_s {
    int16_t filter_case;
    uint8_t input, flags;
  };
  struct case_s {
    const char* what;
    bool transparency, selected;
    std::vector<change_s> changes;
    bool no_cases;  // the module's list has no 'fici'
    int16_t expected_case;
    uint8_t expected_auto_mask;
  };
  const uint8_t outside = PIPL_CASE_WRITES_OUTSIDE_SELECTION;
  const case_s cases[] = {
      {"flat", false, false, {}, false, PI_CASE_FLAT, 1},
      {"flat, selected", false, true, {}, false, PI_CASE_FLAT_SELECTED, 1},
      {"transparency", true, false, {}, false, PI_CASE_EDITABLE_TRANSPARENCY, 1},
      {"transparency, selected", true, true, {}, false, PI_CASE_EDITABLE_TRANSPARENCY_SELECTED, 1},
      {"editable transparency refused",
       true,
       true,
       {{5, 0, 0x06}},
       false,
       PI_CASE_PROTECTED_TRANSPARENCY_SELECTED,
       1},
      {"every transparency case refused",
       true,
       false,
       {{4, 0, 0x06}, {6, 0, 0x06}},
       false,
       PI_CASE_FLAT,
       1},
      {"a selection the module masks itself",
       false,
       true,
       {{2, 4, 0x06 | outside}},
       false,
       PI_CASE_FLAT_SELECTED,
       0},
      {"every case refused", false, true, {{2, 0, 0x06}}, false, PI_CASE_UNSUPPORTED, 1},
      {"no cases listed", true, true, {}, true, PI_CASE_EDITABLE_TRANSPARENCY_SELECTED, 1},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<uint8_t>> fici =
        c.no_cases ? std::vector<std::vector<uint8_t>>{} : plain_cases();
    for (const change_s& change : c.changes) {
      fici[size_t(change.filter_case - 1)][0] = change.input;
      fici[size_t(change.filter_case - 1)][2] = change.flags;
    }
    editor_s* host = fake_host(fici);
    const std::vector<uint8_t> pixels(4 * 4 * 4, 100);
    editor_set_document(host, 4, 4, c.transparency ? 4 : 3, pixels.data());
    if (c.selected) {
      ASSERT_TRUE(editor_select(host, {1, 1, 3, 3}));
    }
    const int16_t result = editor_run(host);
    if (c.expected_case == PI_CASE_UNSUPPORTED) {
      EXPECT_EQ(result, EDITOR_ERR_PARAM);
      EXPECT_EQ(g_fake.calls, 0) << "a filter that cannot filter the case was called";
    } else {
      EXPECT_EQ(result, noErr);
      EXPECT_EQ(g_fake.filter_case, c.expected_case);
      EXPECT_EQ(g_fake.have_mask, c.selected ? 1 : 0);
      EXPECT_EQ(g_fake.auto_mask, c.expected_auto_mask);
    }
    editor_free(host);
  }
}

TEST(EditorDocument, SoftSelectionBlendsTheResultUnlessTheFilterMasksItself) {
  // One selected row of eight pixels between unselected ones; the filter rectangle is the
  // selection's bounds, columns 1 … 6, where column 5 is a hole.
  constexpr int32_t W = 8, H = 3;
  std::vector<uint8_t> weights(W * H, 0);
  const uint8_t row[W] = {0, 1, 128, 254, 255, 0, 128, 0};
  std::memcpy(&weights[W], row, W);

  struct case_s {
    const char* what;
    int16_t mode;
    std::vector<uint32_t> before;  // the grey of the selected row (the others are 60)
    std::vector<uint32_t> after;   // what the filter writes, columns 1 … 6
    bool masks_itself, clears_auto_mask;
    std::vector<uint32_t> expected;  // the selected row after the run
  };
  const case_s cases[] = {
      // 200 → 0 at weight 1 moves one step down: the blend rounds down below zero too.
      {"Gray",
       PI_MODE_GRAYSCALE,
       {50, 200, 100, 10, 7, 90, 200, 33},
       {0, 200, 0, 99, 77, 255},
       false,
       false,
       {50, 199, 150, 0, 99, 90, 228, 33}},
      {"Gray16",
       PI_MODE_GRAY16,
       {5, 30000, 1000, 30000, 5, 12345, 20000, 9},
       {0, 32768, 0, 32768, 0, 32768},
       false,
       false,
       {5, 29882, 16946, 118, 32768, 12345, 26409, 9}},
      {"a module that writes outside the selection",
       PI_MODE_GRAYSCALE,
       {50, 200, 100, 10, 7, 90, 200, 33},
       {0, 200, 0, 99, 77, 255},
       true,
       false,
       {50, 0, 200, 0, 99, 77, 255, 33}},
      {"a module that clears autoMask",
       PI_MODE_GRAY16,
       {5, 30000, 1000, 30000, 5, 12345, 20000, 9},
       {0, 32768, 0, 32768, 0, 32768},
       false,
       true,
       {5, 0, 32768, 0, 32768, 0, 32768, 9}},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::vector<uint8_t>> fici = plain_cases();
    if (c.masks_itself) fici[PI_CASE_FLAT_SELECTED - 1][2] |= PIPL_CASE_WRITES_OUTSIDE_SELECTION;
    editor_s* host = fake_host(fici);
    std::vector<uint32_t> values(W * H, 60);
    for (int32_t x = 0; x < W; ++x) values[size_t(W + x)] = c.before[size_t(x)];
    const std::vector<uint8_t> stored = samples_of(c.mode, values);
    ASSERT_TRUE(editor_set_document_mode(host, W, H, c.mode, 1, stored.data()));
    ASSERT_TRUE(editor_select_mask(host, weights.data()));
    EXPECT_EQ(host->record.filterRect.left, 1);
    EXPECT_EQ(host->record.filterRect.right, 7);
    EXPECT_EQ(host->record.filterRect.top, 1);
    EXPECT_EQ(host->record.filterRect.bottom, 2);
    g_fake.after = c.after;
    g_fake.clear_auto_mask = c.clears_auto_mask;
    ASSERT_EQ(editor_run(host), noErr);
    EXPECT_EQ(g_fake.mask, std::vector<uint8_t>(row + 1, row + 7)) << "the mask for maskRect";
    for (int32_t y = 0; y < H; ++y)
      for (int32_t x = 0; x < W; ++x)
        EXPECT_EQ(editor_document_sample(host->document, x, y, 0),
                  y == 1 ? c.expected[size_t(x)] : 60u)
            << "pixel " << x << "," << y;
    editor_free(host);
  }

  editor_s* host = fake_host();
  const std::vector<uint8_t> none(W * H, 0);
  EXPECT_FALSE(editor_select_mask(host, none.data())) << "a selection of no pixel";
  EXPECT_EQ(host->record.haveMask, 0);
  editor_free(host);
}

TEST(EditorDocument, FiltersAreOfferedOnlyInTheModesTheirListNames) {
  editor_s* host = fake_host(plain_cases(), pipl_mode_bit(PI_MODE_RGB));
  const uint8_t grey[4] = {1, 2, 3, 4};
  ASSERT_TRUE(editor_set_document_mode(host, 2, 2, PI_MODE_GRAYSCALE, 1, grey));
  EXPECT_EQ(editor_run(host), EDITOR_ERR_PARAM);
  EXPECT_EQ(g_fake.calls, 0);
  const uint8_t rgb[12] = {};
  ASSERT_TRUE(editor_set_document_mode(host, 2, 2, PI_MODE_RGB, 3, rgb));
  EXPECT_EQ(editor_run(host), noErr);
  EXPECT_GT(g_fake.calls, 0);
  // Modes and plane counts the editor has no document for.
  EXPECT_FALSE(editor_set_document_mode(host, 2, 2, 4, 4, rgb)) << "CMYK";
  EXPECT_FALSE(editor_set_document_mode(host, 2, 2, PI_MODE_GRAYSCALE, 3, rgb));
  EXPECT_FALSE(editor_set_document_mode(host, 2, 2, PI_MODE_RGB48, 2, rgb));
  EXPECT_EQ(host->document.mode, PI_MODE_RGB);
  editor_free(host);
}

TEST(EditorDocument, PicturesBecomeDocumentsAndBackAsAnEditorConvertsThem) {
  // Black, white, a colour (luma 29) and a half-transparent grey.
  const uint32_t words[4] = {0xFF000000u, 0xFFFFFFFFu, 0xFF102030u, 0x80808080u};
  image_s* picture = image_new_copy(2, 2, words);
  struct case_s {
    int16_t mode;
    bool transparency;
    std::vector<uint32_t> samples;
    std::vector<uint32_t> back;  // the document as colour words again
  };
  const std::vector<uint32_t> grey = {0xFF000000u, 0xFFFFFFFFu, 0xFF1D1D1Du, 0xFF808080u};
  const case_s cases[] = {
      {PI_MODE_GRAYSCALE, false, {0, 255, 29, 128}, grey},
      {PI_MODE_GRAYSCALE,
       true,
       {0, 255, 255, 255, 29, 255, 128, 128},
       {0xFF000000u, 0xFFFFFFFFu, 0xFF1D1D1Du, 0x80808080u}},
      {PI_MODE_GRAY16, false, {0, 32768, 3727, 16448}, grey},
      {PI_MODE_RGB48,
       true,
       {0, 0, 0, 32768, 32768, 32768, 32768, 32768, 2056, 4112, 6168, 32768, 16448, 16448, 16448,
        16448},
       std::vector<uint32_t>(words, words + 4)},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " transparency " << c.transparency);
    editor_s* host = fake_host();
    ASSERT_TRUE(editor_set_document_image_as(host, picture, c.mode, c.transparency));
    const editor_document_s& doc = host->document;
    std::vector<uint32_t> samples;
    for (int32_t i = 0; i < 4; ++i)
      for (int32_t plane = 0; plane < doc.planes; ++plane)
        samples.push_back(editor_document_sample(doc, i % 2, i / 2, plane));
    EXPECT_EQ(samples, c.samples);
    EXPECT_EQ(host->record.imageMode, c.mode);
    EXPECT_EQ(host->record.planes, doc.planes);
    EXPECT_EQ(host->record.depth, sixteen(c.mode) ? 16 : 8);
    image_s* back = editor_document_image(host);
    EXPECT_EQ(std::vector<uint32_t>(back->pixels, back->pixels + 4), c.back);
    image_release(back);
    editor_free(host);
  }
  image_release(picture);

  // An 8-bit document set on a 16-bit host is RGB48 on the interface's scale.
  editor_options_s options;
  options.depth = 16;
  editor_s* host = editor_new(fake_entry, options);
  const uint8_t bytes[3] = {255, 1, 128};
  editor_set_document(host, 1, 1, 3, bytes);
  EXPECT_EQ(host->document.mode, PI_MODE_RGB48);
  EXPECT_EQ(editor_document_sample(host->document, 0, 0, 0), 32768u);
  EXPECT_EQ(editor_document_sample(host->document, 0, 0, 1), 129u);
  EXPECT_EQ(editor_document_sample(host->document, 0, 0, 2), 16448u);
  editor_free(host);
}
