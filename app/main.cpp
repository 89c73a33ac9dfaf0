// `vornix`: applies the reaction–diffusion filter to picture files.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/cli_io.h"
#include "base/vornix_version.h"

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
  app.require_subcommand(1);
  app.set_version_flag("--version", "vornix " VORNIX_VERSION
                                    "\nLicences of the libraries it carries: " VORNIX_NOTICES_PATH);
  app.footer(
      "Run 'vornix SUBCOMMAND --help' for what a subcommand does and its options.\n"
      "\n" +
      cli_formats_help() +
      "\n"
      "Environment:\n"
      "  VORNIX_THREADS  number of worker threads (default: one per processor core)\n"
      "  VORNIX_SIMD     highest vector level the pixel kernels use: scalar, sse4.1,\n"
      "                  avx2 or avx512 (default: the best this processor has; every\n"
      "                  level writes the same pictures, only the speed differs)\n"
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
    return "vornix: " + std::string(e.what()) + "\nRun '" + help + "' for more information.\n";
  });

  auto& list = commands();
  std::sort(list.begin(), list.end(),
            [](const cli_command_s& a, const cli_command_s& b) { return a.order < b.order; });
  std::vector<std::pair<CLI::App*, int (*)()>> subs;
  for (const auto& c : list) subs.emplace_back(c.add(app), c.run);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Help and version exit with 0; every other parse error is a usage error.
    return app.exit(e) == 0 ? 0 : 2;
  }
  for (auto& [sub, run] : subs)
    if (sub->parsed()) return run();
  return 2;
}
