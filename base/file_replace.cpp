// Replacing a file through a temporary file beside it: what every platform shares. The
// platform's own steps are in file_replace_posix.cpp and file_replace_win32.cpp.
#include "base/file_replace.h"

#ifdef _WIN32
static constexpr const char* SEPARATORS = "/\\";
#else
static constexpr const char* SEPARATORS = "/";
#endif

std::string file_replace_folder(const std::string& path) {
  size_t slash = path.find_last_of(SEPARATORS);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
#ifdef _WIN32
  // "C:\name" lies in the drive's root, "C:\", not in "C:" (the drive's current folder).
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
#endif
  return path.substr(0, slash);
}
