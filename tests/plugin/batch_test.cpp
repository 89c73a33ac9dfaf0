// The module's batch rendering as a host sees it: the line drawing lands in the document
// (only inside a selection), through three or four planes, odd row strides, 16- or 32-bit
// rectangles, with progress; a mode the filter does not handle leaves the document alone.
#include <cstring>
#include <set>

#include <gtest/gtest.h>

#include "support/host_fixture.h"

namespace {

// Each test puts a document on a host, hands the module the batch script and then checks the
// host's pixels and record, usually against a copy of the pixels taken before the run. Tests that
// need their own options or several hosts call make_host and free the result themselves; the
// others use the fixture's host_.
class Batch : public HostTest {
 protected:
  // Runs the whole protocol on the batch path.
  int16_t run(editor_s* host) {
    editor_descriptor_s script = batch_script();
    editor_set_script(host, &script);
    return editor_run(host);
  }

  // Every pixel of the drawing is black or white in its colour planes.
  static void expect_two_tone(const editor_document_s& doc, const pi_rect32_s& r) {
    // The rectangle is half-open and needs at least three planes; a fourth is not looked at. Both
    // tones must occur, so a single-pixel area can never pass.
    std::set<int> values;
    for (int32_t y = r.top; y < r.bottom; ++y)
      for (int32_t x = r.left; x < r.right; ++x) {
        // Document pixels are interleaved without row padding: at width 37 with 3 planes, x 2 in
        // row 1 starts at (37 + 2) * 3 = 117.
        const uint8_t* p =
            doc.pixels.data() + (size_t(y) * size_t(doc.width) + size_t(x)) * size_t(doc.planes);
        ASSERT_EQ(p[0], p[1]) << "at " << x << "," << y;
        ASSERT_EQ(p[1], p[2]) << "at " << x << "," << y;
        values.insert(p[0]);
      }
    for (int v : values) EXPECT_TRUE(v == 0 || v == 255) << "value " << v;
    EXPECT_EQ(values.size(), 2u) << "a drawing of the pattern has both black and white";
  }
};

}  // namespace

TEST_F(Batch, WholeDocumentBecomesTheLineDrawingAcrossPlaneCountsAndStrides) {
  struct case_s {
    int32_t planes;
    int32_t padding;
    bool big;
  };
  // Padding makes the strides awkward: 37 pixels of 4 bytes plus 3 give rows of 151 bytes, so code
  // that assumes width * 4 would skew the picture.
  const case_s cases[] = {{4, 0, true}, {3, 0, true}, {4, 3, true}, {3, 5, false}, {4, 1, false}};
  for (const case_s& c : cases) {
    SCOPED_TRACE(testing::Message() << c.planes << " planes, row padding " << c.padding
                                    << (c.big ? ", 32-bit" : ", 16-bit"));
    editor_options_s options;
    options.row_padding = c.padding;
    options.behaviour = c.big ? 0 : EDITOR_HOST_NO_BIG_DOCUMENT;
    editor_s* host = make_host(options);
    set_document(host, 37, 23, c.planes);
    const std::vector<uint8_t> before = host->document.pixels;
    ASSERT_EQ(run(host), noErr);
    // Rectangles go top, left, bottom, right, so the height 23 comes before the width 37, the
    // reverse of set_document.
    expect_two_tone(host->document, {0, 0, 23, 37});
    if (c.planes == 4) {
      for (size_t i = 3; i < host->document.pixels.size(); i += 4)
        ASSERT_EQ(host->document.pixels[i], before[i]) << "alpha of pixel " << i / 4;
    }
    editor_free(host);
  }
}

TEST_F(Batch, ThreePlanesAskForADummyPlaneAndBytesBetweenRowsStayUntouched) {
  editor_options_s options;
  options.row_padding = 3;
  // Differs from the 255 expected in the dummy plane below, so a fill value left in place would
  // show.
  options.dummy_value = 0x42;
  editor_s* host = make_host(options);
  set_document(host, 21, 9, 3);
  editor_descriptor_s script = batch_script();
  editor_set_script(host, &script);
  // The selectors are called one at a time to stop after start, while the record and the output
  // buffer still hold the module's first request.
  ASSERT_EQ(editor_call(host, PI_SELECTOR_PREPARE), noErr);
  ASSERT_EQ(editor_call(host, PI_SELECTOR_START), noErr);
  // Plane bounds are inclusive: 0 to 2 is three planes, and one dummy plane after them makes 4
  // bytes a pixel.
  EXPECT_EQ(host->record.inLoPlane, 0);
  EXPECT_EQ(host->record.inHiPlane, 2);
  EXPECT_EQ(host->record.outHiPlane, 2);
  EXPECT_EQ(host->record.inPostDummyPlanes, 1);
  EXPECT_EQ(host->record.outPostDummyPlanes, 1);
  EXPECT_EQ(host->record.inputRate, 0x00010000);
  const int32_t stride = host->record.outRowBytes;
  // 84 bytes of pixels and 3 of padding make 87. The loops below index with this stride, so a
  // mismatch must end the test here.
  ASSERT_EQ(stride, 21 * 4 + 3);
  for (int32_t y = 0; y < 9; ++y) {
    const uint8_t* row = host->out_buffer.data() + size_t(y) * size_t(stride);
    for (int32_t x = 0; x < 21; ++x) EXPECT_EQ(row[4 * x + 3], 255) << "dummy plane at " << x;
    for (int32_t b = 21 * 4; b < stride; ++b)
      EXPECT_EQ(row[b], EDITOR_PADDING_BYTE) << "row " << y << " byte " << b;
  }
  editor_free(host);
}

TEST_F(Batch, OnlyTheSelectionChangesAndTheMaskIsRequested) {
  set_document(host_, 40, 30, 4);
  const std::vector<uint8_t> before = host_->document.pixels;
  // Covers rows 5 to 24 and columns 8 to 29, so 22 by 20: the mask should hold 440 bytes, not the
  // 1200 of the whole document.
  const pi_rect32_s selection = {5, 8, 25, 30};  // top, left, bottom, right
  ASSERT_TRUE(editor_select(host_, selection));
  ASSERT_EQ(run(host_), noErr);
  // The filter asked for the mask with the filter rectangle.
  EXPECT_EQ(host_->mask_buffer.size(), size_t(22 * 20));
  const editor_document_s& doc = host_->document;
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 40; ++x) {
      bool inside = y >= 5 && y < 25 && x >= 8 && x < 30;
      if (inside) continue;
      size_t at = (size_t(y) * 40 + size_t(x)) * 4;
      for (int i = 0; i < 4; ++i)
        ASSERT_EQ(doc.pixels[at + size_t(i)], before[at + size_t(i)])
            << "outside at " << x << "," << y;
    }
  expect_two_tone(doc, selection);
}

TEST_F(Batch, ProgressIsReportedInHundredths) {
  set_document(host_, 24, 16, 4);
  std::vector<std::pair<int32_t, int32_t>> seen;
  host_->progress = [&](int32_t done, int32_t total) { seen.emplace_back(done, total); };
  ASSERT_EQ(run(host_), noErr);
  // The whole sequence is compared, so a missing, repeated or reordered report fails too.
  const std::vector<std::pair<int32_t, int32_t>> expected = {
      {0, 100}, {33, 100}, {66, 100}, {100, 100}};
  EXPECT_EQ(seen, expected);
}

TEST_F(Batch, ModesItDoesNotHandleFailWithBadModeAndLeaveTheDocumentAlone) {
  // A host that ignored the property list: CMYK, and 8-bit RGB said to be 16 bits deep.
  for (int32_t depth : {8, 16}) {
    SCOPED_TRACE(testing::Message() << "depth " << depth);
    editor_s* host = make_host();
    set_document(host, 24, 16, 4);
    // Set after set_document so that the false mode and depth are what the run sees. At depth 16
    // the mode stays RGB, leaving the depth as the only reason to refuse.
    host->record.imageMode = depth == 8 ? int16_t(4) : PI_MODE_RGB;
    host->record.depth = depth;
    const std::vector<uint8_t> before = host->document.pixels;
    EXPECT_EQ(run(host), filterBadMode);
    EXPECT_EQ(host->advance_calls, 0) << "planes were asked of a document it cannot read";
    EXPECT_EQ(host->document.pixels, before);
    editor_free(host);
  }
}

TEST_F(Batch, OnePixelDocument) {
  for (int32_t planes : {3, 4}) {
    editor_s* host = make_host();
    // The colour bytes differ, so a pixel left unchanged fails the grey checks. With three planes
    // the 77 is not used.
    const uint8_t pixel[4] = {10, 200, 30, 77};
    editor_set_document(host, 1, 1, planes, pixel);
    EXPECT_EQ(run(host), noErr) << planes << " planes";
    const uint8_t* p = host->document.pixels.data();
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    EXPECT_TRUE(p[0] == 0 || p[0] == 255) << int(p[0]);
    editor_free(host);
  }
}

TEST_F(Batch, ContinueIsCalledUntilTheRectanglesComeBackEmpty) {
  set_document(host_, 24, 16, 4);
  ASSERT_EQ(run(host_), noErr);
  EXPECT_EQ(host_->continue_calls, 1);
  const pi_rect32_s zero = {0, 0, 0, 0};
  pi_rect32_s out = editor_out_rect(host_);
  // Compares all four fields with zero, which is stricter than empty: a rectangle like 5, 5, 5, 5
  // would fail.
  EXPECT_EQ(std::memcmp(&out, &zero, sizeof out), 0);
}
