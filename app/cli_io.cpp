// Picture files at the program's edges, in the user's words: what image_io and file_replace
// report becomes one sentence naming the file; the checks every command makes before its
// work; the memory this process may use.
#include "app/cli_io.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <sys/stat.h>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

#include "app/cli_signals.h"
#include "base/file_name.h"
#include "base/file_replace.h"
#include "base/file_replace_text.h"
#include "base/system_memory.h"
#include "base/utf8.h"
#include "image/image.h"

#include "formats/image_io.h"

namespace {

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// The input or output as a message names it.
std::string shown_input(const std::string& path) {
  return cli_is_stdio(path) ? "the standard input" : quoted(path);
}
std::string shown_output(const std::string& path) {
  return cli_is_stdio(path) ? "the standard output" : quoted(path);
}
// "cannot write 'out.png'", "cannot write to the standard output".
std::string cannot_write(const std::string& path) {
  return cli_is_stdio(path) ? "cannot write to the standard output"
                            : "cannot write " + quoted(path);
}

#ifdef _WIN32
bool is_terminal(int fd) { return _isatty(fd) != 0; }
#else
bool is_terminal(int fd) { return isatty(fd) != 0; }
#endif

const char* format_name(image_format format) {
  switch (format) {
    case IMAGE_FORMAT_PNG: return "PNG";
    case IMAGE_FORMAT_JPEG: return "JPEG";
    case IMAGE_FORMAT_TIFF: return "TIFF";
    case IMAGE_FORMAT_WEBP: return "WebP";
    default: return "picture";
  }
}

// Used twice: by cli_check_output before the work, with the size it was given, and by
// write_failure when the encoder reports the limit, with the size from its status.
std::string too_large_for(image_format format, uint32_t width, uint32_t height) {
  return std::string("a ") + format_name(format) + " picture can be at most " +
         std::to_string(image_format_max_side(format)) + " pixels wide and high; this one is " +
         cli_size_text(width, height) + "; write a PNG instead";
}

// A format this build has no library for; reading says what to do with the input, writing
// with the output's name.
std::string not_in_build(image_format format, bool reading) {
  // The text starts in lower case and names no file, because it follows a prefix from the caller:
  // "'a.tif': " when reading, "cannot write 'a.tif': " when writing.
  return std::string("this build of vornix cannot ") + (reading ? "read " : "write ") +
         format_name(format) + " files (it was built without the image libraries); " +
         (reading ? "convert the picture to PNG or JPEG first" : "name the output .png or .jpg");
}

std::string unsupported(const std::string& shown, const image_io_status_s& status) {
  std::string what = shown + " is a " + format_name(status.format);
  switch (status.kind) {
    case IMAGE_KIND_CMYK:
      return what + " in CMYK print colours, which is not supported; convert it to RGB first";
    case IMAGE_KIND_SAMPLES:
      return what +
             " with floating-point or 32-bit samples, which is not supported; save it "
             "with 8 or 16 bits per sample";
    case IMAGE_KIND_COMPRESSION:
      return what +
             " compressed in a way this build cannot decode; save it uncompressed or with "
             "Deflate, LZW or JPEG compression";
    case IMAGE_KIND_ANIMATION:
      return what + " animation, which is not supported; save one frame as a picture";
    default: return what + " whose colour layout is not supported; save it as grey, RGB or RGBA";
  }
}

// Why a picture file could not be read or decoded.
std::string read_failure(const std::string& shown, const image_io_status_s& status) {
  uint32_t w = status.width, h = status.height;
  switch (status.result) {
    case IMAGE_IO_FOLDER: return shown + " is a folder, not a picture";
    case IMAGE_IO_NOT_PICTURE:
      return shown + (image_format_supported(IMAGE_FORMAT_TIFF)
                          ? " is not a PNG, JPEG, TIFF or WebP picture"
                          : " is not a PNG or JPEG picture");
    case IMAGE_IO_NOT_IN_BUILD: return shown + ": " + not_in_build(status.format, true);
    case IMAGE_IO_UNSUPPORTED: return unsupported(shown, status);
    case IMAGE_IO_DAMAGED: return shown + " is a damaged picture that cannot be read";
    case IMAGE_IO_DECODER_LIMIT:
      return shown + " is too large for the picture decoder (" + cli_size_text(w, h) +
             " pixels); scale it down first";
    case IMAGE_IO_PIXEL_LIMIT: {
      char text[160];
      // Exact counts: rounded to megapixels, a picture just over the limit reads as on it.
      std::snprintf(text, sizeof text,
                    " is %s pixels, %" PRIu64 " in all: more than the %" PRIu64 " (%" PRIu64
                    " megapixels) a picture can have; scale it down first",
                    cli_size_text(w, h).c_str(), uint64_t(w) * h, CLI_MAX_PIXELS,
                    CLI_MAX_PIXELS / 1000000);
      return shown + text;
    }
    case IMAGE_IO_DECODER_MEMORY:
      return "not enough memory to decode " + shown + " (" + cli_size_text(w, h) + ")";
    case IMAGE_IO_PICTURE_MEMORY:
      return "not enough memory for the " + cli_size_text(w, h) + " picture " + shown;
    case IMAGE_IO_FILE_MEMORY:
      return "not enough memory to read " + shown + " (" + cli_gigabytes(status.file_bytes) + ")";
    case IMAGE_IO_CUT_SHORT:
      return "cannot decode " + shown + ": the picture is damaged or cut short";
    default: return "cannot read " + shown + ": " + file_error_text(status.sys_error);
  }
}

// Why the picture could not be encoded into path's file (or the standard output).
std::string write_failure(const std::string& path, image_format format,
                          const image_io_status_s& status) {
  const std::string shown = shown_output(path);
  switch (status.result) {
    case IMAGE_IO_SIDE_LIMIT: return too_large_for(format, status.width, status.height);
    case IMAGE_IO_NOT_IN_BUILD: return cannot_write(path) + ": " + not_in_build(format, false);
    case IMAGE_IO_ENCODER_MEMORY: return "not enough memory to encode " + shown;
    case IMAGE_IO_ENCODE_FAILED:
      return format == IMAGE_FORMAT_PNG
                 ? "cannot encode " + shown + " as PNG: the picture is too large or memory ran out"
                 : "cannot encode " + shown + " as " + format_name(format);
    default: return cannot_write(path) + ": " + file_error_text(status.sys_error);
  }
}

// The names an output may end in, for the message about one that ends otherwise.
std::string output_names() {
  return image_format_supported(IMAGE_FORMAT_TIFF) ? ".png, .jpg, .jpeg, .tif, .tiff or .webp"
                                                   : ".png, .jpg or .jpeg";
}

const char* const TERMINAL_OUTPUT =
    "will not write a picture into the terminal: redirect the standard output into a file or "
    "pipe (> out.png), or name a file with -o";

// The standard input, read once: its picture's size is needed before it is decoded, and it
// cannot be read twice. Emptied once the picture is decoded.
struct stdin_bytes_s {
  bool read = false;
  std::vector<uint8_t> bytes;
  std::string error;  // why it could not be read, for every later use
};

stdin_bytes_s& standard_input() {
  static stdin_bytes_s in;
  return in;
}

// Reads all of the standard input, the first time; false with *error set when it is a
// terminal or cannot be read.
bool stdin_read(std::string* error) {
  stdin_bytes_s& in = standard_input();
  if (!in.read) {
    in.read = true;
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
#endif
    if (is_terminal(0)) {
      in.error =
          "will not read a picture from the terminal: redirect the standard input from a file "
          "or pipe (< in.png), or name the file";
    } else {
      try {
        size_t length = 0;
        for (;;) {
          if (in.bytes.size() - length < 1 << 16) in.bytes.resize(length + (1 << 16) + length / 2);
          size_t n = std::fread(in.bytes.data() + length, 1, in.bytes.size() - length, stdin);
          length += n;
          if (n == 0) break;
        }
        in.bytes.resize(length);
        if (std::ferror(stdin))
          in.error = "cannot read the standard input: " + file_error_text(errno);
        else if (length == 0)
          in.error = "nothing came on the standard input: redirect a picture into it (< in.png)";
      } catch (const std::bad_alloc&) {
        in.error = "not enough memory to read the standard input (" +
                   cli_gigabytes(in.bytes.size()) + " read so far)";
      }
    }
    if (!in.error.empty()) std::vector<uint8_t>().swap(in.bytes);
  }
  if (in.error.empty()) return true;
  *error = in.error;
  return false;
}

// The format an output gets: the one asked for, else its name's, else (for the standard
// output or a name without one) PNG.
image_format output_format(const std::string& path, image_format asked) {
  if (asked != IMAGE_FORMAT_NONE) return asked;
  image_format format = image_format_of(path.c_str());
  return format == IMAGE_FORMAT_NONE ? IMAGE_FORMAT_PNG : format;
}

}  // namespace

// ---- Reading ---------------------------------------------------------------------------

bool cli_is_stdio(const std::string& path) { return path == "-"; }

bool cli_picture_size(const std::string& path, uint32_t* width, uint32_t* height,
                      std::string* error, uint64_t* load_bytes) {
  image_io_status_s status;
  image_meta_s meta;
  bool ok = false;
  if (cli_is_stdio(path)) {
    if (!stdin_read(error)) return false;
    const std::vector<uint8_t>& bytes = standard_input().bytes;
    ok = image_decode_size(bytes.data(), bytes.size(), &status, &meta);
  } else {
    ok = image_load_size(path.c_str(), &status, &meta);
  }
  if (load_bytes) *load_bytes = ok ? image_load_memory(status, meta) : 0;
  // Beyond our own limit the decoder's is not the one to report: loading refuses the picture
  // with the clearer message.
  if (ok || (status.result == IMAGE_IO_DECODER_LIMIT &&
             uint64_t(status.width) * status.height > CLI_MAX_PIXELS)) {
    *width = status.width;
    *height = status.height;
    return true;
  }
  *error = read_failure(shown_input(path), status);
  return false;
}

image_s* cli_load_picture(const std::string& path, std::string* error, image_meta_s* meta) {
  image_io_status_s status;
  image_meta_s read;
  image_s* image = nullptr;
  if (cli_is_stdio(path)) {
    if (!stdin_read(error)) return nullptr;
    std::vector<uint8_t>& bytes = standard_input().bytes;
    image = image_decode(bytes.data(), bytes.size(), CLI_MAX_PIXELS, &status, &read);
    // The work that follows has the memory the file took.
    std::vector<uint8_t>().swap(bytes);
  } else {
    image = image_load(path.c_str(), CLI_MAX_PIXELS, &status, &read);
  }
  if (!image) {
    *error = read_failure(shown_input(path), status);
    return nullptr;
  }
  if (read.pages > 1)
    utf8_print(stderr, "vornix: " + shown_input(path) + " holds " + std::to_string(read.pages) +
                           " pages; only the first is used\n");
  if (meta) *meta = std::move(read);
  return image;
}

// ---- Writing ---------------------------------------------------------------------------

bool cli_check_output(const std::string& path, uint32_t width, uint32_t height, std::string* error,
                      image_format asked) {
  image_format format = asked != IMAGE_FORMAT_NONE ? asked : image_format_of(path.c_str());
  if (format == IMAGE_FORMAT_NONE && cli_is_stdio(path)) format = IMAGE_FORMAT_PNG;
  if (format == IMAGE_FORMAT_NONE) {
    *error =
        "cannot tell what to write to " + quoted(path) + ": name the output file " + output_names();
    return false;
  }
  if (!image_format_supported(format)) {
    *error = cannot_write(path) + ": " + not_in_build(format, false);
    return false;
  }
  if (!image_format_fits(format, width, height)) {
    *error = too_large_for(format, width, height);
    return false;
  }
  if (cli_is_stdio(path)) {
    if (!is_terminal(1)) return true;
    *error = TERMINAL_OUTPUT;
    return false;
  }
  file_replace_plan_s plan;
  file_replace_status_s planned;
  if (!file_replace_plan(path, &plan, &planned)) {
    *error = file_replace_text(path, plan.target, planned);
    return false;
  }
  // A pipe or device is written as it is: there is no file to make beside it.
  if (plan.in_place) return true;
  std::string folder = file_replace_folder(plan.target);
  struct stat st;
  if (file_stat(folder, &st) != 0) {
    int err = errno;
    *error =
        "cannot write " + quoted(path) + ": " + file_folder_text(plan.target) +
        (err == ENOENT ? " does not exist" : " cannot be reached (" + file_error_text(err) + ")");
    return false;
  }
  if (!S_ISDIR(st.st_mode)) {
    *error = "cannot write " + quoted(path) + ": " + quoted(folder) + " is not a folder";
    return false;
  }
  cli_signals_s* signals = cli_signals_catch();
  file_replace_status_s probe;
  bool made = file_replace_probe(folder, &probe);
  cli_signals_restore(signals);
  if (!made) {
    *error = file_replace_text(path, plan.target, probe);
    return false;
  }
  return true;
}

namespace {

// Writes the picture to the standard output, which stays open: it is not ours to close.
bool write_stdout(image_s* image, image_format format, std::string* error,
                  const image_meta_s* meta) {
  if (is_terminal(1)) {
    *error = TERMINAL_OUTPUT;
    return false;
  }
#ifdef _WIN32
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  std::fflush(stdout);
  image_io_status_s written;
  if (image_write(image, format, 1, &written, meta)) return true;
  *error = write_failure("-", format, written);
  return false;
}

bool write_file(image_s* image, const std::string& path, image_format format, std::string* error,
                const image_meta_s* meta) {
  file_replace_status_s replaced;
  file_replace_s* replace = file_replace_begin(path, &replaced);
  if (!replace) {
    *error = file_replace_begin_text(path, replaced);
    return false;
  }
  image_io_status_s written;
  if (!image_write(image, format, replace->fd, &written, meta)) {
    *error = write_failure(path, format, written);
    file_replace_abort(replace);
    return false;
  }
  const std::string target = replace->target;
  if (!file_replace_commit(replace, &replaced)) {
    *error = file_replace_text(path, target, replaced);
    return false;
  }
  return true;
}

}  // namespace

bool cli_write_picture(image_s* image, const std::string& path, std::string* error,
                       const image_meta_s* meta, image_format asked) {
  if (!image) {
    *error = "nothing to write to " + shown_output(path);
    return false;
  }
  image_format format = output_format(path, asked);
  cli_signals_s* signals = cli_signals_catch();
  bool ok = cli_is_stdio(path) ? write_stdout(image, format, error, meta)
                               : write_file(image, path, format, error, meta);
  cli_signals_restore(signals);
  return ok;
}

// ---- Messages and the checks before the work -------------------------------------------

int cli_fail(const std::string& message, int status) {
  utf8_print(stderr, "vornix: " + message + "\n");
  return status;
}

std::string cli_gigabytes(uint64_t bytes) {
  char text[32];
  // Divides by 10^9, not 2^30: 17,179,869,184 bytes read "17.2 GB". Even UINT64_MAX gives 16
  // characters, well inside the buffer.
  std::snprintf(text, sizeof text, "%.1f GB", double(bytes) / 1e9);
  return text;
}

std::string cli_size_text(uint32_t width, uint32_t height) {
  return std::to_string(width) + " x " + std::to_string(height);
}

int cli_preflight(const std::string& input, const std::string& output, const cli_work_s* work,
                  uint32_t* width, uint32_t* height, image_format format) {
  // A name without a known extension is a mistake on the command line, not a file problem.
  const bool still = !output.empty();
  if (still && format == IMAGE_FORMAT_NONE && !cli_is_stdio(output) &&
      image_format_of(output.c_str()) == IMAGE_FORMAT_NONE)
    return cli_fail("cannot tell what to write to " + quoted(output) + ": name the output file " +
                        output_names(),
                    2);
  std::string error;
  uint64_t load_bytes = 0;
  if (!cli_picture_size(input, width, height, &error, &load_bytes)) return cli_fail(error, 1);
  if (still && !cli_check_output(output, *width, *height, &error, format))
    return cli_fail(error, 1);
  // A picture beyond the pixel limit is refused when it is loaded, with a clearer message.
  uint64_t pixels = uint64_t(*width) * *height;
  if (pixels > CLI_MAX_PIXELS) return 0;
  uint64_t have = system_memory_bytes();
  const std::string shown = shown_input(input);
  // Decoding comes first and holds the file and the picture; the work holds the picture and
  // its own buffers.
  if (load_bytes > have)
    return cli_fail("decoding the " + cli_size_text(*width, *height) + " picture " + shown +
                        " needs about " + cli_gigabytes(load_bytes) +
                        " of memory, but this machine has " + cli_gigabytes(have) +
                        "; scale the picture down first",
                    1);
  if (work) {
    uint64_t need = work->bytes(*width, *height);
    if (need > have)
      return cli_fail(std::string(work->doing) + " the " + cli_size_text(*width, *height) +
                          " picture " + shown + " needs about " + cli_gigabytes(need) +
                          " of memory, but this machine has " + cli_gigabytes(have) + "; " +
                          work->remedy,
                      1);
  }
  return 0;
}

std::string cli_formats_help() {
  if (!image_io_keeps_metadata())
    return "Picture files:\n"
           "  Read: PNG and JPEG (decoded by stb_image). Written by the output's name: .png,\n"
           "  or .jpg/.jpeg (quality 95). TIFF, WebP, EXIF orientation and colour profiles\n"
           "  are not supported in this build: a picture stored turned stays as stored and\n"
           "  no colour profile is kept.\n";
  return "Picture files:\n"
         "  Read: PNG (8 or 16 bits; grey, grey and alpha, palette, RGB, RGBA), JPEG (grey or\n"
         "  colour; CMYK is refused), TIFF (8 or 16 bits; grey, RGB, RGBA, palette; strips\n"
         "  or tiles; of several pages the first) and WebP (lossy or lossless, with alpha).\n"
         "  16-bit samples are rounded to 8 bits. A damaged or cut short file is refused,\n"
         "  never read in part.\n"
         "  Written by the output's name: .png, .jpg/.jpeg (quality 95, no alpha),\n"
         "  .tif/.tiff (8-bit, Deflate) or .webp (lossless). PNG and TIFF store a grey\n"
         "  picture (such as the pattern) as grey samples, unless its profile is for RGB.\n"
         "  Orientation: a picture stored turned (EXIF orientation, as cameras and phones\n"
         "  store it) is turned upright on reading, as viewers show it; the output is\n"
         "  upright and carries no orientation tag.\n"
         "  Colour profiles: the input's ICC profile is copied into the output unchanged;\n"
         "  the pixels are not converted, so colour-managed viewers show both alike.\n";
}
