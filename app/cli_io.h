// What every subcommand needs at its edges: reading a picture, writing one without ever
// leaving a half-written file, and a progress bar on stderr.
#pragma once
#include <cstdint>
#include <string>

struct image_s;

// Pictures larger than this many pixels are refused before decoding.
constexpr uint64_t CLI_MAX_PIXELS = 400ull * 1000 * 1000;

// Decodes a PNG or JPEG (anything stb_image reads) into a new picture. On failure returns
// null and puts one sentence for the user into *error.
image_s* cli_load_picture(const std::string& path, std::string* error);
// Writes PNG, or JPEG when the path ends in .jpg/.jpeg, to a temporary file in the same
// folder and renames it over path. On failure returns false with *error set; path untouched.
bool cli_write_picture(image_s* image, const std::string& path, std::string* error);

// Reads the size of a picture file without decoding it. On failure returns false and puts
// one sentence for the user into *error (missing file, not a picture, ...).
bool cli_picture_size(const std::string& path, uint32_t* width, uint32_t* height,
                      std::string* error);
// "png" or "jpeg" by the file name's extension (any case), or null for any other name.
const char* cli_picture_type(const std::string& path);
// Checks before any work is done that a width × height picture can be written to path: a
// known extension, an existing writable folder, not a folder itself, within the format's
// size limits. On failure returns false with *error set.
bool cli_check_output(const std::string& path, uint32_t width, uint32_t height,
                      std::string* error);
// Bytes of memory this process can use: physical memory, or its control group's limit when
// that is lower.
uint64_t cli_memory_bytes();

// A one-line progress bar on stderr ("label [#####     ]  42%"). Disabled bars print nothing.
struct cli_progress_s;
cli_progress_s* cli_progress_new(const char* label, bool enabled);
// Fraction 0…1; safe to call from any thread; redraws at most a few times per second.
void cli_progress_set(cli_progress_s* bar, double fraction);
// Draws 100% and ends the line, then frees the bar. Null does nothing.
void cli_progress_finish(cli_progress_s* bar);
// Ends the line where the bar stands (for an error message to follow), then frees the bar.
// Null does nothing.
void cli_progress_abandon(cli_progress_s* bar);
