// PNG encoding of a picture (RGBA, 8 bits per channel) and writing it to a file.
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <stb/stb_image_write.h>

#include "image/image.h"

// libstb exports the in-memory encoder but its header declares it only inside the
// implementation section.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                                 int x, int y, int n, int* out_len);

unsigned char* image_encode_png(const image_s* image, uint32_t* out_length) {
  if (out_length) {
    *out_length = 0;
  }
  if (!image) {
    return nullptr;
  }
  uint64_t w = image->width;
  uint64_t h = image->height;
  uint64_t bytes = w * h * 4;
  // The encoder sizes its filter buffer as (row bytes + 1) × rows in int; anything larger
  // would wrap inside it, so such pictures are refused rather than encoded into garbage.
  if (bytes > 0xFFFFFFFFull || (w * 4 + 1) * h > INT_MAX) {
    return nullptr;
  }
  unsigned char* rgba = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
  if (!rgba) {
    return nullptr;
  }
  // Read without locking: writing a file is not a change the listeners need to hear of.
  const uint32_t* words = image->pixels;
  for (uint64_t i = 0; i < w * h; ++i) {
    uint32_t c = words[i];
    unsigned char* p = rgba + i * 4;
    p[0] = static_cast<unsigned char>(c >> 16);
    p[1] = static_cast<unsigned char>(c >> 8);
    p[2] = static_cast<unsigned char>(c);
    p[3] = static_cast<unsigned char>(c >> 24);
  }
  int length = 0;
  unsigned char* png = stbi_write_png_to_mem(rgba, static_cast<int>(w * 4), static_cast<int>(w),
                                             static_cast<int>(h), 4, &length);
  std::free(rgba);
  if (png && out_length) {
    *out_length = length > 0 ? static_cast<uint32_t>(length) : 0;
  }
  return png;
}

bool image_save_png(const image_s* image, const char* path) {
  if (!path) {
    return false;
  }
  FILE* file = std::fopen(path, "wb");
  if (!file) {
    return false;
  }
  uint32_t length = 0;
  unsigned char* png = image_encode_png(image, &length);
  bool ok = png && length > 0 && std::fwrite(png, 1, length, file) == length;
  std::free(png);
  if (std::fclose(file) != 0) {
    ok = false;
  }
  // A file that holds no picture, or half of one, is not left behind as if it were saved.
  if (!ok) {
    std::remove(path);
  }
  return ok;
}
