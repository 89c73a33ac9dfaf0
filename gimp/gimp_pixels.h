// Pixels between a drawable's interleaved components and colour words (0xAARRGGBB, see
// image/image.h). A drawable has 1 (grey), 2 (grey, alpha), 3 (red, green, blue) or 4 (red,
// green, blue, alpha) components per pixel, in that order; they are read as bytes and
// written as bytes or floats.
#pragma once
#include <cstddef>
#include <cstdint>

// Whether the plug-in reads and writes drawables of that many bytes per pixel.
bool gimp_pixels_supported(int channels);
// count pixels of bytes into words: grey is spread over red, green and blue, and a pixel without
// alpha is opaque, so a picture reads as the same file decoded by `vornix grow` would.
void gimp_pixels_unpack(const uint8_t* bytes, int channels, size_t count, uint32_t* words);
// count words into the colour bytes of count pixels; alpha bytes are left as they are unless
// with_alpha, when they take the words' alpha. Grey takes the red byte: the grey pattern has
// red, green and blue all equal (a coloured result on a grey layer keeps its red).
void gimp_pixels_pack(const uint32_t* words, size_t count, int channels, uint8_t* bytes,
                      bool with_alpha = false);
// The same into floats (0 … 1, as GEGL keeps components of more than 8 bits), so that a
// drawable of any precision keeps its own alpha.
void gimp_pixels_pack_float(const uint32_t* words, size_t count, int channels, float* values,
                            bool with_alpha = false);
