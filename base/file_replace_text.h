// What file_replace reports, in the user's words: one sentence naming the file, for every
// program and writer that replaces files through it.
#pragma once
#include <string>

#include "base/file_replace.h"

// strerror's text for the errors users meet, in the program's lower-case style.
std::string file_error_text(int err);
// "the current folder" or "the folder 'a/b'": the folder path's file lies in.
std::string file_folder_text(const std::string& path);
// Why the file at path could not be replaced (or a file made beside target, what the path's
// symbolic links name).
std::string file_replace_text(const std::string& path, const std::string& target,
                              const file_replace_status_s& status);
// Why file_replace_begin(path) refused, worded as file_replace_text does: the target its links
// name is looked up again, as the begin call does not hand it back when it fails.
std::string file_replace_begin_text(const std::string& path, const file_replace_status_s& status);
