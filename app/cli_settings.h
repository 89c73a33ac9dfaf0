// The artists' settings on the command line: one option per setting (named as in a preset
// file), --preset, --save-preset and --list-presets, and the record they make together.
#pragma once
#include <map>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "settings/settings.h"

struct cli_settings_s {
  bool lines = false;                        // the line drawing's settings, else the pattern's
  std::string command;                       // the subcommand's name, for messages
  std::string preset;                        // --preset NAME|FILE
  std::string save;                          // --save-preset FILE
  bool list = false;                         // --list-presets
  std::map<std::string, std::string> words;  // the settings' values as given
  std::map<std::string, bool> flags;         // the flags as given
  std::vector<CLI::Option*> options;         // in the table's order
  CLI::Option* preset_option = nullptr;
  CLI::Option* save_option = nullptr;
};

// Adds the options to sub; s must outlive the parse. --list-presets and --save-preset make the
// required options (the picture and the output) optional: they may be all that is asked.
void cli_settings_options(CLI::App* sub, cli_settings_s* s,
                          const std::vector<CLI::Option*>& required);
// The settings in effect: the defaults, then the preset's, then each option given; then
// --list-presets and --save-preset when asked. *done when that was all the run was for.
// 0, or the exit status after the message: 2 for a setting out of its range (named with the
// range), a preset file that cannot be used, or the picture or the output missing where
// --save-preset or --list-presets made them optional but the other one was given.
int cli_settings_run(const cli_settings_s& s, bool has_input, bool has_output, settings_s* settings,
                     bool* done);
// Whether --preset or any setting's option was given.
bool cli_settings_given(const cli_settings_s& s);
// The options given, as the words a child run of the same command takes (the seed left out:
// a batch gives each child its own or the one given).
std::vector<std::string> cli_settings_words(const cli_settings_s& s);
