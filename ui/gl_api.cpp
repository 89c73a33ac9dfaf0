// Filling the GL function table where libepoxy is not built; with libepoxy, nothing to do.
#include "ui/gl_api.h"

#include "base/debug.h"

#ifdef VORNIX_GL_LOADER

gl_api_s gl_api;

bool gl_api_load(gl_api_get_fn get) {
  gl_api_s loaded{};
#define GL_API_LOAD(type, name)                                    \
  loaded.name = reinterpret_cast<type>(get("gl" #name));           \
  if (!loaded.name) {                                              \
    debug_print("OpenGL function gl%s is not available\n", #name); \
    return false;                                                  \
  }
  GL_API_FUNCTIONS(GL_API_LOAD)
#undef GL_API_LOAD
  // Published whole or not at all: a half-filled table would fail far from here.
  gl_api = loaded;
  return true;
}

#else

bool gl_api_load(gl_api_get_fn) { return true; }

#endif
