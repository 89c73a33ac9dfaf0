// Loading a module on Linux: dlopen, and the resource lookup the module exports.
#include <cerrno>
#include <climits>
#include <cstring>

#include <dlfcn.h>
#include <unistd.h>

#include "editor/editor_library.h"
#include "filterapi/pi_resources.h"

// Opens a shared object and keeps two things about it: the handle from dlopen and the resource
// lookup found in it, which may be null. Symbol and resource calls go through these two fields, so
// they need a library that is open, and closing it also frees the struct.
struct editor_library_s {
  void* handle;
  pi_resource_fn resource;
};

editor_library_s* editor_library_open(const std::string& path, std::string* error) {
  // A bare name would make dlopen search the library path instead of the folder.
  std::string open_path = path.find('/') == std::string::npos ? "./" + path : path;
  if (access(open_path.c_str(), R_OK) != 0) {
    if (error) *error = "cannot read the filter module " + path + ": " + std::strerror(errno);
    return nullptr;
  }
  // Unmapped again by editor_library_close, as editors unload a module after every run.
  void* handle = dlopen(open_path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    // dlerror clears its message when read, so one call's result is kept for both the null test
    // and the text.
    const char* why = dlerror();
    if (error)
      *error = "cannot load the filter module " + path + ": " + (why ? why : "unknown error");
    return nullptr;
  }
  // A null result is no failure here: the module still opens, and editor_library_has_resources
  // then answers false.
  auto resource = reinterpret_cast<pi_resource_fn>(dlsym(handle, PI_RESOURCE_SYMBOL));
  return new editor_library_s{handle, resource};
}

void editor_library_close(editor_library_s* library) {
  if (!library) return;
  dlclose(library->handle);
  delete library;
}

void* editor_library_symbol(editor_library_s* library, const char* name) {
  return dlsym(library->handle, name);
}

bool editor_library_has_resources(editor_library_s* library) {
  return library->resource != nullptr;
}

void* editor_library_native(editor_library_s* library) { return library->handle; }

const uint8_t* editor_library_resource(editor_library_s* library, uint32_t type, int32_t id,
                                       uint32_t* size) {
  *size = 0;
  return library->resource ? library->resource(type, id, size) : nullptr;
}

std::string editor_library_program_folder() {
  char buffer[PATH_MAX];
  // readlink adds no terminator, so one byte of the buffer stays free for the zero written below.
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return ".";
  buffer[n] = 0;
  std::string path(buffer);
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool editor_library_readable(const std::string& path) { return access(path.c_str(), R_OK) == 0; }
