// Build tool: writes the module's resources as files for the Windows resource compiler, from
// the same bytes the Linux lookup hands out, so both platforms describe the filter alike and
// no byte goes through a resource script's string syntax (which may re-encode bytes >= 0x80).
// Usage: vornix_resource_dump FOLDER ICON_PNG
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "plugin/resources.h"

namespace {

bool write_file(const std::string& path, const uint8_t* bytes, size_t size) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes), std::streamsize(size));
  out.close();
  if (!out) std::fprintf(stderr, "vornix_resource_dump: cannot write %s\n", path.c_str());
  return bool(out);
}

void put_le(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// An icon file holding one 256 × 256 PNG image, which Windows reads since Vista.
std::vector<uint8_t> icon_file(const std::vector<uint8_t>& png) {
  std::vector<uint8_t> out;
  put_le(out, 0, 2);   // reserved
  put_le(out, 1, 2);   // icon
  put_le(out, 1, 2);   // one image
  out.push_back(0);    // width 256
  out.push_back(0);    // height 256
  out.push_back(0);    // no palette
  out.push_back(0);    // reserved
  put_le(out, 1, 2);   // colour planes
  put_le(out, 32, 2);  // bits per pixel
  put_le(out, uint32_t(png.size()), 4);
  put_le(out, 6 + 16, 4);  // where the image starts
  out.insert(out.end(), png.begin(), png.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: vornix_resource_dump FOLDER ICON_PNG\n");
    return 2;
  }
  std::string folder = argv[1];
  std::ifstream icon(argv[2], std::ios::binary);
  std::vector<uint8_t> png((std::istreambuf_iterator<char>(icon)),
                           std::istreambuf_iterator<char>());
  if (png.empty()) {
    std::fprintf(stderr, "vornix_resource_dump: cannot read %s\n", argv[2]);
    return 1;
  }
  const char* about = about_text();
  std::vector<uint8_t> ico = icon_file(png);
  bool ok =
      write_file(folder + "/pipl.bin", pipl_bytes().data(), pipl_bytes().size()) &&
      write_file(folder + "/aete.bin", terminology_bytes().data(), terminology_bytes().size()) &&
      write_file(folder + "/about.txt", reinterpret_cast<const uint8_t*>(about),
                 std::strlen(about)) &&
      write_file(folder + "/vornix.ico", ico.data(), ico.size());
  return ok ? 0 : 1;
}
