// Threads a module left behind, on Windows. Threads made through the C runtime start inside
// msvcrt, so neither a thread's start address nor its name ties it to the module: what does
// is an address inside the module's old range in its instruction pointer or on its live
// stack (a return address into the module's wait, say). The range is reserved without access
// right after the free, so such a thread faults when it wakes instead of running whatever
// the system maps there next.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <windows.h>
// After windows.h, whose types it uses.
#include <tlhelp32.h>

#include "base/utf8.h"
#include "editor/editor_library.h"
#include "editor/editor_threads.h"

struct editor_thread_snapshot_s {
  // Creation time by thread id: the system hands ended threads' ids out again.
  std::map<DWORD, uint64_t> threads;
};

namespace {

// ntdll's answer to ThreadBasicInformation, laid out as the system writes it.
struct thread_basic_information_s {
  LONG exit_status;
  void* teb;
  void* client_process;
  void* client_thread;
  ULONG_PTR affinity;
  LONG priority, base_priority;
};
constexpr int THREAD_BASIC_INFORMATION_CLASS = 0;
using query_thread_fn = LONG(WINAPI*)(HANDLE thread, int information_class, void* information,
                                      ULONG length, ULONG* returned);
using thread_description_fn = HRESULT(WINAPI*)(HANDLE thread, PWSTR* description);

template <typename T>
T system_entry(const wchar_t* library, const char* name) {
  HMODULE module = GetModuleHandleW(library);
  return module ? reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)))
                : nullptr;
}

std::vector<DWORD> process_threads() {
  std::vector<DWORD> ids;
  HANDLE all = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
  if (all == INVALID_HANDLE_VALUE) return ids;
  THREADENTRY32 entry = {};
  entry.dwSize = sizeof entry;
  const DWORD process = GetCurrentProcessId();
  for (BOOL more = Thread32First(all, &entry); more; more = Thread32Next(all, &entry))
    if (entry.th32OwnerProcessID == process) ids.push_back(entry.th32ThreadID);
  CloseHandle(all);
  return ids;
}

uint64_t creation_time(HANDLE thread) {
  FILETIME created, exited, kernel, user;
  if (!GetThreadTimes(thread, &created, &exited, &kernel, &user)) return 0;
  return uint64_t(created.dwHighDateTime) << 32 | created.dwLowDateTime;
}

// The module's old range, its start and length.
struct range_s {
  uintptr_t base = 0;
  size_t size = 0;
  bool holds(uint64_t address) const { return address - base < size; }
};

// What one thread shows while suspended. Filled without touching the heap: the suspended
// thread may hold its lock.
struct sighting_s {
  bool looked = false;
  uint64_t ip = 0;
  int32_t stack_hits = 0;     // addresses inside the range on the live stack
  uint64_t first_value = 0;   // the one nearest the top of the stack
  uint64_t first_offset = 0;  // its distance from the stack pointer
};

sighting_s inspect(HANDLE thread, const range_s& range, query_thread_fn query) {
  sighting_s seen;
  // The stack's upper end lives in the thread's environment block, which stays put.
  thread_basic_information_s basic = {};
  const NT_TIB* tib = nullptr;
  if (query && query(thread, THREAD_BASIC_INFORMATION_CLASS, &basic, sizeof basic, nullptr) >= 0)
    tib = static_cast<const NT_TIB*>(basic.teb);
  if (SuspendThread(thread) == DWORD(-1)) return seen;
  CONTEXT context = {};
  context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  if (GetThreadContext(thread, &context)) {
    seen.looked = true;
    seen.ip = context.Rip;
    // From the stack pointer up is the live stack, committed while the thread is stopped.
    uintptr_t top = context.Rsp & ~uintptr_t(7);
    uintptr_t limit = tib ? reinterpret_cast<uintptr_t>(tib->StackLimit) : 0;
    uintptr_t base = tib ? reinterpret_cast<uintptr_t>(tib->StackBase) : 0;
    if (tib && top >= limit && top < base) {
      for (uintptr_t at = top; at < base; at += 8) {
        uint64_t value = *reinterpret_cast<const uint64_t*>(at);
        if (!range.holds(value)) continue;
        if (seen.stack_hits++ == 0) {
          seen.first_value = value;
          seen.first_offset = at - uintptr_t(context.Rsp);
        }
      }
    }
  }
  ResumeThread(thread);
  return seen;
}

std::string hex(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::string describe(DWORD id, HANDLE thread, const sighting_s& seen, const range_s& range,
                     const std::string& module_name) {
  std::string text = "thread " + std::to_string(id);
  if (auto description =
          system_entry<thread_description_fn>(L"kernel32.dll", "GetThreadDescription")) {
    PWSTR wide = nullptr;
    if (SUCCEEDED(description(thread, &wide)) && wide) {
      std::string name;
      for (const wchar_t* c = wide; *c; c++) name += *c < 128 ? char(*c) : '?';
      if (!name.empty()) text += " \"" + name + "\"";
      LocalFree(wide);
    }
  }
  if (range.holds(seen.ip))
    text += ", executing at " + module_name + "+" + hex(seen.ip - range.base);
  if (seen.stack_hits > 0)
    text += ", " + std::to_string(seen.stack_hits) + " address(es) inside " + module_name +
            " on its stack, the first at rsp+" + hex(seen.first_offset) + ": " + module_name + "+" +
            hex(seen.first_value - range.base);
  return text;
}

std::vector<editor_thread_survivor_s> survivors(const editor_thread_snapshot_s& before,
                                                const range_s& range,
                                                const std::string& module_name) {
  std::vector<editor_thread_survivor_s> found;
  auto query = system_entry<query_thread_fn>(L"ntdll.dll", "NtQueryInformationThread");
  const DWORD self = GetCurrentThreadId();
  for (DWORD id : process_threads()) {
    if (id == self) continue;
    HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT |
                                   THREAD_QUERY_INFORMATION | THREAD_QUERY_LIMITED_INFORMATION,
                               FALSE, id);
    if (!thread) continue;
    auto known = before.threads.find(id);
    DWORD code = 0;
    bool fresh = known == before.threads.end() || known->second != creation_time(thread);
    if (fresh && GetExitCodeThread(thread, &code) && code == STILL_ACTIVE) {
      sighting_s seen = inspect(thread, range, query);
      if (seen.looked && (range.holds(seen.ip) || seen.stack_hits > 0))
        found.push_back({id, describe(id, thread, seen, range, module_name)});
    }
    CloseHandle(thread);
  }
  return found;
}

// The length of the mapped image, from its own header.
size_t image_size(HMODULE module) {
  auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE) return 0;
  auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(reinterpret_cast<const uint8_t*>(module) +
                                                         dos->e_lfanew);
  if (nt->Signature != IMAGE_NT_SIGNATURE) return 0;
  return nt->OptionalHeader.SizeOfImage;
}

std::string file_name(HMODULE module) {
  wchar_t path[MAX_PATH] = L"";
  DWORD n = GetModuleFileNameW(module, path, MAX_PATH);
  // A name too long for the buffer is cut short; the caller then says "the module".
  std::string name = utf8_narrow(std::wstring_view(path, n < MAX_PATH ? n : 0));
  size_t slash = name.find_last_of("\\/");
  name = slash == std::string::npos ? name : name.substr(slash + 1);
  return name.empty() ? "the module" : name;
}

}  // namespace

editor_thread_snapshot_s* editor_thread_snapshot() {
  auto* snapshot = new editor_thread_snapshot_s;
  for (DWORD id : process_threads()) {
    HANDLE thread = OpenThread(THREAD_QUERY_LIMITED_INFORMATION, FALSE, id);
    snapshot->threads[id] = thread ? creation_time(thread) : 0;
    if (thread) CloseHandle(thread);
  }
  return snapshot;
}

void editor_thread_snapshot_free(editor_thread_snapshot_s* snapshot) { delete snapshot; }

editor_unload_s editor_thread_check_close(editor_library_s* library,
                                          const editor_thread_snapshot_s* before) {
  editor_unload_s unload;
  range_s range;
  std::string module_name = "the module";
  if (library) {
    auto module = static_cast<HMODULE>(editor_library_native(library));
    range.base = reinterpret_cast<uintptr_t>(module);
    range.size = image_size(module);
    module_name = file_name(module);
  }
  editor_library_close(library);
  if (range.size == 0) return unload;

  MEMORY_BASIC_INFORMATION info = {};
  bool mapped = VirtualQuery(reinterpret_cast<void*>(range.base), &info, sizeof info) != 0 &&
                info.State != MEM_FREE && info.Type == MEM_IMAGE &&
                reinterpret_cast<uintptr_t>(info.AllocationBase) == range.base;
  unload.unmapped = !mapped;
  // Kept for good: a thread nobody found still faults here rather than run foreign code.
  if (unload.unmapped)
    unload.guarded = VirtualAlloc(reinterpret_cast<void*>(range.base), range.size, MEM_RESERVE,
                                  PAGE_NOACCESS) == reinterpret_cast<void*>(range.base);
  if (!before) return unload;
  // A joined thread may still be listed for a moment.
  for (int attempt = 0; attempt < 100; attempt++) {
    unload.survivors = survivors(*before, range, module_name);
    if (unload.survivors.empty()) break;
    Sleep(10);
  }
  return unload;
}
