// The save dialog against stand-in dialog programs on PATH: the chosen path (with the
// default extension added), cancelling, the arguments it is run with, the kdialog fallback
// and no dialog program at all.
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/dialog.h"
#include "support/temp_folder.h"

namespace {

// A temporary folder that is the whole PATH while the test runs, so only the stand-ins
// placed in it can be found.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path.empty()) << folder.error;
    // Copied into saved_path before setenv, which may invalidate the pointer getenv returned.
    const char* path = std::getenv("PATH");
    saved_path = path ? path : "";
    setenv("PATH", dir.c_str(), 1);
  }
  void TearDown() override { setenv("PATH", saved_path.c_str(), 1); }

  // A stand-in that records its arguments one per line, prints output and exits with status.
  void stand_in(const std::string& name, const std::string& output, int status) {
    std::string file = dir + "/" + name;
    std::ofstream script(file);
    // Quoting "$@" keeps an argument with spaces on one line. The output goes between single
    // quotes, so it must not contain one itself; a newline in it is printed as it is. The args
    // file is truncated on each run and holds only the latest call.
    script << "#!/bin/sh\n"
           << "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << dir << "/args'\n"
           << "printf '%s' '" << output << "'\n"
           << "exit " << status << "\n";
    // Closed before it is run: this flushes the text, and Linux refuses to execute a file still
    // open for writing.
    script.close();
    chmod(file.c_str(), 0755);
  }
  std::string args() const {
    std::ifstream in(dir + "/args");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Declared before dir, which is initialised from its path.
  test_temp_folder_s folder{"vornix-dialog"};
  const std::string dir = folder.path.string();
  std::string saved_path;
};

TEST_F(DialogTest, ChosenNameGetsTheDefaultExtensionOnlyWhenItHasNone) {
  // The newline the program prints after the path must be dropped before the extension is added.
  // In my.folder/picture the dot belongs to the folder, so the name still counts as having no
  // extension.
  struct name_case_s {
    const char* printed;
    const char* expected;
  } cases[] = {
      {"/home/u/picture\n", "/home/u/picture.png"},
      {"/home/u/picture.png\n", "/home/u/picture.png"},
      {"/home/u/picture.jpg\n", "/home/u/picture.jpg"},
      {"/home/u/my.folder/picture\n", "/home/u/my.folder/picture.png"},
      {"/home/u/with space\n", "/home/u/with space.png"},
  };
  for (const auto& c : cases) {
    stand_in("zenity", c.printed, 0);
    // Old content makes it visible if the buffer is left unwritten.
    char buffer[256] = "stale";
    EXPECT_TRUE(save_file_dialog("Save", "png", sizeof buffer, buffer)) << c.printed;
    EXPECT_STREQ(buffer, c.expected) << c.printed;
  }
}

TEST_F(DialogTest, ZenityIsAskedForASaveSelectionWithThePngFilterFirst) {
  stand_in("zenity", "/tmp/x.png\n", 0);
  char buffer[256];
  ASSERT_TRUE(save_file_dialog("Save", "png", sizeof buffer, buffer));
  // Compares the full list, so an extra, missing or reordered argument fails. The first filter is
  // built from the "png" passed above.
  EXPECT_EQ(args(),
            "--file-selection\n--save\n--file-filter=*.png | *.png\n--file-filter=All | *\n");
}

TEST_F(DialogTest, CancelledEmptyOrTooLongAnswersGiveFalseAndAnEmptyBuffer) {
  struct case_s {
    const char* what;
    const char* printed;
    int status;
    int buffer_size;
    bool failure;  // not the user's choice: the window says why
  };
  const case_s cases[] = {
      {"cancelled", "", 1, 256, false},
      {"empty answer", "\n", 0, 256, false},
      {"path longer than the buffer", "/home/u/a-rather-long-name\n", 0, 16, true},
  };
  for (const case_s& c : cases) {
    stand_in("zenity", c.printed, c.status);
    char buffer[256] = "stale";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(save_file_dialog("Save", "png", c.buffer_size, buffer)) << c.what;
    testing::internal::GetCapturedStderr();
    EXPECT_STREQ(buffer, "") << c.what;
    EXPECT_EQ(save_file_dialog_failure() != nullptr, c.failure) << c.what;
  }
}

TEST_F(DialogTest, KdialogIsUsedWhenZenityIsMissing) {
  // Only kdialog exists in the folder that makes up PATH, so the search for zenity has to fail
  // first.
  stand_in("kdialog", "/home/u/pattern\n", 0);
  char buffer[256];
  ASSERT_TRUE(save_file_dialog("Save", "png", sizeof buffer, buffer));
  EXPECT_STREQ(buffer, "/home/u/pattern.png");
  std::string a = args();
  EXPECT_NE(a.find("--getsavefilename\n"), std::string::npos) << a;
  // kdialog's filter puts the pattern before the label, the reverse of zenity's, and separates
  // entries with a newline, so it covers two lines of the recorded arguments.
  EXPECT_NE(a.find("*.png|*.png\n*|All"), std::string::npos) << a;
}

TEST_F(DialogTest, NoDialogProgramGivesFalseAndAHint) {
  char buffer[256] = "stale";
  testing::internal::CaptureStderr();
  EXPECT_FALSE(save_file_dialog("Save", "png", sizeof buffer, buffer));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(buffer, "");
  EXPECT_NE(err.find("zenity"), std::string::npos) << err;
  ASSERT_NE(save_file_dialog_failure(), nullptr);
  EXPECT_STREQ(save_file_dialog_failure(), "No save dialog: install zenity or kdialog");

  // The next dialog that answers clears it.
  stand_in("zenity", "/tmp/x.png\n", 0);
  EXPECT_TRUE(save_file_dialog("Save", "png", sizeof buffer, buffer));
  EXPECT_EQ(save_file_dialog_failure(), nullptr);
}

}  // namespace
