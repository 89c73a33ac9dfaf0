// The program's edges on Windows: the wide command line, the wide environment and the console's
// wide output, since the ANSI forms hold only what the system's code page can spell.
#include <cstdlib>

#include <io.h>
#include <windows.h>
// CommandLineToArgvW needs windows.h's types first.
#include <shellapi.h>

#include "base/utf8.h"

static_assert(sizeof(wchar_t) == sizeof(char16_t), "wide strings are UTF-16 on Windows");

std::wstring utf8_widen(std::string_view text) {
  std::u16string wide = utf8_to_utf16(text);
  return std::wstring(wide.begin(), wide.end());
}

std::string utf8_narrow(std::wstring_view text) {
  return utf8_from_utf16(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::vector<std::string> utf8_arguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  // The system's split should give as many words as the C runtime's; if not, argv is all
  // there is.
  if (!wide || count != argc) {
    if (wide) LocalFree(wide);
    return std::vector<std::string>(argv, argv + argc);
  }
  std::vector<std::string> out;
  for (int i = 0; i < count; i++) out.push_back(utf8_narrow(wide[i]));
  LocalFree(wide);
  return out;
}

bool utf8_env(const char* name, std::string* value) {
  const wchar_t* found = _wgetenv(utf8_widen(name).c_str());
  if (!found) return false;
  *value = utf8_narrow(found);
  return true;
}

void utf8_print(FILE* stream, std::string_view text) {
  std::fflush(stream);
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
    std::wstring wide = utf8_widen(text);
    DWORD written = 0;
    if (WriteConsoleW(handle, wide.data(), DWORD(wide.size()), &written, nullptr)) return;
  }
  std::fwrite(text.data(), 1, text.size(), stream);
}
