// The module under every host behaviour our editor can take on (no big-document record, no
// dummy channels, no descriptor parameters, no basic suite, the descriptor suite at version 2
// only, a 4-byte data slot, and all of them at once): result codes, the blocks and the data
// slot, the pixels written into the host's buffers, and the parameters kept. The window's
// path under every limit at once is `vornix apply --host all` (e2e/apply_e2e_test.cpp).
#include <cstring>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/resources.h"
#include "support/host_fixture.h"

namespace {

struct behaviour_case_s {
  const char* name;
  uint32_t bits;
};

const behaviour_case_s BEHAVIOURS[] = {
    {"FullService", 0},
    {"NoBigDocument", EDITOR_HOST_NO_BIG_DOCUMENT},
    {"NoDummyChannels", EDITOR_HOST_NO_DUMMY_CHANNELS},
    {"NoDescriptorParameters", EDITOR_HOST_NO_DESCRIPTOR_PARAMETERS},
    {"NoBasicSuite", EDITOR_HOST_NO_BASIC_SUITE},
    {"DescriptorSuiteV2", EDITOR_HOST_DESCRIPTOR_SUITE_V2},
    {"NarrowDataSlot", EDITOR_HOST_NARROW_DATA_SLOT},
    {"EveryLimit", EDITOR_HOST_ALL},
    // Scripting kept, so start takes the batch rendering under every other limit.
    {"EveryLimitButScripting", EDITOR_HOST_ALL & ~EDITOR_HOST_NO_DESCRIPTOR_PARAMETERS},
};

void PrintTo(const behaviour_case_s& c, std::ostream* out) { *out << c.name; }

class HostBehaviour : public HostTest, public testing::WithParamInterface<behaviour_case_s> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    editor_free(host_);
    host_ = make_behaving_host();
  }

  editor_s* make_behaving_host(editor_options_s options = {}) {
    options.behaviour = GetParam().bits;
    return make_host(options);
  }

  bool has(uint32_t bit) const { return (GetParam().bits & bit) != 0; }

  // Bytes of one pixel in the buffers: an RGB layer comes in three without dummy channels.
  int32_t pixel_bytes(int32_t planes) const {
    return planes == 3 && has(EDITOR_HOST_NO_DUMMY_CHANNELS) ? 3 : 4;
  }

  // What the slot holds is a small positive token in its first 4 bytes and nothing else;
  // the words around a narrow slot are untouched.
  void expect_slot_sound(const editor_s* host) {
    const int64_t slot = editor_data_slot(host);
    EXPECT_GT(slot, 0);
    EXPECT_LE(slot, int64_t(INT32_MAX)) << "more than the slot's first 4 bytes were written";
    if (has(EDITOR_HOST_NARROW_DATA_SLOT)) {
      EXPECT_EQ(host->narrow_slot.before, EDITOR_SLOT_CANARY);
      EXPECT_EQ(host->narrow_slot.after, EDITOR_SLOT_CANARY) << "8 bytes written into the slot";
      EXPECT_EQ(host->data_slot, 0) << "the host's other slot was used";
    }
  }

  void expect_suites_released(const editor_s* host) {
    for (const auto& [name, held] : host->suites_held) EXPECT_EQ(held, 0) << name;
  }
};

std::string behaviour_name(const testing::TestParamInfo<behaviour_case_s>& info) {
  return info.param.name;
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Hosts, HostBehaviour, testing::ValuesIn(BEHAVIOURS), behaviour_name);

TEST_P(HostBehaviour, SelectorsKeepTheirBlocksAndTheDataSlotUnchanged) {
  set_document(host_, 24, 16, 3);
  ASSERT_EQ(editor_call(host_, PI_SELECTOR_PARAMETERS), noErr);
  ASSERT_NE(params_of(host_), nullptr);
  EXPECT_EQ(params_of(host_)->percent, 50);
  EXPECT_EQ(params_of(host_)->disposition, 1);
  const pi_handle data = data_block_of(host_);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(reinterpret_cast<editor_handle_s*>(data)->bytes.size(), 96u);
  expect_slot_sound(host_);
  const int64_t slot = editor_data_slot(host_);

  // Later calls find the same blocks through the slot and leave it as it is.
  const pi_handle params = host_->record.parameters;
  for (int16_t selector : {PI_SELECTOR_PREPARE, PI_SELECTOR_FINISH, PI_SELECTOR_PREPARE}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(editor_call(host_, selector), noErr);
    EXPECT_EQ(editor_data_slot(host_), slot);
    expect_slot_sound(host_);
    EXPECT_EQ(pi_handle(host_->record.parameters), params);
    EXPECT_EQ(data_block_of(host_), data) << "a data block was made again";
    EXPECT_EQ(editor_locks(host_, data), 0);
    EXPECT_EQ(editor_locks(host_, host_->record.parameters), 0);
  }

  // A slot that names no block of the module's is a missing block, not a pointer to follow:
  // empty, a token never handed out, a negative one.
  for (int64_t stranger : {int64_t(0), slot + 1000, int64_t(0xFFFFFFFB)}) {
    SCOPED_TRACE(stranger);
    editor_set_data_slot(host_, stranger);
    EXPECT_EQ(editor_call(host_, PI_SELECTOR_FINISH), filterBadParameters);
    EXPECT_EQ(editor_data_slot(host_), stranger);
  }
  editor_set_data_slot(host_, slot);
  EXPECT_EQ(editor_call(host_, PI_SELECTOR_FINISH), noErr);
}

TEST_P(HostBehaviour, StartAsksOnlyForPlanesTheHostCanDeliver) {
  for (int32_t planes : {3, 4}) {
    SCOPED_TRACE(testing::Message() << planes << " planes");
    editor_free(host_);
    host_ = make_behaving_host();
    set_document(host_, 24, 16, planes);
    editor_descriptor_s script = batch_script();
    editor_set_script(host_, &script);
    ASSERT_EQ(editor_call(host_, PI_SELECTOR_PREPARE), noErr);
    const std::vector<uint8_t> before = host_->document.pixels;
    // No buffers this time: what counts is what the filter asked for.
    host_->advance_error = -4321;
    int16_t result = editor_call(host_, PI_SELECTOR_START);
    // Without descriptor parameters start opens the window, which a source it cannot read
    // turns into a cancel; with them the script sends it to the batch rendering.
    EXPECT_EQ(result, has(EDITOR_HOST_NO_DESCRIPTOR_PARAMETERS) ? userCanceledErr : -4321);
    EXPECT_EQ(host_->advance_calls, 1);
    const filter_record_s& rec = host_->record;
    const int16_t dummies = planes == 3 && !has(EDITOR_HOST_NO_DUMMY_CHANNELS) ? 1 : 0;
    EXPECT_EQ(rec.inLoPlane, 0);
    EXPECT_EQ(rec.inHiPlane, planes == 3 ? 2 : 3);
    EXPECT_EQ(rec.outHiPlane, rec.inHiPlane);
    EXPECT_EQ(rec.inPostDummyPlanes, dummies);
    EXPECT_EQ(rec.outPostDummyPlanes, rec.inPostDummyPlanes);
    EXPECT_EQ(rec.inPreDummyPlanes, 0);
    // The host hands out buffers for exactly that request.
    editor_activate(host_);
    EXPECT_EQ(host_->record.advanceState(), noErr);
    EXPECT_EQ(rec.inRowBytes, 24 * pixel_bytes(planes));
    EXPECT_EQ(host_->document.pixels, before);
    EXPECT_EQ(editor_locks(host_, host_->record.parameters), 0);
  }
}

TEST_P(HostBehaviour, BatchRenderingWritesEveryPixelAndNotOneByteMore) {
  if (has(EDITOR_HOST_NO_DESCRIPTOR_PARAMETERS))
    GTEST_SKIP() << "without a script start opens the window: the apply end-to-end test runs it";
  for (int32_t planes : {3, 4}) {
    SCOPED_TRACE(testing::Message() << planes << " planes");
    editor_options_s options;
    options.row_padding = 3;
    editor_free(host_);
    host_ = make_behaving_host(options);
    set_document(host_, 37, 23, planes);
    editor_descriptor_s script = batch_script();
    editor_set_script(host_, &script);
    ASSERT_EQ(editor_call(host_, PI_SELECTOR_PREPARE), noErr);
    ASSERT_EQ(editor_call(host_, PI_SELECTOR_START), noErr);

    // The rectangles the host understands carried the request.
    const pi_rect32_s whole = {0, 0, 23, 37};
    const pi_rect32_s out = editor_out_rect(host_);
    EXPECT_EQ(std::memcmp(&out, &whole, sizeof out), 0);
    if (has(EDITOR_HOST_NO_BIG_DOCUMENT)) {
      EXPECT_EQ(host_->record.outRect.bottom, 23);
      EXPECT_EQ(host_->big.PluginUsing32BitCoordinates, 0);
    } else {
      EXPECT_EQ(host_->big.PluginUsing32BitCoordinates, 1);
    }

    // Each row of the out buffer: the pixels, then the padding, which nothing wrote.
    const int32_t step = pixel_bytes(planes);
    ASSERT_EQ(host_->record.outRowBytes, 37 * step + 3);
    for (int32_t y = 0; y < 23; ++y) {
      const uint8_t* row = host_->out_buffer.data() + size_t(y) * size_t(37 * step + 3);
      for (int32_t b = 37 * step; b < 37 * step + 3; ++b)
        ASSERT_EQ(row[b], EDITOR_PADDING_BYTE) << "row " << y << " byte " << b;
      for (int32_t x = 0; x < 37; ++x) {
        const uint8_t* p = row + x * step;
        ASSERT_TRUE(p[0] == p[1] && p[1] == p[2] && (p[0] == 0 || p[0] == 255))
            << "pixel " << x << "," << y << " is " << int(p[0]) << " " << int(p[1]) << " "
            << int(p[2]);
      }
    }

    // The document holds the two-tone drawing, its transparency as it was.
    std::set<int> tones;
    const editor_document_s& doc = host_->document;
    const std::vector<uint8_t> source = pattern_pixels(37, 23, planes);
    for (size_t i = 0; i < doc.pixels.size(); i += size_t(planes)) {
      ASSERT_EQ(doc.pixels[i], doc.pixels[i + 1]);
      ASSERT_EQ(doc.pixels[i + 1], doc.pixels[i + 2]);
      tones.insert(doc.pixels[i]);
      if (planes == 4) {
        ASSERT_EQ(doc.pixels[i + 3], source[i + 3]);
      }
    }
    EXPECT_EQ(tones, (std::set<int>{0, 255}));

    EXPECT_EQ(editor_call(host_, PI_SELECTOR_CONTINUE), noErr);
    const pi_rect32_s none = {0, 0, 0, 0};
    const pi_rect32_s after = editor_out_rect(host_);
    EXPECT_EQ(std::memcmp(&after, &none, sizeof after), 0);
    EXPECT_EQ(editor_call(host_, PI_SELECTOR_FINISH), noErr);
    expect_slot_sound(host_);
  }
}

TEST_P(HostBehaviour, ParametersComeFromWhatTheHostOffersAndGoBackThere) {
  editor_descriptor_s stored;
  editor_descriptor_put(&stored, unit_float(PARAMS_KEY_AMOUNT, 30));
  editor_descriptor_put(&stored, enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD3")));
  editor_descriptor_put(&stored, boolean(PARAMS_KEY_IGNORE_SELECTION, true));
  host_->registry.entries[VORNIX_UNIQUE_STRING] = {stored, true};
  set_document(host_, 24, 16, 3);
  editor_descriptor_s script = batch_script(
      {unit_float(PARAMS_KEY_AMOUNT, 80), enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD0"))});
  editor_set_script(host_, &script);
  const pi_handle script_handle = host_->descriptor_parameters.descriptor;
  ASSERT_EQ(editor_call(host_, PI_SELECTOR_PREPARE), noErr);

  const bool scripting = !has(EDITOR_HOST_NO_DESCRIPTOR_PARAMETERS);
  const bool suites = !has(EDITOR_HOST_NO_BASIC_SUITE);
  // Without a script the window would open: a source it cannot read makes it a cancel, which
  // puts back what the registry said.
  if (!scripting) host_->advance_error = -4321;
  EXPECT_EQ(editor_call(host_, PI_SELECTOR_START), scripting ? noErr : userCanceledErr);

  // The registry first, then the script over it; the defaults where neither is offered.
  params_s expected = {50, 1, false};
  if (suites) expected = {30, 3, true};
  if (scripting) expected = {80, 0, false};
  const params_s* p = params_of(host_);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->percent, expected.percent);
  EXPECT_EQ(p->disposition, expected.disposition);
  EXPECT_EQ(p->ignore_selection, expected.ignore_selection);

  EXPECT_EQ(editor_call(host_, PI_SELECTOR_FINISH), noErr);
  const editor_registry_entry_s& entry = host_->registry.entries[VORNIX_UNIQUE_STRING];
  const editor_item_s* amount = editor_descriptor_find(&entry.descriptor, PARAMS_KEY_AMOUNT);
  ASSERT_NE(amount, nullptr);
  EXPECT_EQ(amount->number, suites ? double(expected.percent) : 30.0)
      << "the registry is written through the suites, and only through them";
  if (suites) {
    const int32_t version = has(EDITOR_HOST_DESCRIPTOR_SUITE_V2) ? 2 : 5;
    EXPECT_EQ(host_->suite_versions[PI_ACTION_DESCRIPTOR_SUITE], version);
  }
  EXPECT_TRUE(host_->suite_versions.empty() || suites);
  expect_suites_released(host_);
  EXPECT_TRUE(host_->descriptors.empty());
  EXPECT_TRUE(host_->tokens.empty());

  editor_descriptor_s recorded;
  if (scripting) {
    ASSERT_TRUE(editor_script(host_, &recorded));
    const editor_item_s* a = editor_descriptor_find(&recorded, PARAMS_KEY_AMOUNT);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->number, 80.0);
  } else {
    // The host's own descriptor was never reached, so it is still the one it set.
    EXPECT_EQ(host_->descriptor_parameters.descriptor, script_handle);
  }
}
