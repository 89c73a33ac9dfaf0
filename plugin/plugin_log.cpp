// The log of selector calls: one line per call in "Vornix.log" on the user's desktop. Where
// the desktop is, is the platform's (plugin_log_posix.cpp, plugin_log_win32.cpp).
#include <cstdio>
#include <string>

#include "base/file_name.h"
#include "plugin/plugin.h"

void plugin_log_append(const std::string& path, const char* text) {
  FILE* file = file_open(path, "a");
  if (!file) return;
  std::fputs(text, file);
  std::fclose(file);
}
