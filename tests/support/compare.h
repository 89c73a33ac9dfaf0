// Checks of what the code made against what it must make: planes of numbers bit for bit, as
// the vector levels must match the scalar code (NaNs and signed zeros included), and picture
// sizes. A failure says where and what differs.
#pragma once
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"

// The picture is w × h; the failure gives the size it has.
inline ::testing::AssertionResult test_size_is(const image_s* image, uint32_t w, uint32_t h) {
  if (!image) return ::testing::AssertionFailure() << "no picture, expected " << w << " x " << h;
  const uint32_t iw = image_width(image), ih = image_height(image);
  if (iw == w && ih == h) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << iw << " x " << ih << ", expected " << w << " x " << h;
}

// got and want hold planes of width × height values one after another; plane_names, when
// given, names them in order. height 0 takes all the values as one plane.
template <class T>
::testing::AssertionResult test_same_bits(const std::vector<T>& got, const std::vector<T>& want,
                                          int width, int height = 0,
                                          std::initializer_list<const char*> plane_names = {}) {
  if (got.size() != want.size())
    return ::testing::AssertionFailure() << got.size() << " values, expected " << want.size();
  const size_t w = static_cast<size_t>(width);
  const size_t plane = height > 0 ? w * static_cast<size_t>(height) : got.size();
  for (size_t i = 0; i < got.size(); i++) {
    if (std::memcmp(&got[i], &want[i], sizeof(T)) == 0) continue;
    ::testing::AssertionResult failure = ::testing::AssertionFailure();
    if (plane_names.size() > i / plane) failure << plane_names.begin()[i / plane] << " ";
    failure << "at (" << i % plane % w << ", " << i % plane / w << ") is ";
    if constexpr (std::is_floating_point_v<T>) {
      failure << got[i] << ", expected " << want[i];
    } else {
      char text[48];
      snprintf(text, sizeof text, "0x%08llx, expected 0x%08llx",
               static_cast<unsigned long long>(got[i]), static_cast<unsigned long long>(want[i]));
      failure << text;
    }
    return failure;
  }
  return ::testing::AssertionSuccess();
}
