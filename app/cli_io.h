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

// A one-line progress bar on stderr ("label [#####     ]  42%"). Disabled bars print nothing.
struct cli_progress_s;
cli_progress_s* cli_progress_new(const char* label, bool enabled);
// Fraction 0…1; safe to call from any thread; redraws at most a few times per second.
void cli_progress_set(cli_progress_s* bar, double fraction);
// Draws 100% and ends the line, then frees the bar. Null does nothing.
void cli_progress_finish(cli_progress_s* bar);
