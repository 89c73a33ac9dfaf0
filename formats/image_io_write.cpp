// Writing picture files: PNG and JPEG with stb_image_write (the profile added to its output
// as an iCCP chunk or APP2 segments), a two-tone PNG as 1-bit palette, a grey one as 8-bit
// grey (with alpha when it has any), TIFF and WebP with their libraries; in memory, then
// into an open file descriptor, or a PNG into a file.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <stb/stb_image_write.h>
#include <unistd.h>

#include "base/file_name.h"
#include "image/image.h"

#include "formats/image_io.h"
#include "formats/image_io_internal.h"

// libstb exports the in-memory encoder but its header declares it only inside the
// implementation section.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                                int x, int y, int n, int* out_len);

namespace {

// JPEG stores its width and height in 16 bits, WebP in 14.
constexpr uint32_t JPEG_MAX_SIDE = 65535;
constexpr uint32_t WEBP_MAX_SIDE = 16383;
constexpr int JPEG_QUALITY = 95;

// Writes all of data to fd; false with errno set on failure.
bool write_all(int fd, const void* data, size_t length) {
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    ssize_t n = ::write(fd, p, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    length -= size_t(n);
  }
  return true;
}

// The encoded file into fd; false with *status set.
bool write_bytes(int fd, const std::vector<uint8_t>& bytes, const image_s* image,
                 image_io_status_s* status) {
  if (write_all(fd, bytes.data(), bytes.size())) return true;
  *status = {IMAGE_IO_SYSTEM, errno ? errno : EIO, image_width(image), image_height(image)};
  return false;
}

// The profile to embed: none without one, or in a build that does not carry profiles.
const std::vector<uint8_t>* profile_of(const image_meta_s* meta) {
  if (!meta || meta->icc.empty() || !image_io_keeps_metadata()) return nullptr;
  return &meta->icc;
}

// Inserts the profile into an encoded PNG or JPEG. A build without the image libraries
// carries no profiles (profile_of gives none), so it never gets here.
bool add_profile(image_format format, std::vector<uint8_t>* bytes,
                 const std::vector<uint8_t>& icc) {
#if VORNIX_IMAGE_LIBS
  return format == IMAGE_FORMAT_PNG ? image_png_add_icc(bytes, icc)
                                    : image_jpeg_add_icc(bytes, icc);
#else
  (void)format, (void)bytes, (void)icc;
  return false;
#endif
}

void jpeg_collect(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<uint8_t>*>(context);
  if (size > 0)
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

bool write_jpeg(const image_s* image, int fd, image_io_status_s* status,
                const std::vector<uint8_t>* icc) {
  uint32_t w = image_width(image), h = image_height(image);
  if (!image_format_fits(IMAGE_FORMAT_JPEG, w, h)) {
    *status = {IMAGE_IO_SIDE_LIMIT, 0, w, h};
    return false;
  }
  // Read without locking: writing a file is not a change the listeners need to hear of.
  const uint32_t* words = image->pixels;
  size_t count = size_t(w) * h;
  unsigned char* rgb = static_cast<unsigned char*>(std::malloc(count * 3 + 1));
  if (!rgb) {
    *status = {IMAGE_IO_ENCODER_MEMORY, 0, w, h};
    return false;
  }
  // JPEG has no alpha: the colour channels are kept as they are.
  for (size_t i = 0; i < count; i++) {
    uint32_t c = words[i];
    rgb[i * 3 + 0] = static_cast<unsigned char>(c >> 16);
    rgb[i * 3 + 1] = static_cast<unsigned char>(c >> 8);
    rgb[i * 3 + 2] = static_cast<unsigned char>(c);
  }
  std::vector<uint8_t> jpeg;
  int ok = 0;
  try {
    ok = stbi_write_jpg_to_func(jpeg_collect, &jpeg, int(w), int(h), 3, rgb, JPEG_QUALITY);
  } catch (const std::bad_alloc&) {
    ok = 0;
  }
  std::free(rgb);
  if (!ok || (icc && !add_profile(IMAGE_FORMAT_JPEG, &jpeg, *icc))) {
    *status = {IMAGE_IO_ENCODE_FAILED, 0, w, h};
    return false;
  }
  return write_bytes(fd, jpeg, image, status);
}

// The PNG bytes (caller frees with free), grey when the picture is and grey_allowed; null
// when the picture is too large for the encoder or memory runs out.
unsigned char* encode_png(const image_s* image, bool grey_allowed, uint32_t* out_length);

bool write_png(const image_s* image, int fd, image_io_status_s* status,
               const std::vector<uint8_t>* icc) {
  uint32_t w = image_width(image), h = image_height(image);
  uint32_t length = 0;
  unsigned char* png = encode_png(image, image_profile_takes_grey(icc), &length);
  if (!png) {
    *status = {IMAGE_IO_ENCODE_FAILED, 0, w, h};
    return false;
  }
  if (!icc) {
    bool ok = write_all(fd, png, length);
    int err = errno;
    std::free(png);
    if (!ok) *status = {IMAGE_IO_SYSTEM, err, w, h};
    return ok;
  }
  std::vector<uint8_t> bytes(png, png + length);
  std::free(png);
  if (!add_profile(IMAGE_FORMAT_PNG, &bytes, *icc)) {
    *status = {IMAGE_IO_ENCODE_FAILED, 0, w, h};
    return false;
  }
  return write_bytes(fd, bytes, image, status);
}

// TIFF and WebP: encoded by their libraries, where this build has them.
bool write_library(const image_s* image, image_format format, int fd, image_io_status_s* status,
                   const std::vector<uint8_t>* icc) {
  uint32_t w = image_width(image), h = image_height(image);
  if (!image_format_supported(format)) {
    *status = {IMAGE_IO_NOT_IN_BUILD, 0, w, h};
    return false;
  }
  if (!image_format_fits(format, w, h)) {
    *status = {IMAGE_IO_SIDE_LIMIT, 0, w, h};
    return false;
  }
  std::vector<uint8_t> bytes;
#if VORNIX_IMAGE_LIBS
  bool ok = format == IMAGE_FORMAT_TIFF ? image_tiff_encode(image, icc, &bytes, status)
                                        : image_webp_encode(image, icc, &bytes, status);
  if (!ok) return false;
#else
  (void)icc;
#endif
  return write_bytes(fd, bytes, image, status);
}

}  // namespace

uint32_t image_format_max_side(image_format format) {
  return format == IMAGE_FORMAT_JPEG   ? JPEG_MAX_SIDE
         : format == IMAGE_FORMAT_WEBP ? WEBP_MAX_SIDE
                                       : UINT32_MAX;
}

bool image_format_fits(image_format format, uint32_t width, uint32_t height) {
  uint32_t side = image_format_max_side(format);
  return width <= side && height <= side;
}

bool image_write(const image_s* image, image_format format, int fd, image_io_status_s* status,
                 const image_meta_s* meta) {
  *status = {};
  const std::vector<uint8_t>* icc = profile_of(meta);
  bool ok = format == IMAGE_FORMAT_JPEG ? write_jpeg(image, fd, status, icc)
            : format == IMAGE_FORMAT_TIFF || format == IMAGE_FORMAT_WEBP
                ? write_library(image, format, fd, status, icc)
                : write_png(image, fd, status, icc);
  status->format = format;
  return ok;
}

namespace {

unsigned char* encode_png(const image_s* image, bool grey_allowed, uint32_t* out_length) {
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
  // A line drawing is two opaque colours: a bit a pixel instead of 32 is far less to filter
  // and compress.
  image_two_tone_s tones;
  if (image_two_tone(image, &tones)) {
    uint32_t length = 0;
    unsigned char* png = image_png_encode_two_tone(image, tones, &length);
    if (out_length) *out_length = length;
    return png;
  }
  // A grey pattern is one sample a pixel (two with alpha) instead of four.
  const image_samples_s kind = image_samples_of(image);
  const int channels = grey_allowed && kind.grey ? (kind.opaque ? 1 : 2) : 4;
  const uint64_t pixels = w * h;
  unsigned char* samples =
      static_cast<unsigned char*>(std::malloc(pixels ? pixels * uint64_t(channels) : 1));
  if (!samples) {
    return nullptr;
  }
  // Read without locking: writing a file is not a change the listeners need to hear of.
  const uint32_t* words = image->pixels;
  for (uint64_t i = 0; i < pixels; ++i) {
    uint32_t c = words[i];
    unsigned char* p = samples + i * uint64_t(channels);
    if (channels == 4) {
      p[0] = static_cast<unsigned char>(c >> 16);
      p[1] = static_cast<unsigned char>(c >> 8);
      p[2] = static_cast<unsigned char>(c);
      p[3] = static_cast<unsigned char>(c >> 24);
    } else {
      p[0] = static_cast<unsigned char>(c);
      if (channels == 2) p[1] = static_cast<unsigned char>(c >> 24);
    }
  }
  int length = 0;
  unsigned char* png =
      stbi_write_png_to_mem(samples, static_cast<int>(w) * channels, static_cast<int>(w),
                            static_cast<int>(h), channels, &length);
  std::free(samples);
  if (png && out_length) {
    *out_length = length > 0 ? static_cast<uint32_t>(length) : 0;
  }
  return png;
}

}  // namespace

unsigned char* image_encode_png(const image_s* image, uint32_t* out_length) {
  return encode_png(image, true, out_length);
}

bool image_save_png(const image_s* image, const char* path) {
  if (!path) {
    return false;
  }
  FILE* file = file_open(path, "wb");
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
    file_remove(path);
  }
  return ok;
}
