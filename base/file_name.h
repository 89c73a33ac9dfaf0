// file_name: opening, examining and removing files by a UTF-8 name. On Linux these are the C
// library's own calls; on Windows the wide ones, so a name of any script works, and a name
// longer than the system's 260-character limit is made absolute and given the "\\?\" prefix
// that lifts the limit (a manifest's longPathAware needs a system setting the user may not have
// made, and Wine, which has no such limit, cannot show it working; the prefix works everywhere).
#pragma once
#include <cstdio>
#include <string>

#include <sys/stat.h>

// fopen: null with errno set on failure.
FILE* file_open(const std::string& path, const char* mode);
// stat: 0, or -1 with errno set. On Windows the size is clamped to what struct stat holds.
int file_stat(const std::string& path, struct stat* st);
// remove: 0, or -1 with errno set.
int file_remove(const std::string& path);

#ifdef _WIN32
// The name as the wide file functions take it: unchanged when short, else absolute with the
// "\\?\" (or "\\?\UNC\") prefix.
std::wstring file_name_system(const std::string& path);
#endif
