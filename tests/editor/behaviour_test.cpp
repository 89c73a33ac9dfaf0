// The host behaviours on the editor's side, without a module: their names, what each takes
// out of the record, the data slot the host hands out, and the suites it serves by version.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "editor/editor.h"

namespace {

// The editor's host with no module behind it: only its record and suites are looked at.
struct host_s {
  editor_s* host;
  explicit host_s(uint32_t behaviour) {
    // Options other than the behaviour bits keep their defaults. The null entry point means tests
    // may inspect this host but must not run a filter on it.
    editor_options_s options;
    options.behaviour = behaviour;
    host = editor_new(nullptr, options);
    editor_activate(host);
  }
  ~host_s() { editor_free(host); }
};

}  // namespace

TEST(EditorBehaviour, NamesParseToBitsAndBack) {
  struct case_s {
    const char* text;
    bool ok;
    uint32_t bits;
  };
  // Empty text and "none" both mean no bits, and a repeated name sets its bit once. An empty item
  // between two commas is an error although wholly empty text is not, and names are
  // case-sensitive.
  const case_s cases[] = {
      {"", true, 0},
      {"none", true, 0},
      {"all", true, EDITOR_HOST_ALL},
      {"no-dummy-channels", true, EDITOR_HOST_NO_DUMMY_CHANNELS},
      {"narrow-data-slot,no-big-document", true,
       EDITOR_HOST_NARROW_DATA_SLOT | EDITOR_HOST_NO_BIG_DOCUMENT},
      {"descriptor-suite-v2,descriptor-suite-v2", true, EDITOR_HOST_DESCRIPTOR_SUITE_V2},
      {"no-basic-suite,no-descriptor-parameters", true,
       EDITOR_HOST_NO_BASIC_SUITE | EDITOR_HOST_NO_DESCRIPTOR_PARAMETERS},
      {"lukewarm", false, 0},
      {"no-dummy-channels,,no-big-document", false, 0},
      {"No-Dummy-Channels", false, 0},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.text);
    // A value no case expects, so the failure branch can tell that the parser left the output
    // untouched.
    uint32_t bits = 12345;
    std::string error;
    EXPECT_EQ(editor_behaviour_parse(c.text, &bits, &error), c.ok);
    if (c.ok) {
      EXPECT_EQ(bits, c.bits);
      uint32_t again = 0;
      // Zero is left out of the round trip because its text is the phrase "full service", checked
      // after the loop. The others are compared as bits, not text, since a repeated name comes
      // back only as its single bit.
      if (c.bits) {
        EXPECT_TRUE(editor_behaviour_parse(editor_behaviour_text(c.bits), &again, nullptr));
        EXPECT_EQ(again, c.bits) << editor_behaviour_text(c.bits);
      }
    } else {
      EXPECT_EQ(bits, 12345u) << "a failed parse changed the bits";
      // The sentence names every behaviour there is.
      for (const editor_behaviour_s* b = editor_behaviours(); b->bit; ++b)
        EXPECT_NE(error.find(b->name), std::string::npos) << error;
    }
  }
  EXPECT_EQ(editor_behaviour_text(0), "full service");
  uint32_t every = 0;
  // The table ends at the entry whose bit is 0. Combining the bits catches both a bit of
  // EDITOR_HOST_ALL without an entry and an entry whose bit lies outside it.
  for (const editor_behaviour_s* b = editor_behaviours(); b->bit; ++b) every |= b->bit;
  EXPECT_EQ(every, EDITOR_HOST_ALL) << "a behaviour has no name";
}

TEST(EditorBehaviour, EachBehaviourTakesItsPartOutOfTheRecord) {
  struct case_s {
    uint32_t behaviour;
    bool big, dummies, scripting, suites;
  };
  // Each middle row clears exactly one column, so a behaviour that also removed another part would
  // fail as well. The first and last rows fix the two extremes.
  const case_s cases[] = {
      {0, true, true, true, true},
      {EDITOR_HOST_NO_BIG_DOCUMENT, false, true, true, true},
      {EDITOR_HOST_NO_DUMMY_CHANNELS, true, false, true, true},
      {EDITOR_HOST_NO_DESCRIPTOR_PARAMETERS, true, true, false, true},
      {EDITOR_HOST_NO_BASIC_SUITE, true, true, true, false},
      {EDITOR_HOST_ALL, false, false, false, false},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(editor_behaviour_text(c.behaviour));
    host_s h(c.behaviour);
    const filter_record_s& rec = h.host->record;
    EXPECT_EQ(rec.bigDocumentData != nullptr, c.big);
    // This part is a flag in the record, not a pointer, so it is compared with 1 or 0.
    EXPECT_EQ(rec.supportsDummyChannels, c.dummies ? 1 : 0);
    EXPECT_EQ(rec.descriptorParameters != nullptr, c.scripting);
    EXPECT_EQ(rec.sSPBasic != nullptr, c.suites);
    // These parts must remain under every behaviour, EDITOR_HOST_ALL included.
    EXPECT_NE(rec.handleProcs, nullptr);
    EXPECT_NE(rec.advanceState, nullptr);
    EXPECT_EQ(rec.handleProcs->numHandleProcs, 8);
  }
}

TEST(EditorBehaviour, NarrowDataSlotIsFourBytesBetweenCanaries) {
  host_s wide(0);
  // The value needs 33 bits: cut to 32 it would read back as 0x23456789, so a wide slot that lost
  // its upper half would show.
  editor_set_data_slot(wide.host, 0x123456789LL);
  EXPECT_EQ(wide.host->data_slot, 0x123456789LL);
  EXPECT_EQ(editor_data_slot(wide.host), 0x123456789LL);

  host_s narrow(EDITOR_HOST_NARROW_DATA_SLOT);
  editor_set_data_slot(narrow.host, 77);
  EXPECT_EQ(narrow.host->narrow_slot.value, 77u);
  EXPECT_EQ(editor_data_slot(narrow.host), 77);
  // The narrow host must store the value in its narrow slot alone; the wide field keeps its
  // initial 0.
  EXPECT_EQ(narrow.host->data_slot, 0);
  // The guard values on either side must survive the store, which shows that it stayed within the
  // four bytes.
  EXPECT_EQ(narrow.host->narrow_slot.before, EDITOR_SLOT_CANARY);
  EXPECT_EQ(narrow.host->narrow_slot.after, EDITOR_SLOT_CANARY);
  // The slot sits off an 8-byte boundary, where a pointer-wide read would be misaligned.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(&narrow.host->narrow_slot.value) % 8, 4u);
}

TEST(EditorBehaviour, DescriptorSuiteIsServedByVersion) {
  struct case_s {
    uint32_t behaviour;
    int32_t version;
    bool served;
  };
  // With full service, versions 2, 3 and 5 are served, while 1 and 6, on either side of them, are
  // refused. The version 2 behaviour turns 5 away but still serves 2.
  const case_s cases[] = {
      {0, 5, true},
      {0, 3, true},
      {0, 2, true},
      {0, 1, false},
      {0, 6, false},
      {EDITOR_HOST_DESCRIPTOR_SUITE_V2, 5, false},
      {EDITOR_HOST_DESCRIPTOR_SUITE_V2, 2, true},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << editor_behaviour_text(c.behaviour) << ", version " << c.version);
    host_s h(c.behaviour);
    // Starts null so that a refused request can be checked for leaving no table behind.
    const void* suite = nullptr;
    pi_suite_err err = h.host->basic.AcquireSuite(PI_ACTION_DESCRIPTOR_SUITE, c.version, &suite);
    // Zero means success. The error code and the pointer are checked separately because they must
    // agree: a refusal with a table, or a success without one, fails.
    EXPECT_EQ(err == 0, c.served);
    EXPECT_EQ(suite != nullptr, c.served);
    // A refused request holds nothing, so the release checks below apply only to served ones.
    if (!c.served) continue;
    auto* table = static_cast<const action_descriptor_suite_s*>(suite);
    EXPECT_NE(table->Make, nullptr);
    EXPECT_NE(table->GetEnumerated, nullptr);
    EXPECT_EQ(h.host->suite_versions[PI_ACTION_DESCRIPTOR_SUITE], c.version);
    // Only the version acquired can be released, once.
    EXPECT_NE(h.host->basic.ReleaseSuite(PI_ACTION_DESCRIPTOR_SUITE, c.version + 1), 0);
    // The release with the wrong version must fail without dropping the hold, so the count is
    // still 1 and the matching release can succeed.
    EXPECT_EQ(h.host->suites_held[PI_ACTION_DESCRIPTOR_SUITE], 1);
    EXPECT_EQ(h.host->basic.ReleaseSuite(PI_ACTION_DESCRIPTOR_SUITE, c.version), 0);
    // A second release of the same version must be refused, and the count must stay at 0 rather
    // than fall to -1.
    EXPECT_NE(h.host->basic.ReleaseSuite(PI_ACTION_DESCRIPTOR_SUITE, c.version), 0);
    EXPECT_EQ(h.host->suites_held[PI_ACTION_DESCRIPTOR_SUITE], 0);
  }
}
