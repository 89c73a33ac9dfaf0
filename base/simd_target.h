// The instruction set of a vector kernel's file, named once for both compilers: GCC takes it
// for the rest of the file, clang (the fuzz build) only per function, so it is pushed onto
// every function that follows and popped at the file's end. Put SIMD_TARGET_BEGIN after the
// system headers and before base/simd_vec.h, and SIMD_TARGET_END after the last function.
#pragma once

#define SIMD_TARGET_PRAGMA(text) _Pragma(#text)
#if defined(__clang__)
#define SIMD_TARGET_BEGIN(isa) \
  SIMD_TARGET_PRAGMA(clang attribute push(__attribute__((target(isa))), apply_to = function))
#define SIMD_TARGET_END SIMD_TARGET_PRAGMA(clang attribute pop)
#else
#define SIMD_TARGET_BEGIN(isa) SIMD_TARGET_PRAGMA(GCC target(isa))
#define SIMD_TARGET_END
#endif
