// Replacing a file on Windows: a uniquely named file beside the target, flushed with _commit,
// then moved over the target with MoveFileEx, which replaces it in one step and waits for the
// move to reach the disk. Not done here: permission bits (the new file inherits the folder's
// access rules, as files Windows programs save do), following symbolic links, and writing
// into devices and pipes in place. Names go to the system wide (file_name_system), so any
// name, and a long one, works.
#include <cerrno>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include "base/file_name.h"
#include "base/file_replace.h"

namespace {

// errno for the last Win32 failure, so callers word every platform's faults alike.
int errno_of_last_error() {
  switch (GetLastError()) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION: return EACCES;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: return ENOENT;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return ENOSPC;
    default: return EIO;
  }
}

// Creates an empty hidden file in folder, listed for removal at a signal; its name goes to
// *temp and its entry to *pending. On failure returns -1 with *status saying why.
int create_temp(const std::string& folder, std::string* temp, int* pending,
                file_replace_status_s* status) {
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    char name[64];
    std::snprintf(name, sizeof name, "/.vornix-%lu-%lu-%u", GetCurrentProcessId(), GetTickCount(),
                  attempt);
    *temp = folder + name;
    *pending = file_replace_pending_add(temp->c_str());
    int fd =
        _wopen(file_name_system(*temp).c_str(),
               _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY | _O_NOINHERIT, _S_IREAD | _S_IWRITE);
    int err = errno;
    if (fd >= 0 && file_replace_pending_made(*pending, fd)) return fd;
    file_replace_pending_drop(*pending);
    *pending = -1;
    if (fd >= 0) {
      // Ctrl+C came while it was made; the program is ending.
      _close(fd);
      file_remove(*temp);
      err = EINTR;
    }
    if (err == EEXIST) continue;
    struct stat st;
    if (err == ENOENT && file_stat(folder, &st) != 0)
      *status = {FILE_REPLACE_NO_FOLDER, err};
    else
      *status = {FILE_REPLACE_CREATE, err};
    return -1;
  }
  *status = {FILE_REPLACE_CREATE, EEXIST};
  return -1;
}

}  // namespace

bool file_replace_probe(const std::string& folder, file_replace_status_s* status) {
  std::string probe;
  int pending = -1;
  int fd = create_temp(folder, &probe, &pending, status);
  if (fd < 0) return false;
  _close(fd);
  file_remove(probe);
  file_replace_pending_drop(pending);
  *status = {};
  return true;
}

bool file_replace_plan(const std::string& path, file_replace_plan_s* plan,
                       file_replace_status_s* status) {
  *plan = {path, false};
  *status = {};
  struct stat st;
  if (file_stat(path, &st) == 0 && (st.st_mode & _S_IFDIR)) *status = {FILE_REPLACE_IS_FOLDER, 0};
  return !status->fault;
}

file_replace_s* file_replace_begin(const std::string& path, file_replace_status_s* status) {
  file_replace_plan_s plan;
  if (!file_replace_plan(path, &plan, status)) return nullptr;
  auto* replace = new file_replace_s;
  replace->target = path;
  replace->fd = create_temp(file_replace_folder(path), &replace->temp, &replace->pending, status);
  if (replace->fd < 0) {
    delete replace;
    return nullptr;
  }
  *status = {};
  return replace;
}

bool file_replace_commit(file_replace_s* replace, file_replace_status_s* status) {
  *status = {};
  if (_commit(replace->fd) != 0) *status = {FILE_REPLACE_WRITE, errno};
  if (_close(replace->fd) != 0 && !status->fault) *status = {FILE_REPLACE_WRITE, errno};
  if (!status->fault && !MoveFileExW(file_name_system(replace->temp).c_str(),
                                     file_name_system(replace->target).c_str(),
                                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    *status = {FILE_REPLACE_RENAME, errno_of_last_error()};
  if (status->fault) file_remove(replace->temp);
  file_replace_pending_drop(replace->pending);
  delete replace;
  return !status->fault;
}

void file_replace_abort(file_replace_s* replace) {
  if (!replace) return;
  _close(replace->fd);
  file_remove(replace->temp);
  file_replace_pending_drop(replace->pending);
  delete replace;
}
