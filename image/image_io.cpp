// Reading picture files with stb_image: the size first, from the decoder or, where it refuses
// the file, from the PNG or JPEG header itself; then the pixels, behind the caller's limit.
#include "image/image_io.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <stb/stb_image.h>
#include <sys/stat.h>

#include "image/image.h"

namespace {

// stb_image refuses pictures of more than this many bytes of pixel data (4 bytes a pixel)
// before it tells their size.
constexpr uint64_t DECODER_MAX_BYTES = 1ull << 30;

// Only the character of s is lowered, so suffix must be given in lower case. The length check
// comes first because length - n would wrap for a shorter name.
bool ends_with_nocase(const char* s, const char* suffix) {
  size_t n = std::strlen(suffix), length = std::strlen(s);
  if (length < n) return false;
  for (size_t i = 0; i < n; i++)
    if (std::tolower(static_cast<unsigned char>(s[length - n + i])) != suffix[i]) return false;
  return true;
}

bool starts_like_png_or_jpeg(FILE* file) {
  unsigned char head[8] = {};
  size_t n = std::fread(head, 1, sizeof head, file);
  std::fseek(file, 0, SEEK_SET);
  static const unsigned char png[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (n == 8 && std::memcmp(head, png, 8) == 0) return true;
  return n >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

// Opens a picture file for reading; null with the reason in *status.
FILE* open_picture(const char* path, image_io_status_s* status) {
  struct stat st;
  if (stat(path, &st) != 0) {
    *status = {IMAGE_IO_SYSTEM, errno};
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    *status = {IMAGE_IO_FOLDER};
    return nullptr;
  }
  FILE* file = std::fopen(path, "rb");
  if (!file) *status = {IMAGE_IO_SYSTEM, errno};
  return file;
}

// The size a PNG or JPEG file's header states, read directly, for the files the decoder
// refuses. False when the header cannot be found.
bool header_size(FILE* file, uint32_t* width, uint32_t* height) {
  std::fseek(file, 0, SEEK_SET);
  unsigned char head[24] = {};
  size_t n = std::fread(head, 1, sizeof head, file);
  auto be32 = [](const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
  };
  bool found = false;
  if (n == sizeof head && std::memcmp(head + 1, "PNG", 3) == 0 &&
      std::memcmp(head + 12, "IHDR", 4) == 0) {
    *width = be32(head + 16);
    *height = be32(head + 20);
    found = true;
  } else if (n >= 2 && head[0] == 0xFF && head[1] == 0xD8) {
    // Walk the JPEG segments up to the first start-of-frame marker.
    std::fseek(file, 2, SEEK_SET);
    for (int segments = 0; segments < 1000 && !found; segments++) {
      int c = std::fgetc(file);
      while (c == 0xFF) c = std::fgetc(file);
      unsigned char len[2];
      if (c == EOF || std::fread(len, 1, 2, file) != 2) break;
      int length = len[0] << 8 | len[1];
      bool frame = c >= 0xC0 && c <= 0xCF && c != 0xC4 && c != 0xC8 && c != 0xCC;
      if (frame) {
        unsigned char sof[5];
        if (std::fread(sof, 1, 5, file) != 5) break;
        *height = uint32_t(sof[1] << 8 | sof[2]);
        *width = uint32_t(sof[3] << 8 | sof[4]);
        found = true;
      } else if (length < 2 || std::fseek(file, length - 2, SEEK_CUR) != 0) {
        break;
      }
    }
  }
  std::fseek(file, 0, SEEK_SET);
  return found && *width > 0 && *height > 0;
}

// The size of an open picture file into *status; false with the reason there.
bool read_size(FILE* file, image_io_status_s* status) {
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_file(file, &w, &h, &channels) && w > 0 && h > 0) {
    *status = {IMAGE_IO_OK, 0, uint32_t(w), uint32_t(h)};
    return true;
  }
  uint32_t hw = 0, hh = 0;
  if (header_size(file, &hw, &hh))
    *status = {
        uint64_t(hw) * hh * 4 >= DECODER_MAX_BYTES ? IMAGE_IO_DECODER_LIMIT : IMAGE_IO_DAMAGED, 0,
        hw, hh};
  else if (starts_like_png_or_jpeg(file))
    *status = {IMAGE_IO_DAMAGED};
  else
    *status = {IMAGE_IO_NOT_PICTURE};
  return false;
}

}  // namespace

image_format image_format_of(const char* path) {
  if (ends_with_nocase(path, ".png")) return IMAGE_FORMAT_PNG;
  if (ends_with_nocase(path, ".jpg") || ends_with_nocase(path, ".jpeg")) return IMAGE_FORMAT_JPEG;
  return IMAGE_FORMAT_NONE;
}

bool image_load_size(const char* path, image_io_status_s* status) {
  FILE* file = open_picture(path, status);
  if (!file) return false;
  bool ok = read_size(file, status);
  std::fclose(file);
  return ok;
}

image_s* image_load(const char* path, uint64_t max_pixels, image_io_status_s* status) {
  image_io_status_s ignored;
  if (!status) status = &ignored;
  FILE* file = open_picture(path, status);
  if (!file) return nullptr;
  // A size the decoder refuses is beyond any limit a caller can have meant.
  if (!read_size(file, status) && !(status->result == IMAGE_IO_DECODER_LIMIT &&
                                    uint64_t(status->width) * status->height > max_pixels)) {
    std::fclose(file);
    return nullptr;
  }
  uint32_t w = status->width, h = status->height;
  if (uint64_t(w) * h > max_pixels) {
    *status = {IMAGE_IO_PIXEL_LIMIT, 0, w, h};
    std::fclose(file);
    return nullptr;
  }

  int dw = 0, dh = 0, channels = 0;
  unsigned char* rgba = stbi_load_from_file(file, &dw, &dh, &channels, 4);
  std::fclose(file);
  if (!rgba) {
    const char* why = stbi_failure_reason();
    if (why && std::strcmp(why, "outofmem") == 0)
      *status = {IMAGE_IO_DECODER_MEMORY, 0, w, h};
    else
      *status = {IMAGE_IO_CUT_SHORT, 0, w, h};
    return nullptr;
  }
  image_s* image = image_new(uint32_t(dw), uint32_t(dh));
  if (!image) {
    stbi_image_free(rgba);
    *status = {IMAGE_IO_PICTURE_MEMORY, 0, uint32_t(dw), uint32_t(dh)};
    return nullptr;
  }
  uint32_t* words = image_lock(image);
  size_t count = size_t(dw) * size_t(dh);
  for (size_t i = 0; i < count; i++) {
    const unsigned char* p = rgba + i * 4;
    words[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  image_unlock(image, true);
  stbi_image_free(rgba);
  *status = {IMAGE_IO_OK, 0, uint32_t(dw), uint32_t(dh)};
  return image;
}
