// The parameters: scripting reads and writes and registry reads and writes, called directly
// on the host side's procedures and suites, and their order within the module's selectors
// (defaults, registry round trip, cancel restoring the registry values).
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "plugin/resources.h"
#include "support/host_fixture.h"

#include "settings/settings_preset.h"

namespace {

// The tests call the module's functions on host_ directly and then look into the host's own tables
// (handles, tokens, descriptors, suites held, registry entries). Something the module failed to
// give back therefore shows as an entry or a count left there.
class Params : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // Many tests call the params functions without going through editor_run, so the host is made
    // the active one by hand. The round-trip test does the same for its second host and then
    // switches back.
    editor_activate(host_);
  }

  // The host's scripting descriptor after finish, as items.
  editor_descriptor_s script_after() {
    editor_descriptor_s d;
    // EXPECT and not ASSERT, because a fatal GoogleTest assertion can only stand in a function
    // that returns void. When the read fails, the test goes on with whatever d holds.
    EXPECT_TRUE(editor_script(host_, &d));
    return d;
  }

  const editor_descriptor_s* registry_entry() {
    // Looked up with find, since operator[] would create the entry and hide that nothing was
    // registered. The result points into the host's map and is no copy; null means no entry.
    auto found = host_->registry.entries.find(VORNIX_UNIQUE_STRING);
    return found == host_->registry.entries.end() ? nullptr : &found->second.descriptor;
  }

  // Runs host on a 24 × 16 RGBA document with the batch script, the items before first.
  int16_t run_batch(editor_s* host, std::vector<editor_item_s> before = {}) {
    set_document(host, 24, 16, 4);
    // The given items must lead: the parameter read stops at the first key it does not know, and
    // one among the batch script's own items ends it. An amount placed after that key would never
    // reach the parameter block.
    editor_descriptor_s script = batch_script(std::move(before));
    editor_set_script(host, &script);
    return editor_run(host);
  }

  void expect_suites_released() {
    // A suite that was acquired and released keeps its name here with a count of 0, so the counts
    // are checked and not whether the map is empty.
    for (const auto& [name, held] : host_->suites_held) EXPECT_EQ(held, 0) << name;
  }
};

bool same_item(const editor_item_s& a, const editor_item_s& b) {
  // Numbers are compared exactly. That holds for the carried items, whose amounts are whole
  // numbers such as 50 or -5, which a double stores without rounding.
  return a.key == b.key && a.type == b.type && a.unit == b.unit && a.number == b.number &&
         a.enumerator == b.enumerator && a.flag == b.flag && a.text == b.text;
}

bool is_setting_key(uint32_t key) {
  for (const params_setting_key_s& k : params_setting_keys())
    if (k.key == key) return true;
  return false;
}

// The three carried settings lead, as items says; only the artist's settings follow them.
void expect_items(const editor_descriptor_s& d, const std::vector<editor_item_s>& items) {
  // The count catches a carried item too many: a false ignore flag written to a script would make
  // the list one longer than expected. ASSERT also keeps the loops below from indexing past the
  // end, but it leaves only this helper, and the calling test runs on.
  ASSERT_EQ(d.items.size(), items.size() + params_setting_keys().size())
      << editor_descriptor_text(d);
  for (size_t i = 0; i < items.size(); ++i)
    EXPECT_TRUE(same_item(d.items[i], items[i]))
        << "item " << i << " of " << editor_descriptor_text(d);
  // Only the keys are looked at here, not their order or values; the round-trip test further down
  // compares the values of the settings.
  for (size_t i = items.size(); i < d.items.size(); ++i)
    EXPECT_TRUE(is_setting_key(d.items[i].key))
        << "item " << i << " of " << editor_descriptor_text(d);
}

}  // namespace

TEST(ParamsValues, PercentIsTruncatedTowardZeroWithoutRangeCheck) {
  struct case_s {
    double value;
    int16_t expected;
  };
  // Values past 16 bits wrap: 70000 - 65536 = 4464, and 32768 becomes -32768. 1e12 does not follow
  // that rule, as its low 16 bits would give 4096 and 0 is expected, the same as for NaN and
  // infinity. C++ leaves a plain cast of such values to a small integer undefined, so they need an
  // answer of their own.
  const case_s cases[] = {
      {75.9, 75},
      {-75.9, -75},
      {250.0, 250},
      {0.999, 0},
      {32767.0, 32767},
      {32768.0, -32768},
      {70000.0, 4464},  // wraps like the 16-bit store
      {1e12, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {std::numeric_limits<double>::infinity(), 0},
  };
  for (const case_s& c : cases) EXPECT_EQ(params_percent_of(c.value), c.expected) << c.value;
}

TEST(ParamsValues, DispositionEnumeratorsMapBothWays) {
  EXPECT_EQ(params_disposition_of(pi_code("moD0")), 0);
  EXPECT_EQ(params_disposition_of(pi_code("moD1")), 1);
  EXPECT_EQ(params_disposition_of(pi_code("moD2")), 2);
  EXPECT_EQ(params_disposition_of(pi_code("moD3")), 3);
  // A code outside the four known ones, zero included, reads as disposition 1. The other direction
  // falls back the same way: -1 and 4 both give the enumerator of 1.
  EXPECT_EQ(params_disposition_of(pi_code("moD4")), 1);
  EXPECT_EQ(params_disposition_of(0), 1);
  // The four codes are consecutive numbers, since they differ only in their last character, so the
  // disposition can simply be added to the first.
  for (int16_t d = 0; d < 4; ++d) EXPECT_EQ(params_enumerator_of(d), pi_code("moD0") + uint32_t(d));
  EXPECT_EQ(params_enumerator_of(-1), pi_code("moD1"));
  EXPECT_EQ(params_enumerator_of(4), pi_code("moD1"));
}

TEST_F(Params, ScriptReadTakesKeysInAnyOrderAndStopsAtWhatItCannotRead) {
  struct case_s {
    const char* what;
    std::vector<editor_item_s> items;
    params_s expected;
    pi_err result;
  };
  // The right key with the wrong type: this must end the read with an error, unlike a missing key,
  // which is none.
  const editor_item_s amount_as_bool = boolean(PARAMS_KEY_AMOUNT, true);
  const case_s cases[] = {
      {"recorded action",
       {unit_float(PARAMS_KEY_AMOUNT, 75.9), enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD2"))},
       {75, 2, false},
       noErr},
      {"any order, ignore true",
       {enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD3")),
        boolean(PARAMS_KEY_IGNORE_SELECTION, true), unit_float(PARAMS_KEY_AMOUNT, 10)},
       {10, 3, true},
       noErr},
      {"out of range values stored as they come",
       {unit_float(PARAMS_KEY_AMOUNT, 250), enumerated(PARAMS_KEY_DISPOSITION, pi_code("xxxx"))},
       {250, 1, false},
       noErr},
      {"unknown key: the fields before it are read",
       {unit_float(PARAMS_KEY_AMOUNT, 30), boolean(pi_code("Zzzz"), true),
        enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD2"))},
       {30, 3, false},
       PI_ERR_READ},
      {"unknown key after all needed ones",
       {unit_float(PARAMS_KEY_AMOUNT, 30), enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD2")),
        boolean(pi_code("Zzzz"), true)},
       {30, 2, false},
       PI_ERR_READ},
      {"wrong type stops the read",
       {amount_as_bool, enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD2"))},
       {11, 3, false},
       EDITOR_ERR_WRONG_TYPE},
      {"a key missing is no error", {unit_float(PARAMS_KEY_AMOUNT, 5)}, {5, 3, false}, noErr},
  };
  // Fields read before the stop keep their new values even though the call returns an error. With
  // amount 30, then an unknown key, then a disposition, the block ends as 30 and the old 3.
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    editor_descriptor_s d;
    for (const editor_item_s& item : c.items) editor_descriptor_put(&d, item);
    editor_set_script(host_, &d);
    // The starting values tell a field that was read from one left alone: 11 and 3 survive where
    // the read did not reach them. The ignore flag starts true and still ends false in each case
    // without its key, so the read clears it before it looks at the items.
    params_s p = {11, 3, true};
    EXPECT_EQ(params_read_script(&host_->record, &p), c.result);
    EXPECT_EQ(p.percent, c.expected.percent);
    EXPECT_EQ(p.disposition, c.expected.disposition);
    EXPECT_EQ(p.ignore_selection, c.expected.ignore_selection);
    // The descriptor is the filter's to dispose of once read.
    EXPECT_EQ(host_->descriptor_parameters.descriptor, nullptr);
    // Checked in the failing cases as well: a read that stops halfway must still close its token
    // and dispose of the handle.
    EXPECT_TRUE(host_->handles.empty());
    EXPECT_TRUE(host_->tokens.empty());
  }
}

TEST_F(Params, ScriptReadWithoutDescriptorChangesOnlyTheIgnoreFlag) {
  params_s p = {11, 3, true};
  // The read procedures are there but no descriptor is. This counts as a script without the ignore
  // key, so the flag is cleared while amount and disposition stay.
  EXPECT_EQ(params_read_script(&host_->record, &p), noErr);
  EXPECT_EQ(p.percent, 11);
  EXPECT_EQ(p.disposition, 3);
  EXPECT_FALSE(p.ignore_selection);

  // A host without read procedures: nothing at all is touched.
  p = {11, 3, true};
  host_->descriptor_parameters.readDescriptorProcs = nullptr;
  EXPECT_EQ(params_read_script(&host_->record, &p), noErr);
  EXPECT_TRUE(p.ignore_selection);
  // One level further up: the record has no descriptor parameters at all, so the pointer must be
  // tested before the procedures behind it are. The flag is still true from the step before.
  host_->record.descriptorParameters = nullptr;
  EXPECT_EQ(params_read_script(&host_->record, &p), noErr);
  EXPECT_TRUE(p.ignore_selection);
}

TEST_F(Params, ScriptWriteRecordsIgnoreOnlyWhenTrue) {
  struct case_s {
    params_s block;
    std::vector<editor_item_s> items;
  };
  // The amount is written as it stands, even -5, while disposition 9 has no enumerator and is
  // written as that of 1.
  const case_s cases[] = {
      {{50, 1, false},
       {unit_float(PARAMS_KEY_AMOUNT, 50), enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD1"))}},
      {{33, 2, true},
       {unit_float(PARAMS_KEY_AMOUNT, 33), enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD2")),
        boolean(PARAMS_KEY_IGNORE_SELECTION, true)}},
      {{-5, 9, false},
       {unit_float(PARAMS_KEY_AMOUNT, -5), enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD1"))}},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.block.percent);
    editor_descriptor_s old;
    editor_descriptor_put(&old, boolean(pi_code("Old "), true));
    editor_set_script(host_, &old);
    host_->descriptor_parameters.recordInfo = 2;
    params_write_script(&host_->record, &c.block);
    expect_items(script_after(), c.items);
    EXPECT_EQ(host_->descriptor_parameters.recordInfo, PI_RECORD_DIALOG_OPTIONAL);
    // The one handle left belongs to the descriptor just written. As the count holds in each turn
    // of the loop, the descriptor written for the case before is gone by then too.
    EXPECT_EQ(host_->handles.size(), 1u) << "the previous descriptor was not disposed of";
  }
  host_->descriptor_parameters.writeDescriptorProcs = nullptr;
  // The handle itself is compared, not its contents: without write procedures the old descriptor
  // must be neither replaced nor disposed of.
  pi_handle kept = host_->descriptor_parameters.descriptor;
  params_s block = {1, 1, true};
  params_write_script(&host_->record, &block);
  EXPECT_EQ(host_->descriptor_parameters.descriptor, kept);
}

TEST_F(Params, RegistryWriteHoldsAllThreeKeysAndReadsBack) {
  params_s written = {33, 3, false};
  params_write_registry(&host_->basic, &written);
  ASSERT_NE(registry_entry(), nullptr);
  // Unlike a script, the registry entry names the ignore flag even when it is false. A reader of
  // the registry leaves a field alone when it cannot read it, so a stored false has to be
  // explicit.
  expect_items(*registry_entry(), {unit_float(PARAMS_KEY_AMOUNT, 33),
                                   enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD3")),
                                   boolean(PARAMS_KEY_IGNORE_SELECTION, false)});
  EXPECT_TRUE(host_->registry.entries[VORNIX_UNIQUE_STRING].persistent);
  expect_suites_released();
  EXPECT_TRUE(host_->descriptors.empty()) << "the registered descriptor was not freed";

  // Each field starts at a value other than the stored one, so a field the read skipped would
  // show.
  params_s read = {0, 0, true};
  EXPECT_EQ(params_read_registry(&host_->basic, &read), 0);
  EXPECT_EQ(read.percent, 33);
  EXPECT_EQ(read.disposition, 3);
  EXPECT_FALSE(read.ignore_selection);
  expect_suites_released();
  EXPECT_TRUE(host_->descriptors.empty());
}

TEST_F(Params, RegistryReadStopsAtTheFirstFailure) {
  // No entry: nothing read, no error.
  params_s p = {7, 2, true};
  EXPECT_EQ(params_read_registry(&host_->basic, &p), 0);
  EXPECT_EQ(p.percent, 7);

  // A disposition of the wrong type: the amount is read, the rest left alone.
  editor_descriptor_s d;
  editor_descriptor_put(&d, unit_float(PARAMS_KEY_AMOUNT, 90.5));
  editor_descriptor_put(&d, boolean(PARAMS_KEY_DISPOSITION, true));
  editor_descriptor_put(&d, boolean(PARAMS_KEY_IGNORE_SELECTION, false));
  host_->registry.entries[VORNIX_UNIQUE_STRING] = {d, true};
  // p still holds 7, 2 and true. The amount 90.5 is read first and truncated to 90, then the
  // disposition fails on its type, and the ignore flag behind it is not reached: the stored false
  // does not arrive.
  EXPECT_NE(params_read_registry(&host_->basic, &p), 0);
  EXPECT_EQ(p.percent, 90);
  EXPECT_EQ(p.disposition, 2);
  EXPECT_TRUE(p.ignore_selection);
  expect_suites_released();

  // No basic suite: an error and nothing read.
  p = {7, 2, true};
  EXPECT_NE(params_read_registry(nullptr, &p), 0);
  EXPECT_EQ(p.percent, 7);
  params_write_registry(nullptr, &p);  // does nothing, does not crash
}

TEST_F(Params, SuitesAreReleasedWhenTheSecondCannotBeHad) {
  // AcquireSuite is a plain function pointer, which only a lambda without captures converts to.
  // The real function is therefore kept in a static, which the lambda can use without capturing
  // it, and it must be saved before the pointer is replaced.
  static pi_suite_err (*real_acquire)(const char*, int32_t, const void**) = nullptr;
  real_acquire = host_->basic.AcquireSuite;
  host_->basic.AcquireSuite = [](const char* name, int32_t version, const void** suite) {
    if (std::string(name) == PI_ACTION_DESCRIPTOR_SUITE) return pi_suite_err(pi_code("S!Fd"));
    return real_acquire(name, version, suite);
  };
  params_s p = {7, 2, true};
  EXPECT_NE(params_read_registry(&host_->basic, &p), 0);
  params_write_registry(&host_->basic, &p);
  // Read and write have both run by now, so a registry suite kept by either of them would leave
  // the count above 0.
  EXPECT_EQ(host_->suites_held[PI_REGISTRY_SUITE], 0);
  EXPECT_TRUE(host_->registry.entries.empty());
}

TEST_F(Params, FirstRunKeepsTheDefaultsAndFinishRegistersThem) {
  ASSERT_EQ(run_batch(host_), noErr);
  const params_s* p = params_of(host_);
  EXPECT_EQ(p->percent, 50);
  EXPECT_EQ(p->disposition, 1);
  EXPECT_FALSE(p->ignore_selection);
  ASSERT_NE(registry_entry(), nullptr);
  expect_items(*registry_entry(), {unit_float(PARAMS_KEY_AMOUNT, 50),
                                   enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD1")),
                                   boolean(PARAMS_KEY_IGNORE_SELECTION, false)});
  // The script gets two carried items where the registry got three, because a false ignore flag is
  // not recorded in a script.
  expect_items(script_after(), {unit_float(PARAMS_KEY_AMOUNT, 50),
                                enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD1"))});
  EXPECT_TRUE(std::filesystem::exists(registry_path()));
  expect_suites_released();
  EXPECT_TRUE(host_->descriptors.empty());
  EXPECT_TRUE(host_->tokens.empty());
}

TEST_F(Params, RegistryCarriesTheLastFinishedRunToTheNextHost) {
  // Read before the unknown key: amount, disposition and ignore; then the batch rendering.
  ASSERT_EQ(run_batch(host_, {unit_float(PARAMS_KEY_AMOUNT, 64),
                              enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD2")),
                              boolean(PARAMS_KEY_IGNORE_SELECTION, true)}),
            noErr);
  expect_items(script_after(), {unit_float(PARAMS_KEY_AMOUNT, 64),
                                enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD2")),
                                boolean(PARAMS_KEY_IGNORE_SELECTION, true)});

  // A new host (the editor restarted) with a fresh parameter block reads the file.
  editor_s* next = make_host();
  std::string error;
  ASSERT_TRUE(editor_registry_load(&next->registry, registry_path(), &error)) << error;
  // This script carries no parameter of its own, so 64 and disposition 2 can only come from the
  // registry file. The stored ignore flag was true, yet reading the script clears it.
  ASSERT_EQ(run_batch(next), noErr);
  const params_s* p = params_of(next);
  EXPECT_EQ(p->percent, 64);
  EXPECT_EQ(p->disposition, 2);
  EXPECT_FALSE(p->ignore_selection) << "a script without the ignore key reads false";
  editor_descriptor_s written;
  ASSERT_TRUE(editor_script(next, &written));
  expect_items(written, {unit_float(PARAMS_KEY_AMOUNT, 64),
                         enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD2"))});
  editor_free(next);
}

TEST_F(Params, CancelPutsBackTheRegistryValuesNotTheScriptedOnes) {
  // The stored values differ both from the script's (80, 0) and from the defaults (50, 1, false),
  // so finding 30, 3 and true afterwards shows where they came from.
  editor_descriptor_s stored;
  editor_descriptor_put(&stored, unit_float(PARAMS_KEY_AMOUNT, 30));
  editor_descriptor_put(&stored, enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD3")));
  editor_descriptor_put(&stored, boolean(PARAMS_KEY_IGNORE_SELECTION, true));
  host_->registry.entries[VORNIX_UNIQUE_STRING] = {stored, true};

  set_document(host_, 24, 16, 4);
  editor_descriptor_s script;
  editor_descriptor_put(&script, unit_float(PARAMS_KEY_AMOUNT, 80));
  editor_descriptor_put(&script, enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD0")));
  editor_set_script(host_, &script);
  // The selectors are called one at a time, not through editor_run, so that the failure can be set
  // up between prepare and start.
  ASSERT_EQ(editor_call(host_, PI_SELECTOR_PREPARE), noErr);
  host_->advance_error = -4321;  // the window's source cannot be read: a cancel
  EXPECT_EQ(editor_call(host_, PI_SELECTOR_START), userCanceledErr);
  const params_s* p = params_of(host_);
  EXPECT_EQ(p->percent, 30);
  EXPECT_EQ(p->disposition, 3);
  EXPECT_TRUE(p->ignore_selection);
  // Nothing finished, so the registry holds what it held.
  EXPECT_EQ(editor_descriptor_text(host_->registry.entries[VORNIX_UNIQUE_STRING].descriptor),
            editor_descriptor_text(stored));
  EXPECT_EQ(host_->descriptor_parameters.descriptor, nullptr);
  expect_suites_released();
}

TEST_F(Params, UnknownKeyTakesTheBatchRendering) {
  ASSERT_EQ(run_batch(host_, {unit_float(PARAMS_KEY_AMOUNT, 70)}), noErr);
  // These four progress steps are the mark of the batch rendering. The amount of 70 holds as well,
  // although the read of the script ended at a key it did not know.
  const std::vector<std::pair<int32_t, int32_t>> progress = {
      {0, 100}, {33, 100}, {66, 100}, {100, 100}};
  EXPECT_EQ(host_->progress_calls, progress);
  EXPECT_EQ(params_of(host_)->percent, 70);
}

// ---- The artist's settings and the shape's history ---------------------------------------

namespace {

// Non-default everywhere it can be: a shipped preset with a gradient, then the rest moved.
settings_s artist_settings() {
  // Dark has an alpha of 0x80, so a path that dropped the alpha and assumed an opaque colour would
  // be caught. The detail of 0.95 has no exact float, which the descriptor check relies on.
  settings_s s;
  EXPECT_TRUE(settings_preset_load("leopard", &s, nullptr));
  s.threshold = 40.5f;
  s.invert = true;
  s.transparent_background = true;
  s.opacity = 72.5f;
  s.dark = 0x80123456u;
  s.seed = 1234;
  s.line_weight = 7;
  s.detail = 0.95f;
  s.line_color = 0xFF102030u;
  s.paper_color = 0xFFFEDCBAu;
  return s;
}

// Sets three of the shape's fields and leaves the others at their defaults. In the history's text
// these three are the fields 0, 3 and 7.
rd_params_s shape(float size, float ratio, float follow) {
  rd_params_s p;
  p.size_highlights = size;
  p.ratio = ratio;
  p.follow_edges = follow;
  return p;
}

params_s artist_params() {
  params_s p;
  p.percent = 77;
  p.disposition = 2;
  p.settings = artist_settings();
  // The pattern has 30 steps, and the last change of the history below falls on step 30, the
  // latest one allowed. Each change holds the full shape from its step on, though only one or two
  // fields differ from the change before.
  p.pattern = {1, 1234, 30, 1, 6, 1024};
  p.history = {true,
               shape(8.0f, 2.0f, 1.0f),
               {{6, shape(9.5f, 2.0f, 1.0f)},
                {11, shape(9.5f, 2.75f, 0.3f)},
                {30, shape(12.0f, 2.75f, 0.3f)}}};
  return p;
}

void expect_same_params(const params_s& got, const params_s& want) {
  EXPECT_EQ(got.percent, want.percent);
  EXPECT_EQ(got.disposition, want.disposition);
  EXPECT_EQ(got.ignore_selection, want.ignore_selection);
  EXPECT_TRUE(got.settings == want.settings) << settings_to_json(got.settings) << "\n, not\n"
                                             << settings_to_json(want.settings);
  EXPECT_EQ(got.pattern.recorded, want.pattern.recorded);
  EXPECT_EQ(got.pattern.seed, want.pattern.seed);
  EXPECT_EQ(got.pattern.steps, want.pattern.steps);
  EXPECT_EQ(got.pattern.restarts, want.pattern.restarts);
  EXPECT_EQ(got.pattern.restart_step, want.pattern.restart_step);
  EXPECT_EQ(got.pattern.working_side, want.pattern.working_side);
  EXPECT_TRUE(got.history == want.history) << params_history_text(got.history);
}

editor_item_s text_item(uint32_t key, const std::string& text) {
  return {.key = key, .type = EDITOR_TYPE_TEXT, .text = text};
}
editor_item_s integer_item(uint32_t key, int32_t v) {
  return {.key = key, .type = EDITOR_TYPE_INTEGER, .integer = v};
}
editor_item_s float_item(uint32_t key, double v) {
  return {.key = key, .type = EDITOR_TYPE_FLOAT, .number = v};
}

}  // namespace

TEST_F(Params, EverySettingAndTheHistoryRoundTripThroughBlockDescriptorAndRegistry) {
  const params_s written = artist_params();
  {
    SCOPED_TRACE("block");
    const std::vector<uint8_t> block = params_block(written);
    params_s read;
    // The block is adopted from its bytes and their count alone, into a default-constructed
    // params_s, so whatever matches afterwards was carried by the bytes.
    ASSERT_TRUE(params_adopt(block.data(), block.size(), &read));
    expect_same_params(read, written);
  }
  {
    SCOPED_TRACE("descriptor");
    params_write_script(&host_->record, &written);
    // Numbers as an action shows them: the settings' own short text, not the float's tail.
    const editor_descriptor_s shown = script_after();
    // The comparison is exact on purpose. The float 0.95 widened to a double is about 0.94999999,
    // so this passes only if the number was written from its short decimal text.
    EXPECT_EQ(editor_descriptor_find(&shown, pi_code("vxDe"))->number, 0.95);
    EXPECT_EQ(editor_descriptor_find(&shown, pi_code("vxTh"))->number, 40.5);
    params_s read;
    ASSERT_EQ(params_read_script(&host_->record, &read), noErr);
    expect_same_params(read, written);
    EXPECT_EQ(host_->handles.size(), 0u) << "a text handle was left behind";
  }
  {
    SCOPED_TRACE("registry, read by the next host from its file");
    params_write_registry(&host_->basic, &written);
    editor_s* next = make_host();
    std::string error;
    ASSERT_TRUE(editor_registry_load(&next->registry, registry_path(), &error)) << error;
    // The read below calls the module directly on the new host's basic suite, so that host has to
    // be the active one first.
    editor_activate(next);
    params_s read;
    EXPECT_EQ(params_read_registry(&next->basic, &read), 0);
    expect_same_params(read, written);
    editor_free(next);
    editor_activate(host_);
  }
}

TEST_F(Params, ADescriptorWithSomeSettingsReadsTheRestAsTheirDefaults) {
  // As a script would write it: a size in pixels, a percentage, the mode, a gradient as text.
  editor_descriptor_s script;
  editor_descriptor_put(&script, unit_float(pi_code("vxSH"), 12.0, pi_code("#Pxl")));
  editor_descriptor_put(&script, unit_float(pi_code("vxOp"), 70.0));
  editor_descriptor_put(&script, float_item(pi_code("vxRa"), 2.5));
  editor_descriptor_put(&script, enumerated(pi_code("vxCo"), pi_code("vxCG"), pi_code("vxCM")));
  editor_descriptor_put(&script, text_item(pi_code("vxGr"), "0:#102030,0.5:#ff0000,1:#ffffff"));
  editor_set_script(host_, &script);
  params_s read;
  read.settings = artist_settings();  // what the registry said: the descriptor replaces it
  ASSERT_EQ(params_read_script(&host_->record, &read), noErr);
  // Starts from the defaults, and just the settings named in the script are changed. Anything left
  // over from artist_settings would make the comparison fail. Colours written as #rrggbb come back
  // with a full alpha of 0xFF.
  settings_s want;
  want.size_highlights = 12.0f;
  want.opacity = 70.0f;
  want.ratio = 2.5f;
  want.colors = SETTINGS_COLORS_GRADIENT;
  want.gradient_count = 3;
  want.gradient[0] = {0.0f, 0xFF102030u};
  want.gradient[1] = {0.5f, 0xFFFF0000u};
  want.gradient[2] = {1.0f, 0xFFFFFFFFu};
  EXPECT_TRUE(read.settings == want) << settings_to_json(read.settings);
  // The script gives neither seed nor steps, so no pattern counts as recorded.
  EXPECT_EQ(read.pattern.recorded, 0u);
}

TEST_F(Params, ASettingOfAnotherTypeOrOutOfRangeIsAnError) {
  // Put into each script so that a history has a pattern to be judged against: with 10 steps, a
  // change at step 11 is out of range, while one at step 5 can fail only for its shape.
  const std::vector<editor_item_s> recipe = {integer_item(PARAMS_KEY_SEED, 4),
                                             integer_item(PARAMS_KEY_STEPS, 10)};
  // The version, then the eight numbers of the starting shape, counted from 0. Number 3 is the
  // ratio, so the change "5:3=9" asks for a ratio of 9 from step 5 on.
  const std::string shape_text = "1;20,0,1,2,0,0.04,2,1";
  struct case_s {
    const char* what;
    editor_item_s item;
  } cases[] = {
      {"a size past its range", unit_float(pi_code("vxSH"), 200.0, pi_code("#Pxl"))},
      {"a size in percent", unit_float(pi_code("vxSH"), 20.0)},
      {"a ratio as an integer", integer_item(pi_code("vxRa"), 2)},
      {"a float too large for one", float_item(pi_code("vxRa"), 1e300)},
      {"an opacity that is not a number",
       unit_float(pi_code("vxOp"), std::numeric_limits<double>::quiet_NaN())},
      {"a colour mode we do not have",
       enumerated(pi_code("vxCo"), pi_code("vxC9"), pi_code("vxCM"))},
      {"a colour that does not read", text_item(pi_code("vxDk"), "#12345")},
      {"a colour that is not even text", text_item(pi_code("vxDk"), "#\x96\xff")},
      {"gradient stops out of order", text_item(pi_code("vxGr"), "1:#000000,0:#ffffff")},
      {"a line weight of 0", integer_item(pi_code("vxLW"), 0)},
      {"a negative seed", integer_item(PARAMS_KEY_SEED, -1)},
      {"a history of another version", text_item(PARAMS_KEY_HISTORY, "2;20,0,1,2,0,0.04,2,1")},
      {"a history past the pattern's steps", text_item(PARAMS_KEY_HISTORY, shape_text + ";11:0=9")},
      {"a history whose shape leaves the settings' ranges",
       text_item(PARAMS_KEY_HISTORY, shape_text + ";5:3=9")},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    editor_descriptor_s script;
    for (const editor_item_s& item : recipe) editor_descriptor_put(&script, item);
    editor_descriptor_put(&script, c.item);
    editor_set_script(host_, &script);
    params_s read;
    EXPECT_NE(params_read_script(&host_->record, &read), noErr);
  }
}

TEST(ParamsHistory, TextReadsBackToTheSameBitsAndRefusesWhatIsNotOne) {
  params_history_s h = artist_params().history;
  // Thirds and 0.1 have no exact binary form, so they read back to the same bits only if the text
  // has enough digits. Step 31 lies past this pattern's 30 steps and still parses: the parser sees
  // only the text, and params_history_sound does the check against the pattern.
  h.changes.push_back({31, shape(1.0f / 3.0f, 2.0f / 3.0f + 1.0f, 0.1f)});
  params_history_s read;
  ASSERT_TRUE(params_history_parse(params_history_text(h), &read));
  EXPECT_TRUE(read == h) << params_history_text(read);
  // A change lists only what moved.
  EXPECT_NE(params_history_text(artist_params().history).find(";6:0=9.5;11:3=2.75,7=0.3;"),
            std::string::npos)
      << params_history_text(artist_params().history);

  std::string too_many = "1;20,0,1,2,0,0.04,2,1";
  // Counting up to and including the limit gives one change more than is allowed.
  for (int32_t i = 0; i <= PARAMS_MAX_CHANGES; ++i) too_many += ";" + std::to_string(i) + ":";
  const std::string start = "1;20,0,1,2,0,0.04,2,1";
  // Among the refused forms are a ninth shape number, field 8 where the last is 7, a change
  // without its colon, a trailing comma or space, and fields that go down or repeat within one
  // change. Nothing is skipped or repaired.
  for (const std::string& text :
       {std::string(""), std::string("1;"), std::string("1;20,0,1"), start + ",5", start + ";x:0=1",
        start + ";5:8=1", start + ";5:0=1,", start + ";5:0=", start + ";5", start + " ",
        start + ";5:3=1,0=2", start + ";5:0=1,0=2", too_many}) {
    SCOPED_TRACE(text.substr(0, 60));
    EXPECT_FALSE(params_history_parse(text, &read));
  }
}

TEST(ParamsHistory, OnlyAHistoryThePatternCanFollowIsSound) {
  const params_pattern_s pattern = {1, 3, 20, 0, 0, 1024};
  const rd_params_s ok = shape(10.0f, 2.0f, 1.0f);
  struct case_s {
    const char* what;
    std::vector<rd_change_s> changes;
    bool sound;
  } cases[] = {
      {"changes in step order", {{0, ok}, {5, shape(11.0f, 2.0f, 1.0f)}, {20, ok}}, true},
      {"two changes at one step", {{5, ok}, {5, ok}}, false},
      {"out of order", {{7, ok}, {5, ok}}, false},
      {"after the last step", {{21, ok}}, false},
      {"before the first", {{-1, ok}}, false},
      {"a ratio past the settings' range", {{5, shape(10.0f, 5.0f, 1.0f)}}, false},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(params_history_sound({true, ok, c.changes}, pattern), c.sound);
  }
  // An empty list of changes does not make a history sound by itself; a recorded pattern must be
  // there for it to belong to.
  EXPECT_FALSE(params_history_sound({true, ok, {}}, params_pattern_s{})) << "without a pattern";
}
