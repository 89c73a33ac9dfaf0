// Reading picture files: the whole file into memory, its format from its first bytes, then
// the format's reader behind the size limits, then the picture turned upright.
#include "formats/image_io.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <sys/stat.h>

#include "base/file_name.h"
#include "image/image.h"

#include "formats/image_io_internal.h"

namespace {

// The buffer comes from malloc and realloc, so it must go back through free, not delete.
struct free_deleter_s {
  void operator()(uint8_t* p) const { std::free(p); }
};
using file_bytes_t = std::unique_ptr<uint8_t, free_deleter_s>;

// Only s is lowered, so the suffix must be given in lower case. The cast is needed because tolower
// is undefined for negative char values, which bytes beyond ASCII can have.
bool ends_with_nocase(const char* s, const char* suffix) {
  size_t n = std::strlen(suffix), length = std::strlen(s);
  if (length < n) return false;
  for (size_t i = 0; i < n; i++)
    if (std::tolower(static_cast<unsigned char>(s[length - n + i])) != suffix[i]) return false;
  return true;
}

// The whole file at path into memory; null with the reason in *status. The one place a
// picture file is opened by name, through file_name so that any name works on Windows.
file_bytes_t read_file(const char* path, size_t* size, image_io_status_s* status) {
  struct stat st;
  if (file_stat(path, &st) != 0) {
    *status = {IMAGE_IO_SYSTEM, errno};
    return nullptr;
  }
  // Asked before opening, so that a folder gets its own result and not whatever the system says
  // when one is opened or read.
  if (S_ISDIR(st.st_mode)) {
    *status = {IMAGE_IO_FOLDER};
    return nullptr;
  }
  FILE* file = file_open(path, "rb");
  if (!file) {
    *status = {IMAGE_IO_SYSTEM, errno};
    return nullptr;
  }
  // The size stat gave is only a first guess: a pipe or a file still growing has another.
  size_t capacity = st.st_size > 0 ? size_t(st.st_size) + 1 : 1 << 16;
  // The extra byte lets a file of the stated size end on a short read: 1000 bytes in a buffer of
  // 1001 stop the loop at once, without doubling. A stated size of 0 starts with 65536 bytes.
  file_bytes_t bytes(static_cast<uint8_t*>(std::malloc(capacity)));
  size_t length = 0;
  for (;;) {
    // Catches a failed malloc and a failed realloc alike; capacity is then the size that was asked
    // for.
    if (!bytes) {
      std::fclose(file);
      *status = {IMAGE_IO_FILE_MEMORY};
      status->file_bytes = capacity;
      return nullptr;
    }
    length += std::fread(bytes.get() + length, 1, capacity - length, file);
    // A full buffer may mean that more follows, so only a short read ends the loop.
    if (length < capacity) break;
    capacity *= 2;
    auto* larger = static_cast<uint8_t*>(std::realloc(bytes.get(), capacity));
    // After a successful realloc the old pointer is no longer ours and must not be freed again.
    // After a failed one it is still held, and the reset to null frees it.
    if (larger) (void)bytes.release();
    bytes.reset(larger);
  }
  int err = std::ferror(file) ? errno : 0;
  std::fclose(file);
  if (err) {
    *status = {IMAGE_IO_SYSTEM, err ? err : EIO};
    return nullptr;
  }
  *size = length;
  return bytes;
}

// The format's reader, then the orientation applied to the size and the picture.
bool decode(const uint8_t* bytes, size_t size, image_read_s* read) {
  image_format format = image_sniff(bytes, size);
  read->status = {};
  read->status.format = format;
  read->status.file_bytes = size;
  read->meta = {};
  read->meta.format = format;
  if (format == IMAGE_FORMAT_NONE) return image_read_fail(read, IMAGE_IO_NOT_PICTURE);
  if (!image_format_supported(format)) return image_read_fail(read, IMAGE_IO_NOT_IN_BUILD);
#if VORNIX_IMAGE_LIBS
  // The last branch can only be WebP: NONE and formats this build lacks have returned above.
  bool ok = format == IMAGE_FORMAT_PNG    ? image_png_read(bytes, size, read)
            : format == IMAGE_FORMAT_JPEG ? image_jpeg_read(bytes, size, read)
            : format == IMAGE_FORMAT_TIFF ? image_tiff_read(bytes, size, read)
                                          : image_webp_read(bytes, size, read);
#else
  bool ok = image_stb_read(bytes, size, read);
#endif
  // With header_only there is no picture to turn.
  if (!ok || read->header_only) return ok;
  image_s* upright = image_orient_upright(read->image, read->meta.orientation);
  // On failure the stored picture is still in read->image, and image_read_fail frees it. On
  // success the old pointer must be replaced, since turning releases the source.
  if (!upright) return image_read_fail(read, IMAGE_IO_PICTURE_MEMORY);
  read->image = upright;
  return true;
}

}  // namespace

// ---- Formats ---------------------------------------------------------------------------

image_format image_format_of(const char* path) {
  // Looks at the name alone; a file's content is judged by image_sniff.
  if (ends_with_nocase(path, ".png")) return IMAGE_FORMAT_PNG;
  if (ends_with_nocase(path, ".jpg") || ends_with_nocase(path, ".jpeg")) return IMAGE_FORMAT_JPEG;
  if (ends_with_nocase(path, ".tif") || ends_with_nocase(path, ".tiff")) return IMAGE_FORMAT_TIFF;
  if (ends_with_nocase(path, ".webp")) return IMAGE_FORMAT_WEBP;
  return IMAGE_FORMAT_NONE;
}

// Each test checks the size before it reads, so short or empty input falls through to NONE.
image_format image_sniff(const uint8_t* bytes, size_t size) {
  static const uint8_t png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (size >= 8 && std::memcmp(bytes, png, 8) == 0) return IMAGE_FORMAT_PNG;
  if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
    return IMAGE_FORMAT_JPEG;
  // Classic TIFF (42) and BigTIFF (43), in either byte order.
  if (size >= 4 &&
      ((bytes[0] == 'I' && bytes[1] == 'I' && (bytes[2] == 42 || bytes[2] == 43) &&
        bytes[3] == 0) ||
       (bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43))))
    return IMAGE_FORMAT_TIFF;
  // RIFF is a container for other kinds of files too, so the name at bytes 8 to 11 decides; hence
  // the 12 bytes.
  if (size >= 12 && std::memcmp(bytes, "RIFF", 4) == 0 && std::memcmp(bytes + 8, "WEBP", 4) == 0)
    return IMAGE_FORMAT_WEBP;
  return IMAGE_FORMAT_NONE;
}

bool image_format_supported(image_format format) {
  if (format == IMAGE_FORMAT_PNG || format == IMAGE_FORMAT_JPEG) return true;
  // The macro is used as a value here, so it must be defined as a number in every build.
  return VORNIX_IMAGE_LIBS && (format == IMAGE_FORMAT_TIFF || format == IMAGE_FORMAT_WEBP);
}

bool image_io_keeps_metadata() { return VORNIX_IMAGE_LIBS; }

// ---- Reading ---------------------------------------------------------------------------

bool image_load_size(const char* path, image_io_status_s* status, image_meta_s* meta) {
  // The whole file is read even though only its header is decoded.
  size_t size = 0;
  file_bytes_t bytes = read_file(path, &size, status);
  if (!bytes) return false;
  return image_decode_size(bytes.get(), size, status, meta);
}

// Leaves max_pixels at its default, so no caller's limit applies to the size. status must not be
// null, unlike in image_decode.
bool image_decode_size(const uint8_t* bytes, size_t size, image_io_status_s* status,
                       image_meta_s* meta) {
  image_read_s read;
  read.header_only = true;
  bool ok = decode(bytes, size, &read);
  *status = read.status;
  if (meta) *meta = std::move(read.meta);
  return ok;
}

image_s* image_decode(const uint8_t* bytes, size_t size, uint64_t max_pixels,
                      image_io_status_s* status, image_meta_s* meta) {
  image_read_s read;
  read.max_pixels = max_pixels;
  // The result needs no test: a failed read leaves read.image null, which is what the caller then
  // gets.
  decode(bytes, size, &read);
  if (status) *status = read.status;
  if (meta) *meta = std::move(read.meta);
  return read.image;
}

image_s* image_load(const char* path, uint64_t max_pixels, image_io_status_s* status,
                    image_meta_s* meta) {
  // Stands in for a null status, because read_file writes its reason without checking.
  image_io_status_s ignored;
  if (!status) status = &ignored;
  size_t size = 0;
  file_bytes_t bytes = read_file(path, &size, status);
  if (!bytes) return nullptr;
  return image_decode(bytes.get(), size, max_pixels, status, meta);
}

uint64_t image_load_memory(const image_io_status_s& status, const image_meta_s& meta) {
  // Widened before multiplying, so large sides do not overflow 32 bits. A 4000 × 3000 picture
  // takes 48,000,000 bytes, or 96,000,000 when turned, as source and upright copy exist together;
  // the file's bytes are added because image_load holds them until decoding ends.
  uint64_t picture = uint64_t(status.width) * status.height * 4;
  return status.file_bytes + picture * (meta.orientation != 1 ? 2 : 1);
}
