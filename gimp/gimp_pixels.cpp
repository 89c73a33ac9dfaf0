// Interleaved drawable components to colour words and back, one pixel at a time.
#include "gimp/gimp_pixels.h"

bool gimp_pixels_supported(int channels) { return channels >= 1 && channels <= 4; }

void gimp_pixels_unpack(const uint8_t* bytes, int channels, size_t count, uint32_t* words) {
  for (size_t i = 0; i < count; ++i, bytes += channels) {
    uint32_t red = bytes[0], green = bytes[0], blue = bytes[0], alpha = 255;
    if (channels == 2) alpha = bytes[1];
    if (channels >= 3) {
      green = bytes[1];
      blue = bytes[2];
    }
    if (channels == 4) alpha = bytes[3];
    words[i] = alpha << 24 | red << 16 | green << 8 | blue;
  }
}

// Where a layout keeps alpha: the last component of 2 and 4; none for 1 and 3.
static bool pixels_alpha_at(int channels, int* at) {
  *at = channels - 1;
  return channels == 2 || channels == 4;
}

void gimp_pixels_pack(const uint32_t* words, size_t count, int channels, uint8_t* bytes,
                      bool with_alpha) {
  int alpha = 0;
  with_alpha = with_alpha && pixels_alpha_at(channels, &alpha);
  for (size_t i = 0; i < count; ++i, bytes += channels) {
    const uint32_t c = words[i];
    bytes[0] = uint8_t(c >> 16);
    if (channels >= 3) {
      bytes[1] = uint8_t(c >> 8);
      bytes[2] = uint8_t(c);
    }
    if (with_alpha) bytes[alpha] = uint8_t(c >> 24);
  }
}

void gimp_pixels_pack_float(const uint32_t* words, size_t count, int channels, float* values,
                            bool with_alpha) {
  int alpha = 0;
  with_alpha = with_alpha && pixels_alpha_at(channels, &alpha);
  for (size_t i = 0; i < count; ++i, values += channels) {
    const uint32_t c = words[i];
    // k / 255 converts back to the byte k exactly, should GEGL store bytes after all.
    values[0] = float(uint8_t(c >> 16)) / 255.0f;
    if (channels >= 3) {
      values[1] = float(uint8_t(c >> 8)) / 255.0f;
      values[2] = float(uint8_t(c)) / 255.0f;
    }
    if (with_alpha) values[alpha] = float(uint8_t(c >> 24)) / 255.0f;
  }
}
