// Where the log goes on Linux: the desktop folder of the XDG user directories.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "plugin/plugin.h"

namespace {

bool log_is_folder(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// XDG_DESKTOP_DIR from user-dirs.dirs: a quoted absolute path or one starting at $HOME.
std::string log_xdg_desktop(const std::string& home) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string dirs = (config && *config) ? std::string(config) : home + "/.config";
  std::ifstream in(dirs + "/user-dirs.dirs");
  std::string line, found;
  while (std::getline(in, line)) {
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos || line[start] == '#') continue;
    const std::string key = "XDG_DESKTOP_DIR=";
    if (line.compare(start, key.size(), key) != 0) continue;
    std::string value = line.substr(start + key.size());
    if (value.size() >= 2 && value.front() == '"') {
      size_t end = value.find('"', 1);
      value = value.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    if (value.rfind("$HOME", 0) == 0)
      value = home + value.substr(5);
    else if (value.empty() || value[0] != '/')
      continue;
    found = value;  // the last definition wins, as when the file is sourced
  }
  return found;
}

}  // namespace

std::string plugin_log_path() {
  const char* home_env = std::getenv("HOME");
  std::string home = home_env ? home_env : "";
  std::string desktop = home.empty() ? std::string() : log_xdg_desktop(home);
  if (!log_is_folder(desktop)) desktop = home.empty() ? std::string() : home + "/Desktop";
  if (!log_is_folder(desktop)) return "Vornix.log";
  return desktop + "/Vornix.log";
}
