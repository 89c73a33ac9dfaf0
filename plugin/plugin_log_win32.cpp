// Where the log goes on Windows: the user's desktop folder, as the shell names it; the path is
// held in MAX_PATH (260) characters, and without a desktop the log lands in the current folder.
#include <string>

#include <shlobj.h>
#include <windows.h>

#include "plugin/plugin.h"

std::string plugin_log_path() {
  char desktop[MAX_PATH];
  if (SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop) !=
      S_OK)
    return "Vornix.log";
  std::string path = std::string(desktop) + "\\Vornix.log";
  if (path.size() >= MAX_PATH) path.resize(MAX_PATH - 1);
  return path;
}
