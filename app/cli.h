// The `vornix` program's subcommands. Each app/cmd_*.cpp registers one with a static
// cli_registrar_s, so main.cpp never lists them.
#pragma once
#include <CLI/CLI.hpp>

#include "image/image_io.h"

struct cli_command_s {
  int order;                        // position in `vornix --help`
  CLI::App* (*add)(CLI::App& app);  // adds the subcommand and its options
  int (*run)();                     // runs it after parsing; returns the exit status
};

struct cli_registrar_s {
  explicit cli_registrar_s(const cli_command_s& command);
};

// ---- Options several subcommands share (app/cli_options.cpp) -------------------------------

// Adds --format, the output's format whatever its name (NONE unless given), to a subcommand.
void cli_add_format_option(CLI::App* sub, image_format* format);
