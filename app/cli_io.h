// What every subcommand needs at its edges: the checks before any work, reading a picture,
// writing one without ever leaving a half-written file, and the error lines on stderr. The
// files themselves are formats/image_io.h's and base/file_replace.h's; this puts their
// failures into words for the user. The progress bar is app/cli_progress.h. A path of "-"
// is the standard input or output, as in other programs that read and write files.
#pragma once
#include <cstdint>
#include <functional>
#include <string>

#include "formats/image_io.h"

struct image_s;

// Pictures larger than this many pixels are refused before decoding.
constexpr uint64_t CLI_MAX_PIXELS = 400ull * 1000 * 1000;

// Whether the path is "-": the standard input for a picture read, the standard output for one
// written. The standard input is read once, whole, and kept until the picture is decoded.
bool cli_is_stdio(const std::string& path);
// Decodes a picture file (anything image_load reads) into a new picture, turned upright. On
// failure returns null and puts one sentence for the user into *error. What the file carries
// besides the pixels goes into *meta (may be null), for the output; a file of several pages
// gets a line on stderr saying that the first is used.
image_s* cli_load_picture(const std::string& path, std::string* error,
                          image_meta_s* meta = nullptr);
// Writes the format asked for, else the one the path's extension names, else PNG, with the
// colour profile of meta (may be null): to a temporary file in the same folder renamed over
// path; straight into a pipe or character device; or to the standard output, which is never
// closed. A stopping signal meanwhile removes the temporary file first. On failure returns
// false with *error set; a file at path untouched.
bool cli_write_picture(image_s* image, const std::string& path, std::string* error,
                       const image_meta_s* meta = nullptr, image_format asked = IMAGE_FORMAT_NONE);

// Reads the size of a picture file, as it will be shown, without decoding it. On failure
// returns false and puts one sentence for the user into *error (missing file, not a
// picture, ...). *load_bytes (may be null): the memory decoding it takes.
bool cli_picture_size(const std::string& path, uint32_t* width, uint32_t* height,
                      std::string* error, uint64_t* load_bytes = nullptr);
// Checks before any work is done that a width × height picture can be written to path: a
// known extension (or a format asked for), within the format's size limits, an existing
// writable folder, not a folder, disk or socket itself; the standard output not a terminal.
// On failure returns false with *error set.
bool cli_check_output(const std::string& path, uint32_t width, uint32_t height, std::string* error,
                      image_format asked = IMAGE_FORMAT_NONE);

// ---- Messages and the checks before the work -------------------------------------------
// Every failure reaches the user as one line "vornix: <sentence>" on stderr and an exit
// status: 1 for a picture that cannot be read, made or written, 2 for a wrong command line.

// Prints "vornix: <message>" on stderr and returns status, for `return cli_fail(...)`.
int cli_fail(const std::string& message, int status);
// "12.3 GB": bytes in decimal gigabytes with one decimal, as memory messages show them.
std::string cli_gigabytes(uint64_t bytes);
// "640 x 480": a picture's size as every message shows it.
std::string cli_size_text(uint32_t width, uint32_t height);
// The paragraph of `vornix --help` on picture files: the formats this build reads and
// writes, and what becomes of orientation and colour profiles.
std::string cli_formats_help();

// The memory a command's work takes, for the check before it starts.
struct cli_work_s {
  const char* doing;   // "drawing lines on": the message reads "<doing> the W x H picture ..."
  const char* remedy;  // what to do when memory falls short: "scale the picture down first"
  std::function<uint64_t(uint32_t width, uint32_t height)> bytes;  // peak bytes for that size
};

// Checks all that can be known before the work, so that a mistake costs nothing and an
// existing output is never touched: the output's type by its name (status 2), the input's
// size (1), that the output can be written (1), that the memory decoding the input takes is
// there (1) and, when work is not null, that the memory the work needs is there (1). Prints the
// message and returns the status, or returns 0 with the input's size in *width and *height.
// format: the one asked for with --format, NONE when the output's name says it. An empty output
// (a run that writes only an animation) checks the input and the memory alone.
int cli_preflight(const std::string& input, const std::string& output, const cli_work_s* work,
                  uint32_t* width, uint32_t* height, image_format format = IMAGE_FORMAT_NONE);
