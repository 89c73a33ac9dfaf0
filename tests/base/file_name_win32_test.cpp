// Files by UTF-8 name on Windows: names of every script, and names past the system's 260
// characters, are made, read, examined, replaced and removed; the environment and the output
// that is no console carry the same UTF-8.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "base/file_name.h"
#include "base/file_replace.h"
#include "base/utf8.h"
#include "support/temp_folder.h"

namespace {

// A folder whose own name is longer than the system's limit, reached in steps of 60 letters.
std::string long_folder(const std::string& base) {
  std::string folder = base;
  while (folder.size() < 300) {
    folder += "\\" + std::string(60, 'd') + "\xC3\xA9";  // é
    CreateDirectoryW(file_name_system(folder).c_str(), nullptr);
  }
  return folder;
}

// Removes the files and folders below folder, whatever the length of their names.
void remove_tree(const std::string& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(file_name_system(folder + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      std::string name = utf8_narrow(found.cFileName);
      if (name == "." || name == "..") continue;
      std::string path = folder + "\\" + name;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        remove_tree(path);
      else
        DeleteFileW(file_name_system(path).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(file_name_system(folder).c_str());
}

class FileName : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(folder_.path.empty()) << folder_.error; }
  void TearDown() override {
    // The temporary folder's own clean-up cannot reach past 260 characters.
    remove_tree(long_folder_);
  }

  // Writes text to path through file_open, then reads it back the same way.
  static std::string round_trip(const std::string& path, const std::string& text) {
    FILE* out = file_open(path, "wb");
    if (!out) return "cannot make: " + std::string(std::strerror(errno));
    std::fwrite(text.data(), 1, text.size(), out);
    std::fclose(out);
    FILE* in = file_open(path, "rb");
    if (!in) return "cannot read back: " + std::string(std::strerror(errno));
    char buffer[64] = "";
    size_t n = std::fread(buffer, 1, sizeof buffer, in);
    std::fclose(in);
    return std::string(buffer, n);
  }

  test_temp_folder_s folder_{"vornix-names"};
  std::string base_ = utf8_narrow(folder_.path.wstring());
  std::string long_folder_ = base_ + "\\" + std::string(60, 'd') + "\xC3\xA9";
};

const char* const NAMES[] = {
    "\xE7\x8C\xAB.png",                        // 猫
    "\xF0\x9F\x90\x88 cat.png",                // 🐈
    "\xC3\xA9t\xC3\xA9 \xC3\xBC\xC3\x9F.png",  // été üß
    "plain.png",
};

TEST_F(FileName, NamesOfEveryScriptAreMadeReadExaminedAndRemoved) {
  std::string deep = long_folder(base_);
  ASSERT_GT(deep.size(), size_t(MAX_PATH));
  for (const std::string& folder : {base_, deep}) {
    for (const char* name : NAMES) {
      std::string path = folder + "\\" + name;
      SCOPED_TRACE(path.size() > 80 ? "(long) " + std::string(name) : path);
      EXPECT_EQ(round_trip(path, "bytes"), "bytes");
      // The system sees the name as it was meant, not a code page's guess at it.
      EXPECT_NE(GetFileAttributesW(file_name_system(path).c_str()), INVALID_FILE_ATTRIBUTES);
      struct stat st;
      ASSERT_EQ(file_stat(path, &st), 0) << std::strerror(errno);
      EXPECT_TRUE(S_ISREG(st.st_mode));
      EXPECT_EQ(st.st_size, 5);
      EXPECT_EQ(file_remove(path), 0) << std::strerror(errno);
      EXPECT_NE(file_stat(path, &st), 0);
      EXPECT_EQ(errno, ENOENT);
    }
  }
  struct stat st;
  ASSERT_EQ(file_stat(deep, &st), 0) << std::strerror(errno);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST_F(FileName, ReplacingReachesLongAndForeignNames) {
  std::string deep = long_folder(base_);
  for (const std::string& path : {deep + "\\" + NAMES[0], base_ + "\\" + NAMES[1]}) {
    SCOPED_TRACE(path);
    ASSERT_EQ(round_trip(path, "old"), "old");
    file_replace_status_s status;
    file_replace_s* replace = file_replace_begin(path, &status);
    ASSERT_NE(replace, nullptr) << status.fault << " " << std::strerror(status.error);
    ASSERT_EQ(_write(replace->fd, "new", 3), 3);
    ASSERT_TRUE(file_replace_commit(replace, &status)) << status.fault;
    FILE* in = file_open(path, "rb");
    ASSERT_NE(in, nullptr);
    char buffer[8] = "";
    EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 3u);
    std::fclose(in);
    EXPECT_STREQ(buffer, "new");
    EXPECT_TRUE(file_replace_probe(file_replace_folder(path), &status));
  }
}

TEST_F(FileName, OnlyLongNamesGetThePrefix) {
  const struct {
    std::string given;
    std::wstring expected;  // empty: the full name with the prefix
  } cases[] = {
      {"\xE7\x8C\xAB.png", L"\u732B.png"},
      {"C:/pictures/a.png", L"C:/pictures/a.png"},
      {"\\\\?\\C:\\already\\prefixed.png", L"\\\\?\\C:\\already\\prefixed.png"},
      {"\\\\.\\NUL", L"\\\\.\\NUL"},
      {"C:/" + std::string(300, 'x') + "/../a.png", L"C:\\a.png"},
      {"\\\\server\\share\\" + std::string(300, 'x'),
       L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L'x')},
  };
  for (const auto& c : cases) EXPECT_EQ(file_name_system(c.given), c.expected) << c.given;
  // A relative long name is made absolute from the current folder.
  std::wstring relative = file_name_system(std::string(300, 'y'));
  EXPECT_EQ(relative.rfind(L"\\\\?\\", 0), 0u);
  EXPECT_EQ(relative.substr(relative.size() - 301), L"\\" + std::wstring(300, L'y'));
}

TEST(Utf8Windows, EnvironmentAndOutputCarryUtf8) {
  ASSERT_EQ(_wputenv(L"VORNIX_NAME_TEST=C:\\\u8A2D\u5B9A \U0001F408"), 0);
  std::string value;
  ASSERT_TRUE(utf8_env("VORNIX_NAME_TEST", &value));
  EXPECT_EQ(value, "C:\\\xE8\xA8\xAD\xE5\xAE\x9A \xF0\x9F\x90\x88");
  EXPECT_FALSE(utf8_env("VORNIX_NAME_TEST_UNSET", &value));

  // Anything but a console gets the UTF-8 bytes themselves.
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  utf8_print(file, "'\xE7\x8C\xAB.png'");
  std::rewind(file);
  char buffer[16] = "";
  size_t n = std::fread(buffer, 1, sizeof buffer, file);
  std::fclose(file);
  EXPECT_EQ(std::string(buffer, n), "'\xE7\x8C\xAB.png'");
}

TEST(Utf8Windows, AConsoleShowsTheCharactersThemselves) {
  // The console the test runs in or, where it has none that shows (a test program run by
  // ctest), one of its own; its screen is read back.
  auto open_screen = [] {
    return CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
  };
  HANDLE screen = open_screen();
  bool own = false;
  if (screen == INVALID_HANDLE_VALUE) {
    FreeConsole();
    own = AllocConsole();
    ASSERT_TRUE(own) << GetLastError();
    screen = open_screen();
  }
  ASSERT_NE(screen, INVALID_HANDLE_VALUE) << GetLastError();
  FILE* console = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(screen), 0), "w");
  ASSERT_NE(console, nullptr);
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(screen, &info)) {
    std::fclose(console);
    if (own) FreeConsole();
    GTEST_SKIP() << "this console has no screen to read back (Wine without a display)";
  }
  utf8_print(console, "\xE7\x8C\xAB \xC3\xA9t\xC3\xA9");  // 猫 été
  wchar_t shown[16] = L"";
  DWORD read = 0;
  ReadConsoleOutputCharacterW(screen, shown, 5, info.dwCursorPosition, &read);
  std::fclose(console);
  if (own) FreeConsole();
  EXPECT_EQ(std::wstring(shown, read), L"\u732B \u00E9t\u00E9");
}

}  // namespace
