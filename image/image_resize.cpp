// Resampling a picture to a new size with stb_image_resize's default filters.
#include <climits>
#include <cmath>

#include <stb/stb_image_resize.h>

#include "image/image.h"

// The resampler counts in int: a side whose row is wider than INT_MAX bytes cannot be given.
static bool image_resize_fits(uint32_t w, uint32_t h) {
  return static_cast<uint64_t>(w) * 4 <= INT_MAX && h <= INT_MAX;
}

image_s* image_resize(image_s* image, uint32_t a, int b) {
  if (!image || b < 0) {
    return nullptr;
  }
  uint32_t w = image->width;
  uint32_t h = image->height;
  uint32_t new_w = a;
  uint32_t new_h = static_cast<uint32_t>(b);
  if (b == 0) {
    uint32_t longer = w > h ? w : h;
    if (longer == 0) {
      return image_new(0, 0);
    }
    // The scale and the products are single precision; only the rounding (half away from
    // zero) happens in double. Changing either shifts sizes such as 3000 × 1000 → 341.
    float s = static_cast<float>(a) / static_cast<float>(longer);
    double rw = std::round(static_cast<double>(static_cast<float>(w) * s));
    double rh = std::round(static_cast<double>(static_cast<float>(h) * s));
    if (!(rw <= 4294967295.0) || !(rh <= 4294967295.0)) {
      return nullptr;
    }
    new_w = static_cast<uint32_t>(rw);
    new_h = static_cast<uint32_t>(rh);
  }

  image_s* result = image_new(new_w, new_h);
  if (!result) {
    return nullptr;
  }
  uint32_t* source = image_lock(image);
  uint32_t* target = image_lock(result);
  // An empty side has nothing to sample; the zero-filled picture is the answer. A failed
  // resampler (out of working memory) leaves it zero-filled too.
  if (w && h && new_w && new_h && image_resize_fits(w, h) && image_resize_fits(new_w, new_h)) {
    stbir_resize_uint8(reinterpret_cast<const unsigned char*>(source), static_cast<int>(w),
                       static_cast<int>(h), static_cast<int>(w * 4),
                       reinterpret_cast<unsigned char*>(target), static_cast<int>(new_w),
                       static_cast<int>(new_h), static_cast<int>(new_w * 4), 4);
  }
  image_unlock(result, true);
  image_unlock(image, false);
  return result;
}
