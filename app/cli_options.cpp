// The options several subcommands share, worded once.
#include <cctype>
#include <map>
#include <string>

#include "app/cli.h"

void cli_add_format_option(CLI::App* sub, image_format* format) {
  static const std::map<std::string, image_format> names = {
      {"png", IMAGE_FORMAT_PNG},  {"jpg", IMAGE_FORMAT_JPEG},  {"jpeg", IMAGE_FORMAT_JPEG},
      {"tif", IMAGE_FORMAT_TIFF}, {"tiff", IMAGE_FORMAT_TIFF}, {"webp", IMAGE_FORMAT_WEBP}};
  // The name becomes the enum's number before CLI11 stores it; a wrong one gets a sentence.
  CLI::Validator by_name(
      [](std::string& value) -> std::string {
        std::string lower = value;
        for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
        auto found = names.find(lower);
        if (found == names.end()) return "takes png, jpg, tif or webp, not '" + value + "'";
        value = std::to_string(int(found->second));
        return "";
      },
      "");
  sub->add_option("--format", *format,
                  "The output's format whatever its name: png, jpg, tif or webp (-o - writes "
                  "PNG unless this names another)")
      ->transform(by_name)
      ->type_name("FORMAT");
}
