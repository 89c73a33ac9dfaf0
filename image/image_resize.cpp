// Resampling a picture to a new size with stb_image_resize's default filters.
#include <climits>
#include <cmath>

#include <stb/stb_image_resize.h>

#include "image/image.h"

// The resampler counts in int: a side whose row is wider than INT_MAX bytes cannot be given.
static bool image_resize_fits(uint32_t w, uint32_t h) {
  return static_cast<uint64_t>(w) * 4 <= INT_MAX && h <= INT_MAX;
}

bool image_fit_size(uint32_t w, uint32_t h, uint32_t a, uint32_t* new_w, uint32_t* new_h) {
  uint32_t longer = w > h ? w : h;
  if (longer == 0) {
    *new_w = 0;
    *new_h = 0;
    return true;
  }
  // The scale and the products are single precision; only the rounding (half away from
  // zero) happens in double. Changing either shifts sizes such as 3000 × 1000 → 341.
  float s = static_cast<float>(a) / static_cast<float>(longer);
  double rw = std::round(static_cast<double>(static_cast<float>(w) * s));
  double rh = std::round(static_cast<double>(static_cast<float>(h) * s));
  if (!(rw <= 4294967295.0) || !(rh <= 4294967295.0)) {
    return false;
  }
  // A side that rounds to nothing would leave no picture to work on; one pixel keeps the
  // strip, and changes no size that was not empty.
  *new_w = w && a && rw < 1.0 ? 1 : static_cast<uint32_t>(rw);
  *new_h = h && a && rh < 1.0 ? 1 : static_cast<uint32_t>(rh);
  return true;
}

bool image_reduced_size(uint32_t w, uint32_t h, uint32_t max_side, uint32_t* work_w,
                        uint32_t* work_h) {
  *work_w = w;
  *work_h = h;
  if (max_side == 0 || (w <= max_side && h <= max_side)) {
    return false;
  }
  // Fitting to a limit below the longer side never grows a side past 32 bits.
  image_fit_size(w, h, max_side, work_w, work_h);
  return true;
}

image_s* image_reduce(image_s* picture, uint32_t max_side, bool* reduced) {
  uint32_t w = 0, h = 0;
  *reduced = picture && image_reduced_size(picture->width, picture->height, max_side, &w, &h);
  if (!*reduced) {
    return picture;
  }
  image_s* smaller = image_resize(picture, max_side, 0);
  image_release(picture);
  return smaller;
}

image_s* image_resize(image_s* image, uint32_t a, int b) {
  if (!image || b < 0) {
    return nullptr;
  }
  uint32_t w = image->width;
  uint32_t h = image->height;
  uint32_t new_w = a;
  uint32_t new_h = static_cast<uint32_t>(b);
  if (b == 0 && !image_fit_size(w, h, a, &new_w, &new_h)) {
    return nullptr;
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
