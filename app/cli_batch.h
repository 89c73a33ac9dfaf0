// Batches: one command over many pictures into a folder. Each picture is one run of this very
// program (`vornix grow IN -o OUT ...`) in a process of its own, so its output has the bytes
// of a call per picture, and two simulations never share a process's task pool. Small
// pictures run side by side with a share of the threads each; large ones one at a time with
// all of them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/cli_io.h"

#include "formats/image_io.h"

namespace CLI {
class App;
class Option;
}  // namespace CLI

// What a command asks of a batch.
struct cli_batch_s {
  const char* command = "";          // the subcommand each picture runs: "grow"
  std::vector<std::string> inputs;   // files and folders, as given
  std::string folder;                // -o: where the outputs go
  std::string pattern;               // --name: the outputs' names, e.g. "{stem}-lines.png"
  std::vector<std::string> options;  // passed to every picture's run: "--steps", "300", ...
  bool seed_each = false;            // every picture draws its own --seed, said with --verbose
  const cli_work_s* work = nullptr;  // the memory a picture's work takes
  // The pixels the heavy part of a picture's work goes over (for the side-by-side choice).
  std::function<uint64_t(uint32_t width, uint32_t height)> work_pixels;
  image_format format = IMAGE_FORMAT_NONE;  // --format
  bool overwrite = false, quiet = false, progress = false, verbose = false;
};

// ---- Command line ----------------------------------------------------------------------

// Adds --name and --overwrite to a command; default_pattern is --name's default. Returns
// --name, whose count says whether it was given.
CLI::Option* cli_batch_options(CLI::App* command, cli_batch_s* batch, const char* default_pattern);
// Whether the command line asks for a batch rather than one picture into one file: several
// inputs, an output ending in '/' or --name given. Several inputs also go into an existing
// folder named without the '/'.
bool cli_batch_wanted(const std::vector<std::string>& inputs, const std::string& output,
                      bool name_given);
// The output name pattern gives for input ({stem}, {name}, {ext}); false with *error set for
// a pattern with an unknown field, an unclosed brace or a folder separator.
bool cli_batch_name(const std::string& pattern, const std::string& input, std::string* name,
                    std::string* error);

// ---- Running ---------------------------------------------------------------------------

// Runs the batch and prints its summary; returns the exit status: 0 when no picture failed,
// 1 when one did, 2 for a wrong command line (found before any work), 128 + the signal's
// number when a stopping signal ended it.
int cli_batch_run(const cli_batch_s& batch);
