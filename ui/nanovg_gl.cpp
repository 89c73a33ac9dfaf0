// The one instance of NanoVG's OpenGL 3 back end. GL entry points come from gl_api.h, which
// must be seen before the back end's GL calls; the back end's diagnostics (shader errors, GL
// errors under the debug flag) go to the program's debug log instead of standard output.
#include <cstdio>

#include "base/debug.h"
#include "ui/gl_api.h"

#include "nanovg.h"

#define NANOVG_GL3_IMPLEMENTATION
#define printf debug_print
#include "nanovg_gl.h"
#undef printf
