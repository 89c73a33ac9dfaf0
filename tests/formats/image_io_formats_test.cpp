// The four formats through the image libraries: a table of small files per format and
// variant, decoded and compared with what the samples were (lossless files) or with the
// library's own plain decoding (lossy ones); orientation, colour profiles, pages, refused
// kinds and files cut short. Skipped in a build without the libraries.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "image/image.h"

#include "formats/image_io.h"
#include "formats/image_io_internal.h"

#if VORNIX_IMAGE_LIBS
#include "support/file_bytes.h"
#include "support/picture_encoders.h"
#include "support/pictures.h"
#include "support/png_chunks.h"
#include "support/temp_folder.h"

namespace {

// Builds small image files in memory, decodes them through the reader under test and compares the
// pixels as 0xAARRGGBB words. The expected words come either from the same sample generator the
// encoders use or from a direct call of the format's own library. Later tests go through real
// files: they write a picture with and without a colour profile, load it back and also let libpng
// judge the result. The last tests feed raw bytes to the Exif and format detection. decoded_s
// carries the outcome of one decoding, and its size and words stay empty when that failed.
struct decoded_s {
  image_io_status_s status;
  image_meta_s meta;
  uint32_t width = 0, height = 0;
  std::vector<uint32_t> words;  // 0xAARRGGBB
};

// Runs the decoder on a file held in memory and copies the pixels out, so that tests compare plain
// vectors and own no picture.
decoded_s decode(const std::string& file) {
  decoded_s d;
  image_s* image = image_decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                IMAGE_LOAD_ANY_SIZE, &d.status, &d.meta);
  // Status and metadata are returned even without a picture; the tests of refused and damaged
  // files depend on them and on words being empty.
  if (!image) return d;
  d.width = image_width(image);
  d.height = image_height(image);
  const uint32_t* p = image_lock(image);
  d.words.assign(p, p + size_t(d.width) * d.height);
  // False here, where the pixels were only read; the tests that fill a picture pass true.
  image_unlock(image, false);
  image_release(image);
  return d;
}

// Each part must already be within 0 to 255, as nothing is masked: a larger green would spill into
// red. word(0x12, 0x34, 0x56, 0xFF) is 0xFF123456.
uint32_t word(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
  return a << 24 | r << 16 | g << 8 | b;
}

// A sample as 8 bits: 16-bit ones rounded to the nearest of 255 steps.
uint32_t to8(uint16_t v, int bits) {
  // This equals v / 257 rounded, which differs from taking the high byte: 255 / 257 is 0.99 and
  // gives 1, where a shift by 8 would give 0.
  return bits == 16 ? uint32_t(std::lround(double(v) * 255.0 / 65535.0)) : v;
}

// What a grey or RGB file of test_samples decodes to: channels 1 to 4.
std::vector<uint32_t> expected_samples(uint32_t w, uint32_t h, uint32_t channels, int bits) {
  std::vector<uint16_t> s = test_samples(w, h, channels, bits);
  std::vector<uint32_t> out(size_t(w) * h);
  for (size_t i = 0; i < out.size(); ++i) {
    const uint16_t* p = s.data() + i * channels;
    // An even number of channels means that the last one is alpha: the second for grey, the fourth
    // for RGB. Otherwise the pixel is opaque.
    uint32_t a = channels == 2 || channels == 4 ? to8(p[channels - 1], bits) : 255;
    // Grey is repeated in all three colours, because the decoder delivers one pixel layout
    // whatever the file held.
    out[i] = channels <= 2 ? word(to8(p[0], bits), to8(p[0], bits), to8(p[0], bits), a)
                           : word(to8(p[0], bits), to8(p[1], bits), to8(p[2], bits), a);
  }
  return out;
}

// The first differing pixel, for a failure that says where.
std::string first_difference(const std::vector<uint32_t>& got, const std::vector<uint32_t>& want) {
  // The sizes are compared first, so the loop below can index both vectors with the same i. An
  // empty string means equal, which lets the tests print the difference by expecting "".
  if (got.size() != want.size())
    return std::to_string(got.size()) + " pixels, not " + std::to_string(want.size());
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i]) {
      char text[96];
      std::snprintf(text, sizeof text, "pixel %zu is %08X, not %08X", i, got[i], want[i]);
      return text;
    }
  return "";
}

// libjpeg's plain decoding to RGB, the reference for our BGRA decoding.
std::vector<uint32_t> jpeg_reference(const std::string& file) {
  // The library's standard error handler ends the whole process on a fatal error, so this is only
  // for files that are known to be intact.
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), file.size());
  jpeg_read_header(&cinfo, TRUE);
  // Has to be set after the header is read, which fills in a default, and before decompression
  // starts, which fixes the output format. Grey files are expanded to three equal samples by this
  // as well.
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  std::vector<uint32_t> out;
  std::vector<JSAMPLE> row(size_t(cinfo.output_width) * 3);
  // The library advances output_scanline itself with each row it reads; all rows must be taken
  // before jpeg_finish_decompress, which treats an early call as an error.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&cinfo, &p, 1);
    for (uint32_t x = 0; x < cinfo.output_width; ++x)
      out.push_back(word(row[x * 3], row[x * 3 + 1], row[x * 3 + 2], 255));
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return out;
}

// The reference for WebP files: the library's simple call, which gives bytes in the order R, G, B,
// A on any machine, so the words are put together byte by byte.
std::vector<uint32_t> webp_reference(const std::string& file) {
  int w = 0, h = 0;
  uint8_t* rgba =
      WebPDecodeRGBA(reinterpret_cast<const uint8_t*>(file.data()), file.size(), &w, &h);
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = word(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2], rgba[i * 4 + 3]);
  // The buffer was allocated by libwebp and has to go back through its own function.
  WebPFree(rgba);
  return out;
}

// libtiff's own RGBA reading, rows top first, the reference for the pages it converts.
std::vector<uint32_t> tiff_reference(const std::string& file, uint32_t w, uint32_t h) {
  // TIFFOpen wants a path, so the bytes go through a file in a temporary folder. It is closed
  // before it is opened again, so that nothing is still waiting in the buffer of the stream.
  test_temp_folder_s folder("vornix-tiff-reference");
  const std::string path = (folder.path / "page.tif").string();
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  std::vector<uint32_t> raster(size_t(w) * h);
  // Without an orientation libtiff puts the bottom row first; asking for the top left corner gives
  // the row order of our pictures.
  TIFFReadRGBAImageOriented(tif, w, h, raster.data(), ORIENTATION_TOPLEFT, 0);
  TIFFClose(tif);
  // libtiff packs red into the lowest byte and blue above green, the reverse of our words, so each
  // pixel is repacked in place.
  for (uint32_t& c : raster) c = word(TIFFGetR(c), TIFFGetG(c), TIFFGetB(c), TIFFGetA(c));
  return raster;
}

// With tiles of 16 the picture takes 3 × 2 of them, and the last column and the last row are
// filled for 5 pixels only (37 = 2 × 16 + 5, 21 = 16 + 5).
constexpr uint32_t W = 37, H = 21;  // odd sizes: partial tiles, strips and MCUs

}  // namespace

TEST(ImageFormats, PngVariantsDecodeToTheirSamples) {
  struct case_s {
    const char* name;
    int colour_type, depth;
    bool interlaced;
  };
  // Interlacing changes only the order in which pixels are stored, so the last two rows are held
  // to the same expected samples as the plain ones.
  const case_s cases[] = {
      {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false},
      {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false},
      {"grey and alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false},
      {"grey and alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false},
      {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false},
      {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false},
      {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false},
      {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false},
      {"RGB 8 interlaced", PNG_COLOR_TYPE_RGB, 8, true},
      {"RGBA 16 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 16, true},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    test_png_layout_s layout;
    layout.colour_type = c.colour_type;
    layout.depth = c.depth;
    layout.interlaced = c.interlaced;
    decoded_s d = decode(test_encode_png(W, H, layout));
    ASSERT_EQ(d.status.result, IMAGE_IO_OK);
    EXPECT_EQ(d.meta.format, IMAGE_FORMAT_PNG);
    EXPECT_EQ(first_difference(d.words,
                               expected_samples(W, H, test_png_channels(c.colour_type), c.depth)),
              "");
  }
}

TEST(ImageFormats, PngPalettesAndLowDepthsExpandToEightBits) {
  struct case_s {
    const char* name;
    int colour_type, depth, palette_size;
    bool palette_alpha;
  };
  // The last row has a palette size of 0, which also tells the loop below to expect greys and not
  // palette entries.
  const case_s cases[] = {
      {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, 16, false},
      {"palette 8 with alpha", PNG_COLOR_TYPE_PALETTE, 8, 16, true},
      {"palette 4 with alpha", PNG_COLOR_TYPE_PALETTE, 4, 12, true},
      {"grey 4", PNG_COLOR_TYPE_GRAY, 4, 0, false},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    test_png_layout_s layout;
    layout.colour_type = c.colour_type;
    layout.depth = c.depth;
    layout.palette_size = c.palette_size;
    layout.palette_alpha = c.palette_alpha;
    decoded_s d = decode(test_encode_png(W, H, layout));
    ASSERT_EQ(d.status.result, IMAGE_IO_OK);
    std::vector<uint16_t> s = test_samples(W, H, 1, 8);
    std::vector<uint32_t> want(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
      if (c.palette_size) {
        // The sample is reduced to an index the same way for every depth: with 12 entries a sample
        // of 200 picks entry 8. Both sizes used here, 12 and 16, keep the index within 4 bits.
        uint32_t k = s[i] % uint32_t(c.palette_size);
        // An entry's colours are the high bytes of generated 16-bit values, with channel 3 as its
        // alpha. This has to follow what the encoder puts into the palette.
        want[i] =
            word(test_sample16(k, 0, 0) >> 8, test_sample16(k, 0, 1) >> 8,
                 test_sample16(k, 0, 2) >> 8, c.palette_alpha ? test_sample16(k, 0, 3) >> 8 : 255);
      } else {
        // For example, sample 0xA7 is stored as 0xA and comes back as 10 × 17 = 170, which is
        // 0xAA.
        uint32_t g = (s[i] >> 4) * 17u;  // 4 bits spread over 8: 0x0 → 0x00, 0xF → 0xFF
        want[i] = word(g, g, g, 255);
      }
    }
    EXPECT_EQ(first_difference(d.words, want), "");
  }
}

TEST(ImageFormats, SixteenBitSamplesRoundToTheNearestEightBitValue) {
  // Every 16-bit value once, as grey in a 256 × 256 picture, through both readers that
  // reduce samples (libpng's scaling, our TIFF path).
  test_png_layout_s png;
  png.colour_type = PNG_COLOR_TYPE_GRAY;
  png.depth = 16;
  test_tiff_layout_s tiff;
  tiff.photometric = PHOTOMETRIC_MINISBLACK;
  tiff.samples = 1;
  tiff.bits = 16;
  // Both files hold the same samples, so the two readers have to agree with each other as well as
  // with the rounding in to8.
  for (const std::string& file :
       {test_encode_png(256, 256, png), test_encode_tiff(256, 256, tiff)}) {
    decoded_s d = decode(file);
    ASSERT_EQ(d.status.result, IMAGE_IO_OK);
    std::vector<uint16_t> s = test_samples(256, 256, 1, 16);
    for (size_t i = 0; i < s.size(); ++i) {
      uint32_t want = to8(s[i], 16);
      // Fatal, so that a reader with the wrong rounding stops at its first bad sample and does not
      // report thousands of them.
      ASSERT_EQ(d.words[i], word(want, want, want, 255)) << "sample " << s[i];
    }
  }
}

TEST(ImageFormats, TiffVariantsDecodeToTheirSamples) {
  struct case_s {
    const char* name;
    uint16_t photometric, samples, bits;
    bool planes;
    uint32_t tile;
    uint16_t compression;
  };
  // Tiles, planes and compression change only how the samples are stored, so the expected pixels
  // depend on the number of samples and bits alone. The rows mix these choices so that 8 and 16
  // bits each meet strips, tiles and separate planes. A tile of 0 means strips.
  const case_s cases[] = {
      {"grey 8", PHOTOMETRIC_MINISBLACK, 1, 8, false, 0, COMPRESSION_NONE},
      {"grey 16", PHOTOMETRIC_MINISBLACK, 1, 16, false, 0, COMPRESSION_ADOBE_DEFLATE},
      {"grey and alpha 8", PHOTOMETRIC_MINISBLACK, 2, 8, false, 0, COMPRESSION_LZW},
      {"RGB 8", PHOTOMETRIC_RGB, 3, 8, false, 0, COMPRESSION_ADOBE_DEFLATE},
      {"RGB 16", PHOTOMETRIC_RGB, 3, 16, false, 0, COMPRESSION_LZW},
      {"RGBA 8", PHOTOMETRIC_RGB, 4, 8, false, 0, COMPRESSION_NONE},
      {"RGBA 16", PHOTOMETRIC_RGB, 4, 16, false, 0, COMPRESSION_ADOBE_DEFLATE},
      {"RGB 8 in tiles", PHOTOMETRIC_RGB, 3, 8, false, 16, COMPRESSION_ADOBE_DEFLATE},
      {"RGBA 16 in tiles", PHOTOMETRIC_RGB, 4, 16, false, 16, COMPRESSION_NONE},
      {"RGB 16 in planes", PHOTOMETRIC_RGB, 3, 16, true, 0, COMPRESSION_ADOBE_DEFLATE},
      {"RGBA 8 in planes and tiles", PHOTOMETRIC_RGB, 4, 8, true, 16, COMPRESSION_LZW},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    test_tiff_layout_s layout;
    layout.photometric = c.photometric;
    layout.samples = c.samples;
    layout.bits = c.bits;
    layout.planes = c.planes;
    layout.tile = c.tile;
    layout.compression = c.compression;
    decoded_s d = decode(test_encode_tiff(W, H, layout));
    ASSERT_EQ(d.status.result, IMAGE_IO_OK);
    EXPECT_EQ(d.meta.format, IMAGE_FORMAT_TIFF);
    EXPECT_EQ(d.meta.pages, 1u);
    EXPECT_EQ(first_difference(d.words, expected_samples(W, H, c.samples, c.bits)), "");
  }
}

TEST(ImageFormats, TiffGreyFromWhiteAndPremultipliedAlphaComeOutPlain) {
  test_tiff_layout_s white;
  white.photometric = PHOTOMETRIC_MINISWHITE;
  white.samples = 1;
  decoded_s d = decode(test_encode_tiff(W, H, white));
  ASSERT_EQ(d.status.result, IMAGE_IO_OK);
  std::vector<uint32_t> want = expected_samples(W, H, 1, 8);
  // The file counts down from white, so the colours are inverted and alpha is kept: a stored 0x10
  // has to be shown as 0xEF.
  for (uint32_t& c : want) c = 0xFF000000u | (~c & 0x00FFFFFFu);
  EXPECT_EQ(first_difference(d.words, want), "") << "grey counting down from white";

  test_tiff_layout_s premultiplied;
  premultiplied.samples = 4;
  premultiplied.extra = EXTRASAMPLE_ASSOCALPHA;
  d = decode(test_encode_tiff(W, H, premultiplied));
  ASSERT_EQ(d.status.result, IMAGE_IO_OK);
  std::vector<uint16_t> s = test_samples(W, H, 4, 8);
  for (size_t i = 0; i < d.words.size(); ++i) {
    const uint16_t* p = s.data() + i * 4;
    // Undoes the multiplication by alpha: colour 50 under alpha 100 is 127.5 and rounds to 128.
    // The samples are arbitrary, so a colour can exceed its alpha; 200 under 100 would be 510 and
    // is capped at 255. Alpha 0 gives black and avoids a division by zero.
    auto plain = [&](uint16_t c) {
      return p[3] == 0 ? 0u : uint32_t(std::min(255L, std::lround(c * 255.0 / p[3])));
    };
    ASSERT_EQ(d.words[i], word(plain(p[0]), plain(p[1]), plain(p[2]), p[3])) << "pixel " << i;
  }
}

TEST(ImageFormats, TiffPalettePagesGoThroughLibtiffsConversion) {
  test_tiff_layout_s layout;
  layout.photometric = PHOTOMETRIC_PALETTE;
  layout.samples = 1;
  // Kept in a variable because the same bytes go to our decoder and to libtiff.
  const std::string file = test_encode_tiff(W, H, layout);
  decoded_s d = decode(file);
  ASSERT_EQ(d.status.result, IMAGE_IO_OK);
  EXPECT_EQ(first_difference(d.words, tiff_reference(file, W, H)), "");
}

TEST(ImageFormats, TiffOfSeveralPagesGivesTheFirstAndTheirCount) {
  test_tiff_layout_s layout;
  layout.pages = 3;
  decoded_s d = decode(test_encode_tiff(W, H, layout));
  ASSERT_EQ(d.status.result, IMAGE_IO_OK);
  // The count covers the whole file, although only one page is decoded.
  EXPECT_EQ(d.meta.pages, 3u);
  EXPECT_EQ(first_difference(d.words, expected_samples(W, H, 3, 8)), "");
}

TEST(ImageFormats, JpegDecodesAsLibjpegDecodesIt) {
  struct case_s {
    const char* name;
    int components;
    bool progressive;
  };
  const case_s cases[] = {
      {"grey", 1, false},
      {"colour", 3, false},
      {"colour, progressive", 3, true},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    test_jpeg_layout_s layout;
    layout.components = c.components;
    layout.progressive = c.progressive;
    const std::string file = test_encode_jpeg(W, H, layout);
    decoded_s d = decode(file);
    ASSERT_EQ(d.status.result, IMAGE_IO_OK);
    EXPECT_EQ(d.meta.format, IMAGE_FORMAT_JPEG);
    // Lossy files have no exact samples to be compared with, so the reference is the library's
    // output with default settings. The match must be exact: a faster transform or simpler colour
    // upsampling in our decoder would show up here.
    EXPECT_EQ(first_difference(d.words, jpeg_reference(file)), "");
  }
}

TEST(ImageFormats, WebpDecodesAsLibwebpDecodesIt) {
  struct case_s {
    const char* name;
    bool lossless, alpha;
  };
  const case_s cases[] = {
      {"lossless", true, false},
      {"lossless with alpha", true, true},
      {"lossy", false, false},
      {"lossy with alpha", false, true},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    // The two empty members are the Exif block and the colour profile, in that order.
    const std::string file = test_encode_webp(W, H, {c.lossless, c.alpha, {}, {}});
    decoded_s d = decode(file);
    ASSERT_EQ(d.status.result, IMAGE_IO_OK);
    EXPECT_EQ(d.meta.format, IMAGE_FORMAT_WEBP);
    EXPECT_EQ(first_difference(d.words, webp_reference(file)), "");
    if (c.lossless) {
      // The encoder may change the colour of fully transparent pixels; nothing shows it.
      std::vector<uint32_t> want = expected_samples(W, H, 4, 8), got = d.words;
      for (size_t i = 0; i < want.size(); ++i) {
        // Files without alpha lost it in the encoder, so the expected pixels are made opaque
        // first; the next line then finds no transparent pixel among them.
        if (!c.alpha) want[i] |= 0xFF000000u;
        // Both sides are cleared, because the stored colour may be anything once alpha is 0.
        if (want[i] >> 24 == 0) want[i] = got[i] = 0;
      }
      EXPECT_EQ(first_difference(got, want), "") << "lossless keeps every sample";
    }
  }
}

TEST(ImageFormats, KindsNoPathTakesAreRefusedByName) {
  test_jpeg_layout_s cmyk_jpeg;
  cmyk_jpeg.components = 4;
  test_tiff_layout_s cmyk_tiff;
  cmyk_tiff.photometric = PHOTOMETRIC_SEPARATED;
  cmyk_tiff.samples = 4;
  test_tiff_layout_s floats;
  floats.bits = 32;
  floats.format = SAMPLEFORMAT_IEEEFP;
  floats.compression = COMPRESSION_NONE;
  // A compression no codec of the build decodes (as JBIG is on Windows): the directory's
  // compression entry (tag 259, SHORT, one value), little-endian, made to name 65000.
  test_tiff_layout_s plain;
  plain.compression = COMPRESSION_NONE;
  std::string unknown_codec = test_encode_tiff(W, H, plain);
  // The length is given explicitly because the entry contains zero bytes, at which a plain string
  // literal would end.
  const std::string entry("\x03\x01\x03\x00\x01\x00\x00\x00", 8);
  const size_t at = unknown_codec.rfind(entry);
  ASSERT_NE(at, std::string::npos);
  // The value follows directly after the eight bytes of tag, type and count. 65000 is 0xFDE8, so
  // the low byte E8 goes first and FD second.
  unknown_codec[at + 8] = char(65000 & 0xFF);
  unknown_codec[at + 9] = char(65000 >> 8);
  struct case_s {
    const char* name;
    std::string file;
    image_io_kind kind;
  };
  const case_s cases[] = {
      {"CMYK JPEG", test_encode_jpeg(W, H, cmyk_jpeg), IMAGE_KIND_CMYK},
      {"CMYK TIFF", test_encode_tiff(W, H, cmyk_tiff), IMAGE_KIND_CMYK},
      {"floating-point TIFF", test_encode_tiff(W, H, floats), IMAGE_KIND_SAMPLES},
      {"TIFF of an unknown compression", unknown_codec, IMAGE_KIND_COMPRESSION},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    // An encoder that produced nothing would also make the decoder refuse, but for the wrong
    // reason.
    ASSERT_FALSE(c.file.empty());
    decoded_s d = decode(c.file);
    EXPECT_EQ(d.status.result, IMAGE_IO_UNSUPPORTED);
    EXPECT_EQ(d.status.kind, c.kind);
    // Even a refused file reports its size, so the header must be read before the kind is turned
    // down.
    EXPECT_EQ(d.status.width, W) << "the size is known";
  }
}

TEST(ImageFormats, EveryOrientationStandsThePictureUpright) {
  // A 3 × 2 picture stored with each orientation; shown, its pixels (numbered as stored,
  // row by row) must read as a viewer shows them.
  struct case_s {
    uint16_t orientation;
    uint32_t width, height;
    std::vector<int> shown;
  };
  // Orientations 5 to 8 swap width and height. Take 6: the stored rows 0 1 2 and 3 4 5 are turned
  // clockwise, so the shown rows are 3 0, then 4 1, then 5 2.
  const case_s cases[] = {
      {1, 3, 2, {0, 1, 2, 3, 4, 5}}, {2, 3, 2, {2, 1, 0, 5, 4, 3}}, {3, 3, 2, {5, 4, 3, 2, 1, 0}},
      {4, 3, 2, {3, 4, 5, 0, 1, 2}}, {5, 2, 3, {0, 3, 1, 4, 2, 5}}, {6, 2, 3, {3, 0, 4, 1, 5, 2}},
      {7, 2, 3, {5, 2, 4, 1, 3, 0}}, {8, 2, 3, {2, 5, 1, 4, 0, 3}},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE("orientation " + std::to_string(c.orientation));
    test_png_layout_s layout;
    std::string exif = test_exif(c.orientation);
    layout.exif = exif.substr(6);  // PNG's eXIf holds the block without its prefix
    decoded_s d = decode(test_encode_png(3, 2, layout));
    ASSERT_EQ(d.status.result, IMAGE_IO_OK);
    EXPECT_EQ(d.meta.orientation, c.orientation);
    ASSERT_EQ(d.width, c.width);
    ASSERT_EQ(d.height, c.height);
    std::vector<uint32_t> stored = expected_samples(3, 2, 3, 8), want;
    // shown lists, for each place in the upright picture, the stored pixel that belongs there.
    for (int i : c.shown) want.push_back(stored[size_t(i)]);
    EXPECT_EQ(first_difference(d.words, want), "");
  }
}

TEST(ImageFormats, EachFormatReadsItsOrientationAndProfile) {
  // A JPEG segment holds less than 64 KiB, so the reader has to join the pieces to get these 70000
  // bytes back in full.
  const std::vector<uint8_t> icc = test_icc(70000);  // two JPEG segments
  test_png_layout_s png;
  png.icc = icc;
  png.exif = test_exif(6).substr(6);
  test_jpeg_layout_s jpeg;
  jpeg.icc = icc;
  jpeg.exif = test_exif(6, true);
  test_tiff_layout_s tiff;
  tiff.icc = icc;
  tiff.orientation = 6;
  // The block comes in a different form for each format: PNG has it without prefix, JPEG with
  // prefix and big-endian, WebP little-endian without prefix. TIFF needs none, because orientation
  // is a field of its own directory.
  test_webp_layout_s webp{true, true, test_exif(6, false, false), icc};
  struct case_s {
    const char* name;
    std::string turned;  // stored with orientation 6 and the profile
    std::string plain;   // the same pixels without either
  };
  const case_s cases[] = {
      {"PNG", test_encode_png(W, H, png), test_encode_png(W, H, {})},
      {"JPEG", test_encode_jpeg(W, H, jpeg), test_encode_jpeg(W, H, {})},
      {"TIFF", test_encode_tiff(W, H, tiff), test_encode_tiff(W, H, {})},
      {"WebP", test_encode_webp(W, H, webp), test_encode_webp(W, H, {true, true, {}, {}})},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    decoded_s turned = decode(c.turned), plain = decode(c.plain);
    ASSERT_EQ(turned.status.result, IMAGE_IO_OK);
    ASSERT_EQ(plain.status.result, IMAGE_IO_OK);
    EXPECT_EQ(turned.meta.orientation, 6);
    EXPECT_EQ(turned.meta.icc, icc);
    EXPECT_TRUE(plain.meta.icc.empty());
    // The stored 37 × 21 is shown as 21 × 37. Stored pixel x of the first row ends up in row x,
    // column 20, at index x * 21 + 20; the last one, x = 36, lands on 776, the final word of the
    // picture.
    ASSERT_EQ(turned.width, H);
    ASSERT_EQ(turned.height, W);
    // Orientation 6: the stored first row is the shown right-hand column, top down.
    for (uint32_t x = 0; x < W; ++x)
      ASSERT_EQ(turned.words[size_t(x) * H + (H - 1)], plain.words[x]) << "stored pixel " << x;

    test_temp_folder_s folder("vornix-image-size");
    const std::string path = (folder.path / "turned").string();
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(c.turned.data(), 1, c.turned.size(), f);
    std::fclose(f);
    image_io_status_s size;
    image_meta_s meta;
    // Asks for the size alone, which has to be given already turned, just as the full decoding
    // gives it.
    ASSERT_TRUE(image_load_size(path.c_str(), &size, &meta));
    EXPECT_EQ(size.width, H) << "the size as shown";
    EXPECT_EQ(size.height, W);
    EXPECT_EQ(meta.orientation, 6);
    // 37 × 21 × 8 is 6216 bytes: four for each pixel as stored and four more for the turned copy,
    // both of which exist at the same time.
    EXPECT_GE(image_load_memory(size, meta), uint64_t(W) * H * 8) << "the upright copy counts";
  }
}

TEST(ImageFormats, WrittenFilesCarryTheProfileAndReadBackTheirPixels) {
  test_temp_folder_s folder("vornix-image-write");
  image_s* picture = image_new(W, H);
  uint32_t* p = image_lock(picture);
  std::vector<uint32_t> source = expected_samples(W, H, 4, 8);
  std::copy(source.begin(), source.end(), p);
  image_unlock(picture, true);
  image_meta_s meta;
  meta.icc = test_icc(70000);
  struct case_s {
    image_format format;
    bool lossless;
  };
  // JPEG is the one lossy format here and has no alpha, so only its metadata is compared. WebP is
  // expected to be written without loss.
  for (const case_s& c : {case_s{IMAGE_FORMAT_PNG, true}, case_s{IMAGE_FORMAT_JPEG, false},
                          case_s{IMAGE_FORMAT_TIFF, true}, case_s{IMAGE_FORMAT_WEBP, true}}) {
    SCOPED_TRACE(c.format);
    // The name has no image ending, so loading must recognize the format from the content.
    const std::string path = (folder.path / ("out" + std::to_string(c.format))).string();
    // Once with the profile and once with no metadata at all. The casts give both list elements
    // one type; a bare nullptr beside &meta would not let the list be deduced.
    for (const image_meta_s* with :
         {static_cast<const image_meta_s*>(&meta), static_cast<const image_meta_s*>(nullptr)}) {
      int fd = test_create_file(path);
      image_io_status_s status;
      ASSERT_TRUE(image_write(picture, c.format, fd, &status, with)) << status.result;
      // The descriptor belongs to the test: image_write leaves it open, and it is closed before
      // the file is loaded.
      close(fd);
      image_meta_s back;
      image_s* read = image_load(path.c_str(), IMAGE_LOAD_ANY_SIZE, &status, &back);
      ASSERT_NE(read, nullptr) << status.result;
      EXPECT_EQ(back.format, c.format);
      EXPECT_EQ(back.icc, with ? meta.icc : std::vector<uint8_t>());
      // The pixels were written upright, so the file must not ask a viewer to turn them.
      EXPECT_EQ(back.orientation, 1);
      if (c.lossless) {
        std::vector<uint32_t> got(read->pixels, read->pixels + size_t(W) * H);
        EXPECT_EQ(first_difference(got, source), "");
      }
      image_release(read);
    }
  }
  image_release(picture);
}

TEST(ImageFormats, PngWithoutAProfileIsTheEncodersOwnBytes) {
  test_temp_folder_s folder("vornix-image-bytes");
  image_s* picture = image_new(W, H);
  std::vector<uint32_t> source = expected_samples(W, H, 4, 8);
  std::copy(source.begin(), source.end(), image_lock(picture));
  image_unlock(picture, true);
  const std::string path = (folder.path / "out.png").string();
  image_meta_s none;  // no profile: nothing is added
  int fd = test_create_file(path);
  image_io_status_s status;
  ASSERT_TRUE(image_write(picture, IMAGE_FORMAT_PNG, fd, &status, &none));
  close(fd);
  uint32_t length = 0;
  // The same picture is encoded directly to memory. Comparing the bytes proves more than comparing
  // pixels would: even an empty profile chunk would make a difference.
  unsigned char* png = image_encode_png(picture, &length);
  std::string written;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) written.append(buffer, n);
    std::fclose(f);
  }
  EXPECT_EQ(written, std::string(reinterpret_cast<char*>(png), length));
  // The encoder hands over a buffer that the caller frees with std::free.
  std::free(png);
  image_release(picture);
}

// The profile as libpng itself reads it, checks and all, as other programs built on it see
// the file; what it warned about, empty when nothing.
struct libpng_profile_s {
  std::vector<uint8_t> icc;
  std::string warnings;
};

libpng_profile_s libpng_profile(const std::string& file) {
  // One object serves libpng twice, as the error pointer that collects warnings and as the input
  // that remembers how far the file has been read.
  struct source_s {
    const std::string* file;
    size_t at = 0;
    libpng_profile_s result;
  } source{&file, 0, {}};
  // An error handler must not return to libpng, so the first callback jumps back to the setjmp
  // below. The second one does return, because reading goes on after a warning.
  png_structp png = png_create_read_struct(
      PNG_LIBPNG_VER_STRING, &source, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
      [](png_structp p, png_const_charp message) {
        static_cast<source_s*>(png_get_error_ptr(p))->result.warnings += message;
      });
  png_infop info = png_create_info_struct(png);
  // Reached a second time, with a nonzero value, when libpng reports an error. The added text
  // makes the warnings nonempty even if libpng had said nothing before.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    source.result.warnings += " (failed)";
    return source.result;
  }
  png_set_read_fn(png, &source, [](png_structp p, png_bytep out, size_t length) {
    auto* s = static_cast<source_s*>(png_get_io_ptr(p));
    // Compared with what is left rather than by adding to the position. As at never passes the end
    // of the file, the subtraction cannot wrap around.
    if (length > s->file->size() - s->at) png_error(p, "cut short");
    std::memcpy(out, s->file->data() + s->at, length);
    s->at += length;
  });
  // Reads the chunks in front of the pixel data, which is where a profile stands; no pixels are
  // decoded.
  png_read_info(png, info);
  png_charp name = nullptr;
  int method = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  // The profile still belongs to libpng, so it is copied before the read structure is destroyed.
  // Without a profile the result stays empty.
  if (png_get_iCCP(png, info, &name, &method, &profile, &length))
    source.result.icc.assign(profile, profile + length);
  png_destroy_read_struct(&png, &info, nullptr);
  return source.result;
}

// A profile must come before a palette: readers drop one that comes after it.
TEST(ImageFormats, TwoTonePngCarriesTheProfileBeforeItsPalette) {
  test_temp_folder_s folder("vornix-image-two-tone");
  image_s* picture = image_new(W, H);
  uint32_t* p = image_lock(picture);
  // Every third pixel is black and the rest are white. With two colours in the picture the encoder
  // can choose a palette, which makes the order of the chunks matter.
  for (uint32_t i = 0; i < W * H; ++i) p[i] = i % 3 ? 0xFFFFFFFFu : 0xFF000000u;
  // Copied while the picture is still locked, since the pointer is not to be used after the
  // unlock.
  std::vector<uint32_t> source(p, p + W * H);
  image_unlock(picture, true);
  image_meta_s meta;
  meta.icc = test_icc();
  const std::string path = (folder.path / "drawing.png").string();
  int fd = test_create_file(path);
  image_io_status_s status;
  ASSERT_TRUE(image_write(picture, IMAGE_FORMAT_PNG, fd, &status, &meta)) << status.result;
  close(fd);
  image_release(picture);

  const std::string file = test_read_file(path);
  const auto* bytes = reinterpret_cast<const uint8_t*>(file.data());
  // Checks the order and also that no other chunk slipped in. The profile has to stand directly
  // between the header and the palette.
  EXPECT_EQ(test_png_chunk_types(test_png_chunks(bytes, file.size())), "IHDR iCCP PLTE IDAT IEND");
  libpng_profile_s checked = libpng_profile(file);
  // libpng warns about a misplaced or inconsistent profile and then goes on without it, so a
  // warning counts as a failure here.
  EXPECT_EQ(checked.warnings, "");
  EXPECT_EQ(checked.icc, meta.icc) << "libpng kept the profile";

  image_meta_s back;
  image_s* read = image_load(path.c_str(), IMAGE_LOAD_ANY_SIZE, &status, &back);
  ASSERT_NE(read, nullptr) << status.result;
  EXPECT_EQ(back.icc, meta.icc);
  EXPECT_EQ(first_difference(test_take_words(read), source), "");
}

TEST(ImageFormats, FilesCutShortOrDamagedAreRefusedNotReadInPart) {
  test_png_layout_s png;
  png.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
  test_tiff_layout_s tiff;
  // Two strips for the 64 rows, so a shortened TIFF can lose one strip and still have the other
  // complete.
  tiff.rows_per_strip = 32;
  struct case_s {
    const char* name;
    std::string file;
  };
  const case_s cases[] = {
      {"PNG", test_encode_png(64, 64, png)},
      {"JPEG", test_encode_jpeg(64, 64, {})},
      {"progressive JPEG", test_encode_jpeg(64, 64, {3, true, {}, {}})},
      {"TIFF", test_encode_tiff(64, 64, tiff)},
      {"WebP", test_encode_webp(64, 64, {})},
      {"lossy WebP", test_encode_webp(64, 64, {false, false, {}, {}})},
  };
  for (const case_s& c : cases)
    for (double part : {0.9, 0.6, 0.3}) {
      SCOPED_TRACE(std::string(c.name) + " cut to " + std::to_string(part));
      // The three lengths place the cut at different depths, and depending on where it falls the
      // reader may call the file short or damaged. Both are accepted, a partial picture is not.
      decoded_s d = decode(c.file.substr(0, size_t(double(c.file.size()) * part)));
      EXPECT_TRUE(d.status.result == IMAGE_IO_CUT_SHORT || d.status.result == IMAGE_IO_DAMAGED)
          << d.status.result;
      EXPECT_TRUE(d.words.empty());
    }
  // Damage inside the pixel data: PNG's checksums, JPEG's markers (the library warns and
  // goes on) and Deflate's stream catch it. WebP has no checksum and is left out.
  for (const case_s& c : cases) {
    // Matches both WebP rows, the lossless and the lossy one.
    if (std::string(c.name).find("WebP") != std::string::npos) continue;
    SCOPED_TRACE(std::string(c.name) + " damaged in the middle");
    std::string damaged = c.file;
    // Overwrites eight bytes from the middle and keeps the length, so the fault has to be found in
    // the content and not by a missing end.
    for (size_t i = damaged.size() / 2; i < damaged.size() / 2 + 8; ++i) damaged[i] = '\xFF';
    decoded_s d = decode(damaged);
    // Unlike the shortened files above, these must all give this one result, even though no byte
    // is missing.
    EXPECT_EQ(d.status.result, IMAGE_IO_CUT_SHORT);
    EXPECT_TRUE(d.words.empty());
  }
}

TEST(ImageExif, OrientationIsReadFromEitherByteOrderAndNeverFromDamage) {
  struct case_s {
    const char* name;
    std::string block;
    uint8_t orientation;
  };
  std::string wrong_type = test_exif(6);
  // The index adds up the 6 bytes of prefix, 8 of TIFF header, 2 of entry count, 12 of the first
  // entry and 2 of the second entry's tag. That is byte 30, the low byte of the type in
  // little-endian order.
  wrong_type[6 + 8 + 2 + 12 + 2] = 4;  // the orientation entry's type: LONG, not SHORT
  // Whatever is wrong, the answer is 1, upright, and not an error. The cut entry keeps 34 bytes:
  // its tag, its type and half of its count, but no value. The directory past the end has the
  // offset 0x7FFFFFFF in a block of 8 bytes, so the offset must be checked before it is followed.
  const case_s cases[] = {
      {"little-endian", test_exif(6), 6},
      {"big-endian", test_exif(8, true), 8},
      {"without the Exif prefix", test_exif(3, false, false), 3},
      {"out of range", test_exif(9), 1},
      {"zero", test_exif(0), 1},
      {"wrong type", wrong_type, 1},
      {"cut in the entry", test_exif(6).substr(0, 6 + 8 + 2 + 12 + 6), 1},
      {"cut in the header", test_exif(6).substr(0, 9), 1},
      {"not TIFF", std::string("Exif\0\0XX*\0\x08\0\0\0", 14), 1},
      {"directory past the end", std::string("II*\0\xFF\xFF\xFF\x7F", 8), 1},
      {"empty", "", 1},
  };
  for (const case_s& c : cases)
    EXPECT_EQ(
        image_exif_orientation(reinterpret_cast<const uint8_t*>(c.block.data()), c.block.size()),
        c.orientation)
        << c.name;
}

TEST(ImageSniff, FormatsAreToldByTheirFirstBytes) {
  struct case_s {
    std::string head;
    image_format format;
  };
  // Each signature stands beside a near miss: PNG one byte short, JPEG with two of its three
  // bytes, a TIFF mark with mixed byte order. "II+" is the larger variant of TIFF and counts as
  // TIFF. RIFF alone is not enough, as sound files start with it too; bytes 8 to 11 decide.
  // Lengths are explicit where the text contains zero bytes.
  const case_s cases[] = {
      {std::string("\x89PNG\r\n\x1a\n", 8), IMAGE_FORMAT_PNG},
      {std::string("\x89PNG\r\n\x1a", 7), IMAGE_FORMAT_NONE},
      {"\xFF\xD8\xFF", IMAGE_FORMAT_JPEG},
      {"\xFF\xD8", IMAGE_FORMAT_NONE},
      {std::string("II*\0", 4), IMAGE_FORMAT_TIFF},
      {std::string("MM\0*", 4), IMAGE_FORMAT_TIFF},
      {std::string("II+\0", 4), IMAGE_FORMAT_TIFF},
      {std::string("MI*\0", 4), IMAGE_FORMAT_NONE},
      {std::string("RIFF\x10\0\0\0WEBP", 12), IMAGE_FORMAT_WEBP},
      {std::string("RIFF\x10\0\0\0WAVE", 12), IMAGE_FORMAT_NONE},
      {"GIF89a", IMAGE_FORMAT_NONE},
      {"", IMAGE_FORMAT_NONE},
  };
  for (const case_s& c : cases)
    EXPECT_EQ(image_sniff(reinterpret_cast<const uint8_t*>(c.head.data()), c.head.size()), c.format)
        << c.head;
}

#endif
