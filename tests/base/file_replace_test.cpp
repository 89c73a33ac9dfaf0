// Safe file replacement: the new contents appear whole or not at all, keep the target's
// permissions and links, and every failure says which step failed and leaves no stray file.
#include "base/file_replace.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// The tests drive the same sequence: begin gives a handle with an open descriptor, the new
// contents are written to it, and either commit or abort finishes it. Each test has a fresh
// folder, so a stray temporary file shows up in listing().
class FileReplace : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << folder_.error; }

  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }

  // Replaces path with text; true when it is committed.
  static bool replace_with(const std::string& path, const std::string& text,
                           file_replace_status_s* status) {
    // A null result means that begin has failed and there is no handle to finish. After commit the
    // handle is not touched again, whether commit succeeded or not.
    file_replace_s* r = file_replace_begin(path, status);
    if (!r) return false;
    // Not fatal, as the function returns a value: a short write is reported as a test failure, but
    // commit still runs and finishes the handle.
    EXPECT_EQ(write(r->fd, text.data(), text.size()), static_cast<long long>(text.size()));
    return file_replace_commit(r, status);
  }

#ifndef _WIN32
  // The mask drops the file type and keeps the permission, set-id and sticky bits. A failed stat
  // gives 0, which cannot be mistaken for the 0640 the tests expect.
  static unsigned mode_of(const fs::path& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
#endif

  // Declared before dir_, which refers to its path and needs it to be built first.
  test_temp_folder_s folder_{"vornix-replace"};
  const fs::path& dir_ = folder_.path;
};

}  // namespace

// Works on the text alone; none of these paths has to exist. A bare name gives ".", a file in the
// root keeps the "/", and a trailing slash counts as the separator, so "x/" gives "x".
TEST(FileReplaceFolder, IsTheFolderPartOfThePath) {
  const char* cases[][2] = {{"a.png", "."},     {"/a.png", "/"},    {"d/a.png", "d"},
                            {"/x/y/a", "/x/y"}, {"../a.png", ".."}, {"x/", "x"}};
  for (const auto& c : cases) EXPECT_EQ(file_replace_folder(c[0]), c[1]) << c[0];
#ifdef _WIN32
  // The root of a drive keeps its backslash, because "C:" alone means the current folder on that
  // drive, not its root.
  const char* windows[][2] = {{"C:\\a.png", "C:\\"}, {"d\\a.png", "d"}, {"C:\\x\\a", "C:\\x"}};
  for (const auto& c : windows) EXPECT_EQ(file_replace_folder(c[0]), c[1]) << c[0];
#endif
}

// Permission bits and symbolic links are POSIX matters.
#ifndef _WIN32
TEST_F(FileReplace, ExistingFileGetsTheNewContentsAndKeepsItsPermissions) {
  const fs::path path = dir_ / "picture.png";
  test_write_file(path, "old contents");
  // 0640 is neither the 0600 of a file made by mkstemp nor the 0644 that the common umask 022
  // gives, so finding it afterwards shows that the mode was taken over from the old file.
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  file_replace_status_s status;
  ASSERT_TRUE(replace_with(path.string(), "new", &status)) << status.fault;
  EXPECT_EQ(status.fault, FILE_REPLACE_OK);
  EXPECT_EQ(test_read_file(path), "new");
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(listing(), std::set<std::string>{"picture.png"}) << "a temporary file is left";
}

TEST_F(FileReplace, NewFileTakesItsPermissionsFromTheUmask) {
  const fs::path path = dir_ / "new.png";
  // A mask of 027 takes the group's write bit and all bits of others from 0666, which leaves 0640.
  mode_t saved = umask(027);
  file_replace_status_s status;
  bool ok = replace_with(path.string(), "new", &status);
  // The umask belongs to the whole process, so it is put back before the first ASSERT, which could
  // leave the test early.
  umask(saved);
  ASSERT_TRUE(ok) << status.fault;
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(listing(), std::set<std::string>{"new.png"});
}

TEST_F(FileReplace, SymbolicLinkStaysAndItsTargetIsReplaced) {
  fs::create_directory(dir_ / "real");
  test_write_file(dir_ / "real" / "file.png", "old");
  // The link's text is relative and is resolved from the folder that holds the link, not from the
  // current folder of the test.
  fs::create_symlink("real/file.png", dir_ / "link.png");
  file_replace_status_s status;
  ASSERT_TRUE(replace_with((dir_ / "link.png").string(), "new", &status)) << status.fault;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
  EXPECT_EQ(test_read_file(dir_ / "real" / "file.png"), "new");
  // The extra parentheses keep the macro from taking the comma inside the braces as a separator
  // between its arguments.
  EXPECT_EQ(listing(), (std::set<std::string>{"link.png", "real"}));
  // The folder of the real file must hold that one entry: a temporary file left beside the link's
  // target would not appear in listing().
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 1);
}

#endif

TEST_F(FileReplace, AbortLeavesTheTargetAsItWas) {
  const fs::path path = dir_ / "keep.png";
  test_write_file(path, "precious");
  file_replace_status_s status;
  file_replace_s* r = file_replace_begin(path.string(), &status);
  ASSERT_NE(r, nullptr);
  // Part of the new contents is already written when the replacement is given up, and still none
  // of it may show in the target.
  ASSERT_EQ(write(r->fd, "half", 4), 4);
  file_replace_abort(r);
  // Null is accepted and does nothing, so a caller can abort without checking whether begin
  // succeeded.
  file_replace_abort(nullptr);
  EXPECT_EQ(test_read_file(path), "precious");
  EXPECT_EQ(listing(), std::set<std::string>{"keep.png"});
}

TEST_F(FileReplace, BeginAndProbeSayWhyNoFileCanBeMade) {
  fs::create_directory(dir_ / "folder");
  test_write_file(dir_ / "plain.txt", "a file, not a folder");
  const std::set<std::string> before = listing();
  struct case_s {
    const char* what;
    fs::path path;
    file_replace_fault begin_fault;
    file_replace_fault probe_fault;  // probing the path's folder; OK when it can take a file
    int error;                       // errno of a creation fault
  };
  // The first case separates the two calls: the target itself is a folder, so begin refuses it,
  // but the folder around it can take files, so the probe succeeds. In the others the fault lies
  // in the containing folder and both calls report the same one.
  const case_s cases[] = {
      {"target is a folder", dir_ / "folder", FILE_REPLACE_IS_FOLDER, FILE_REPLACE_OK, 0},
      {"folder missing", dir_ / "none" / "a.png", FILE_REPLACE_NO_FOLDER, FILE_REPLACE_NO_FOLDER,
       ENOENT},
#ifndef _WIN32
      {"folder is a file", dir_ / "plain.txt" / "a.png", FILE_REPLACE_CREATE, FILE_REPLACE_CREATE,
       ENOTDIR},
#endif
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    file_replace_status_s status;
    EXPECT_EQ(file_replace_begin(c.path.string(), &status), nullptr);
    EXPECT_EQ(status.fault, c.begin_fault);
    // For begin, the errno is compared only when creating the file failed; the probe's is compared
    // for each of its faults below.
    if (c.begin_fault == FILE_REPLACE_CREATE) {
      EXPECT_EQ(status.error, c.error);
    }
    file_replace_status_s probe;
    EXPECT_EQ(file_replace_probe(file_replace_folder(c.path.string()), &probe),
              c.probe_fault == FILE_REPLACE_OK);
    EXPECT_EQ(probe.fault, c.probe_fault);
    if (c.probe_fault != FILE_REPLACE_OK) {
      EXPECT_EQ(probe.error, c.error);
    }
    // A probe may have to try out the folder, but it must leave nothing behind there, and neither
    // may a refused begin.
    EXPECT_EQ(listing(), before) << "files appeared or vanished";
  }
}

// A folder that takes the target's place while the new file is written: the rename fails,
// the folder is left alone and the temporary file goes.
TEST_F(FileReplace, FailedRenameRemovesTheTemporaryFile) {
  const fs::path path = dir_ / "out.png";
  file_replace_status_s status;
  file_replace_s* r = file_replace_begin(path.string(), &status);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(write(r->fd, "new", 3), 3);
  // Made only after begin, which would have refused a folder with FILE_REPLACE_IS_FOLDER. This way
  // the obstacle is first met at the rename.
  fs::create_directory(path);
  test_write_file(path / "inside", "x");
  EXPECT_FALSE(file_replace_commit(r, &status));
  EXPECT_EQ(status.fault, FILE_REPLACE_RENAME);
  // Only checked to be set, since the code that a rename onto a folder gives differs between
  // systems.
  EXPECT_NE(status.error, 0);
  EXPECT_EQ(listing(), std::set<std::string>{"out.png"});
  EXPECT_EQ(test_read_file(path / "inside"), "x");
}
