// Presets: which texts are names and which files, the rules a name keeps, the user's folder
// found before the shipped presets, reading and safe writing of preset files, and the list.
#include "settings/settings_preset.h"

#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>

#include "support/device_nodes.h"
#endif

#include <gtest/gtest.h>

#include "support/environment.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"

#include "settings/settings_internal.h"

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
const char* const HOME_VARIABLE = "APPDATA";
const char* const USER_FOLDER = "Vornix/presets";
#else
const char* const HOME_VARIABLE = "XDG_CONFIG_HOME";
const char* const USER_FOLDER = "vornix/presets";
#endif

// A user's configuration folder of the test's own, with a presets folder in it.
class SettingsPreset : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path.empty()) << temp_.error;
    fs::create_directories(presets_);
  }
  void write_user(const std::string& name, const std::string& text) {
    test_write_file(presets_ / (name + ".json"), text);
  }
  settings_s load(const std::string& text) {
    settings_s s;
    std::string why;
    EXPECT_TRUE(settings_preset_load(text, &s, &why)) << text << ": " << why;
    return s;
  }
  std::string refused(const std::string& text) {
    settings_s s;
    s.opacity = 50.0f;
    std::string why;
    EXPECT_FALSE(settings_preset_load(text, &s, &why)) << text;
    EXPECT_EQ(s.opacity, 50.0f) << text << ": the record was changed";
    return why;
  }

  test_temp_folder_s temp_{"vornix-presets"};
  test_env_s home_{HOME_VARIABLE, temp_.path.string()};
  fs::path presets_ = (temp_.path / USER_FOLDER).make_preferred();
};

TEST(SettingsPresetNames, FilesAreTextsWithASeparatorOrTheSuffix) {
  const struct {
    const char* text;
    bool file;
  } cases[] = {{"Zebra", false},       {"fine engraving", false}, {"my.look", false},
               {"zebra.json", true},   {"./zebra", true},         {"presets/zebra", true},
               {"C:\\looks\\x", true}, {"/tmp/x", true},          {".json", true}};
  for (const auto& c : cases) EXPECT_EQ(settings_preset_is_file(c.text), c.file) << c.text;
}

TEST(SettingsPresetNames, PlainNamesAreTakenAndPathsOrDevicesRefused) {
  for (const char* good : {"Zebra", "fine engraving", "Vornix 2", "\xC3\xA9t\xC3\xA9", "a.b", ".x"})
    EXPECT_TRUE(settings_preset_name_check(good, nullptr)) << good;
  const struct {
    std::string name;
    const char* why;  // a part of the message
  } bad[] = {{"", "cannot be empty"},
             {"..", "\"..\""},
             {"a..b", "\"..\""},
             {"a/b", "path separator"},
             {"a\\b", "path separator"},
             {"tab\there", "control character"},
             {std::string("nul\0x", 5), "control character"},
             {"a:b", "\":\""},
             {"what?", "\"?\""},
             {" lead", "space"},
             {"trail ", "space"},
             {"end.", "dot"},
             {"CON", "device"},
             {"nul.txt", "device"},
             {"com1", "device"},
             {"LPT9", "device"}};
  for (const auto& c : bad) {
    std::string why;
    EXPECT_FALSE(settings_preset_name_check(c.name, &why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
}

TEST_F(SettingsPreset, FolderIsTheUsersConfigurationFolder) {
  std::string folder;
  ASSERT_TRUE(settings_preset_folder(&folder));
  EXPECT_EQ(fs::path(folder), presets_);
#ifndef _WIN32
  // A relative XDG_CONFIG_HOME does not count: the home's .config is used instead.
  test_env_s relative("XDG_CONFIG_HOME", "relative/config");
  test_env_s home("HOME", "/home/someone");
  ASSERT_TRUE(settings_preset_folder(&folder));
  EXPECT_EQ(folder, "/home/someone/.config/vornix/presets");
  test_unsetenv("HOME");
  EXPECT_FALSE(settings_preset_folder(&folder));
#endif
}

TEST_F(SettingsPreset, ShippedPresetsAllLoadCheckAndRoundTripAndVornixIsTheDefaults) {
  std::vector<settings_s> seen;
  for (const settings_shipped_s& preset : settings_shipped()) {
    SCOPED_TRACE(preset.name);
    std::string why;
    EXPECT_TRUE(settings_preset_name_check(preset.name, &why)) << why;
    // Typed in a shell as they are listed: no quotes, no capitals to get wrong.
    if (std::string(preset.name) != "Vornix") {
      EXPECT_EQ(std::string(preset.name).find_first_not_of("abcdefghijklmnopqrstuvwxyz-"),
                std::string::npos);
    }
    EXPECT_FALSE(std::string(preset.description).empty());
    const settings_s s = load(preset.name);
    EXPECT_TRUE(settings_check(s, &why)) << why;
    // No seed: each run of a preset draws its own unless --seed is given.
    EXPECT_FALSE(s.seed.has_value());
    settings_s again;
    ASSERT_TRUE(settings_from_json(settings_to_json(s), &again, &why)) << why;
    EXPECT_EQ(again, s);
    // A preset pasted from another one, or one that grows the defaults, is no look of its own.
    for (const settings_s& other : seen) EXPECT_NE(s, other);
    seen.push_back(s);
  }
  EXPECT_EQ(load("Vornix"), settings_defaults());
}

TEST_F(SettingsPreset, UsersFolderComesBeforeTheShippedPresets) {
  write_user("Vornix", "{\"ratio\": 2.5}");
  write_user("mine", "{\"version\": 1, \"speed\": 0.01}");
  EXPECT_EQ(load("Vornix").ratio, 2.5f);
  EXPECT_EQ(load("mine").speed, 0.01f);
  // A broken file of the user's is said, not passed over for the shipped one.
  write_user("Vornix", "{\"ratio\": 9}");
  const std::string why = refused("Vornix");
  EXPECT_NE(why.find((presets_ / "Vornix.json").string()), std::string::npos) << why;
  EXPECT_NE(why.find("ratio 9 is out of range"), std::string::npos) << why;
  fs::remove(presets_ / "Vornix.json");
  EXPECT_EQ(load("Vornix"), settings_defaults());
}

TEST_F(SettingsPreset, UnknownNamesAndBadFilesAreRefusedSayingWhy) {
  EXPECT_EQ(refused("Nothing"),
            "no preset is named \"Nothing\": it is not one of the shipped ones and not in " +
                presets_.string() + " ('--list-presets' lists them)");
  EXPECT_NE(refused("..").find("\"..\""), std::string::npos);
  const fs::path missing = temp_.path / "missing.json";
  EXPECT_NE(refused(missing.string()).find("cannot read the preset"), std::string::npos);
  EXPECT_NE(refused(temp_.path.string() + "/").find("it is a folder"), std::string::npos);
  const fs::path broken = temp_.path / "broken.json";
  test_write_file(broken, "{\"gradient\": 1, ");
  const std::string why = refused(broken.string());
  EXPECT_EQ(why.rfind("the preset \"" + broken.string() + "\" cannot be used: not JSON", 0), 0u)
      << why;
  const fs::path huge = temp_.path / "huge.json";
  test_write_file(huge, std::string((1 << 20) + 1, ' '));
  EXPECT_NE(refused(huge.string()).find("larger than a preset can be"), std::string::npos);
}

TEST_F(SettingsPreset, SavedFileLoadsBackTheSameSettings) {
  settings_s s;
  s.colors = SETTINGS_COLORS_GRADIENT;
  s.gradient_count = 3;
  s.gradient[1] = {0.4f, 0xFF8040C0u};
  s.gradient[2] = {1.0f, 0xFFFFFFFFu};
  s.seed = 1234;
  const fs::path file = temp_.path / "look.json";
  test_write_file(file, "an older file");
  std::string why;
  ASSERT_TRUE(settings_preset_save(s, file.string(), &why)) << why;
  EXPECT_EQ(test_read_file(file), settings_to_json(s));
  EXPECT_EQ(load(file.string()), s);
  // Saved into the user's folder, it is found by its name.
  ASSERT_TRUE(settings_preset_save(s, (presets_ / "look.json").string(), &why)) << why;
  EXPECT_EQ(load("look"), s);
}

TEST_F(SettingsPreset, SaveRefusesWhatIsNoFileOfItsOwn) {
  const settings_s s;
  std::string why;
  EXPECT_FALSE(settings_preset_save(s, temp_.path.string(), &why));
  EXPECT_NE(why.find("it is a folder"), std::string::npos) << why;
  EXPECT_FALSE(settings_preset_save(s, (temp_.path / "no" / "x.json").string(), &why));
  EXPECT_NE(why.find("does not exist"), std::string::npos) << why;
  settings_s wrong;
  wrong.ratio = 5.0f;
  EXPECT_FALSE(settings_preset_save(wrong, (temp_.path / "x.json").string(), &why));
  EXPECT_EQ(why, "cannot save the preset: ratio 5 is out of range: use 1.5 to 3");
  EXPECT_FALSE(fs::exists(temp_.path / "x.json"));
#ifndef _WIN32
  // A device stays the device it was, and a pipe is not opened (that would wait for a reader).
  const fs::path device = test_device(temp_.path, "null", "null");
  ASSERT_FALSE(device.empty());
  EXPECT_FALSE(settings_preset_save(s, device.string(), &why));
  EXPECT_NE(why.find("it is not a regular file"), std::string::npos) << why;
  struct stat st;
  ASSERT_EQ(stat(device.c_str(), &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));
  const fs::path pipe = temp_.path / "pipe";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_FALSE(settings_preset_save(s, pipe.string(), &why));
  EXPECT_NE(why.find("it is not a regular file"), std::string::npos) << why;
  EXPECT_EQ(fs::status(pipe).type(), fs::file_type::fifo);
#else
  EXPECT_FALSE(settings_preset_save(s, "NUL", &why));
#endif
}

TEST_F(SettingsPreset, ListHasTheShippedThenTheUsersByName) {
  write_user("zebra", "{}");
  write_user("Vornix", "{}");
  write_user("mine", "{}");
  test_write_file(presets_ / "notes.txt", "not a preset");
  test_write_file(presets_ / "CON.json", "{}");  // a name no one can ask for
  fs::create_directory(presets_ / "folder.json");
  std::vector<settings_preset_s> list;
  std::string why;
  ASSERT_TRUE(settings_preset_list(&list, &why)) << why;
  std::vector<std::string> names, expected;
  for (const settings_preset_s& p : list) {
    names.push_back(p.name + (p.path.empty() ? " shipped" : ""));
    // The user's preset of a shipped one's name is the one used; only shipped ones say a look.
    EXPECT_EQ(p.hidden, p.path.empty() && (p.name == "zebra" || p.name == "Vornix")) << p.name;
    EXPECT_EQ(p.description.empty(), !p.path.empty()) << p.name;
  }
  for (const settings_shipped_s& preset : settings_shipped())
    expected.push_back(std::string(preset.name) + " shipped");
  expected.insert(expected.end(), {"Vornix", "mine", "zebra"});
  EXPECT_EQ(names, expected);
  EXPECT_EQ(fs::path(list.back().path), presets_ / "zebra.json");
  // Without a folder of the user's there are the shipped ones alone.
  fs::remove_all(presets_);
  ASSERT_TRUE(settings_preset_list(&list, &why)) << why;
  ASSERT_EQ(list.size(), settings_shipped().size());
  for (const settings_preset_s& p : list) EXPECT_FALSE(p.hidden) << p.name;
}

}  // namespace
