// Pictures out of and into GEGL buffers in bands of rows, so that memory beside the picture
// stays small and the progress bar moves.
#include "gimp/gimp_region.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "gimp/gimp_pixels.h"

// Moves a rectangle between a GEGL buffer and a picture through one reusable band of 64 rows. Both
// directions first derive a working format from the buffer's own, and an unsupported one ends the
// call before any pixel moves. Reading unpacks each band into the locked picture. Writing fetches
// the source's band, replaces its colour and stores it in the target, as bytes or floats depending
// on the target's format. The picture is unlocked once the bands are done, and a successful write
// then flushes the target.
static constexpr int32_t REGION_BAND_ROWS = 64;

static void region_report(progress_fn progress, void* user, float done) {
  if (progress) progress(user, done);
}

// like's kind of format (grey or RGB, alpha or not, colour space) with perceptual
// components of the given type; null when like is neither grey nor RGB.
static const Babl* region_format(const Babl* like, const char* type) {
  if (!like || babl_format_is_palette(like)) return nullptr;
  const int components = babl_format_get_n_components(like);
  const bool alpha = babl_format_has_alpha(like) != 0;
  const int model = babl_get_model_flags(babl_format_get_model(like));
  std::string name;
  // The component count must match the model exactly: grey with alpha needs 1 + 1 = 2, RGB without
  // alpha 3 + 0 = 3. Anything else gets no format, since the pixel packing knows only these four
  // layouts.
  if ((model & BABL_MODEL_FLAG_GRAY) && components == 1 + int(alpha))
    name = alpha ? "Y'A " : "Y' ";
  else if ((model & BABL_MODEL_FLAG_RGB) && components == 3 + int(alpha))
    name = alpha ? "R'G'B'A " : "R'G'B' ";
  else
    return nullptr;
  // babl hands out one pointer per format, so the result can be compared with a buffer's format by
  // address.
  return babl_format_with_space((name + type).c_str(), babl_format_get_space(like));
}

bool gimp_region_supported(const Babl* format) { return region_format(format, "u8") != nullptr; }

image_s* gimp_region_read(GeglBuffer* buffer, const gimp_region_s& region, progress_fn progress,
                          void* user) {
  const Babl* format = region_format(gegl_buffer_get_format(buffer), "u8");
  if (!format || region.width < 0 || region.height < 0) return nullptr;
  const int channels = babl_format_get_n_components(format);
  image_s* picture = image_new(uint32_t(region.width), uint32_t(region.height));
  if (!picture) return nullptr;
  std::vector<uint8_t> band;
  try {
    // Widening the width first keeps the product out of 32-bit arithmetic. The band holds 64 full
    // rows even when the region is shorter.
    band.resize(size_t(region.width) * REGION_BAND_ROWS * size_t(channels));
  } catch (const std::bad_alloc&) {
    image_release(picture);
    return nullptr;
  }
  uint32_t* words = image_lock(picture);
  region_report(progress, user, 0.0f);
  for (int32_t y = 0; y < region.height; y += REGION_BAND_ROWS) {
    // The last band may be short: 150 rows go as 64, 64 and 22.
    const int32_t rows = std::min(REGION_BAND_ROWS, region.height - y);
    const GeglRectangle rect = {region.x, region.y + y, region.width, rows};
    gegl_buffer_get(buffer, &rect, 1.0, format, band.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    gimp_pixels_unpack(band.data(), channels, size_t(region.width) * size_t(rows),
                       words + size_t(y) * size_t(region.width));
    // The fraction ends at exactly 1. With no rows the loop is skipped, so nothing divides by
    // zero.
    region_report(progress, user, float(y + rows) / float(region.height));
  }
  // Passing true raises the picture's version and tells its listeners that the pixels changed.
  image_unlock(picture, true);
  return picture;
}

// These two overloads let the template below pick the byte or float packing from its component
// type.
static void region_pack(const uint32_t* words, size_t count, int channels, uint8_t* bytes,
                        bool with_alpha) {
  gimp_pixels_pack(words, count, channels, bytes, with_alpha);
}

static void region_pack(const uint32_t* words, size_t count, int channels, float* values,
                        bool with_alpha) {
  gimp_pixels_pack_float(words, count, channels, values, with_alpha);
}

// The bands of the write, with components of type T in format.
template <typename T>
static bool region_write_as(const uint32_t* words, GeglBuffer* source, GeglBuffer* target,
                            const gimp_region_s& region, const Babl* format, progress_fn progress,
                            void* user, bool with_alpha) {
  const int channels = babl_format_get_n_components(format);
  std::vector<T> band;
  try {
    band.resize(size_t(region.width) * REGION_BAND_ROWS * size_t(channels));
  } catch (const std::bad_alloc&) {
    return false;
  }
  region_report(progress, user, 0.0f);
  for (int32_t y = 0; y < region.height; y += REGION_BAND_ROWS) {
    const int32_t rows = std::min(REGION_BAND_ROWS, region.height - y);
    const GeglRectangle rect = {region.x, region.y + y, region.width, rows};
    // The source is fetched first because packing leaves alpha untouched unless with_alpha is set;
    // without this the target would receive the band's stale alpha.
    gegl_buffer_get(source, &rect, 1.0, format, band.data(), GEGL_AUTO_ROWSTRIDE, GEGL_ABYSS_NONE);
    region_pack(words + size_t(y) * size_t(region.width), size_t(region.width) * size_t(rows),
                channels, band.data(), with_alpha);
    gegl_buffer_set(target, &rect, 0, format, band.data(), GEGL_AUTO_ROWSTRIDE);
    region_report(progress, user, float(y + rows) / float(region.height));
  }
  return true;
}

bool gimp_region_write(image_s* picture, GeglBuffer* source, GeglBuffer* target,
                       const gimp_region_s& region, progress_fn progress, void* user,
                       bool with_alpha) {
  const Babl* stored = gegl_buffer_get_format(target);
  const Babl* bytes = region_format(stored, "u8");
  // Negative sides are refused before the casts, which would turn them into huge unsigned numbers.
  // The sizes must agree because the picture's words are stepped through by the region's width.
  if (!bytes || region.width < 0 || region.height < 0 ||
      image_width(picture) != uint32_t(region.width) ||
      image_height(picture) != uint32_t(region.height))
    return false;
  // The stored format when it is 8-bit and perceptual: no conversion at all on the way.
  const bool exact = bytes == stored;
  const uint32_t* words = image_lock(picture);
  const bool written =
      exact ? region_write_as<uint8_t>(words, source, target, region, bytes, progress, user,
                                       with_alpha)
            : region_write_as<float>(words, source, target, region, region_format(stored, "float"),
                                     progress, user, with_alpha);
  // The words were only read, so the version stays as it was; this runs whether or not the write
  // succeeded.
  image_unlock(picture, false);
  if (written) gegl_buffer_flush(target);
  return written;
}
