// file_replace: writing a file so that no one ever finds it half-written. The new contents go
// to a hidden temporary file in the target's own folder (so the rename cannot cross file
// systems), which is flushed to the disk, given the target's permission bits and renamed over
// it; on any failure the temporary file goes and the target stays as it was. Only a regular
// file is ever replaced: a pipe or a character device (a terminal excepted) is written to in
// place, as a program writing into it expects, and anything else is refused. The caller words
// the messages: the status says what failed and the system's error number.
#pragma once
#include <string>

enum file_replace_fault {
  FILE_REPLACE_OK = 0,
  FILE_REPLACE_IS_FOLDER,  // the target is a folder
  FILE_REPLACE_NO_FOLDER,  // the folder to write into does not exist
  FILE_REPLACE_CREATE,     // no file can be made in the folder (error: errno)
  FILE_REPLACE_WRITE,      // setting the permissions, flushing or closing failed (error: errno)
  FILE_REPLACE_RENAME,     // the new file could not take the target's place (error: errno)
  FILE_REPLACE_DEVICE,     // the target is a block device (a disk), never written
  FILE_REPLACE_SOCKET,     // the target is a socket or another kind of special file
  FILE_REPLACE_TERMINAL,   // the target is a terminal, which is no place for a file's bytes
  FILE_REPLACE_OPEN,       // the pipe or device could not be opened for writing (error: errno)
};

struct file_replace_status_s {
  file_replace_fault fault = FILE_REPLACE_OK;
  int error = 0;  // errno where the fault has one
};

// What replacing a path means, found without touching anything.
struct file_replace_plan_s {
  std::string target;     // the path, or what the symbolic links there name
  bool in_place = false;  // a pipe or character device: written to, not replaced
};

// One replacement under way, from file_replace_begin to file_replace_commit or _abort.
struct file_replace_s {
  std::string target;     // the file replaced: the path, or what the symbolic link there names
  std::string temp;       // the temporary file being written; empty when in_place
  int fd = -1;            // open for writing into temp (or into the target itself when in_place)
  unsigned mode = 0;      // the permission bits the new file gets: the target's, or the umask's
  bool in_place = false;  // see file_replace_plan_s
  int pending = -1;       // the temporary file's entry for file_replace_remove_pending
};

// Says what file_replace_begin would write for path: false with *status set when the target
// is a folder, a block device, a socket or another special file.
bool file_replace_plan(const std::string& path, file_replace_plan_s* plan,
                       file_replace_status_s* status);
// Starts replacing path (through a symbolic link, not over it): the new contents are to be
// written into the record's fd. Null with *status set when the plan refuses the target, no
// file can be made beside it, or the pipe or device cannot be opened or is a terminal. Opening
// a pipe waits for its reader, as any program writing into one does.
file_replace_s* file_replace_begin(const std::string& path, file_replace_status_s* status);
// Gives the new file its permissions, flushes and closes it, renames it over the target and
// makes the rename durable; frees the record. False with *status set on failure, the target
// untouched and the temporary file removed. In place: only closes, and fails when that does.
bool file_replace_commit(file_replace_s* replace, file_replace_status_s* status);
// Closes and removes the temporary file, leaving the target as it was; frees the record.
// Null does nothing. What was written in place stays written.
void file_replace_abort(file_replace_s* replace);

// Whether a file can be made in folder now, found by making one and removing it: that also
// catches read-only and special file systems, and permissions that do not bind the
// superuser. False with *status set (FILE_REPLACE_NO_FOLDER or FILE_REPLACE_CREATE).
bool file_replace_probe(const std::string& folder, file_replace_status_s* status);

// The folder a path's file lies in: "." for a bare name, "/" for a name at the root.
std::string file_replace_folder(const std::string& path);

// ---- Temporary files at a signal ---------------------------------------------------------
// Every temporary file is listed (by its path, in static memory) from just before its
// creation until it is renamed or removed, so that a program ended by a signal can remove
// them first. Nothing here installs a handler: that is the program's to decide.

// Removes every listed temporary file, also one whose creation is under way. Async-signal-
// safe: no allocation, no lock, only unlink (and, on Windows, closing the file first).
void file_replace_remove_pending();
// Lists the temporary file about to be made at temp; returns its entry, or -1 when every
// entry is taken or the path too long (the file is then simply not removed at a signal).
int file_replace_pending_add(const char* temp);
// Notes that the listed file now exists, open as fd. False when a signal's removal came
// first: the caller then removes the file itself, as the program is ending. -1 gives true.
bool file_replace_pending_made(int entry, int fd);
// Takes the entry off the list once its file is renamed or removed (or was never made); -1
// does nothing.
void file_replace_pending_drop(int entry);
