// Setting and clearing environment variables in a test, on POSIX and on Windows alike.
#pragma once
#include <cstdlib>
#include <string>

inline void test_setenv(const char* name, const std::string& value) {
#ifdef _WIN32
  _putenv_s(name, value.c_str());
#else
  setenv(name, value.c_str(), 1);
#endif
}

inline void test_unsetenv(const char* name) {
#ifdef _WIN32
  _putenv_s(name, "");  // an empty value removes the variable on Windows
#else
  unsetenv(name);
#endif
}

// Sets a variable for the life of the record and puts back what was there before.
struct test_env_s {
  const char* name;
  bool had;
  std::string saved;
  test_env_s(const char* variable, const std::string& value) : name(variable) {
    const char* old = std::getenv(variable);
    had = old != nullptr;
    if (old) saved = old;
    test_setenv(variable, value);
  }
  ~test_env_s() {
    if (had)
      test_setenv(name, saved);
    else
      test_unsetenv(name);
  }
  test_env_s(const test_env_s&) = delete;
  test_env_s& operator=(const test_env_s&) = delete;
};
