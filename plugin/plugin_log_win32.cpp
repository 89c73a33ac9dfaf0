// Where the log goes on Windows: the user's desktop folder, as the shell names it (wide, so a
// user name of any script is kept, then UTF-8 as file_open takes it); without a desktop the
// log lands in the current folder.
#include <string>

#include <shlobj.h>
#include <windows.h>

#include "base/utf8.h"
#include "plugin/plugin.h"

std::string plugin_log_path() {
  wchar_t desktop[MAX_PATH];
  if (SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop) !=
      S_OK)
    return "Vornix.log";
  return utf8_narrow(desktop) + "\\Vornix.log";
}
