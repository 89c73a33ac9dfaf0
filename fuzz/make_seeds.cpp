// Writes the fuzz targets' seed files: tiny pictures of each format and variant made with
// the formats' libraries (the decoder tests' makers), the module's own property list and
// terminology, and scripting descriptors. `make_seeds FOLDER` fills FOLDER/<target>/.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "editor/editor_descriptor.h"
#include "plugin/params.h"
#include "plugin/resources.h"
#include "support/picture_encoders.h"

namespace fs = std::filesystem;

namespace {

// Creates the target's folder on first use and replaces a file of the same name, so a rerun
// refreshes the seeds. It returns false when the file can't be opened, written in full or closed;
// a folder that can't be created throws instead.
bool put(const fs::path& folder, const char* target, const char* name, const std::string& bytes) {
  fs::create_directories(folder / target);
  FILE* f = std::fopen((folder / target / name).c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Closing comes first in the condition so that the file is closed even after a short write, and
  // an error that only shows when the buffer is flushed still counts.
  return std::fclose(f) == 0 && ok;
}

// Copies byte for byte, zeros included, so that binary data can go through put, which takes a
// string.
std::string text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

}  // namespace

// Exits with 2 on wrong use before writing anything, 1 if a seed could not be written and 0
// otherwise.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const fs::path out = argv[1];
  const std::vector<uint8_t> icc = test_icc(200);
  const std::string exif = test_exif(6);
  // Gathered with &=, which doesn't short-circuit as && would: after one failed seed the later
  // ones are still written.
  bool ok = true;

  test_png_layout_s grey;
  grey.colour_type = PNG_COLOR_TYPE_GRAY;
  test_png_layout_s rgba16;
  rgba16.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
  rgba16.depth = 16;
  rgba16.interlaced = true;
  test_png_layout_s palette;
  palette.colour_type = PNG_COLOR_TYPE_PALETTE;
  // Four bits can index 16 colours but the palette has 12, and with both sides odd (9 and 3) each
  // row ends halfway through a byte.
  palette.depth = 4;
  palette.palette_size = 12;
  palette.palette_alpha = true;
  test_png_layout_s tagged;
  tagged.icc = icc;
  // PNG's eXIf chunk holds the TIFF data without the six-byte prefix that a JPEG's EXIF segment
  // starts with, so the prefix is cut here, while jtagged takes the string whole.
  tagged.exif = exif.substr(6);
  ok &= put(out, "png", "grey.png", test_encode_png(8, 8, grey));
  // With a side of only 4 pixels, one of the interlacing passes has no pixels at all.
  ok &= put(out, "png", "rgba16-interlaced.png", test_encode_png(5, 4, rgba16));
  ok &= put(out, "png", "palette4.png", test_encode_png(9, 3, palette));
  ok &= put(out, "png", "profile-orientation.png", test_encode_png(3, 2, tagged));

  test_jpeg_layout_s jgrey;
  jgrey.components = 1;
  test_jpeg_layout_s jtagged;
  jtagged.exif = exif;
  jtagged.icc = icc;
  test_jpeg_layout_s progressive;
  progressive.progressive = true;
  test_jpeg_layout_s cmyk;
  cmyk.components = 4;
  ok &= put(out, "jpeg", "grey.jpg", test_encode_jpeg(8, 8, jgrey));
  // 17 and 9 are each one more than a multiple of 8, so the last blocks are only partly picture.
  ok &= put(out, "jpeg", "profile-orientation.jpg", test_encode_jpeg(17, 9, jtagged));
  ok &= put(out, "jpeg", "progressive.jpg", test_encode_jpeg(8, 8, progressive));
  ok &= put(out, "jpeg", "cmyk.jpg", test_encode_jpeg(8, 8, cmyk));

  test_tiff_layout_s strips;
  strips.icc = icc;
  strips.orientation = 6;
  test_tiff_layout_s tiles;
  tiles.samples = 4;
  tiles.bits = 16;
  tiles.tile = 16;
  test_tiff_layout_s planes;
  planes.bits = 16;
  planes.planes = true;
  planes.compression = COMPRESSION_LZW;
  test_tiff_layout_s tpalette;
  tpalette.photometric = PHOTOMETRIC_PALETTE;
  tpalette.samples = 1;
  tpalette.compression = COMPRESSION_NONE;
  test_tiff_layout_s pages;
  // Zero means white here, so the grey values run the opposite way to the usual.
  pages.photometric = PHOTOMETRIC_MINISWHITE;
  pages.samples = 2;
  pages.pages = 2;
  ok &= put(out, "tiff", "strips-profile-orientation.tif", test_encode_tiff(5, 7, strips));
  // A side of 17 needs a second tile of 16, of which only one pixel's breadth is picture.
  ok &= put(out, "tiff", "rgba16-tiles.tif", test_encode_tiff(17, 3, tiles));
  ok &= put(out, "tiff", "rgb16-planes.tif", test_encode_tiff(4, 4, planes));
  ok &= put(out, "tiff", "palette.tif", test_encode_tiff(6, 2, tpalette));
  ok &= put(out, "tiff", "grey-alpha-pages.tif", test_encode_tiff(3, 3, pages));

  ok &= put(out, "webp", "lossless-alpha-tagged.webp",
            test_encode_webp(8, 8, {true, true, exif.substr(6), icc}));
  ok &= put(out, "webp", "lossy.webp", test_encode_webp(8, 8, {false, false, {}, {}}));
  ok &= put(out, "webp", "lossy-alpha.webp", test_encode_webp(6, 5, {false, true, {}, {}}));

  // The tagged pictures again, one for each format, since this target starts by telling the format
  // from the bytes.
  ok &= put(out, "sniff", "a.png", test_encode_png(3, 2, tagged));
  ok &= put(out, "sniff", "a.jpg", test_encode_jpeg(17, 9, jtagged));
  ok &= put(out, "sniff", "a.tif", test_encode_tiff(5, 7, strips));
  ok &= put(out, "sniff", "a.webp", test_encode_webp(8, 8, {true, true, exif.substr(6), icc}));

  ok &= put(out, "exif", "little-endian", exif);
  ok &= put(out, "exif", "big-endian", test_exif(8, true));
  ok &= put(out, "exif", "bare", test_exif(3, false, false));

  ok &= put(out, "resources", "pipl", text(pipl_bytes()));
  ok &= put(out, "resources", "terminology", text(terminology_bytes()));

  editor_descriptor_s script;
  editor_descriptor_put(
      &script, {PARAMS_KEY_AMOUNT, EDITOR_TYPE_UNIT_FLOAT, PARAMS_UNIT_PERCENT, 75.0, 0, false});
  editor_descriptor_put(&script, {PARAMS_KEY_DISPOSITION, EDITOR_TYPE_ENUMERATED,
                                  PARAMS_TYPE_DISPOSITION, 0.0, pi_code("moD2"), false});
  // Encoded before the next two items are put: script keeps growing, so the later seed holds these
  // two keys as well.
  ok &= put(out, "script", "two-keys", text(editor_descriptor_encode(script)));
  editor_descriptor_put(&script,
                        {PARAMS_KEY_IGNORE_SELECTION, EDITOR_TYPE_BOOLEAN, 0, 0.0, 0, true});
  editor_descriptor_put(&script, {pi_code("what"), EDITOR_TYPE_BOOLEAN, 0, 0.0, 0, false});
  ok &= put(out, "script", "unknown-key", text(editor_descriptor_encode(script)));

  // The artist's settings, a recipe and a shape history, in a descriptor and in a block.
  params_s grown;
  grown.settings.colors = SETTINGS_COLORS_GRADIENT;
  grown.settings.opacity = 70.0f;
  // The 7 and 30 return below as the descriptor's seed and steps; change them together, or the two
  // settings-and-history seeds stop matching.
  grown.pattern = {1, 7, 30, 1, 4, 1024};
  grown.history.kept = true;
  grown.history.changes = {{4, rd_params_s{}}, {9, rd_params_s{}}};
  // Makes the second change differ from the first in its parameters and not just in its leading
  // number.
  grown.history.changes[1].params.size_highlights = 25.0f;
  editor_descriptor_s settings;
  // Walks the plug-in's own table of keys, so a setting added there reaches this seed without an
  // edit here.
  for (const params_setting_key_s& k : params_setting_keys())
    editor_descriptor_put(&settings,
                          editor_item_of(k.key, params_setting_value(grown.settings, k)));
  editor_descriptor_put(&settings, {PARAMS_KEY_SEED, EDITOR_TYPE_INTEGER, 0, 0.0, 0, false, 7});
  editor_descriptor_put(&settings, {PARAMS_KEY_STEPS, EDITOR_TYPE_INTEGER, 0, 0.0, 0, false, 30});
  editor_descriptor_put(&settings, {PARAMS_KEY_HISTORY, EDITOR_TYPE_TEXT, 0, 0.0, 0, false, 0,
                                    params_history_text(grown.history)});
  ok &= put(out, "script", "settings-and-history", text(editor_descriptor_encode(settings)));
  ok &= put(out, "block", "defaults", text(params_block(params_s{})));
  ok &= put(out, "block", "settings-and-history", text(params_block(grown)));
  // The length is given because the bytes contain zeros: without it the string would end after the
  // first byte.
  ok &= put(out, "block", "earliest", std::string("\x1e\0\x02\0\x01\0", 6));

  if (!ok) std::fprintf(stderr, "make_seeds: could not write every seed into %s\n", argv[1]);
  return ok ? 0 : 1;
}
