// editor_threads: what a filter module leaves running once the editor frees it. Editors free
// a module after every run; a thread of it still parked in a wait then wakes in unmapped or
// foreign code and brings the editor down at some unrelated moment. So the editor takes a
// snapshot of the process's threads before it loads a module, and after freeing it names
// every thread started since that still belongs to the module:
//   Linux: a new thread named "vx-…" or carrying the name of the thread that loaded the
//   module (unnamed threads inherit it), unless it is seen stopped with no address inside the
//   module's old range in its instruction pointer or on its live stack (a GL driver's worker,
//   kept by the host's display connection, is unnamed too);
//   Windows: a new thread whose instruction pointer or live stack holds an address inside the
//   module's old range, which stays reserved without access, so such a thread faults instead
//   of running whatever is mapped there next.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct editor_library_s;

// ---- Snapshots -------------------------------------------------------------------------
struct editor_thread_snapshot_s;

// The threads of the process now, and the names a module's unnamed threads would carry.
editor_thread_snapshot_s* editor_thread_snapshot();
// Null does nothing.
void editor_thread_snapshot_free(editor_thread_snapshot_s* snapshot);

// ---- Freeing with a check --------------------------------------------------------------
struct editor_thread_survivor_s {
  uint64_t id;              // the system's thread id
  std::string description;  // its name and what ties it to the module
};

struct editor_unload_s {
  // Whether the module's code is gone from the process after the free (another holder, or a
  // module that pins itself, keeps it mapped).
  bool unmapped = false;
  // Windows: whether the old range is now reserved without access.
  bool guarded = false;
  std::vector<editor_thread_survivor_s> survivors;
};

// Frees the library (as editor_library_close does) and lists the threads not in `before`
// that it left running. A thread that is just ending is given a moment to go first.
editor_unload_s editor_thread_check_close(editor_library_s* library,
                                          const editor_thread_snapshot_s* before);
