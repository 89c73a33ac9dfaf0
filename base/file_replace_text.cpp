// The sentences for file_replace's faults and the system's errors.
#include "base/file_replace_text.h"

#include <cctype>
#include <cerrno>
#include <cstring>

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

}  // namespace

// Codes the switch does not list get the C library's own text. The result is a fragment without a
// full stop, since the sentences below put it after a colon or in brackets.
std::string file_error_text(int err) {
  switch (err) {
    case ENOENT: return "no such file";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "no space left on the device";
#ifdef EDQUOT
    // The case stands under #ifdef because not every platform defines this code.
    case EDQUOT: return "disk quota exceeded";
#endif
    case EROFS: return "the file system is read-only";
    case ENAMETOOLONG: return "the name is too long";
    case ENOTDIR: return "a part of the path is not a folder";
    case EISDIR: return "it is a folder";
    case ENOMEM: return "not enough memory";
    case EPIPE: return "the program reading it has stopped (broken pipe)";
    default: {
      std::string text = std::strerror(err);
      // tolower is undefined for negative values other than EOF, and a plain char holding a
      // non-ASCII byte can be negative, hence the cast.
      if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

std::string file_folder_text(const std::string& path) {
  std::string folder = file_replace_folder(path);
  return folder == "." ? "the current folder" : "the folder " + quoted(folder);
}

// path is quoted in each sentence; target only decides which folder is named, so behind a symbolic
// link the user reads of the folder the link leads to.
std::string file_replace_text(const std::string& path, const std::string& target,
                              const file_replace_status_s& status) {
  switch (status.fault) {
    case FILE_REPLACE_IS_FOLDER:
      return quoted(path) + " is a folder; give a file name for the output";
    case FILE_REPLACE_NO_FOLDER:
      return "cannot write " + quoted(path) + ": " + file_folder_text(target) + " does not exist";
    case FILE_REPLACE_CREATE:
      // Creating a file needs permission on the folder, not on the file in it, so this wording
      // points there. ENOSPC, say, goes on to the general form and ends in "(no space left on the
      // device)".
      if (status.error == EACCES || status.error == EPERM)
        return "cannot write " + quoted(path) + ": no permission to write into " +
               file_folder_text(target);
      return "cannot write " + quoted(path) + ": files cannot be created in " +
             file_folder_text(target) + " (" + file_error_text(status.error) + ")";
    case FILE_REPLACE_RENAME:
      return "cannot replace " + quoted(path) + ": " + file_error_text(status.error);
    case FILE_REPLACE_DEVICE:
      return quoted(path) + " is a disk device, which vornix never writes into; give a file name " +
             "for the output";
    case FILE_REPLACE_SOCKET:
      return quoted(path) + " is a socket or another special file, not a file; give a file " +
             "name for the output";
    case FILE_REPLACE_TERMINAL:
      return "will not write a picture into the terminal " + quoted(path) +
             ": redirect the output into a file or pipe, or name a file";
    case FILE_REPLACE_OPEN:
      return "cannot open " + quoted(path) + " for writing: " + file_error_text(status.error);
    // Faults without a sentence of their own, such as FILE_REPLACE_WRITE, rest on status.error
    // alone.
    default: return "cannot write " + quoted(path) + ": " + file_error_text(status.error);
  }
}

std::string file_replace_begin_text(const std::string& path, const file_replace_status_s& status) {
  file_replace_plan_s plan;
  // The second lookup reports into its own status, so the fault being worded stays as the caller
  // passed it.
  file_replace_status_s ignored;
  file_replace_plan(path, &plan, &ignored);
  return file_replace_text(path, plan.target, status);
}
