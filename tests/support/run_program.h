// For the tests that run the built `vornix` program as a user would, through the shell, and
// judge it from the outside: its exit status, what it printed and the files it left.
#pragma once
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/wait.h>

#include "support/file_bytes.h"

inline const std::string TEST_VORNIX = VORNIX_BINARY_DIR "/app/vornix";

// s as one word for the shell, whatever it holds.
inline std::string test_quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Whether a program of that name is on the PATH.
inline bool have_program(const char* name) {
  std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
  return std::system(command.c_str()) == 0;
}

struct test_run_s {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out, err;
};

// Runs a shell command line with its stdout and stderr caught in files in dir, which are
// gone again when this returns.
inline test_run_s test_run(const std::string& command, const std::filesystem::path& dir) {
  std::filesystem::path out = dir / ".stdout", err = dir / ".stderr";
  std::string line = command + " >" + test_quote(out.string()) + " 2>" + test_quote(err.string());
  int raw = std::system(line.c_str());
  test_run_s r;
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = test_read_file(out);
  r.err = test_read_file(err);
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}
