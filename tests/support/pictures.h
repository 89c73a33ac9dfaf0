// Pictures made for tests: from a function of the pixel position, grey levels, and fixed
// pseudo-random noise, so that every run and every test program sees the same pixels.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "image/image.h"

// The colour word of the pixel at (x, y).
using test_pixel_fn = std::function<uint32_t(int x, int y)>;

// A new w × h picture whose pixels fn gives.
inline image_s* test_picture(int w, int h, const test_pixel_fn& fn) {
  image_s* image = image_new(static_cast<uint32_t>(w), static_cast<uint32_t>(h));
  uint32_t* p = image_lock(image);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[y * w + x] = fn(x, y);
  image_unlock(image, true);
  return image;
}

// The picture's words, rows top first, taking the caller's reference; none for no picture.
inline std::vector<uint32_t> test_take_words(image_s* image) {
  if (!image) return {};
  const uint32_t* p = image_lock(image);
  std::vector<uint32_t> words(p, p + static_cast<size_t>(image_width(image)) * image_height(image));
  image_unlock(image, false);
  image_release(image);
  return words;
}

// The opaque grey of level v (taken modulo 256).
inline uint32_t test_grey(int v) {
  uint32_t b = static_cast<uint32_t>(v) & 0xFF;
  return 0xFF000000u | b << 16 | b << 8 | b;
}

// An opaque colour word that looks random, fixed by the position and the seed.
inline uint32_t test_noise(int x, int y, uint32_t seed) {
  uint32_t v = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^
               seed * 83492791u;
  v ^= v >> 13;
  v *= 0x5bd1e995u;
  v ^= v >> 15;
  return 0xFF000000u | (v & 0xFFFFFF);
}

// A well-mixed 32-bit hash: neighbouring keys give unrelated values.
inline uint32_t test_hash(uint32_t v) {
  v ^= v >> 16;
  v *= 0x7feb352du;
  v ^= v >> 15;
  v *= 0x846ca68bu;
  v ^= v >> 16;
  return v;
}

// A value in [0, 1) that looks random, fixed by the key. Callers spread their streams apart
// with keys like index × stride + salt.
inline float test_unit_noise(uint32_t key) {
  return static_cast<float>(test_hash(key) & 0xFFFFFF) / 16777216.0f;
}
