// What the soak watches of its own process: resident memory, the heap in use, threads, open
// file descriptors and memory mappings, read from /proc/self and the allocator, with the
// names behind the threads and descriptors so a failure says what was left.
#pragma once
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include <malloc.h>
#include <unistd.h>

struct process_figures_s {
  int64_t rss_kb = 0;      // VmRSS
  int64_t heap_bytes = 0;  // the allocator's blocks in use, its own mappings included
  int64_t held_bytes = 0;  // what the allocator holds from the system, free blocks included
  int32_t threads = 0;     // entries of /proc/self/task
  int32_t fds = 0;         // entries of /proc/self/fd, without the one that lists them
  int32_t maps = 0;        // lines of /proc/self/maps
};

// How many of each: thread names, or what each descriptor points at.
using process_names_s = std::map<std::string, int32_t>;

// Calls f with every entry of a folder of /proc; what cannot be read is skipped.
template <typename F>
void process_each_entry(const char* folder, F&& f) {
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(folder, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    f(it->path());
}

inline int32_t process_count_entries(const char* folder) {
  int32_t n = 0;
  process_each_entry(folder, [&](const std::filesystem::path&) { n++; });
  return n;
}

inline process_figures_s process_figures() {
  process_figures_s f;
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmRSS:", 0) == 0) f.rss_kb = std::stoll(line.substr(6));
  const struct mallinfo2 heap = mallinfo2();
  f.heap_bytes = int64_t(heap.uordblks + heap.hblkhd);
  f.held_bytes = int64_t(heap.arena + heap.hblkhd);
  f.threads = process_count_entries("/proc/self/task");
  // The listing holds a descriptor of its own open while it reads.
  f.fds = process_count_entries("/proc/self/fd") - 1;
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) f.maps++;
  return f;
}

// The highest of each figure over a few readings a little apart. A running window takes
// and frees working buffers as it steps (a copy of the plane, a frame's vertices), so one
// reading can fall between them and make what follows look like growth; a leak raises the
// peak itself.
inline process_figures_s process_figures_peak(
    int readings = 10, std::chrono::milliseconds apart = std::chrono::milliseconds(100)) {
  process_figures_s peak = process_figures();
  for (int i = 1; i < readings; i++) {
    std::this_thread::sleep_for(apart);
    const process_figures_s f = process_figures();
    peak.rss_kb = std::max(peak.rss_kb, f.rss_kb);
    peak.heap_bytes = std::max(peak.heap_bytes, f.heap_bytes);
    peak.held_bytes = std::max(peak.held_bytes, f.held_bytes);
    peak.threads = std::max(peak.threads, f.threads);
    peak.fds = std::max(peak.fds, f.fds);
    peak.maps = std::max(peak.maps, f.maps);
  }
  return peak;
}

inline std::string process_figures_text(const process_figures_s& f) {
  char text[160];
  std::snprintf(text, sizeof text,
                "RSS %6.1f MB, heap %7.2f MB in use of %6.1f MB, threads %3d, fds %3d, maps %4d",
                f.rss_kb / 1024.0, double(f.heap_bytes) / (1024.0 * 1024.0),
                double(f.held_bytes) / (1024.0 * 1024.0), f.threads, f.fds, f.maps);
  return text;
}

inline process_names_s process_thread_names() {
  process_names_s names;
  process_each_entry("/proc/self/task", [&](const std::filesystem::path& task) {
    std::string name;
    std::getline(std::ifstream(task / "comm"), name);
    names[name]++;
  });
  return names;
}

inline process_names_s process_fd_targets() {
  process_names_s targets;
  process_each_entry("/proc/self/fd", [&](const std::filesystem::path& fd) {
    std::error_code unreadable;  // the listing's own descriptor is gone by now
    const std::filesystem::path target = std::filesystem::read_symlink(fd, unreadable);
    if (!unreadable) targets[target.string()]++;
  });
  return targets;
}

// Resident kilobytes by what is mapped: a file's name, "[heap]", "[stack]", or
// "[anonymous]" for the rest.
inline process_names_s process_rss_by_mapping() {
  process_names_s rss;
  std::ifstream smaps("/proc/self/smaps");
  std::string name;
  for (std::string line; std::getline(smaps, line);) {
    if (line.empty()) continue;
    if (std::isxdigit(static_cast<unsigned char>(line[0])) && line.find('-') < line.find(' ')) {
      // "start-end perms offset dev inode   name": the name is what follows the five fields.
      std::istringstream fields(line);
      std::string skip;
      for (int i = 0; i < 5; i++) fields >> skip;
      std::getline(fields >> std::ws, name);
      if (name.empty()) name = "[anonymous]";
    } else if (line.rfind("Rss:", 0) == 0) {
      rss[name] += int32_t(std::stol(line.substr(4)));
    }
  }
  return rss;
}

// What `after` holds more of than `before`, as " name (+n)"; empty when nothing.
inline std::string process_names_added(const process_names_s& before,
                                       const process_names_s& after) {
  std::string text;
  for (const auto& [name, n] : after) {
    auto was = before.find(name);
    const int32_t more = n - (was == before.end() ? 0 : was->second);
    if (more > 0) text += " \"" + name + "\" (+" + std::to_string(more) + ")";
  }
  return text;
}
