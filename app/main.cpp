// `vornix`: applies the reaction–diffusion filter to picture files.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/cli.h"

static std::vector<cli_command_s>& commands() {
  static std::vector<cli_command_s> list;
  return list;
}

cli_registrar_s::cli_registrar_s(const cli_command_s& command) {
  commands().push_back(command);
}

int main(int argc, char** argv) {
  CLI::App app{"vornix grows a reaction-diffusion pattern over a picture: stripes and spots\n"
               "that follow the picture's edges and whose size follows its brightness."};
  app.name("vornix");
  app.require_subcommand(1);
  app.set_version_flag("--version", "vornix 1.0");

  auto& list = commands();
  std::sort(list.begin(), list.end(),
            [](const cli_command_s& a, const cli_command_s& b) { return a.order < b.order; });
  std::vector<std::pair<CLI::App*, int (*)()>> subs;
  for (const auto& c : list) subs.emplace_back(c.add(app), c.run);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  for (auto& [sub, run] : subs)
    if (sub->parsed()) return run();
  return 2;
}
