// Replacing a file on POSIX systems: a new hidden file beside the target, fsync, rename, fsync
// the folder; a pipe or character device is opened and written to instead.
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_replace.h"

namespace {

// Six letters or digits for a temporary file's name, different at every call: what mkstemp
// does, done here so that the name is listed for removal before the file exists.
void random_letters(char* out) {
  static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::atomic<uint64_t> calls{0};
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  // splitmix64 over the time, the process and the call.
  uint64_t x = uint64_t(now.tv_nsec) ^ uint64_t(now.tv_sec) << 30 ^ uint64_t(getpid()) << 44 ^
               calls.fetch_add(1) * 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  x ^= x >> 31;
  for (int i = 0; i < 6; i++, x /= 62) out[i] = ALPHABET[x % 62];
}

// Creates an empty hidden file in folder, listed for removal at a signal from before it
// exists; its name goes to *temp and its entry to *pending. On failure returns -1 with
// *status saying why.
int create_temp(const std::string& folder, std::string* temp, int* pending,
                file_replace_status_s* status) {
  int err = EEXIST;
  for (int attempt = 0; attempt < 100 && err == EEXIST; attempt++) {
    *temp = folder + "/.vornix-XXXXXX";
    random_letters(&(*temp)[temp->size() - 6]);
    *pending = file_replace_pending_add(temp->c_str());
    int fd = ::open(temp->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    err = errno;
    if (fd >= 0 && file_replace_pending_made(*pending, fd)) return fd;
    if (fd >= 0) {
      // A stopping signal came while it was made; the program is ending.
      ::close(fd);
      ::unlink(temp->c_str());
      err = EINTR;
    }
    file_replace_pending_drop(*pending);
    *pending = -1;
  }
  struct stat st;
  if (err == ENOENT && stat(folder.c_str(), &st) != 0)
    *status = {FILE_REPLACE_NO_FOLDER, err};
  else
    *status = {FILE_REPLACE_CREATE, err};
  return -1;
}

void remove_temp(file_replace_s* replace) {
  ::unlink(replace->temp.c_str());
  file_replace_pending_drop(replace->pending);
}

// The permission bits a newly created file gets from the process's umask.
mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Opens the pipe or device the plan writes into; false with *status set when it cannot be
// opened or is a terminal. replace->in_place turns false when a regular file has taken the
// pipe's or device's place since the plan.
bool open_in_place(file_replace_s* replace, file_replace_status_s* status) {
  // No O_TRUNC and no O_CREAT: a device or pipe has nothing to cut, and one that vanished
  // since the plan is not to be made anew as a file here.
  replace->fd = ::open(replace->target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (replace->fd < 0) {
    *status = {FILE_REPLACE_OPEN, errno};
    return false;
  }
  struct stat st;
  if (fstat(replace->fd, &st) == 0 && S_ISREG(st.st_mode)) {
    ::close(replace->fd);
    replace->fd = -1;
    replace->in_place = false;
    return true;
  }
  if (isatty(replace->fd)) {
    ::close(replace->fd);
    *status = {FILE_REPLACE_TERMINAL, 0};
    return false;
  }
  return true;
}

}  // namespace

bool file_replace_probe(const std::string& folder, file_replace_status_s* status) {
  std::string probe;
  int pending = -1;
  int fd = create_temp(folder, &probe, &pending, status);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  file_replace_pending_drop(pending);
  *status = {};
  return true;
}

bool file_replace_plan(const std::string& path, file_replace_plan_s* plan,
                       file_replace_status_s* status) {
  *plan = {path, false};
  *status = {};
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      plan->target = real;
      std::free(real);
    }
  }
  if (stat(plan->target.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
  if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    plan->in_place = true;
    return true;
  }
  *status = {S_ISDIR(st.st_mode)   ? FILE_REPLACE_IS_FOLDER
             : S_ISBLK(st.st_mode) ? FILE_REPLACE_DEVICE
                                   : FILE_REPLACE_SOCKET,
             0};
  return false;
}

file_replace_s* file_replace_begin(const std::string& path, file_replace_status_s* status) {
  file_replace_plan_s plan;
  if (!file_replace_plan(path, &plan, status)) return nullptr;
  auto* replace = new file_replace_s;
  replace->target = plan.target;
  replace->in_place = plan.in_place;
  if (replace->in_place && !open_in_place(replace, status)) {
    delete replace;
    return nullptr;
  }
  if (!replace->in_place) {
    struct stat st;
    bool exists = stat(replace->target.c_str(), &st) == 0;
    replace->mode = exists ? (st.st_mode & 07777) : new_file_mode();
    replace->fd = create_temp(file_replace_folder(replace->target), &replace->temp,
                              &replace->pending, status);
    if (replace->fd < 0) {
      delete replace;
      return nullptr;
    }
  }
  *status = {};
  return replace;
}

bool file_replace_commit(file_replace_s* replace, file_replace_status_s* status) {
  *status = {};
  if (replace->in_place) {
    // A pipe or device has no disk to flush to; its write errors came with the writes.
    if (::close(replace->fd) != 0) *status = {FILE_REPLACE_WRITE, errno};
    delete replace;
    return !status->fault;
  }
  if (fchmod(replace->fd, mode_t(replace->mode)) != 0 || fsync(replace->fd) != 0)
    *status = {FILE_REPLACE_WRITE, errno};
  if (::close(replace->fd) != 0 && !status->fault) *status = {FILE_REPLACE_WRITE, errno};
  if (!status->fault && std::rename(replace->temp.c_str(), replace->target.c_str()) != 0)
    *status = {FILE_REPLACE_RENAME, errno};
  if (status->fault) {
    remove_temp(replace);
    delete replace;
    return false;
  }
  file_replace_pending_drop(replace->pending);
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
  if (!replace->in_place) remove_temp(replace);
  delete replace;
}
