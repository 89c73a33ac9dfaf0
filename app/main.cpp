// `vornix`: applies the reaction–diffusion filter to picture files.
#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_io.h"
#include "base/utf8.h"
#include "base/vornix_version.h"

// Gathers the subcommands that cli_registrar_s constructors add, then main builds the command line
// from them, parses it and runs the chosen one. The list is a function-local static, so it is
// constructed at the first call, even when a registrar in another source file's static storage
// runs before this file's own statics would be ready.
static std::vector<cli_command_s>& commands() {
  static std::vector<cli_command_s> list;
  return list;
}

cli_registrar_s::cli_registrar_s(const cli_command_s& command) { commands().push_back(command); }

int main(int argc, char** argv) {
  CLI::App app{
      "vornix grows a reaction-diffusion pattern over a picture: stripes and spots\n"
      "that follow the picture's edges and whose size follows its brightness."};
  app.name("vornix");
  // Options are spelt -x and --name on every system; a word that starts with '/' is a path
  // (from the drive's root on Windows), never an option. Subcommands inherit this.
  app.allow_windows_style_options(false);
  app.require_subcommand(1);
  app.set_version_flag("--version", "vornix " VORNIX_VERSION
                                    "\nLicences of the libraries it carries: " VORNIX_NOTICES_PATH);
  app.footer(
      "Run 'vornix SUBCOMMAND --help' for what a subcommand does and its options.\n"
      "\n" +
      cli_formats_help() +
      "\n"
      "Environment:\n"
      "  VORNIX_THREADS  number of worker threads, 1 up to 4 per processor core\n"
      "                  (default: one fewer than the processors it may run on)\n"
      "  VORNIX_SIMD     highest vector level the pixel kernels use: scalar, sse4.1,\n"
      "                  avx2 or avx512, in any case (default: the best this processor\n"
      "                  has; every level writes the same pictures, only the speed differs)\n"
      "                  A value that cannot be used is said on stderr, with what is used.\n"
      "  VORNIX_DEBUG    when set (to 1, say), diagnostic lines go to standard error\n"
      "  VORNIX_MODULE   the plug-in module 'vornix apply' loads (default: Vornix.8bf\n"
      "                  beside the program, in its parent folder or in ../lib/vornix)\n"
      "\n"
      "Exit status: 0 done, 1 a picture could not be read, made or written,\n"
      "  2 wrong command line, 3 cancelled in the window (apply, view).");
  // Command-line mistakes read like every other message of the program.
  app.failure_message([](const CLI::App* failed, const CLI::Error& e) {
    std::string help = "vornix --help";
    for (const CLI::App* sub : failed->get_subcommands())
      help = "vornix " + sub->get_name() + " --help";
    return "vornix: " + cli_usage_error(failed, e) + "\nRun '" + help + "' for more information.\n";
  });

  auto& list = commands();
  std::sort(list.begin(), list.end(),
            [](const cli_command_s& a, const cli_command_s& b) { return a.order < b.order; });
  std::vector<std::pair<CLI::App*, int (*)()>> subs;
  for (const auto& c : list) subs.emplace_back(c.add(app), c.run);

  // Every name the program is given is UTF-8 from here on, whatever the system's code page.
  std::vector<std::string> words = utf8_arguments(argc, argv);
  std::vector<char*> word_pointers;
  for (std::string& word : words) word_pointers.push_back(word.data());
  const std::string mistake =
      cli_usage_before_parse(&app, int(word_pointers.size()), word_pointers.data());
  if (!mistake.empty()) {
    utf8_print(stderr, "vornix: " + mistake + "\nRun 'vornix --help' for more information.\n");
    return 2;
  }
  try {
    app.parse(int(word_pointers.size()), word_pointers.data());
  } catch (const CLI::ParseError& e) {
    // Help and version exit with 0; every other parse error is a usage error. The texts may
    // quote a name, so they go out as the console can show it.
    std::ostringstream out, err;
    int status = app.exit(e, out, err);
    utf8_print(stdout, out.str());
    utf8_print(stderr, err.str());
    return status == 0 ? 0 : 2;
  }
  for (auto& [sub, run] : subs)
    if (sub->parsed()) return run();
  return 2;
}
