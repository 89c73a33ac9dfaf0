// For the tests that compare every vector level with the scalar code: whatever level a test
// forces, the one in use before it is back when the test ends, pass or fail.
#pragma once
#include "base/simd.h"

struct simd_guard_s {
  simd_level saved = simd_active();
  simd_guard_s() = default;
  simd_guard_s(const simd_guard_s&) = delete;
  simd_guard_s& operator=(const simd_guard_s&) = delete;
  ~simd_guard_s() { simd_force(saved); }
};
