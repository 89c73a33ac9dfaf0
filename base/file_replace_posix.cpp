// Replacing a file on POSIX systems: mkstemp beside the target, fsync, rename, fsync the folder.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_replace.h"

namespace {

// Creates an empty hidden file in folder; its name goes to *temp. On failure returns -1 with
// *status saying why.
int create_temp(const std::string& folder, std::string* temp, file_replace_status_s* status) {
  *temp = folder + "/.vornix-XXXXXX";
  int fd = mkstemp(temp->data());
  if (fd >= 0) return fd;
  int err = errno;
  struct stat st;
  if (err == ENOENT && stat(folder.c_str(), &st) != 0)
    *status = {FILE_REPLACE_NO_FOLDER, err};
  else
    *status = {FILE_REPLACE_CREATE, err};
  return -1;
}

// The permission bits a newly created file gets from the process's umask.
mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

bool file_replace_probe(const std::string& folder, file_replace_status_s* status) {
  std::string probe;
  int fd = create_temp(folder, &probe, status);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  *status = {};
  return true;
}

file_replace_s* file_replace_begin(const std::string& path, file_replace_status_s* status) {
  std::string target = path;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    *status = {FILE_REPLACE_IS_FOLDER, 0};
    return nullptr;
  }
  auto* replace = new file_replace_s;
  replace->target = target;
  replace->mode = exists ? (st.st_mode & 07777) : new_file_mode();
  replace->fd = create_temp(file_replace_folder(target), &replace->temp, status);
  if (replace->fd < 0) {
    delete replace;
    return nullptr;
  }
  *status = {};
  return replace;
}

bool file_replace_commit(file_replace_s* replace, file_replace_status_s* status) {
  *status = {};
  if (fchmod(replace->fd, mode_t(replace->mode)) != 0 || fsync(replace->fd) != 0)
    *status = {FILE_REPLACE_WRITE, errno};
  if (::close(replace->fd) != 0 && !status->fault) *status = {FILE_REPLACE_WRITE, errno};
  if (!status->fault && std::rename(replace->temp.c_str(), replace->target.c_str()) != 0)
    *status = {FILE_REPLACE_RENAME, errno};
  if (status->fault) {
    ::unlink(replace->temp.c_str());
    delete replace;
    return false;
  }
  // Make the rename itself durable; a failure here leaves a complete file either way.
  int dir = ::open(file_replace_folder(replace->target).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  delete replace;
  return true;
}

void file_replace_abort(file_replace_s* replace) {
  if (!replace) return;
  ::close(replace->fd);
  ::unlink(replace->temp.c_str());
  delete replace;
}
