// The named value store: defaults, conversions between kinds, watchers, names.
#include "ui/values.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Every test gets a fresh store in SetUp and gives it back in TearDown. The store's operations are
// function pointers inside it, so each call names the store twice: once to find the function, once
// as its first argument.
class ValuesTest : public ::testing::Test {
 protected:
  void SetUp() override { values = values_new(); }
  void TearDown() override { values->destroy(values); }

  // Walks the linked list from its head. Entries made by a mere read count too, which is how the
  // tests tell a name that was found from one that was added.
  int entry_count() const {
    int n = 0;
    for (value_entry_s* e = values->store->entries; e; e = e->next) ++n;
    return n;
  }

  values_s* values = nullptr;
};

TEST_F(ValuesTest, NeverWrittenNamesReadNeutralAndLeaveOneUnsetEntry) {
  EXPECT_EQ(values->get_float(values, "vis"), 0.0f);
  EXPECT_FALSE(values->get_bool(values, "vis"));
  EXPECT_EQ(values->get_ptr(values, "vis"), nullptr);
  ASSERT_EQ(entry_count(), 1);
  // The ASSERT above ends the test on an empty list, so the head can be dereferenced here.
  EXPECT_EQ(values->store->entries->kind, VALUE_UNSET);

  // A later write reuses the entry the reads created.
  values->set_float(values, "vis", 3.0f);
  EXPECT_EQ(entry_count(), 1);
  EXPECT_EQ(values->store->entries->kind, VALUE_FLOAT);
  EXPECT_EQ(values->get_float(values, "vis"), 3.0f);
}

// What each getter reads after each setter.
TEST_F(ValuesTest, GettersConvertBetweenKinds) {
  int target = 7;
  // The setters are lambdas without captures, since those alone convert to plain function
  // pointers. The address for the pointer row must therefore come in as a parameter.
  struct Case {
    const char* what;
    void (*set)(values_s*, void* target);
    bool as_bool;
    float as_float;
  };
  // In the -0.0 row the sign bit is set, so a test of the raw bytes would read true where a
  // comparison with zero reads false. In the last row the address is not null, yet both getters
  // must read neutral instead of reinterpreting its bytes.
  const Case cases[] = {
      {"bool true", [](values_s* v, void*) { v->set_bool(v, "x", true); }, true, 1.0f},
      {"bool false", [](values_s* v, void*) { v->set_bool(v, "x", false); }, false, 0.0f},
      {"float 0.5", [](values_s* v, void*) { v->set_float(v, "x", 0.5f); }, true, 0.5f},
      {"float 0.0", [](values_s* v, void*) { v->set_float(v, "x", 0.0f); }, false, 0.0f},
      {"float -0.0", [](values_s* v, void*) { v->set_float(v, "x", -0.0f); }, false, -0.0f},
      {"pointer", [](values_s* v, void* t) { v->set_ptr(v, "x", t); }, false, 0.0f},
  };
  for (const Case& c : cases) {
    // A new store per row, because a setter can leave bytes of an earlier, wider value in the
    // entry.
    values_s* v = values_new();
    c.set(v, &target);
    EXPECT_EQ(v->get_bool(v, "x"), c.as_bool) << c.what;
    EXPECT_EQ(v->get_float(v, "x"), c.as_float) << c.what;
    v->destroy(v);
  }
}

TEST_F(ValuesTest, NanFloatReadsAsTrue) {
  // NaN is unequal to zero, so a "not equal to 0" test gives true, while "below or above 0" would
  // give false.
  values->set_float(values, "x", std::nanf(""));
  EXPECT_TRUE(values->get_bool(values, "x"));
}

TEST_F(ValuesTest, IntegerKindIsUnderstoodByTheGetters) {
  values->set_float(values, "n", 0.0f);
  value_entry_s* e = values->store->entries;
  // The float write above serves to create the entry; its kind and bytes are then replaced by
  // hand. As an int32_t, -3 has the bits 0xfffffffd, which read as a float would be NaN, so the
  // -3.0f below proves a real conversion.
  e->kind = VALUE_INT;
  const int32_t i = -3;
  memcpy(e->value, &i, sizeof i);
  EXPECT_EQ(values->get_float(values, "n"), -3.0f);
  EXPECT_TRUE(values->get_bool(values, "n"));
}

TEST_F(ValuesTest, PointerRoundTripsAndSettersKeepUnwrittenBytes) {
  int target = 0;
  values->set_ptr(values, "p", &target);
  EXPECT_EQ(values->get_ptr(values, "p"), &target);

  // A float writes only the first four bytes: the upper half of the pointer stays.
  values->set_float(values, "p", 0.0f);
  // Needs 64-bit pointers and little-endian order: the four zero bytes of 0.0f replace the low
  // half, so 0x00007ffc12345678 would come back as 0x00007ffc00000000.
  const uintptr_t got = reinterpret_cast<uintptr_t>(values->get_ptr(values, "p"));
  const uintptr_t was = reinterpret_cast<uintptr_t>(&target);
  EXPECT_EQ(got >> 32, was >> 32) << std::hex << got << " vs " << was;
  EXPECT_EQ(got & 0xffffffffu, 0u);
}

TEST_F(ValuesTest, NamesAreCaseSensitive) {
  values->set_float(values, "Zoom", 2.0f);
  values->set_float(values, "zoom", 3.0f);
  EXPECT_EQ(entry_count(), 2);
  EXPECT_EQ(values->get_float(values, "Zoom"), 2.0f);
  EXPECT_EQ(values->get_float(values, "zoom"), 3.0f);
}

TEST_F(ValuesTest, FifteenCharacterNameIsStoredWholeAndFoundAgain) {
  const char* name = "abcdefghijklmno";
  ASSERT_EQ(strlen(name), 15u);
  values->set_float(values, name, 1.5f);
  EXPECT_STREQ(values->store->entries->name, name);
  EXPECT_EQ(values->get_float(values, name), 1.5f);
  // This read misses and adds an entry of its own, hence the count of 2 below.
  EXPECT_EQ(values->get_float(values, "abcdefghijklmn"), 0.0f)
      << "a 14-character prefix is another name";
  EXPECT_EQ(entry_count(), 2);
}

TEST_F(ValuesTest, NamesAgreeingInTheFirstSixteenCharactersAreOneName) {
  values->set_float(values, "0123456789abcdefXYZ", 4.0f);
  // The names differ from the written one after the "f", the sixteenth character. A miss would
  // read 0 and add an entry, so the value and the count both show the match.
  EXPECT_EQ(values->get_float(values, "0123456789abcdef"), 4.0f);
  EXPECT_EQ(values->get_float(values, "0123456789abcdefQ"), 4.0f);
  EXPECT_EQ(entry_count(), 1);
}

struct WatchLog {
  std::vector<std::string> calls;
};

// The user pointer must be the WatchLog given to watch. The name is copied into a string, so the
// log does not depend on how long the passed pointer lasts.
void log_a(void* user, const char* name) {
  static_cast<WatchLog*>(user)->calls.push_back(std::string("a:") + name);
}
void log_b(void* user, const char* name) {
  static_cast<WatchLog*>(user)->calls.push_back(std::string("b:") + name);
}

TEST_F(ValuesTest, WatchersOfANameAreCalledNewestFirstOnEveryWrite) {
  WatchLog log;
  values->watch(values, "vis", log_a, &log);
  values->watch(values, "vis", log_b, &log);
  values->watch(values, "other", log_a, &log);

  values->set_float(values, "vis", 1.0f);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"b:vis", "a:vis"}));

  // The same value again still notifies; reads notify nobody.
  log.calls.clear();
  values->set_float(values, "vis", 1.0f);
  values->get_float(values, "vis");
  values->get_bool(values, "other");
  EXPECT_EQ(log.calls, (std::vector<std::string>{"b:vis", "a:vis"}));

  log.calls.clear();
  values->set_bool(values, "other", true);
  // Nobody watches "third", so this write must leave no trace in the log.
  values->set_ptr(values, "third", &log);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"a:other"}));
}

TEST_F(ValuesTest, WatcherRegisteredTwiceIsCalledTwice) {
  WatchLog log;
  values->watch(values, "x", log_a, &log);
  values->watch(values, "x", log_a, &log);
  values->set_bool(values, "x", false);
  EXPECT_EQ(log.calls.size(), 2u);
}

TEST_F(ValuesTest, CallbackGetsTheWatchersOwnCopyOfTheName) {
  const char* seen = nullptr;
  // Stores the pointer itself, not the text, so that the addresses can be compared below.
  values->watch(
      values, "x", [](void* user, const char* name) { *static_cast<const char**>(user) = name; },
      &seen);
  // A separate buffer with the same text: if the writer's argument were passed on, seen would
  // equal this address.
  char name[] = "x";
  values->set_bool(values, name, true);
  EXPECT_EQ(seen, values->store->watches->name);
  EXPECT_NE(seen, name);
}

}  // namespace
