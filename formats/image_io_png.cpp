// PNG through libpng: every colour type and depth expanded to 8-bit BGRA (16-bit samples
// rounded), the profile from iCCP (inflated here), the orientation from an eXIf chunk before
// the pixels; and the iCCP chunk added to the encoder's output.
#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>

#include <png.h>
#include <zlib.h>

#include "image/image.h"

#include "formats/image_io_internal.h"

namespace {

struct png_source_s {
  const uint8_t* bytes;
  size_t size;
  size_t at;
  bool in_pixels;  // warnings past this point fail the decoding
  bool warned;
  std::vector<uint8_t>* icc;  // the first iCCP chunk's profile
  bool icc_seen;
  uint8_t orientation;  // from the first eXIf chunk
  bool exif_seen;
};

// The profile of an iCCP chunk: keyword, zero, compression method 0, zlib stream. Inflated
// here rather than by libpng, which sizes its buffer by the length the profile's own header
// claims (4 GB for four bytes) and drops profiles it finds fault with; here the output is
// bounded by what is really there and the profile travels as it came. Empty when damaged.
void inflate_profile(const uint8_t* data, size_t length, std::vector<uint8_t>* icc) {
  if (!data || length == 0) return;  // an empty chunk has no data at all
  const void* end = std::memchr(data, 0, std::min<size_t>(length, 80));
  if (!end) return;
  size_t at = size_t(static_cast<const uint8_t*>(end) - data) + 1;
  if (at >= length || data[at] != 0) return;
  at++;
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return;
  z.next_in = const_cast<Bytef*>(data + at);
  z.avail_in = uInt(length - at);
  int result = Z_OK;
  uint8_t buffer[16384];
  while (result == Z_OK) {
    z.next_out = buffer;
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    size_t got = sizeof buffer - z.avail_out;
    if ((result != Z_OK && result != Z_STREAM_END) || icc->size() + got > IMAGE_MAX_ICC_BYTES) {
      result = Z_DATA_ERROR;
      break;
    }
    icc->insert(icc->end(), buffer, buffer + got);
    if (got == 0 && result == Z_OK) result = Z_BUF_ERROR;  // input ended early
  }
  inflateEnd(&z);
  if (result != Z_STREAM_END) icc->clear();
}

// The chunks libpng hands over as unknown, bounded by the chunk memory limit: iCCP and eXIf
// (libpng 1.6.39 itself allocates whatever length an eXIf chunk claims).
int on_chunk(png_structp png, png_unknown_chunkp chunk) {
  auto* s = static_cast<png_source_s*>(png_get_user_chunk_ptr(png));
  if (std::memcmp(chunk->name, "eXIf", 4) == 0) {
    if (!s->exif_seen) s->orientation = image_exif_orientation(chunk->data, chunk->size);
    s->exif_seen = true;
    return 1;
  }
  if (std::memcmp(chunk->name, "iCCP", 4) != 0) return 0;
  if (s->icc_seen) return 1;
  s->icc_seen = true;
  // No exception may cross libpng's frames: without memory the profile is left behind.
  try {
    inflate_profile(chunk->data, chunk->size, s->icc);
  } catch (const std::bad_alloc&) {
    s->icc->clear();
  }
  return 1;
}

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
  // No chunk holds more than the file, and no decompressed ancillary chunk we keep more
  // than this.
  png_set_chunk_malloc_max(png, std::clamp<size_t>(source->size, 1 << 20, 64 << 20));
  // Only what shapes the pixels (the palette's and the colours' transparency) is left to
  // libpng; the profile and the orientation come to on_chunk; the rest is skipped unread.
  static const png_byte ours[] = "iCCP\0eXIf";
  static const png_byte skipped[] =
      "bKGD\0cHRM\0gAMA\0hIST\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0sTER\0tEXt\0"
      "tIME\0zTXt";
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, skipped, sizeof skipped / 5);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, ours, sizeof ours / 5);
  png_set_read_user_chunk_fn(png, source, on_chunk);
  png_set_benign_errors(png, 1);
  png_read_info(png, info);

  read->meta.orientation = source->orientation;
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
  png_source_s source = {bytes, size, 0, false, false, &read->meta.icc, false, 1, false};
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
