// The `vornix` program's subcommands. Each app/cmd_*.cpp registers one with a static
// cli_registrar_s, so main.cpp never lists them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "formats/image_io.h"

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

// ---- Command-line mistakes (app/cli_usage.cpp) -------------------------------------------
// One sentence for a command-line error: what is wrong (an unknown command or option, a
// missing part, a value out of range) and how the command is run. app is the program's.
std::string cli_usage_error(const CLI::App* app, const CLI::Error& error);
// The mistake in the words before the command (an option vornix itself does not have), or
// empty when there is none; CLI11 would misreport it.
std::string cli_usage_before_parse(const CLI::App* app, int argc, const char* const* argv);
// The check of an option that takes a whole number from lowest to highest: its message names
// the range and that only digits are taken.
CLI::Validator cli_whole_number(uint64_t lowest, uint64_t highest);
// The check of an option that takes one of names; its message lists them.
CLI::Validator cli_one_of(const std::vector<std::string>& names);
// The check of an option that takes any number from lowest to highest.
CLI::Validator cli_number(double lowest, double highest);
