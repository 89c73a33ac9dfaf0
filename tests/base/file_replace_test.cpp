// Safe file replacement: the new contents appear whole or not at all, keep the target's
// permissions and links, and every failure says which step failed and leaves no stray file.
#include "base/file_replace.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef _WIN32
#include "support/device_nodes.h"
#endif
#include "support/file_bytes.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

// Every test gets a fixture object of its own, and so its own temporary folder. Most tests compare
// the whole listing of that folder with a set of expected names, so a temporary file left beside
// the target shows up as one name too many.
class FileReplace : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running. With an empty dir_ the names would be
  // relative and the files would land in the current folder.
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << folder_.error; }

  // Names of the top level only: a link or a subfolder counts as one name, and what lies inside a
  // subfolder is not seen.
  std::set<std::string> listing() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
      names.insert(entry.path().filename().string());
    return names;
  }

  // Replaces path with text; true when it is committed.
  static bool replace_with(const std::string& path, const std::string& text,
                           file_replace_status_s* status) {
    file_replace_s* r = file_replace_begin(path, status);
    // A failed begin gives null and leaves its reason in status; there is nothing to abort.
    if (!r) return false;
    // ASSERT needs a function that returns void, so a short write is only recorded here and the
    // commit still runs. The cast keeps both sides signed, so that a -1 from write is not compared
    // as a huge size.
    EXPECT_EQ(write(r->fd, text.data(), text.size()), static_cast<long long>(text.size()));
    // Commit ends the life of r whether it succeeds or fails: no test uses or aborts it
    // afterwards.
    return file_replace_commit(r, status);
  }

#ifndef _WIN32
  // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100640 becomes
  // 0640. A failed stat gives 0, which matches none of the modes expected below.
  static unsigned mode_of(const fs::path& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
  }
#endif

  // Declared before dir_, which is bound to its path, as members are initialised in the order of
  // their declaration.
  test_temp_folder_s folder_{"vornix-replace"};
  const fs::path& dir_ = folder_.path;
};

}  // namespace

TEST(FileReplaceFolder, IsTheFolderPartOfThePath) {
  // Without a slash the folder is the current one, "."; the root keeps its slash, since "/a.png"
  // has nothing else before the name; in "x/" the name is empty and "x" remains.
  const char* cases[][2] = {{"a.png", "."},     {"/a.png", "/"},    {"d/a.png", "d"},
                            {"/x/y/a", "/x/y"}, {"../a.png", ".."}, {"x/", "x"}};
  for (const auto& c : cases) EXPECT_EQ(file_replace_folder(c[0]), c[1]) << c[0];
#ifdef _WIN32
  // A drive's root keeps its backslash, because "C:" alone means the current folder of that drive.
  const char* windows[][2] = {{"C:\\a.png", "C:\\"}, {"d\\a.png", "d"}, {"C:\\x\\a", "C:\\x"}};
  for (const auto& c : windows) EXPECT_EQ(file_replace_folder(c[0]), c[1]) << c[0];
#endif
}

// Permission bits and symbolic links are POSIX matters.
#ifndef _WIN32
TEST_F(FileReplace, ExistingFileGetsTheNewContentsAndKeepsItsPermissions) {
  const fs::path path = dir_ / "picture.png";
  test_write_file(path, "old contents");
  // Under the common umask 022 a new file would get 0644, so 0640 shows that the mode came from
  // the old file.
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
  // The mask takes group write and everything of others away: 0666 without 027 is 0640.
  mode_t saved = umask(027);
  file_replace_status_s status;
  bool ok = replace_with(path.string(), "new", &status);
  // The umask belongs to the whole process, so it is put back before the first ASSERT, which could
  // leave the test early and hand the mask on to later tests.
  umask(saved);
  ASSERT_TRUE(ok) << status.fault;
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(listing(), std::set<std::string>{"new.png"});
}

TEST_F(FileReplace, SymbolicLinkStaysAndItsTargetIsReplaced) {
  fs::create_directory(dir_ / "real");
  test_write_file(dir_ / "real" / "file.png", "old");
  // A relative link is resolved from the folder that holds it, not from the current folder.
  fs::create_symlink("real/file.png", dir_ / "link.png");
  file_replace_status_s status;
  ASSERT_TRUE(replace_with((dir_ / "link.png").string(), "new", &status)) << status.fault;
  EXPECT_TRUE(fs::is_symlink(dir_ / "link.png"));
  EXPECT_EQ(test_read_file(dir_ / "real" / "file.png"), "new");
  EXPECT_EQ(listing(), (std::set<std::string>{"link.png", "real"}));
  // The listing above does not look into "real", where a stray file beside the link's target would
  // lie, so its entries are counted separately.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "real"), fs::directory_iterator()), 1);
}

// A device or pipe that an output's name leads to is written into, never replaced by a
// file: a /dev/full behind a link became a regular file when root renamed over it.
TEST_F(FileReplace, PipesAndCharacterDevicesAreWrittenIntoAndStayWhatTheyAre) {
  fs::create_directory(dir_ / "devices");
  if (test_device(dir_ / "devices", "null", "null").empty() ||
      test_device(dir_ / "devices", "full", "full").empty())
    GTEST_SKIP() << "no device nodes can be made here";
  fs::create_symlink("devices/null", dir_ / "null.png");
  fs::create_symlink("devices/full", dir_ / "full.png");
  ASSERT_EQ(mkfifo((dir_ / "pipe.png").c_str(), 0644), 0);
  const std::set<std::string> before = listing();
  struct case_s {
    const char* name;
    const char* device;  // what the link names; null for the pipe
    int write_error;     // errno of writing into it; 0 when the bytes go through
  };
  const case_s cases[] = {
      {"null.png", "devices/null", 0},
      {"full.png", "devices/full", ENOSPC},
      {"pipe.png", nullptr, 0},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name;
    file_replace_plan_s plan;
    file_replace_status_s status;
    // The plan is asked for while the pipe still has no reader, so it must not wait for one.
    ASSERT_TRUE(file_replace_plan(path.string(), &plan, &status)) << status.fault;
    EXPECT_TRUE(plan.in_place);
    // The pipe's reader, as a program at its other end would be.
    std::string received;
    std::thread reader;
    // The reader has to run before begin: opening a pipe for writing waits until someone opens it
    // for reading, or fails at once if told not to wait.
    if (!c.device) reader = std::thread([&] { received = test_read_file(path); });
    file_replace_s* r = file_replace_begin(path.string(), &status);
    ASSERT_NE(r, nullptr) << status.fault << " " << std::strerror(status.error);
    EXPECT_TRUE(r->temp.empty());
    ssize_t n = write(r->fd, "new", 3);
    // errno means something only after a failed write, so a write that went through counts as 0.
    EXPECT_EQ(n < 0 ? errno : 0, c.write_error);
    if (c.write_error) {
      file_replace_abort(r);
    } else {
      EXPECT_TRUE(file_replace_commit(r, &status)) << status.fault;
    }
    // The join comes before received is looked at, so the two threads never touch the string at
    // once. The reader sees the end of the pipe only when the writing end is closed.
    if (reader.joinable()) reader.join();
    if (!c.device) {
      EXPECT_EQ(received, "new");
    }
    struct stat st;
    // stat follows the link and so examines the device behind it; read_symlink below checks that
    // the link itself still names the same device.
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(c.device ? S_ISCHR(st.st_mode) : S_ISFIFO(st.st_mode)) << std::oct << st.st_mode;
    if (c.device) {
      EXPECT_EQ(fs::read_symlink(path), c.device);
    }
    EXPECT_EQ(listing(), before) << "files appeared or vanished";
  }
}

TEST_F(FileReplace, PlanSaysWhatReplacingEachKindOfTargetMeans) {
  test_write_file(dir_ / "file.png", "old");
  fs::create_directory(dir_ / "folder");
  fs::create_symlink("folder", dir_ / "folder-link");
  const std::string socket_path = (dir_ / "socket.png").string();
  ASSERT_TRUE(test_socket(socket_path));
  struct case_s {
    const char* name;
    bool planned, in_place;
    file_replace_fault fault;
  };
  const case_s cases[] = {
      {"file.png", true, false, FILE_REPLACE_OK},
      {"new.png", true, false, FILE_REPLACE_OK},
      {"folder", false, false, FILE_REPLACE_IS_FOLDER},
      {"folder-link", false, false, FILE_REPLACE_IS_FOLDER},
      {"socket.png", false, false, FILE_REPLACE_SOCKET},
  };
  const std::set<std::string> before = listing();
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    file_replace_plan_s plan;
    file_replace_status_s status;
    EXPECT_EQ(file_replace_plan((dir_ / c.name).string(), &plan, &status), c.planned);
    // Compared for refused targets too, so a failed plan must still leave in_place false.
    EXPECT_EQ(plan.in_place, c.in_place);
    EXPECT_EQ(status.fault, c.fault);
    // Begin has to come to the same verdict as the plan, with the same fault.
    file_replace_s* r = file_replace_begin((dir_ / c.name).string(), &status);
    EXPECT_EQ(r != nullptr, c.planned);
    EXPECT_EQ(status.fault, c.fault);
    // For a refused target r is null and this does nothing. For the others it drops the temporary
    // file, so new.png never comes into being.
    file_replace_abort(r);
  }
  EXPECT_EQ(listing(), before) << "files appeared or vanished";
  struct stat st;
  ASSERT_EQ(lstat(socket_path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode)) << "the socket was replaced";
}

#endif

// What a signal handler calls: the temporary file of a replacement under way goes, the target
// and the files of finished replacements stay.
TEST_F(FileReplace, RemovePendingRemovesOnlyTemporaryFilesThatExist) {
  const fs::path done = dir_ / "done.png", busy = dir_ / "busy.png";
  test_write_file(busy, "precious");
  file_replace_status_s status;
  ASSERT_TRUE(replace_with(done.string(), "finished", &status)) << status.fault;
  file_replace_s* r = file_replace_begin(busy.string(), &status);
  ASSERT_NE(r, nullptr);
  // A negative value would mean that this replacement has no entry, and remove_pending could not
  // find its file.
  ASSERT_GE(r->pending, 0);
  ASSERT_EQ(write(r->fd, "half", 4), 4);
  // The three are done.png, busy.png and the temporary file.
  EXPECT_EQ(listing().size(), 3u) << "no temporary file to remove";
  file_replace_remove_pending();
  EXPECT_EQ(listing(), (std::set<std::string>{"busy.png", "done.png"}));
  EXPECT_EQ(test_read_file(busy), "precious");
  EXPECT_EQ(test_read_file(done), "finished");
  // Only the file is gone by now; the record and its descriptor still have to be given up, and
  // abort must cope with the missing file.
  file_replace_abort(r);
  // Entries are handed out again once their files are done with.
  for (int i = 0; i < 20; i++) ASSERT_TRUE(replace_with(done.string(), "again", &status));
  file_replace_s* next = file_replace_begin(busy.string(), &status);
  ASSERT_NE(next, nullptr);
  // After 21 commits and one abort there must still be an entry to hand out.
  EXPECT_GE(next->pending, 0);
  file_replace_abort(next);
  EXPECT_EQ(listing(), (std::set<std::string>{"busy.png", "done.png"}));
}

TEST_F(FileReplace, AbortLeavesTheTargetAsItWas) {
  const fs::path path = dir_ / "keep.png";
  test_write_file(path, "precious");
  file_replace_status_s status;
  file_replace_s* r = file_replace_begin(path.string(), &status);
  ASSERT_NE(r, nullptr);
  ASSERT_EQ(write(r->fd, "half", 4), 4);
  file_replace_abort(r);
  // Null is accepted, so callers may abort whatever begin returned.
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
    // A target that is itself a folder is refused by begin, yet its parent can take a file, so the
    // two faults differ in the first case.
    file_replace_fault probe_fault;  // probing the path's folder; OK when it can take a file
    int error;                       // errno of a creation fault
  };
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
    // For a missing folder only the probe's errno is compared, further down; begin's is left open.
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
    // A successful probe must also clear away whatever it made to find out.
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
  // The folder is made only after begin, which refuses a target that is already a folder.
  fs::create_directory(path);
  // The file inside later proves that the folder was neither emptied nor replaced.
  test_write_file(path / "inside", "x");
  EXPECT_FALSE(file_replace_commit(r, &status));
  EXPECT_EQ(status.fault, FILE_REPLACE_RENAME);
  // Which errno a rename onto a folder gives is left open; it must only be set.
  EXPECT_NE(status.error, 0);
  // No abort follows the failed commit, so commit itself has to remove the temporary file.
  EXPECT_EQ(listing(), std::set<std::string>{"out.png"});
  EXPECT_EQ(test_read_file(path / "inside"), "x");
}
