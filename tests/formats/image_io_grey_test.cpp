// Grey pictures written as grey files (PNG grey or grey + alpha, TIFF minisblack), read back
// equal; every picture that is not grey, or whose profile is for RGB, keeps the bytes the
// encoders wrote before grey files existed (checksums of those encodes).
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "image/image.h"
#include "support/compare.h"
#include "support/pictures.h"
#include "support/png_chunks.h"
#include "support/temp_folder.h"

#include "formats/image_io.h"
#if VORNIX_IMAGE_LIBS
#include <tiffio.h>

#include "support/picture_encoders.h"
#endif

namespace {

// The file image_write makes, through a temporary file's descriptor.
std::vector<uint8_t> written(const image_s* image, image_format format,
                             const image_meta_s* meta = nullptr) {
  // An empty vector stands for both failures, no temporary file and a refused write, and the
  // status is dropped, so callers only see that there are no bytes.
  std::FILE* file = std::tmpfile();
  if (!file) return {};
  image_io_status_s status;
  std::vector<uint8_t> bytes;
  if (image_write(image, format, fileno(file), &status, meta)) {
    // image_write works on the descriptor and leaves its offset at the end of the data; without
    // the rewind the loop would meet EOF at once.
    std::rewind(file);
    // An int, not a char, so that a 0xFF byte in the picture stays distinct from EOF.
    int c;
    while ((c = std::fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
  }
  std::fclose(file);
  return bytes;
}

// Xors in each byte and then multiplies modulo 2^64, so the order of the bytes counts as well as
// their values. The checksums in the last test hold only for this starting value and multiplier.
uint64_t fnv1a(const std::vector<uint8_t>& bytes) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  return h;
}

std::vector<uint32_t> decoded(const std::vector<uint8_t>& file) {
  image_io_status_s status;
  image_s* image = image_decode(file.data(), file.size(), IMAGE_LOAD_ANY_SIZE, &status);
  return test_take_words(image);
}

// Grey levels with structure, and the same with alpha that is not all 255.
uint32_t grey_at(int x, int y) { return test_grey((x * 7 + y * 13) ^ (x * y)); }
// Keeps the grey bits and replaces the top byte. At (8, 8) the alpha is 232 + 24 = 256, masked to
// 0, so the picture holds a fully transparent pixel whose grey must still survive the round trip.
uint32_t grey_alpha_at(int x, int y) {
  return (grey_at(x, y) & 0x00FFFFFFu) | uint32_t((x * 29 + y * 3) & 0xFF) << 24;
}

#if VORNIX_IMAGE_LIBS
// What libtiff itself says of a TIFF file: its photometric interpretation and samples per
// pixel.
void tiff_layout(const std::vector<uint8_t>& file, uint16_t* photometric, uint16_t* samples) {
  // Returns void because ASSERT_NE needs it, and a failed assertion leaves only this function. The
  // caller then goes on with the values it put in the two outputs.
  test_temp_folder_s folder("vornix-grey-tiff");
  const std::string path = (folder.path / "grey.tif").string();
  std::FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(file.data(), 1, file.size(), f);
  // Closing flushes the buffered bytes, which TIFFOpen needs as it reads the file by its path.
  std::fclose(f);
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  // The Defaulted call gives 1 when the file leaves the tag out, which TIFF allows for a single
  // sample.
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFClose(tif);
}

// A profile for grey pictures: test_icc's header with the 'GRAY' colour space.
std::vector<uint8_t> grey_icc() {
  std::vector<uint8_t> icc = test_icc(600);
  // Bytes 16 to 19 of an ICC header name the colour space of the data. Exactly four bytes are
  // replaced, without a terminator, so the profile keeps its length.
  std::memcpy(icc.data() + 16, "GRAY", 4);
  return icc;
}
#endif

}  // namespace

TEST(GreyFiles, GreyPicturesBecomeGreyPngsThatReadBackEqual) {
  // The last case has its one translucent pixel at (36, 22), the final pixel of 37 x 23, so a scan
  // for alpha that stops early would choose type 0 and lose the 0xFE.
  struct case_s {
    const char* what;
    test_pixel_fn pixel;
    int colour_type;  // in the PNG header: 0 grey, 4 grey and alpha
  } cases[] = {
      {"opaque grey", grey_at, 0},
      {"grey with alpha", grey_alpha_at, 4},
      {"grey, one pixel translucent",
       [](int x, int y) { return x == 36 && y == 22 ? 0xFE808080u : grey_at(x, y); }, 4},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    image_s* image = test_picture(37, 23, c.pixel);
    // Copied now because the image is released before the file is decoded. The rows are taken as
    // 37 words each with nothing between them.
    std::vector<uint32_t> source(image->pixels, image->pixels + 37 * 23);
    std::vector<uint8_t> png = written(image, IMAGE_FORMAT_PNG);
    image_release(image);
    std::vector<test_png_chunk_s> chunks = test_png_chunks(png.data(), png.size());
    // Must be fatal, as the next lines index chunks[0].
    ASSERT_FALSE(chunks.empty());
    // IHDR data starts with four bytes of width and four of height, so the bit depth is byte 8 and
    // the colour type byte 9.
    EXPECT_EQ(chunks[0].data[8], 8) << "bit depth";
    EXPECT_EQ(chunks[0].data[9], c.colour_type) << "colour type";
    EXPECT_TRUE(test_same_bits(decoded(png), source, 37));
  }
}

#if VORNIX_IMAGE_LIBS
TEST(GreyFiles, GreyPicturesBecomeGreyTiffsThatReadBackEqual) {
  struct case_s {
    const char* what;
    test_pixel_fn pixel;
    bool grey_profile;
    uint16_t samples;  // 1 grey, 2 grey and alpha
  } cases[] = {
      {"opaque grey", grey_at, false, 1},
      {"grey with alpha", grey_alpha_at, false, 2},
      {"opaque grey with a grey profile", grey_at, true, 1},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    image_s* image = test_picture(37, 23, c.pixel);
    std::vector<uint32_t> source(image->pixels, image->pixels + 37 * 23);
    // Made anew for each case, so the grey profile of one case cannot carry over to another.
    image_meta_s meta;
    if (c.grey_profile) meta.icc = grey_icc();
    std::vector<uint8_t> tiff = written(image, IMAGE_FORMAT_TIFF, &meta);
    image_release(image);
    // Neither value is one a case expects, so the checks below fail if tiff_layout gives up before
    // filling them in.
    uint16_t photometric = 99, samples = 0;
    tiff_layout(tiff, &photometric, &samples);
    EXPECT_EQ(photometric, PHOTOMETRIC_MINISBLACK);
    EXPECT_EQ(samples, c.samples);
    EXPECT_TRUE(test_same_bits(decoded(tiff), source, 37));
  }
}

TEST(GreyFiles, AGreyProfileGoesIntoAGreyPng) {
  image_s* image = test_picture(37, 23, grey_at);
  image_meta_s meta;
  meta.icc = grey_icc();
  std::vector<uint8_t> png = written(image, IMAGE_FORMAT_PNG, &meta);
  image_release(image);
  std::vector<test_png_chunk_s> chunks = test_png_chunks(png.data(), png.size());
  // The exact list fixes the order too: PNG requires iCCP to come before IDAT. It also fails on
  // any additional chunk, such as a palette.
  ASSERT_EQ(test_png_chunk_types(chunks), "IHDR iCCP IDAT IEND");
  EXPECT_EQ(chunks[0].data[9], 0) << "colour type";
}
#endif

TEST(GreyFiles, ColourPicturesAndRgbProfilesKeepTheirBytes) {
  // One pixel one level off grey, in the last place looked at, leaves a picture in colour.
  const test_pixel_fn colour = [](int x, int y) { return test_noise(x, y, 5); };
  // The alpha climbs to 36 * 11 + 22 = 418 at the last pixel; the shift drops the bits above the
  // low eight, leaving 162.
  const test_pixel_fn colour_alpha = [](int x, int y) {
    return (test_noise(x, y, 9) & 0x00FFFFFFu) | uint32_t(x * 11 + y) << 24;
  };
  // Only the lowest byte differs, 0x81 against 0x80 in the other two colours, so a test for grey
  // with any tolerance would wrongly accept this picture.
  const test_pixel_fn nearly_grey = [](int x, int y) {
    return x == 36 && y == 22 ? 0xFF808081u : grey_at(x, y);
  };
  struct case_s {
    const char* what;
    test_pixel_fn pixel;
    image_format format;
    bool rgb_profile;
    // Covers the whole file, so a change of encoder library or settings that alters the bytes
    // fails here even when the pixels decode the same.
    uint64_t checksum;  // of main's encode before grey files
  } cases[] = {
    {"colour PNG", colour, IMAGE_FORMAT_PNG, false, 0xc2000c447d227f3bull},
    {"colour and alpha PNG", colour_alpha, IMAGE_FORMAT_PNG, false, 0x53e6bc60f47cd996ull},
    {"nearly grey PNG", nearly_grey, IMAGE_FORMAT_PNG, false, 0xc9bc91f7c1a8dd8full},
    {"colour JPEG", colour, IMAGE_FORMAT_JPEG, false, 0x481341437940e82dull},
    {"grey JPEG (three components, as before)", grey_at, IMAGE_FORMAT_JPEG, false,
     0x6c0aa61bdc76ba29ull},
#if VORNIX_IMAGE_LIBS
    {"grey PNG with an RGB profile", grey_at, IMAGE_FORMAT_PNG, true, 0xa95a85cd18a41dbull},
    {"colour TIFF", colour, IMAGE_FORMAT_TIFF, false, 0x262dcdef7a9790c0ull},
    {"colour and alpha TIFF", colour_alpha, IMAGE_FORMAT_TIFF, false, 0x5644c01b833f4768ull},
    {"grey TIFF with an RGB profile", grey_alpha_at, IMAGE_FORMAT_TIFF, true,
     0x2ea64be9baa04793ull},
    {"grey WebP (no grey in WebP)", grey_at, IMAGE_FORMAT_WEBP, false, 0xf9e7cd9a105811faull},
#endif
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    image_s* image = test_picture(37, 23, c.pixel);
    image_meta_s meta;
#if VORNIX_IMAGE_LIBS
    // The rows that ask for an RGB profile are compiled under the same condition, so no case loses
    // its profile silently.
    if (c.rgb_profile) meta.icc = test_icc(600);
#endif
    std::vector<uint8_t> file = written(image, c.format, &meta);
    image_release(image);
    // Separates a failed write, which gives no bytes, from a changed encoding.
    ASSERT_FALSE(file.empty());
    // On a mismatch the message prints the new checksum as a literal in the form the table uses.
    EXPECT_EQ(fnv1a(file), c.checksum) << std::hex << "0x" << fnv1a(file) << "ull";
  }
}
