// Build tool: compresses files into bare LZ4 blocks and writes them, with the table of
// names and sizes, as a C++ source. Usage: pack OUTPUT.cpp NAME FILE [NAME FILE ...]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lz4.h>
#include <lz4hc.h>

static bool pack_read(const char* path, std::vector<char>* out) {
  FILE* file = std::fopen(path, "rb");
  if (!file) {
    return false;
  }
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
    out->insert(out->end(), chunk, chunk + n);
  }
  bool ok = !std::ferror(file);
  std::fclose(file);
  return ok;
}

static int pack_fail(const char* output, const std::string& message) {
  std::fprintf(stderr, "pack: %s\n", message.c_str());
  std::remove(output);
  return 1;
}

int main(int argc, char** argv) {
  if (argc < 4 || (argc - 2) % 2 != 0) {
    std::fprintf(stderr, "usage: pack OUTPUT.cpp NAME FILE [NAME FILE ...]\n");
    return 2;
  }
  const char* output = argv[1];
  std::string text;
  text += "// Generated at build time by resources/pack.cpp: do not edit.\n";
  text += "#include \"resources/resource_table.h\"\n\n";
  std::string table = "const resource_entry_s resource_table[] = {\n";
  int count = 0;
  for (int i = 2; i + 1 < argc; i += 2, ++count) {
    const char* name = argv[i];
    const char* path = argv[i + 1];
    std::vector<char> raw;
    if (!pack_read(path, &raw)) {
      return pack_fail(output, std::string("cannot read ") + path);
    }
    if (raw.empty() || raw.size() > static_cast<size_t>(LZ4_MAX_INPUT_SIZE)) {
      return pack_fail(output, std::string("unusable size of ") + path);
    }
    int size = static_cast<int>(raw.size());
    std::vector<char> packed(static_cast<size_t>(LZ4_compressBound(size)));
    int packed_size = LZ4_compress_HC(raw.data(), packed.data(), size,
                                      static_cast<int>(packed.size()), LZ4HC_CLEVEL_MAX);
    if (packed_size <= 0) {
      return pack_fail(output, std::string("cannot compress ") + path);
    }
    // The loader trusts the table, so the block is proven to round-trip here, at build time.
    std::vector<char> check(raw.size());
    if (LZ4_decompress_safe(packed.data(), check.data(), packed_size, size) != size ||
        std::memcmp(check.data(), raw.data(), raw.size()) != 0) {
      return pack_fail(output, std::string("round trip failed for ") + path);
    }
    std::string array = "resource_block_" + std::to_string(count);
    text += "alignas(16) static const unsigned char " + array + "[" + std::to_string(packed_size) +
            "] = {";
    for (int k = 0; k < packed_size; ++k) {
      if (k % 20 == 0) {
        text += "\n ";
      }
      text += " " + std::to_string(static_cast<unsigned char>(packed[k])) + ",";
    }
    text += "\n};\n\n";
    table += "  {\"" + std::string(name) + "\", " + std::to_string(size) + "u, " +
             std::to_string(packed_size) + "u, " + array + "},\n";
    std::printf("pack: %s %d -> %d bytes\n", name, size, packed_size);
  }
  table += "};\n\nconst uint32_t resource_count = " + std::to_string(count) + ";\n";
  text += table;

  FILE* file = std::fopen(output, "wb");
  if (!file) {
    return pack_fail(output, std::string("cannot write ") + output);
  }
  bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !ok) {
    return pack_fail(output, std::string("cannot write ") + output);
  }
  return 0;
}
