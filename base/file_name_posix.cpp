// Files by name on Linux: the C library takes the UTF-8 bytes as they are.
#include <cstdio>

#include "base/file_name.h"

FILE* file_open(const std::string& path, const char* mode) {
  return std::fopen(path.c_str(), mode);
}

int file_stat(const std::string& path, struct stat* st) { return stat(path.c_str(), st); }

int file_remove(const std::string& path) { return std::remove(path.c_str()); }
