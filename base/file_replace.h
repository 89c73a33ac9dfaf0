// file_replace: writing a file so that no one ever finds it half-written. The new contents go
// to a hidden temporary file in the target's own folder (so the rename cannot cross file
// systems), which is flushed to the disk, given the target's permission bits and renamed over
// it; on any failure the temporary file goes and the target stays as it was. The caller words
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
};

struct file_replace_status_s {
  file_replace_fault fault = FILE_REPLACE_OK;
  int error = 0;  // errno where the fault has one
};

// One replacement under way, from file_replace_begin to file_replace_commit or _abort.
struct file_replace_s {
  std::string target;  // the file replaced: the path, or what the symbolic link there names
  std::string temp;    // the temporary file being written
  int fd = -1;         // open for writing into temp
  unsigned mode = 0;   // the permission bits the new file gets: the target's, or the umask's
};

// Starts replacing path (through a symbolic link, not over it): the new contents are to be
// written into the record's fd. Null with *status set when the target is a folder or no file
// can be made beside it.
file_replace_s* file_replace_begin(const std::string& path, file_replace_status_s* status);
// Gives the new file its permissions, flushes and closes it, renames it over the target and
// makes the rename durable; frees the record. False with *status set on failure, the target
// untouched and the temporary file removed.
bool file_replace_commit(file_replace_s* replace, file_replace_status_s* status);
// Closes and removes the temporary file, leaving the target as it was; frees the record.
// Null does nothing.
void file_replace_abort(file_replace_s* replace);

// Whether a file can be made in folder now, found by making one and removing it: that also
// catches read-only and special file systems, and permissions that do not bind the
// superuser. False with *status set (FILE_REPLACE_NO_FOLDER or FILE_REPLACE_CREATE).
bool file_replace_probe(const std::string& folder, file_replace_status_s* status);

// The folder a path's file lies in: "." for a bare name, "/" for a name at the root.
std::string file_replace_folder(const std::string& path);
