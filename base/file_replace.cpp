// Replacing a file through a temporary file beside it: what every platform shares, and the
// list of temporary files a signal handler removes. The platform's own steps are in
// file_replace_posix.cpp and file_replace_win32.cpp.
#include "base/file_replace.h"

#include <atomic>
#include <cstring>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#ifdef _WIN32
static constexpr const char* SEPARATORS = "/\\";
#else
static constexpr const char* SEPARATORS = "/";
#endif

std::string file_replace_folder(const std::string& path) {
  size_t slash = path.find_last_of(SEPARATORS);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
#ifdef _WIN32
  // "C:\name" lies in the drive's root, "C:\", not in "C:" (the drive's current folder).
  if (slash == 2 && path[1] == ':') return path.substr(0, 3);
#endif
  return path.substr(0, slash);
}

// ---- Temporary files at a signal ---------------------------------------------------------

namespace {

// An entry is filled only while FILLING and read by the handler only once it has moved it
// from NAMED or MADE to REMOVING, so the handler never reads a path being written, and an
// entry the handler holds is never handed out again. A NAMED file may not exist yet, or may
// have just been made: the handler removes it either way, and its maker, finding the entry
// taken, removes what it made. (Removing a name not yet made could only hit a file of the
// same random name that appeared in those microseconds.)
enum pending_state { PENDING_FREE, PENDING_FILLING, PENDING_NAMED, PENDING_MADE, PENDING_REMOVING };

struct pending_entry_s {
  std::atomic<int> state{PENDING_FREE};
  std::atomic<int> fd{-1};
  char path[4160];  // a full path (PATH_MAX) and the temporary name
};

// A few suffice: a program replaces one file at a time, or a handful at most.
pending_entry_s g_pending[8];
constexpr int PENDING_ENTRIES = int(sizeof g_pending / sizeof g_pending[0]);

static_assert(std::atomic<int>::is_always_lock_free, "the handler may not wait for a lock");

}  // namespace

int file_replace_pending_add(const char* temp) {
  size_t length = std::strlen(temp);
  if (length >= sizeof g_pending[0].path) return -1;
  for (int i = 0; i < PENDING_ENTRIES; i++) {
    int expected = PENDING_FREE;
    if (!g_pending[i].state.compare_exchange_strong(expected, PENDING_FILLING)) continue;
    std::memcpy(g_pending[i].path, temp, length + 1);
    g_pending[i].fd.store(-1);
    g_pending[i].state.store(PENDING_NAMED, std::memory_order_release);
    return i;
  }
  return -1;
}

bool file_replace_pending_made(int entry, int fd) {
  if (entry < 0) return true;
  g_pending[entry].fd.store(fd);
  int expected = PENDING_NAMED;
  return g_pending[entry].state.compare_exchange_strong(expected, PENDING_MADE);
}

void file_replace_pending_drop(int entry) {
  if (entry < 0) return;
  // Fails only when a handler is removing the file: the program is ending then.
  int state = g_pending[entry].state.load();
  while ((state == PENDING_NAMED || state == PENDING_MADE) &&
         !g_pending[entry].state.compare_exchange_weak(state, PENDING_FREE)) {}
}

void file_replace_remove_pending() {
  for (pending_entry_s& entry : g_pending) {
    // A NAMED entry may turn MADE meanwhile: try again with the state found.
    int state = entry.state.load(std::memory_order_acquire);
    bool taken = false;
    while (!taken && (state == PENDING_NAMED || state == PENDING_MADE))
      taken = entry.state.compare_exchange_weak(state, PENDING_REMOVING, std::memory_order_acquire);
    if (!taken) continue;
#ifdef _WIN32
    // Windows removes no file that is open.
    int fd = entry.fd.load();
    if (fd >= 0) _close(fd);
    _unlink(entry.path);
#else
    unlink(entry.path);
#endif
  }
}
