// A folder of a test's own under the system's temporary folder: made with the record, removed
// with all it holds when the record goes, pass or fail. Folders a test locked (to make a write
// fail) are opened again first, so that nothing is left behind.
#pragma once
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

struct test_temp_folder_s {
  std::filesystem::path path;  // empty when the folder could not be made
  std::string error;           // why it could not

  // prefix names the folder for whoever finds one left by a crashed run.
  explicit test_temp_folder_s(const std::string& prefix) {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    std::random_device random;
    for (int attempt = 0; attempt < 100 && !ec; ++attempt) {
      std::filesystem::path candidate = base / (prefix + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, ec)) {
        path = candidate;
        return;
      }
    }
    error = "cannot make a folder in " + base.string() + ": " +
            (ec ? ec.message() : std::string("every name taken"));
  }
  ~test_temp_folder_s() {
    if (path.empty()) return;
    std::error_code ignored;
    unlock(path);
    std::filesystem::remove_all(path, ignored);
  }
  test_temp_folder_s(const test_temp_folder_s&) = delete;
  test_temp_folder_s& operator=(const test_temp_folder_s&) = delete;

 private:
  static void unlock(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ec);
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec))
      if (it->is_directory(ec) && !it->is_symlink(ec)) unlock(it->path());
  }
};
