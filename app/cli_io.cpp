// Picture files at the program's edges: decoding with stb_image behind a size check, writing
// through a temporary file that is renamed into place, the checks every command makes before
// its work, and the stderr messages and progress bar.
#include "app/cli_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include "image/image.h"

namespace {

// JPEG stores its width and height in 16 bits.
constexpr uint32_t JPEG_MAX_SIDE = 65535;
constexpr int JPEG_QUALITY = 95;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// strerror's text for the errors users meet, in the program's lower-case style.
std::string reason(int err) {
  switch (err) {
    case ENOENT: return "no such file";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "no space left on the device";
    case EDQUOT: return "disk quota exceeded";
    case EROFS: return "the file system is read-only";
    case ENAMETOOLONG: return "the name is too long";
    case ENOTDIR: return "a part of the path is not a folder";
    case EISDIR: return "it is a folder";
    case ENOMEM: return "not enough memory";
    default: {
      std::string text = std::strerror(err);
      if (!text.empty()) text[0] = char(std::tolower(static_cast<unsigned char>(text[0])));
      return text;
    }
  }
}

std::string folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The folder as the user should read it in a message.
std::string shown_folder(const std::string& path) {
  std::string folder = folder_of(path);
  return folder == "." ? "the current folder" : "the folder " + quoted(folder);
}

bool ends_with_nocase(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; i++)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i])
      return false;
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

// Opens a picture file for reading, with a sentence for each way that can fail.
FILE* open_picture(const std::string& path, std::string* error) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) {
    *error = "cannot read " + quoted(path) + ": " + reason(errno);
    return nullptr;
  }
  if (S_ISDIR(st.st_mode)) {
    *error = quoted(path) + " is a folder, not a picture";
    return nullptr;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) *error = "cannot read " + quoted(path) + ": " + reason(errno);
  return file;
}

// The size a PNG or JPEG file's header states, read directly, for the messages about files
// the decoder refuses. False when the header cannot be found.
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

bool read_size(FILE* file, const std::string& path, uint32_t* width, uint32_t* height,
               std::string* error) {
  int w = 0, h = 0, channels = 0;
  if (stbi_info_from_file(file, &w, &h, &channels) && w > 0 && h > 0) {
    *width = uint32_t(w);
    *height = uint32_t(h);
    return true;
  }
  // The decoder refuses pictures of more than 1 GiB of pixel data before telling their size;
  // beyond our own limit that limit is the one to report.
  uint32_t hw = 0, hh = 0;
  if (header_size(file, &hw, &hh)) {
    if (uint64_t(hw) * hh > CLI_MAX_PIXELS) {
      *width = hw;
      *height = hh;
      return true;
    }
    if (uint64_t(hw) * hh * 4 >= (1ull << 30))
      *error = quoted(path) + " is too large for the picture decoder (" + cli_size_text(hw, hh) +
               " pixels); scale it down first";
    else
      *error = quoted(path) + " is a damaged picture that cannot be read";
  } else if (starts_like_png_or_jpeg(file)) {
    *error = quoted(path) + " is a damaged picture that cannot be read";
  } else {
    *error = quoted(path) + " is not a PNG or JPEG picture";
  }
  return false;
}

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

// Encodes the picture into fd in the format its path names; a sentence on failure.
bool encode_into(int fd, image_s* image, const std::string& path, std::string* error) {
  uint32_t w = image_width(image), h = image_height(image);
  const char* type = cli_picture_type(path);
  if (type && std::strcmp(type, "jpeg") == 0) {
    if (w > JPEG_MAX_SIDE || h > JPEG_MAX_SIDE) {
      *error = "a JPEG picture can be at most 65535 pixels wide and high; this one is " +
               cli_size_text(w, h) + "; write a PNG instead";
      return false;
    }
    const uint32_t* words = image->pixels;
    size_t count = size_t(w) * h;
    unsigned char* rgb = static_cast<unsigned char*>(std::malloc(count * 3 + 1));
    if (!rgb) {
      *error = "not enough memory to encode " + quoted(path);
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
      *error = "cannot write " + quoted(path) + ": " + reason(sink.err);
      return false;
    }
    if (!ok) {
      *error = "cannot encode " + quoted(path) + " as JPEG";
      return false;
    }
    return true;
  }
  uint32_t length = 0;
  unsigned char* png = image_encode_png(image, &length);
  if (!png) {
    *error = "cannot encode " + quoted(path) + " as PNG: the picture is too large or memory ran out";
    return false;
  }
  bool ok = write_all(fd, png, length);
  int err = errno;
  std::free(png);
  if (!ok) {
    *error = "cannot write " + quoted(path) + ": " + reason(err);
    return false;
  }
  return true;
}

// Creates an empty hidden file in folder for writing path; its name goes to *temp. On
// failure returns -1 with a sentence in *error.
int create_temp(const std::string& folder, const std::string& path, std::string* temp,
                std::string* error) {
  *temp = folder + "/.vornix-XXXXXX";
  int fd = mkstemp(temp->data());
  if (fd >= 0) return fd;
  int err = errno;
  struct stat st;
  if (err == ENOENT && stat(folder.c_str(), &st) != 0)
    *error = "cannot write " + quoted(path) + ": " + shown_folder(path) + " does not exist";
  else if (err == EACCES || err == EPERM)
    *error = "cannot write " + quoted(path) + ": no permission to write into " +
             shown_folder(path);
  else
    *error = "cannot write " + quoted(path) + ": files cannot be created in " +
             shown_folder(path) + " (" + reason(err) + ")";
  return -1;
}

// The permission bits a newly created file gets from the process's umask.
mode_t new_file_mode() {
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

// ---- Reading ---------------------------------------------------------------------------

bool cli_picture_size(const std::string& path, uint32_t* width, uint32_t* height,
                      std::string* error) {
  FILE* file = open_picture(path, error);
  if (!file) return false;
  bool ok = read_size(file, path, width, height, error);
  std::fclose(file);
  return ok;
}

image_s* cli_load_picture(const std::string& path, std::string* error) {
  FILE* file = open_picture(path, error);
  if (!file) return nullptr;
  uint32_t w = 0, h = 0;
  if (!read_size(file, path, &w, &h, error)) {
    std::fclose(file);
    return nullptr;
  }
  uint64_t pixels = uint64_t(w) * h;
  if (pixels > CLI_MAX_PIXELS) {
    char text[160];
    std::snprintf(text, sizeof text,
                  " is %s pixels (%.1f megapixels); pictures of at most %" PRIu64
                  " megapixels can be processed",
                  cli_size_text(w, h).c_str(), double(pixels) / 1e6, CLI_MAX_PIXELS / 1000000);
    *error = quoted(path) + text;
    std::fclose(file);
    return nullptr;
  }

  int dw = 0, dh = 0, channels = 0;
  unsigned char* rgba = stbi_load_from_file(file, &dw, &dh, &channels, 4);
  std::fclose(file);
  if (!rgba) {
    const char* why = stbi_failure_reason();
    if (why && std::strcmp(why, "outofmem") == 0)
      *error = "not enough memory to decode " + quoted(path) + " (" + cli_size_text(w, h) + ")";
    else
      *error = "cannot decode " + quoted(path) + ": the picture is damaged or cut short";
    return nullptr;
  }
  image_s* image = image_new(uint32_t(dw), uint32_t(dh));
  if (!image) {
    stbi_image_free(rgba);
    *error = "not enough memory for the " + cli_size_text(uint32_t(dw), uint32_t(dh)) +
             " picture " + quoted(path);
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
  return image;
}

// ---- Writing ---------------------------------------------------------------------------

const char* cli_picture_type(const std::string& path) {
  if (ends_with_nocase(path, ".png")) return "png";
  if (ends_with_nocase(path, ".jpg") || ends_with_nocase(path, ".jpeg")) return "jpeg";
  return nullptr;
}

bool cli_check_output(const std::string& path, uint32_t width, uint32_t height,
                      std::string* error) {
  if (!cli_picture_type(path)) {
    *error = "cannot tell what to write to " + quoted(path) +
             ": name the output file .png, .jpg or .jpeg";
    return false;
  }
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    *error = quoted(path) + " is a folder; give a file name for the output";
    return false;
  }
  std::string folder = folder_of(path);
  if (stat(folder.c_str(), &st) != 0) {
    int err = errno;
    *error = "cannot write " + quoted(path) + ": " + shown_folder(path) +
             (err == ENOENT ? " does not exist" : " cannot be reached (" + reason(err) + ")");
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = "cannot write " + quoted(path) + ": " + quoted(folder) + " is not a folder";
    return false;
  }
  // A real file says more than access(): it also catches read-only and special file
  // systems, and permissions that do not apply to the superuser.
  std::string probe;
  int fd = create_temp(folder, path, &probe, error);
  if (fd < 0) return false;
  ::close(fd);
  ::unlink(probe.c_str());
  if (std::strcmp(cli_picture_type(path), "jpeg") == 0 &&
      (width > JPEG_MAX_SIDE || height > JPEG_MAX_SIDE)) {
    *error = "a JPEG picture can be at most 65535 pixels wide and high; this one is " +
             cli_size_text(width, height) + "; write a PNG instead";
    return false;
  }
  return true;
}

bool cli_write_picture(image_s* image, const std::string& path, std::string* error) {
  if (!image) {
    *error = "nothing to write to " + quoted(path);
    return false;
  }
  // Write through a symbolic link, not over it.
  std::string target = path;
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = realpath(path.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }
  bool exists = stat(target.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) {
    *error = quoted(path) + " is a folder; give a file name for the output";
    return false;
  }
  mode_t mode = exists ? (st.st_mode & 07777) : new_file_mode();

  // The temporary file lives beside the target so that the rename cannot cross file systems.
  std::string temp;
  int fd = create_temp(folder_of(target), path, &temp, error);
  if (fd < 0) return false;
  bool ok = encode_into(fd, image, path, error);
  if (ok && (fchmod(fd, mode) != 0 || fsync(fd) != 0)) {
    *error = "cannot write " + quoted(path) + ": " + reason(errno);
    ok = false;
  }
  if (::close(fd) != 0 && ok) {
    *error = "cannot write " + quoted(path) + ": " + reason(errno);
    ok = false;
  }
  if (ok && std::rename(temp.c_str(), target.c_str()) != 0) {
    *error = "cannot replace " + quoted(path) + ": " + reason(errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable; a failure here leaves a complete file either way.
  int dir = ::open(folder_of(target).c_str(), O_RDONLY | O_DIRECTORY);
  if (dir >= 0) {
    fsync(dir);
    ::close(dir);
  }
  return true;
}

// ---- Memory ----------------------------------------------------------------------------

uint64_t cli_memory_bytes() {
  long pages = sysconf(_SC_PHYS_PAGES);
  long page_size = sysconf(_SC_PAGE_SIZE);
  uint64_t bytes = pages > 0 && page_size > 0 ? uint64_t(pages) * uint64_t(page_size)
                                              : UINT64_MAX;
  // A container's limit ("max" when there is none).
  std::ifstream limit_file("/sys/fs/cgroup/memory.max");
  std::string limit;
  if (limit_file >> limit && !limit.empty() &&
      std::all_of(limit.begin(), limit.end(), [](char c) { return c >= '0' && c <= '9'; }))
    bytes = std::min<uint64_t>(bytes, std::strtoull(limit.c_str(), nullptr, 10));
  return bytes;
}

// ---- Messages and the checks before the work -------------------------------------------

int cli_fail(const std::string& message, int status) {
  std::fprintf(stderr, "vornix: %s\n", message.c_str());
  return status;
}

std::string cli_gigabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
  return text;
}

std::string cli_size_text(uint32_t width, uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

int cli_preflight(const std::string& input, const std::string& output, const cli_work_s* work,
                  uint32_t* width, uint32_t* height) {
  // A name without a known extension is a mistake on the command line, not a file problem.
  if (!cli_picture_type(output))
    return cli_fail("cannot tell what to write to " + quoted(output) +
                        ": name the output file .png, .jpg or .jpeg",
                    2);
  std::string error;
  if (!cli_picture_size(input, width, height, &error)) return cli_fail(error, 1);
  if (!cli_check_output(output, *width, *height, &error)) return cli_fail(error, 1);
  // A picture beyond the pixel limit is refused when it is loaded, with a clearer message.
  uint64_t pixels = uint64_t(*width) * *height;
  if (work && pixels <= CLI_MAX_PIXELS) {
    uint64_t need = work->bytes(*width, *height);
    uint64_t have = cli_memory_bytes();
    if (need > have)
      return cli_fail(std::string(work->doing) + " the " + cli_size_text(*width, *height) +
                          " picture " + quoted(input) + " needs about " + cli_gigabytes(need) +
                          " of memory, but this machine has " + cli_gigabytes(have) + "; " +
                          work->remedy,
                      1);
  }
  return 0;
}

// ---- Progress bar ----------------------------------------------------------------------

struct cli_progress_s {
  std::mutex mutex;
  std::string label;
  bool enabled;
  bool drawn;
  int percent;  // last drawn
  std::chrono::steady_clock::time_point last;
};

namespace {

constexpr int BAR_WIDTH = 30;
constexpr auto REDRAW_INTERVAL = std::chrono::milliseconds(200);

void draw_bar(cli_progress_s* bar, int percent) {
  char cells[BAR_WIDTH + 1];
  int full = percent * BAR_WIDTH / 100;
  for (int i = 0; i < BAR_WIDTH; i++) cells[i] = i < full ? '#' : ' ';
  cells[BAR_WIDTH] = '\0';
  std::fprintf(stderr, "\r%s [%s] %3d%%", bar->label.c_str(), cells, percent);
  std::fflush(stderr);
  bar->drawn = true;
  bar->percent = percent;
  bar->last = std::chrono::steady_clock::now();
}

}  // namespace

cli_progress_s* cli_progress_new(const char* label, bool enabled) {
  auto* bar = new cli_progress_s;
  bar->label = label ? label : "";
  bar->enabled = enabled;
  bar->drawn = false;
  bar->percent = -1;
  if (enabled) draw_bar(bar, 0);
  return bar;
}

void cli_progress_set(cli_progress_s* bar, double fraction) {
  if (!bar || !bar->enabled) return;
  if (!(fraction >= 0.0)) fraction = 0.0;  // also catches NaN
  if (fraction > 1.0) fraction = 1.0;
  int percent = int(fraction * 100.0);
  std::lock_guard<std::mutex> lock(bar->mutex);
  if (percent == bar->percent) return;
  if (std::chrono::steady_clock::now() - bar->last < REDRAW_INTERVAL) return;
  draw_bar(bar, percent);
}

void cli_progress_finish(cli_progress_s* bar) {
  if (!bar) return;
  if (bar->enabled) {
    std::lock_guard<std::mutex> lock(bar->mutex);
    if (bar->percent != 100) draw_bar(bar, 100);
    std::fputc('\n', stderr);
  }
  delete bar;
}

void cli_progress_abandon(cli_progress_s* bar) {
  if (!bar) return;
  if (bar->enabled && bar->drawn) {
    std::lock_guard<std::mutex> lock(bar->mutex);
    std::fputc('\n', stderr);
  }
  delete bar;
}
