// Threads a module left behind, on Linux: the process's tasks in /proc before the load and
// after the dlclose. Our modules name their threads "vx-…"; a thread that names itself
// nothing keeps the name of the thread that started it, so a new thread carrying the name of
// the program's threads is a suspect too. But a library that outlives the module, such as the
// GL driver behind a display connection the host keeps, starts unnamed threads of its own:
// a suspect stopped in a system call whose registers and live stack (up to the end of its
// stack's mapping, where the thread's start routine is kept) hold no address inside the
// module's old range is not the module's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

#include "editor/editor_library.h"
#include "editor/editor_threads.h"

struct editor_thread_snapshot_s {
  std::set<uint64_t> ids;
  // What an unnamed thread of a module would be called: the program's name and that of the
  // thread taking the snapshot (the one that goes on to call the module).
  std::vector<std::string> inherited;
};

namespace {

std::vector<uint64_t> task_ids() {
  std::vector<uint64_t> ids;
  DIR* folder = opendir("/proc/self/task");
  if (!folder) return ids;
  while (dirent* entry = readdir(folder)) {
    char* end = nullptr;
    unsigned long long id = std::strtoull(entry->d_name, &end, 10);
    if (end != entry->d_name && *end == '\0') ids.push_back(id);
  }
  closedir(folder);
  return ids;
}

std::string first_line(const std::string& path) {
  std::string line;
  std::ifstream in(path);
  std::getline(in, line);
  return line;
}

// The name of one of the process's tasks; "" once it is gone.
std::string task_name(uint64_t id) {
  return first_line("/proc/self/task/" + std::to_string(id) + "/comm");
}

// What the task is doing, in words, from the state letter after its name in stat.
std::string task_state(uint64_t id) {
  std::string stat = first_line("/proc/self/task/" + std::to_string(id) + "/stat");
  size_t close = stat.rfind(')');
  char state = close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
  switch (state) {
    case 'R': return "running";
    case 'S': return "waiting";
    case 'D': return "waiting uninterruptibly";
    case 'T':
    case 't': return "stopped";
    case 'Z': return "ended, not yet reaped";
    default: return std::string("state ") + state;
  }
}

// The module's old range, from its loaded segments.
struct range_s {
  uintptr_t low = 0, high = 0;
  bool holds(uint64_t address) const { return address >= low && address < high; }
};

range_s module_range(const link_map* map) {
  struct search_s {
    const link_map* map;
    range_s range;
  } search = {map, {}};
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) -> int {
        auto* s = static_cast<search_s*>(data);
        if (info->dlpi_addr != s->map->l_addr || !info->dlpi_name ||
            std::string(info->dlpi_name) != s->map->l_name)
          return 0;
        for (int i = 0; i < info->dlpi_phnum; i++) {
          const ElfW(Phdr)& segment = info->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          uintptr_t low = info->dlpi_addr + segment.p_vaddr;
          uintptr_t high = low + segment.p_memsz;
          if (s->range.high == 0 || low < s->range.low) s->range.low = low;
          if (high > s->range.high) s->range.high = high;
        }
        return 1;
      },
      &search);
  return search.range;
}

// The end of the mapping that holds address, or 0.
uintptr_t mapping_end(uintptr_t address) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    unsigned long long low = 0, high = 0;
    if (std::sscanf(line.c_str(), "%llx-%llx", &low, &high) == 2 && address >= low &&
        address < high)
      return uintptr_t(high);
  }
  return 0;
}

// What a task stopped in a system call shows: its instruction pointer and the addresses
// inside the range on its live stack.
struct sighting_s {
  bool looked = false;  // false while the task runs: nothing to read then
  uint64_t ip = 0;
  int32_t stack_hits = 0;
  uint64_t first_value = 0, first_offset = 0;
};

sighting_s inspect(uint64_t id, const range_s& range) {
  sighting_s seen;
  // "number arguments… stack-pointer instruction-pointer" while in a system call.
  std::string line = first_line("/proc/self/task/" + std::to_string(id) + "/syscall");
  std::vector<unsigned long long> fields;
  for (const char* at = line.c_str(); *at;) {
    char* end = nullptr;
    unsigned long long value = std::strtoull(at, &end, 0);
    if (end == at) return seen;  // "running"
    fields.push_back(value);
    at = end;
    while (*at == ' ') at++;
  }
  if (fields.size() < 3) return seen;
  const uintptr_t sp = uintptr_t(fields[fields.size() - 2]);
  seen.ip = fields.back();
  const uintptr_t end = mapping_end(sp);
  if (end == 0) return seen;
  seen.looked = true;
  // Read through the kernel, so a stack that goes away meanwhile is an error, not a fault.
  std::vector<uint64_t> words(8192);
  for (uintptr_t at = sp & ~uintptr_t(7); at < end;) {
    size_t bytes = std::min<size_t>(words.size() * 8, end - at);
    iovec local = {words.data(), bytes}, remote = {reinterpret_cast<void*>(at), bytes};
    ssize_t got = process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    if (got <= 0) break;
    for (size_t i = 0; i < size_t(got) / 8; i++) {
      if (!range.holds(words[i])) continue;
      if (seen.stack_hits++ == 0) {
        seen.first_value = words[i];
        seen.first_offset = at + 8 * i - sp;
      }
    }
    at += size_t(got);
  }
  return seen;
}

std::string hex(uint64_t value) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return text;
}

std::vector<editor_thread_survivor_s> survivors(const editor_thread_snapshot_s& before,
                                                const range_s& range,
                                                const std::string& module_name) {
  std::vector<editor_thread_survivor_s> found;
  for (uint64_t id : task_ids()) {
    if (before.ids.count(id)) continue;
    std::string name = task_name(id);
    if (name.empty()) continue;  // ended meanwhile
    bool suspect =
        name.rfind("vx-", 0) == 0 ||
        std::find(before.inherited.begin(), before.inherited.end(), name) != before.inherited.end();
    if (!suspect) continue;
    std::string text = "thread " + std::to_string(id) + " \"" + name + "\", " + task_state(id);
    sighting_s seen = inspect(id, range);
    if (seen.looked) {
      if (!range.holds(seen.ip) && seen.stack_hits == 0) continue;
      if (range.holds(seen.ip))
        text += ", executing at " + module_name + "+" + hex(seen.ip - range.low);
      if (seen.stack_hits > 0)
        text += ", " + std::to_string(seen.stack_hits) + " address(es) inside " + module_name +
                " on its stack, the first at sp+" + hex(seen.first_offset) + ": " + module_name +
                "+" + hex(seen.first_value - range.low);
    } else {
      text += ", its stack not read";
    }
    found.push_back({id, text});
  }
  return found;
}

}  // namespace

editor_thread_snapshot_s* editor_thread_snapshot() {
  auto* snapshot = new editor_thread_snapshot_s;
  for (uint64_t id : task_ids()) snapshot->ids.insert(id);
  const uint64_t self = uint64_t(syscall(SYS_gettid));
  for (const std::string& name : {first_line("/proc/self/comm"), task_name(self)})
    if (!name.empty() && std::find(snapshot->inherited.begin(), snapshot->inherited.end(), name) ==
                             snapshot->inherited.end())
      snapshot->inherited.push_back(name);
  return snapshot;
}

void editor_thread_snapshot_free(editor_thread_snapshot_s* snapshot) { delete snapshot; }

editor_unload_s editor_thread_check_close(editor_library_s* library,
                                          const editor_thread_snapshot_s* before) {
  editor_unload_s unload;
  // The file the loader mapped, to ask afterwards whether it is still there, and where.
  std::string path;
  range_s range;
  link_map* map = nullptr;
  if (library && dlinfo(editor_library_native(library), RTLD_DI_LINKMAP, &map) == 0 && map &&
      map->l_name) {
    path = map->l_name;
    range = module_range(map);
  }
  editor_library_close(library);
  if (!path.empty()) {
    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    unload.unmapped = still == nullptr;
    if (still) dlclose(still);
  }
  if (!before) return unload;
  const size_t slash = path.rfind('/');
  const std::string module_name = slash == std::string::npos ? path : path.substr(slash + 1);
  // A joined thread stays listed for a moment after its join returned.
  for (int attempt = 0; attempt < 100; attempt++) {
    unload.survivors = survivors(*before, range, module_name);
    if (unload.survivors.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return unload;
}
