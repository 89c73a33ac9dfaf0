// The save dialog on Windows: the system's own (GetSaveFileNameW), owned by the program's
// window. The chosen name is handed back as UTF-8, the form the program's file functions
// take, so a name of any script (and a long one) is kept.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <windows.h>
// The dialog's declarations need windows.h's types first.
#include <commdlg.h>

#include "base/utf8.h"
#include "platform/dialog.h"

// The owner of the dialogs; a stale handle only loses the owner relation.
static HWND dialog_owner = nullptr;

void dialog_owner_set(void* window) { dialog_owner = static_cast<HWND>(window); }

bool save_file_dialog(const char* title, const char* ext, int size, char* buffer) {
  (void)title;  // the dialog keeps the system's own title
  if (size <= 0) return false;
  buffer[0] = '\0';

  // "*.ext" as description and pattern of the first entry, then all files; each string
  // ends with a zero and the list with a second one.
  wchar_t wide_ext[32] = L"";
  MultiByteToWideChar(CP_UTF8, 0, ext, -1, wide_ext, 32);
  const std::wstring pattern = std::wstring(L"*.") + wide_ext;
  const std::wstring filter = pattern + L'\0' + pattern + L'\0' + L"All" + L'\0' + L"*.*" + L'\0';

  // Room for the longest name the system's file functions take, whatever buffer holds.
  std::vector<wchar_t> name(32768, L'\0');
  OPENFILENAMEW dialog = {};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = dialog_owner;
  dialog.lpstrFilter = filter.c_str();  // the string's own terminator ends the list
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  dialog.lpstrDefExt = wide_ext;
  // No flags: an existing file is replaced without asking, as the program's other saves are.
  if (!GetSaveFileNameW(&dialog)) {
    if (DWORD error = CommDlgExtendedError())
      fprintf(stderr, "The save dialog could not be shown (error 0x%lx).\n", error);
    return false;
  }

  std::string chosen = utf8_narrow(name.data());
  if (chosen.size() >= static_cast<size_t>(size)) {
    fprintf(stderr, "The chosen name is longer than %d bytes; the picture was not saved.\n",
            size - 1);
    return false;
  }
  memcpy(buffer, chosen.c_str(), chosen.size() + 1);
  return true;
}
