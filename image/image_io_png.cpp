// PNG through libpng: every colour type and depth expanded to 8-bit BGRA (16-bit samples
// rounded), the profile from iCCP, the orientation from an eXIf chunk before the pixels;
// and the iCCP chunk added to the encoder's output.
#include <csetjmp>
#include <cstring>

#include <png.h>
#include <zlib.h>

#include "image/image.h"
#include "image/image_io_internal.h"

namespace {

struct png_source_s {
  const uint8_t* bytes;
  size_t size;
  size_t at;
  bool in_pixels;  // warnings past this point fail the decoding
  bool warned;
};

void source_read(png_structp png, png_bytep out, size_t length) {
  auto* s = static_cast<png_source_s*>(png_get_io_ptr(png));
  if (length > s->size - s->at) png_error(png, "cut short");
  std::memcpy(out, s->bytes + s->at, length);
  s->at += length;
}

void on_error(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// Warnings about ancillary chunks (a profile libpng dislikes, say) leave the pixels as they
// are; one while the pixels are read means rows that are not what the file meant.
void on_warning(png_structp png, png_const_charp) {
  auto* s = static_cast<png_source_s*>(png_get_error_ptr(png));
  if (s->in_pixels) s->warned = true;
}

uint32_t crc_of(const uint8_t* bytes, size_t length) {
  return uint32_t(crc32(0, bytes, uInt(length)));
}

void put_be32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

// Everything that touches libpng between setjmp and its longjmp; no object with a destructor
// lives in this frame. The size and the metadata go into *read, the pixels into read->image.
bool read_png(png_structp png, png_infop info, png_source_s* source, image_read_s* read,
              png_bytep** rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, source_read);
  // Our own limits are checked once the size is known; libpng's only guard its allocations.
  png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
  png_set_chunk_malloc_max(png, 64 * 1024 * 1024);
  // A profile libpng finds wrong is still the input's: it travels as it came.
  png_set_option(png, PNG_SKIP_sRGB_CHECK_PROFILE, PNG_OPTION_ON);
  png_set_benign_errors(png, 1);
  png_read_info(png, info);

  png_bytep exif = nullptr;
  png_uint_32 exif_length = 0;
  if (png_get_eXIf_1(png, info, &exif_length, &exif) && exif)
    read->meta.orientation = image_exif_orientation(exif, exif_length);
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 profile_length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &profile_length) && profile &&
      profile_length <= IMAGE_MAX_ICC_BYTES)
    read->meta.icc.assign(profile, profile + profile_length);

  if (!image_read_size(read, png_get_image_width(png, info), png_get_image_height(png, info)))
    return true;
  if (read->header_only || !image_read_alloc(read)) return true;

  // Every layout to 8-bit B, G, R, A.
  png_set_expand(png);
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_bgr(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(image_width(read->image)) * 4) png_error(png, "layout");

  uint32_t h = image_height(read->image);
  *rows = static_cast<png_bytep*>(png_malloc(png, sizeof(png_bytep) * h));
  uint32_t* words = image_lock(read->image);
  for (uint32_t y = 0; y < h; ++y)
    (*rows)[y] = reinterpret_cast<png_bytep>(words + size_t(y) * image_width(read->image));
  source->in_pixels = true;
  png_read_image(png, *rows);
  png_read_end(png, nullptr);
  image_unlock(read->image, true);
  return true;
}

}  // namespace

bool image_png_read(const uint8_t* bytes, size_t size, image_read_s* read) {
  png_source_s source = {bytes, size, 0, false, false};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, on_error, on_warning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return image_read_fail(read, IMAGE_IO_DECODER_MEMORY);
  }
  png_bytep* rows = nullptr;
  bool ok = read_png(png, info, &source, read, &rows) && !source.warned;
  if (read->image && (image_flags(read->image) & IMAGE_FLAG_LOCKED))
    image_unlock(read->image, true);
  // The header's size, valid once libpng took it, also when a later chunk failed.
  uint32_t w = png_get_image_width(png, info), h = png_get_image_height(png, info);
  png_free(png, rows);
  png_destroy_read_struct(&png, &info, nullptr);
  if (read->status.result != IMAGE_IO_OK) return false;
  return ok || image_read_failed(read, w, h);
}

bool image_png_add_icc(std::vector<uint8_t>* png, const std::vector<uint8_t>& icc) {
  // Signature (8) and IHDR (4 length, 4 type, 13 data, 4 CRC).
  constexpr size_t IHDR_END = 8 + 25;
  if (png->size() < IHDR_END || std::memcmp(png->data() + 12, "IHDR", 4) != 0) return false;
  // Type, profile name with its terminating zero, compression method 0 (zlib), profile.
  static const char head[] = "iCCPICC Profile\0";
  constexpr size_t HEAD = sizeof head;  // the array's own zero is the method byte
  uLongf packed_length = compressBound(uLong(icc.size()));
  std::vector<uint8_t> chunk(HEAD + packed_length);
  std::memcpy(chunk.data(), head, HEAD);
  if (compress2(chunk.data() + HEAD, &packed_length, icc.data(), uLong(icc.size()), 9) != Z_OK)
    return false;
  chunk.resize(HEAD + packed_length);
  std::vector<uint8_t> bytes;
  put_be32(&bytes, uint32_t(chunk.size() - 4));
  bytes.insert(bytes.end(), chunk.begin(), chunk.end());
  put_be32(&bytes, crc_of(chunk.data(), chunk.size()));
  png->insert(png->begin() + IHDR_END, bytes.begin(), bytes.end());
  return true;
}
