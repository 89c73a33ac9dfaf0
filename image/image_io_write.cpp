// Writing picture files with stb_image_write: PNG (RGBA, 8 bits per channel) in memory or
// into a file, and PNG or JPEG into an open file descriptor.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include <stb/stb_image_write.h>
#include <unistd.h>

#include "image/image.h"
#include "image/image_io.h"

// libstb exports the in-memory encoder but its header declares it only inside the
// implementation section.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                                int x, int y, int n, int* out_len);

namespace {

// JPEG stores its width and height in 16 bits.
constexpr uint32_t JPEG_MAX_SIDE = 65535;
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

struct jpeg_sink_s {
  int fd;
  int err;  // first errno, 0 while all went well
};

void jpeg_write(void* context, void* data, int size) {
  auto* sink = static_cast<jpeg_sink_s*>(context);
  if (sink->err || size <= 0) return;
  if (!write_all(sink->fd, data, size_t(size))) sink->err = errno ? errno : EIO;
}

bool write_jpeg(const image_s* image, int fd, image_io_status_s* status) {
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
  jpeg_sink_s sink = {fd, 0};
  int ok = stbi_write_jpg_to_func(jpeg_write, &sink, int(w), int(h), 3, rgb, JPEG_QUALITY);
  std::free(rgb);
  if (sink.err) {
    *status = {IMAGE_IO_SYSTEM, sink.err, w, h};
    return false;
  }
  if (!ok) {
    *status = {IMAGE_IO_ENCODE_FAILED, 0, w, h};
    return false;
  }
  return true;
}

bool write_png(const image_s* image, int fd, image_io_status_s* status) {
  uint32_t w = image_width(image), h = image_height(image);
  uint32_t length = 0;
  unsigned char* png = image_encode_png(image, &length);
  if (!png) {
    *status = {IMAGE_IO_ENCODE_FAILED, 0, w, h};
    return false;
  }
  bool ok = write_all(fd, png, length);
  int err = errno;
  std::free(png);
  if (!ok) {
    *status = {IMAGE_IO_SYSTEM, err, w, h};
    return false;
  }
  return true;
}

}  // namespace

bool image_format_fits(image_format format, uint32_t width, uint32_t height) {
  return format != IMAGE_FORMAT_JPEG || (width <= JPEG_MAX_SIDE && height <= JPEG_MAX_SIDE);
}

bool image_write(const image_s* image, image_format format, int fd, image_io_status_s* status) {
  *status = {};
  return format == IMAGE_FORMAT_JPEG ? write_jpeg(image, fd, status) : write_png(image, fd, status);
}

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
