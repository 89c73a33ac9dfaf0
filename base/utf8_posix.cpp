// The program's edges on Linux: the system's strings are already the bytes the program uses.
#include <cstdlib>

#include "base/utf8.h"

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

bool utf8_env(const char* name, std::string* value) {
  const char* found = std::getenv(name);
  if (!found) return false;
  *value = found;
  return true;
}

void utf8_print(FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}
