// Thread names on Windows: the thread description, which systems before Windows 10 (1607)
// lack, so it is looked up at run time.
#include <cwchar>

#include <windows.h>

#include "base/thread_name.h"

void thread_name_set(const char* name) {
  using set_description_fn = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  auto set = kernel ? reinterpret_cast<set_description_fn>(
                          reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")))
                    : nullptr;
  if (!set) return;
  wchar_t wide[64];
  size_t n = 0;
  for (; name[n] && n < 63; n++) wide[n] = static_cast<unsigned char>(name[n]);
  wide[n] = L'\0';
  set(GetCurrentThread(), wide);
}
