// Files by name on Windows: the wide C runtime calls, given the name from file_name_system.
#include <climits>
#include <cstring>

#include <windows.h>

#include "base/file_name.h"
#include "base/utf8.h"

namespace {

// The longest name the system's calls take without the prefix: MAX_PATH, less the 12
// characters a folder's name must leave for the names inside it.
constexpr size_t SHORT_NAME = MAX_PATH - 12;

bool starts_with(const std::wstring& s, const wchar_t* prefix) {
  return s.compare(0, std::wcslen(prefix), prefix) == 0;
}

}  // namespace

std::wstring file_name_system(const std::string& path) {
  std::wstring wide = utf8_widen(path);
  // "\\?\..." is already the system's own form, "\\.\..." a device.
  if (starts_with(wide, L"\\\\?\\") || starts_with(wide, L"\\\\.\\")) return wide;
  DWORD length = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (length == 0) return wide;
  std::wstring full(length, L'\0');
  length = GetFullPathNameW(wide.c_str(), length, full.data(), nullptr);
  if (length == 0 || length >= full.size()) return wide;
  full.resize(length);
  // A short name goes as the user gave it, so nothing changes for the names that always worked.
  if (starts_with(full, L"\\\\.\\")) return wide;
  if (full.size() < SHORT_NAME) return wide.size() < SHORT_NAME ? wide : full;
  // The prefix turns off the system's own tidying, which GetFullPathNameW has already done
  // ("/" to "\", "." and ".." resolved).
  if (starts_with(full, L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

FILE* file_open(const std::string& path, const char* mode) {
  return _wfopen(file_name_system(path).c_str(), utf8_widen(mode).c_str());
}

int file_stat(const std::string& path, struct stat* st) {
  struct _stat64 wide;
  if (_wstat64(file_name_system(path).c_str(), &wide) != 0) return -1;
  std::memset(st, 0, sizeof *st);
  st->st_dev = wide.st_dev;
  st->st_ino = wide.st_ino;
  st->st_mode = wide.st_mode;
  st->st_nlink = wide.st_nlink;
  st->st_uid = wide.st_uid;
  st->st_gid = wide.st_gid;
  st->st_rdev = wide.st_rdev;
  st->st_size = decltype(st->st_size)(wide.st_size < 0          ? 0
                                      : wide.st_size > LONG_MAX ? LONG_MAX
                                                                : wide.st_size);
  st->st_atime = decltype(st->st_atime)(wide.st_atime);
  st->st_mtime = decltype(st->st_mtime)(wide.st_mtime);
  st->st_ctime = decltype(st->st_ctime)(wide.st_ctime);
  return 0;
}

int file_remove(const std::string& path) { return _wremove(file_name_system(path).c_str()); }
