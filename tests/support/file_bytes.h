// Reading and writing a whole file's bytes in a test.
#pragma once
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <fcntl.h>

// The file's bytes; empty when it cannot be read.
inline std::string test_read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void test_write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A new, empty file at path for the writers that take a descriptor; binary, since the Windows
// C runtime would otherwise turn every 0x0A byte into 0x0D 0x0A. -1 when it cannot be made.
inline int test_create_file(const std::filesystem::path& path) {
#ifdef _WIN32
  return _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
#else
  return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
#endif
}
