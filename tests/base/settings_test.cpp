// The environment's settings: what each text of VORNIX_THREADS and VORNIX_SIMD gives and how a
// wrong one is put into words, instead of being ignored in silence.
#include <string>

#include <gtest/gtest.h>

#include "base/simd.h"
#include "base/task.h"

namespace {

// The note holds part, or is empty when part is.
void expect_note(const std::string& note, const char* part) {
  if (*part)
    EXPECT_NE(note.find(part), std::string::npos) << note;
  else
    EXPECT_EQ(note, "");
}

TEST(Settings, ThreadCountsAreWholeNumbersCappedPerCore) {
  struct case_s {
    const char* text;
    int cores;
    int usual;  // the pool's size without the setting
    int threads;
    const char* note;  // part of the note; empty when none is expected
  } cases[] = {
      {nullptr, 8, 7, 7, ""},
      {"", 8, 7, 7, ""},
      {"1", 8, 7, 1, ""},
      {"32", 8, 7, 32, ""},
      {"0", 8, 7, 7, "VORNIX_THREADS=0 asks for no threads at all; at least 1 is needed; using 7"},
      {"-1", 8, 7, 7, "VORNIX_THREADS=-1 is not a whole number of threads; using 7"},
      {"abc", 8, 7, 7, "VORNIX_THREADS=abc is not a whole number of threads; using 7"},
      {" 4", 8, 7, 7, "is not a whole number"},
      {"4x", 8, 7, 7, "is not a whole number"},
      {"2.5", 8, 7, 7, "is not a whole number"},
      {"33", 8, 7, 32,
       "VORNIX_THREADS=33 is more than 4 threads per processor core (8 cores); using 32"},
      {"1000", 2, 1, 8, "using 8"},
      {"99999999999999999999", 2, 1, 8, "is more than 4 threads"},
      {"5", 0, 0, 4, "using 4"},  // a machine that does not say: one core
      {"abc", 0, 0, 1, "using 1"},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    std::string note = "left from before";
    EXPECT_EQ(task_parse_thread_count(c.text, c.cores, c.usual, &note), c.threads);
    expect_note(note, c.note);
  }
}

TEST(Settings, VectorLevelsAreTakenInAnyCaseAndNeverAboveTheProcessor) {
  struct case_s {
    const char* text;
    simd_level best, level;
    const char* note;
  } cases[] = {
      {nullptr, SIMD_AVX2, SIMD_AVX2, ""},
      {"", SIMD_AVX2, SIMD_AVX2, ""},
      {"scalar", SIMD_AVX2, SIMD_SCALAR, ""},
      {"AVX2", SIMD_AVX512, SIMD_AVX2, ""},
      {"Sse4.1", SIMD_AVX2, SIMD_SSE41, ""},
      {"avx512", SIMD_AVX2, SIMD_AVX2,
       "VORNIX_SIMD=avx512: this processor has at most avx2, which is used instead"},
      {"bogus", SIMD_SSE41, SIMD_SSE41,
       "VORNIX_SIMD=bogus is not one of scalar, sse4.1, avx2, avx512 (upper or lower case); "
       "using sse4.1, the best this processor has"},
      {"avx", SIMD_AVX2, SIMD_AVX2, "is not one of"},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    std::string note = "left from before";
    EXPECT_EQ(simd_parse_setting(c.text, c.best, &note), c.level);
    expect_note(note, c.note);
  }
}

}  // namespace
