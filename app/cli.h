// The `vornix` program's subcommands. Each app/cmd_*.cpp registers one with a static
// cli_registrar_s, so main.cpp never lists them.
#pragma once
#include <CLI/CLI.hpp>

struct cli_command_s {
  int order;                        // position in `vornix --help`
  CLI::App* (*add)(CLI::App& app);  // adds the subcommand and its options
  int (*run)();                     // runs it after parsing; returns the exit status
};

struct cli_registrar_s {
  explicit cli_registrar_s(const cli_command_s& command);
};
