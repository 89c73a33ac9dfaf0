// The save dialog on Linux: the desktop's own file chooser, run as a child program (zenity,
// else kdialog) with an argument vector, never through a shell, its answer read from a pipe.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <SDL.h>
#include <SDL_syswm.h>
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/dialog.h"

extern char** environ;

// The owner's X window id, not its SDL record: a stale number is harmless to a dialog,
// a stale pointer would not be.
static unsigned long dialog_owner_xid = 0;

void dialog_owner_set(void* window) {
  dialog_owner_xid = 0;
  if (!window) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(static_cast<SDL_Window*>(window), &info) &&
      info.subsystem == SDL_SYSWM_X11)
    dialog_owner_xid = static_cast<unsigned long>(info.info.x11.window);
}

// Runs argv[0] found on PATH with stdout into a pipe and stderr to /dev/null. Returns
// -1 when the program does not exist, else its exit status (or 255 when it did not exit).
static int dialog_spawn(const std::vector<std::string>& args, std::string* out) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return 255;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (rc != 0) {
    close(fds[0]);
    return (rc == ENOENT || rc == EACCES) ? -1 : 255;
  }

  char chunk[512];
  for (;;) {
    ssize_t n = read(fds[0], chunk, sizeof chunk);
    if (n > 0) {
      out->append(chunk, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;
    }
  }
  close(fds[0]);

  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
  return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

// The name as chosen, with ".ext" added when its last path component has no extension.
static std::string dialog_with_extension(std::string path, const char* ext) {
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!name.empty() && name.find('.') == std::string::npos && ext && *ext) {
    path += '.';
    path += ext;
  }
  return path;
}

bool save_file_dialog(const char* title, const char* ext, int size, char* buffer) {
  if (size > 0) buffer[0] = '\0';
  save_file_dialog_failure_set(nullptr);
  std::string pattern = std::string("*.") + ext;

  // The first filter is the one shown at first; "All" lists every file.
  std::vector<std::string> zenity = {"zenity", "--file-selection", "--save",
                                     "--file-filter=" + pattern + " | " + pattern,
                                     "--file-filter=All | *"};
  std::vector<std::string> kdialog = {"kdialog"};
  if (dialog_owner_xid) kdialog.push_back("--attach=" + std::to_string(dialog_owner_xid));
  char cwd[4096];
  std::string start = getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : std::string("./");
  kdialog.insert(kdialog.end(), {"--getsavefilename", start, pattern + "|" + pattern + "\n*|All"});

  std::string out;
  int status = dialog_spawn(zenity, &out);
  if (status < 0) status = dialog_spawn(kdialog, &out);
  if (status < 0) {
    fprintf(stderr,
            "No save dialog available: install zenity (or kdialog) to save pictures "
            "from the window.\n");
    save_file_dialog_failure_set("No save dialog: install zenity or kdialog");
    return false;
  }
  if (status != 0) return false;  // cancelled

  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  if (out.empty()) return false;
  std::string path = dialog_with_extension(out, ext);
  if (size <= 0 || path.size() >= static_cast<size_t>(size)) {
    fprintf(stderr, "The chosen path is longer than %d characters; the picture was not saved.\n",
            size > 0 ? size - 1 : 0);
    save_file_dialog_failure_set("Not saved: the chosen path is too long");
    return false;
  }
  memcpy(buffer, path.c_str(), path.size() + 1);
  (void)title;  // the dialog keeps the desktop's own title
  return true;
}
