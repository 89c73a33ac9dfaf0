// simd: which vector instruction set the pixel kernels (edge tangent flow, line drawing,
// simulation tiles) run on. Chosen once from the processor at first use; every level computes
// the same bits, so the choice only changes speed.
#pragma once
#include <string>

enum simd_level {
  SIMD_SCALAR = 0,  // plain C++, any processor
  SIMD_SSE41 = 1,   // 4 lanes (x86-64 with SSE4.1)
  SIMD_AVX2 = 2,    // 8 lanes (x86-64 with AVX2)
  SIMD_AVX512 = 3,  // 16 lanes (x86-64 with AVX-512 F/DQ/BW/VL)
};

// ---- Choice ----------------------------------------------------------------------------
// The level in use: the best this processor and build have, lowered by VORNIX_SIMD
// (scalar, sse4.1, avx2, avx512) when that is set. Cheap; safe from any thread.
simd_level simd_active();
// The best level this processor and this build support.
simd_level simd_best();
// Uses level from now on (tests and benchmarks compare the paths). False, and nothing changes,
// when the processor lacks it. Call only while no kernel runs.
bool simd_force(simd_level level);

// ---- Names -----------------------------------------------------------------------------
// "scalar", "sse4.1", "avx2", "avx512".
const char* simd_name(simd_level level);
// The level of a name as simd_name gives it, in any case ("sse" is taken for "sse4.1");
// false when unknown.
bool simd_parse(const char* name, simd_level* level);
// The level VORNIX_SIMD's text asks for when the processor has at most best: best when text
// is null or empty, else that level, never above best. *note gets the sentence saying what
// was wrong with the text and what is used instead, or is cleared when nothing was.
simd_level simd_parse_setting(const char* text, simd_level best, std::string* note);
