// The host side's persistent registry file and descriptor bytes: round trips, atomic
// replacement, damaged files and the default location.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include <gtest/gtest.h>
#include <stdlib.h>

#include "editor/editor_descriptor.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Checks that saved settings come back unchanged and that damaged input is refused. The fixture
// gives each test a temporary folder. sample() builds a descriptor of awkward values, which tests
// save through one registry, load into a second and compare with expect_equal(). Other tests feed
// the loader broken text, aim a save at a folder and change the environment behind the default
// path. The descriptor byte test needs no file, so it stands outside the fixture and encodes and
// decodes in memory.
class Registry : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test builds paths on an empty
  // root.
  void SetUp() override { ASSERT_FALSE(root_.empty()) << folder_.error; }

  // Each call builds the same descriptor afresh, so a test can save one copy and compare the
  // loaded one with another.
  static editor_descriptor_s sample() {
    editor_descriptor_s d;
    editor_item_s a;
    a.key = pi_code("Amnt");
    a.type = EDITOR_TYPE_UNIT_FLOAT;
    a.unit = pi_code("#Prc");
    a.number = 0.1 + 0.2;  // needs all 17 digits to come back equal
    editor_item_s e;
    e.key = pi_code("disP");
    e.type = EDITOR_TYPE_ENUMERATED;
    e.unit = pi_code("mooD");
    e.enumerator = pi_code("moD3");
    editor_item_s b;
    b.key = pi_code("ig S");  // a space inside a code survives too
    b.type = EDITOR_TYPE_BOOLEAN;
    b.flag = true;
    editor_item_s i;
    i.key = pi_code("vxSd");
    i.type = EDITOR_TYPE_INTEGER;
    // Written as a subtraction because 2147483648 does not fit in a 32-bit int, so the minimum
    // cannot be negated from a literal.
    i.integer = -2147483647 - 1;  // the whole signed range comes back
    editor_item_s f;
    f.key = pi_code("vxRa");
    f.type = EDITOR_TYPE_FLOAT;
    f.number = 1.0 / 3.0;
    editor_item_s t;
    t.key = pi_code("vxHs");
    t.type = EDITOR_TYPE_TEXT;
    // The explicit length carries the text past its embedded zero byte: ten written characters
    // plus the literal's own terminating zero make 11.
    t.text = std::string("1; a b\n\xff\0z", 11);  // spaces, a line's end, any byte
    editor_item_s empty;
    empty.key = pi_code("vxGr");
    empty.type = EDITOR_TYPE_TEXT;
    editor_descriptor_put(&d, a);
    editor_descriptor_put(&d, e);
    editor_descriptor_put(&d, b);
    editor_descriptor_put(&d, i);
    editor_descriptor_put(&d, f);
    editor_descriptor_put(&d, t);
    editor_descriptor_put(&d, empty);
    return d;
  }

  // Item order counts, since items are compared by index, and numbers must match exactly, without
  // tolerance. The size check comes first because it returns before b could be indexed past its
  // end.
  static void expect_equal(const editor_descriptor_s& a, const editor_descriptor_s& b) {
    ASSERT_EQ(a.items.size(), b.items.size());
    for (size_t i = 0; i < a.items.size(); ++i) {
      EXPECT_EQ(a.items[i].key, b.items[i].key);
      EXPECT_EQ(a.items[i].type, b.items[i].type);
      EXPECT_EQ(a.items[i].unit, b.items[i].unit);
      EXPECT_EQ(a.items[i].number, b.items[i].number);
      EXPECT_EQ(a.items[i].enumerator, b.items[i].enumerator);
      EXPECT_EQ(a.items[i].flag, b.items[i].flag);
      EXPECT_EQ(a.items[i].integer, b.items[i].integer);
      EXPECT_EQ(a.items[i].text, b.items[i].text);
    }
  }

  // Must stay declared before root_, which is a reference into it and is bound right after it is
  // constructed.
  test_temp_folder_s folder_{"vornix-registry"};
  const fs::path& root_ = folder_.path;
};

}  // namespace

TEST_F(Registry, PersistentEntriesRoundTripThroughTheFile) {
  editor_registry_s r;
  // Nothing here creates deep/vornix, so the save has to make the missing parent folders itself.
  r.path = (root_ / "deep" / "vornix" / "registry").string();
  r.entries["3f2a7c10-5b8e-4d21-9a6f-0c4e8b7d1a52"] = {sample(), true};
  r.entries["scratch"] = {sample(), false};
  std::string error;
  ASSERT_TRUE(editor_registry_save(&r, &error)) << error;

  editor_registry_s back;
  ASSERT_TRUE(editor_registry_load(&back, r.path, &error)) << error;
  // Checked before the lookup below, because operator[] would add the key if it were absent.
  ASSERT_EQ(back.entries.size(), 1u) << "only persistent entries are kept";
  const editor_registry_entry_s& e = back.entries["3f2a7c10-5b8e-4d21-9a6f-0c4e8b7d1a52"];
  EXPECT_TRUE(e.persistent);
  expect_equal(e.descriptor, sample());
  // Nothing but the file itself is left in the folder.
  size_t files = 0;
  for (const auto& entry : fs::directory_iterator(root_ / "deep" / "vornix")) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 1u);
}

// A first run has no file yet, so this is success, not damage. The path is still kept, because a
// save writes to r.path.
TEST_F(Registry, MissingFileIsAnEmptyRegistry) {
  editor_registry_s r;
  std::string error;
  EXPECT_TRUE(editor_registry_load(&r, (root_ / "none").string(), &error));
  EXPECT_TRUE(r.entries.empty());
  EXPECT_EQ(r.path, (root_ / "none").string());
}

TEST_F(Registry, DamagedFilesAreReportedAndReadAsEmpty) {
  // Unlike a missing file, an existing empty one is refused. Further rows have an item before any
  // entry, an entry without its end, and values that do not parse; the last three differ only in
  // the value.
  const char* damaged[] = {
      "",
      "something else\n",
      "vornix-registry 1\nitem 0x416D6E74 0x626F6F6C 1\n",
      "vornix-registry 1\nentry k\nitem 0x416D6E74 0x556E7446 0x23507263 fifty\nend\n",
      "vornix-registry 1\nentry k\nitem 0x416D6E74 0x626F6F6C 2\nend\n",
      "vornix-registry 1\nentry k\nitem 0x416D6E74 0x12345678 1\nend\n",
      "vornix-registry 1\nentry k\n",
      "vornix-registry 1\nentry k\nitem 0x76785261 0x646F7562 third\nend\n",
      "vornix-registry 1\nentry k\nitem 0x76784873 0x54455854 31;\nend\n",
      "vornix-registry 1\nentry k\nitem 0x76784873 0x54455854 x3\nend\n",
      "vornix-registry 1\nentry k\nitem 0x76784873 0x54455854 xZZ\nend\n",
  };
  for (const char* text : damaged) {
    SCOPED_TRACE(text);
    fs::path path = root_ / "registry";
    // The temporary stream truncates the previous case's file and closes at the end of the
    // statement, so the text is on disk before the load.
    std::ofstream(path) << text;
    editor_registry_s r;
    std::string error;
    EXPECT_FALSE(editor_registry_load(&r, path.string(), &error));
    EXPECT_TRUE(r.entries.empty());
    EXPECT_NE(error.find(path.string()), std::string::npos) << error;
  }
}

TEST_F(Registry, FailedSaveLeavesTheOldFileWhole) {
  fs::create_directories(root_ / "locked");
  editor_registry_s r;
  r.path = (root_ / "locked" / "registry").string();
  r.entries["k"] = {sample(), true};
  std::string error;
  ASSERT_TRUE(editor_registry_save(&r, &error)) << error;
  // The bytes are taken after the good save, to be compared once the bad one has failed.
  const std::string before = [&] {
    std::ifstream in(r.path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();

  // A registry path that is a folder cannot be replaced: the save says so.
  editor_registry_s bad;
  // This folder holds the good registry file, so a save that cleared the way for itself would
  // destroy it.
  bad.path = (root_ / "locked").string();
  bad.entries["k"] = {sample(), true};
  EXPECT_FALSE(editor_registry_save(&bad, &error));
  EXPECT_NE(error.find("cannot write the registry"), std::string::npos) << error;
  std::ifstream in(r.path);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

#ifdef _WIN32
TEST_F(Registry, DefaultPathIsInAppData) {
  const char* appdata = getenv("APPDATA");
  // Stops here when the variable is unset, since building a std::string from null is undefined.
  ASSERT_NE(appdata, nullptr);
  EXPECT_EQ(editor_registry_default_path(), std::string(appdata) + "\\vornix\\registry");
}
#else
TEST_F(Registry, DefaultPathFollowsXdgConfigHome) {
  const char* old = getenv("XDG_CONFIG_HOME");
  // Copied because setenv may invalidate the pointer getenv returned; afterwards old only tells
  // whether the variable was set.
  std::string saved = old ? old : "";
  setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(editor_registry_default_path(), "/somewhere/config/vornix/registry");
  // A relative value counts as unset, so the path falls back to .config under HOME, or under "."
  // without HOME.
  setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
  const char* home = getenv("HOME");
  EXPECT_EQ(editor_registry_default_path(),
            std::string(home ? home : ".") + "/.config/vornix/registry");
  // Later tests share this process's environment, so the variable is put back, and an unset one is
  // removed rather than left empty.
  if (old)
    setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}
#endif

TEST(Descriptor, BytesRoundTripAndDamageIsRefused) {
  editor_descriptor_s d;
  editor_item_s a;
  a.key = pi_code("Amnt");
  a.type = EDITOR_TYPE_UNIT_FLOAT;
  a.unit = pi_code("#Prc");
  a.number = -std::numeric_limits<double>::denorm_min();
  editor_descriptor_put(&d, a);
  a.number = 75.9;  // putting a key again replaces it in place
  editor_descriptor_put(&d, a);
  editor_item_s b;
  b.key = pi_code("ignS");
  b.type = EDITOR_TYPE_BOOLEAN;
  b.flag = true;
  editor_descriptor_put(&d, b);
  editor_item_s f;
  f.key = pi_code("vxRa");
  f.type = EDITOR_TYPE_FLOAT;
  f.number = 2.5;
  editor_descriptor_put(&d, f);
  editor_item_s t;
  t.key = pi_code("vxGr");
  t.type = EDITOR_TYPE_TEXT;
  t.text = "0:#000000,1:#ffffff";
  editor_descriptor_put(&d, t);
  // Five puts leave four items: the second 'Amnt' took the first one's place, so 75.9 is expected
  // at index 0 below.
  ASSERT_EQ(d.items.size(), 4u);

  std::vector<uint8_t> bytes = editor_descriptor_encode(d);
  editor_descriptor_s back;
  ASSERT_TRUE(editor_descriptor_decode(bytes.data(), bytes.size(), &back));
  ASSERT_EQ(back.items.size(), 4u);
  EXPECT_EQ(back.items[0].number, 75.9);
  EXPECT_TRUE(back.items[1].flag);
  EXPECT_EQ(back.items[2].number, 2.5);
  EXPECT_EQ(back.items[3].text, t.text);
  EXPECT_EQ(editor_descriptor_text(back),
            "'Amnt' 75.9 '#Prc', 'ignS' true, 'vxRa' 2.5, 'vxGr' \"0:#000000,1:#ffffff\"");

  // Every shorter prefix must be refused, from no bytes to all but the last. This runs after the
  // content checks because back is reused as the output.
  for (size_t cut = 0; cut < bytes.size(); ++cut)
    EXPECT_FALSE(editor_descriptor_decode(bytes.data(), cut, &back)) << "cut at " << cut;
  // The decoder must use up its input exactly, so one extra zero after a valid descriptor is an
  // error too.
  bytes.push_back(0);
  EXPECT_FALSE(editor_descriptor_decode(bytes.data(), bytes.size(), &back)) << "trailing byte";
}
