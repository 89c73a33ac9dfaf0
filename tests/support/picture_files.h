// Picture files in tests: the sample pictures and what a program wrote, decoded through
// formats/image_io.h as the programs decode them into bytes in file order, and the header of a
// PNG too large to make.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/image.h"

#include "formats/image_io.h"

// The path of a picture in the samples folder.
inline std::string test_sample(const char* name) {
  return std::string(VORNIX_SAMPLES_DIR) + "/" + name;
}

// A PNG file that is only a signature and a header chunk stating the given size and colour
// type (0 grey, 6 RGBA): what a reader sees first of a picture too large to make.
inline std::string test_png_header(uint32_t width, uint32_t height, unsigned char colour_type) {
  auto be32 = [](uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  };
  std::string chunk = "IHDR" + be32(width) + be32(height);
  chunk += std::string{8, char(colour_type), 0, 0, 0};
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : chunk) {
    crc ^= c;
    for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return std::string("\x89PNG\r\n\x1a\n", 8) + be32(13) + chunk + be32(~crc);
}

// A decoded picture as R, G, B, A bytes, rows top first; 0 × 0 and no bytes when the file
// could not be decoded.
struct test_rgba_s {
  int width = 0, height = 0;
  std::vector<unsigned char> rgba;
};

inline test_rgba_s test_load_rgba(const std::string& path) {
  test_rgba_s p;
  image_s* image = image_load(path.c_str(), IMAGE_LOAD_ANY_SIZE, nullptr);
  if (!image) return p;
  p.width = static_cast<int>(image_width(image));
  p.height = static_cast<int>(image_height(image));
  const uint32_t* words = image_lock(image);
  size_t count = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
  p.rgba.resize(count * 4);
  for (size_t i = 0; i < count; ++i) {
    uint32_t c = words[i];
    p.rgba[i * 4 + 0] = static_cast<unsigned char>(c >> 16);
    p.rgba[i * 4 + 1] = static_cast<unsigned char>(c >> 8);
    p.rgba[i * 4 + 2] = static_cast<unsigned char>(c);
    p.rgba[i * 4 + 3] = static_cast<unsigned char>(c >> 24);
  }
  image_unlock(image, false);
  image_release(image);
  return p;
}
