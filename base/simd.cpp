// The vector level in use: probed once from the processor, lowered by VORNIX_SIMD, forced by
// tests and benchmarks.
#include "base/simd.h"

#include <atomic>
#include <cctype>
#include <cstdlib>

#include "base/debug.h"

// -1 until the first query; then the level in use.
static std::atomic<int> simd_current{-1};

// Tests from the highest level down, so the first match is the best; builds for anything but
// x86-64 have only scalar.
simd_level simd_best() {
#if defined(__x86_64__)
  __builtin_cpu_init();
  // All four parts are needed: a processor with AVX-512F but not VL, say, falls through to the
  // AVX2 test.
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512vl"))
    return SIMD_AVX512;
  if (__builtin_cpu_supports("avx2")) return SIMD_AVX2;
  if (__builtin_cpu_supports("sse4.1")) return SIMD_SSE41;
#endif
  return SIMD_SCALAR;
}

const char* simd_name(simd_level level) {
  switch (level) {
    case SIMD_SSE41: return "sse4.1";
    case SIMD_AVX2: return "avx2";
    case SIMD_AVX512: return "avx512";
    default: return "scalar";
  }
}

bool simd_parse(const char* name, simd_level* level) {
  static const struct {
    const char* name;
    simd_level level;
  } names[] = {{"scalar", SIMD_SCALAR},
               {"sse4.1", SIMD_SSE41},
               {"sse", SIMD_SSE41},
               {"avx2", SIMD_AVX2},
               {"avx512", SIMD_AVX512}};
  if (!name) return false;
  // "AVX2" as the processor's documentation spells it.
  const auto same = [](const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
      if (std::tolower(static_cast<unsigned char>(*a)) != *b) return false;
    return *a == *b;
  };
  for (const auto& n : names) {
    if (same(name, n.name)) {
      *level = n.level;
      return true;
    }
  }
  return false;
}

simd_level simd_parse_setting(const char* text, simd_level best, std::string* note) {
  note->clear();
  if (!text || !*text) return best;
  simd_level level;
  if (!simd_parse(text, &level)) {
    *note = std::string("VORNIX_SIMD=") + text +
            " is not one of scalar, sse4.1, avx2, avx512 (upper or lower case); using " +
            simd_name(best) + ", the best this processor has";
    return best;
  }
  if (level > best) {
    *note = std::string("VORNIX_SIMD=") + text + ": this processor has at most " + simd_name(best) +
            ", which is used instead";
    return best;
  }
  return level;
}

// Said once per process: a module reads the setting again at every call.
static std::atomic<bool> simd_setting_said{false};

// The processor's best, lowered (never raised) by VORNIX_SIMD.
static simd_level simd_initial() {
  std::string note;
  simd_level level = simd_parse_setting(std::getenv("VORNIX_SIMD"), simd_best(), &note);
  if (!note.empty()) debug_setting_note(&simd_setting_said, "%s", note.c_str());
  return level;
}

// Relaxed order is enough, as the level is the only data passed between threads through this
// variable.
simd_level simd_active() {
  int level = simd_current.load(std::memory_order_relaxed);
  if (level < 0) {
    // Two threads racing here compute the same value.
    level = simd_initial();
    simd_current.store(level, std::memory_order_relaxed);
  }
  return static_cast<simd_level>(level);
}

// The limit is the processor's best, not VORNIX_SIMD, so this can go above what the variable
// allows. When called before the first query, it also keeps simd_active from reading the variable
// at all.
bool simd_force(simd_level level) {
  if (level < SIMD_SCALAR || level > simd_best()) return false;
  simd_current.store(level, std::memory_order_relaxed);
  return true;
}
