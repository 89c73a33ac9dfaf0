// PNG encoding and saving (image_io): byte order, opaque two-tone pictures as 1-bit palette
// and every other colour picture as stb_image_write's RGBA (grey ones: image_io_grey_test),
// refusal of oversized pictures, failed writes.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include "image/image.h"
#include "support/compare.h"
#include "support/pictures.h"
#include "support/png_chunks.h"
#include "support/temp_folder.h"

#include "formats/image_io.h"

// The RGBA encoder every picture that is not two-tone goes through, as the writer calls it.
extern "C" unsigned char* stbi_write_png_to_mem(const unsigned char* pixels, int stride_bytes,
                                                int x, int y, int n, int* out_len);

namespace {

namespace fs = std::filesystem;

// The eight bytes that open a PNG; checked raw, apart from whether a decoder accepts the rest.
const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Decodes to RGBA; also reports how many channels the file itself holds.
std::vector<unsigned char> decode(const unsigned char* png, uint32_t length, int* w, int* h,
                                  int* channels) {
  // The final 4 makes stb_image expand the pixels to RGBA whatever the file holds, while channels
  // still gets the file's own count. The buffer is therefore w * h * 4 bytes, even for a 3-channel
  // file.
  unsigned char* rgba = stbi_load_from_memory(png, static_cast<int>(length), w, h, channels, 4);
  // A failed decode gives an empty vector, so callers must check the size before indexing.
  if (!rgba) {
    return {};
  }
  // The size_t cast comes first so that the whole product is computed in size_t, not int. The copy
  // lets stb_image's buffer be freed here.
  std::vector<unsigned char> bytes(rgba, rgba + static_cast<size_t>(*w) * *h * 4);
  stbi_image_free(rgba);
  return bytes;
}

// Gives each test its own temporary folder. dir_ is a reference into folder_, so folder_ is
// declared first; an empty path means the folder was not made, and the failed assertion in SetUp
// keeps the test body from running.
class PngFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << folder_.error; }
  test_temp_folder_s folder_{"vornix-png"};
  const fs::path& dir_ = folder_.path;
};

TEST(ImageEncodePng, OnePixelDecodesToTheWordsRedGreenBlueAlpha) {
  // An opaque pixel is a one-colour picture, stored as a palette: three channels in the file;
  // a translucent grey one is grey and alpha: two.
  const struct {
    uint32_t word;
    // The count stb_image reports for the file, not for the four-channel pixels it is asked to
    // return.
    int file_channels;
  } cases[] = {{0x80FF4010u, 4}, {0xFF000000u, 3}, {0x00000000u, 2},
               {0xFFFFFFFFu, 3}, {0x01020304u, 4}, {0x00FFFFFFu, 2}};
  for (const auto& c : cases) {
    const uint32_t word = c.word;
    image_s* image = image_new_copy(1, 1, &word);
    ASSERT_NE(image, nullptr);
    uint32_t length = 0;
    unsigned char* png = image_encode_png(image, &length);
    ASSERT_NE(png, nullptr);
    // Guards the memcmp below, which reads eight bytes.
    ASSERT_GT(length, 8u);
    EXPECT_EQ(std::memcmp(png, kSignature, 8), 0);
    int w = 0, h = 0, channels = 0;
    std::vector<unsigned char> rgba = decode(png, length, &w, &h, &channels);
    // Freed before the next assertions, since rgba is a copy and a failed ASSERT leaves the test
    // at once.
    std::free(png);
    ASSERT_EQ(rgba.size(), 4u) << std::hex << "word 0x" << word;
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(channels, c.file_channels) << std::hex << "word 0x" << word;
    // The word is 0xAARRGGBB but the decoded bytes run R, G, B, A: 0x80FF4010 must come back as
    // FF, 40, 10, 80.
    const unsigned char expected[4] = {
        static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 8),
        static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 24)};
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(rgba[i], expected[i]) << std::hex << "word 0x" << word << ", byte " << i;
    }
    image_release(image);
  }
}

TEST(ImageEncodePng, RowsRunTopToBottom) {
  // Six different words, so a flipped, mirrored or swapped row shows up. Index 3 is the first
  // pixel of the second row, and the last word checks that a fully transparent pixel keeps its
  // colour.
  const uint32_t words[6] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u,
                             0x80101010u, 0x40202020u, 0x00303030u};
  image_s* image = image_new_copy(3, 2, words);
  ASSERT_NE(image, nullptr);
  uint32_t length = 0;
  unsigned char* png = image_encode_png(image, &length);
  ASSERT_NE(png, nullptr);
  int w = 0, h = 0, channels = 0;
  std::vector<unsigned char> rgba = decode(png, length, &w, &h, &channels);
  std::free(png);
  // A failed decode leaves w at 0 and stops here, before the loop reads 24 bytes from an empty
  // vector.
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 2);
  for (int i = 0; i < 6; ++i) {
    // Rebuilds the word from R, G, B, A: 10, 10, 10, 80 gives 0x80101010. The casts matter: an
    // unsigned char would be promoted to int, where 0xFF << 24 does not fit.
    uint32_t got = static_cast<uint32_t>(rgba[i * 4 + 3]) << 24 |
                   static_cast<uint32_t>(rgba[i * 4]) << 16 |
                   static_cast<uint32_t>(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    EXPECT_EQ(got, words[i]) << std::hex << "pixel " << std::dec << i << std::hex << ": got 0x"
                             << got << ", want 0x" << words[i];
  }
  image_release(image);
}

constexpr uint32_t BLACK = 0xFF000000u;
constexpr uint32_t WHITE = 0xFFFFFFFFu;

// image_encode_png's bytes; empty when it gave none.
std::vector<uint8_t> encode_png(const image_s* image) {
  uint32_t length = 0;
  unsigned char* png = image_encode_png(image, &length);
  // With a null png the range is null to null + 0, which is a valid empty one, and freeing null
  // does nothing.
  std::vector<uint8_t> bytes(png, png + (png ? length : 0));
  std::free(png);
  return bytes;
}

// The words (0xAARRGGBB) stb_image decodes from a PNG, and the channels the file holds.
std::vector<uint32_t> stb_words(const std::vector<uint8_t>& png, int* file_channels) {
  int w = 0, h = 0;
  std::vector<unsigned char> rgba =
      decode(png.data(), static_cast<uint32_t>(png.size()), &w, &h, file_channels);
  // Four bytes make one word, so a failed decode gives an empty list.
  std::vector<uint32_t> words(rgba.size() / 4);
  for (size_t i = 0; i < words.size(); ++i) {
    const unsigned char* p = rgba.data() + i * 4;
    words[i] = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
  }
  return words;
}

// The words the program's own reader gives (libpng, or stb_image in a build without it).
std::vector<uint32_t> read_words(const std::vector<uint8_t>& png) {
  image_io_status_s status;
  return test_take_words(image_decode(png.data(), png.size(), IMAGE_LOAD_ANY_SIZE, &status));
}

// Two colours spread over the picture as fixed noise.
test_pixel_fn scatter(uint32_t a, uint32_t b) {
  // The colours are captured by value because the function outlives this call. y * 1000 + x
  // differs for each pixel while the width is at most 1000: (5, 2) hashes 2005, and the low bit of
  // the hash picks the colour.
  return [=](int x, int y) { return test_hash(uint32_t(y * 1000 + x)) & 1 ? b : a; };
}

TEST(ImageEncodePng, OpaqueTwoTonePicturesAreOneBitPalettes) {
  struct case_s {
    const char* name;
    int w, h;
    test_pixel_fn pixel;
    // The order is by value, not by first appearance: a white picture whose last pixel alone is
    // black still lists 0x000000 first.
    std::vector<uint32_t> palette;  // 0xRRGGBB, in file order
  };
  // One-bit pixels pack eight to a byte, so the widths sit around that edge: 7 leaves a spare bit,
  // 8 fills a byte, 9 needs a second byte for one pixel, and 17 needs a third.
  const case_s cases[] = {
      {"1 x 1 black", 1, 1, [](int, int) { return BLACK; }, {0x000000}},
      {"one colour", 5, 3, [](int, int) { return 0xFF336699u; }, {0x336699}},
      {"one pixel wide", 1, 9, scatter(WHITE, BLACK), {0x000000, 0xFFFFFF}},
      {"7 wide",
       7,
       3,
       [](int x, int y) { return (x + y) % 2 ? WHITE : BLACK; },
       {0x000000, 0xFFFFFF}},
      {"8 wide", 8, 4, scatter(BLACK, WHITE), {0x000000, 0xFFFFFF}},
      {"9 wide", 9, 4, scatter(WHITE, BLACK), {0x000000, 0xFFFFFF}},
      {"17 wide, colours ordered by value",
       17,
       5,
       scatter(0xFF80FF01u, 0xFF7F00FEu),
       {0x7F00FE, 0x80FF01}},
      {"second colour only in the last pixel",
       17,
       3,
       [](int x, int y) { return x == 16 && y == 2 ? BLACK : WHITE; },
       {0x000000, 0xFFFFFF}},
      {"a drawing's worth of rows",
       203,
       150,
       [](int x, int y) { return (x * x + y * 3) % 97 < 4 ? BLACK : WHITE; },
       {0x000000, 0xFFFFFF}},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    image_s* image = test_picture(c.w, c.h, c.pixel);
    // The pixels are copied out because the image is released before the comparisons.
    std::vector<uint32_t> source(image->pixels, image->pixels + size_t(c.w) * c.h);
    std::vector<uint8_t> png = encode_png(image);
    image_release(image);

    std::vector<test_png_chunk_s> chunks = test_png_chunks(png.data(), png.size());
    // Must hold exactly, with no transparency chunk, before chunks[0] and chunks[1] are read
    // below.
    ASSERT_EQ(test_png_chunk_types(chunks), "IHDR PLTE IDAT IEND");
    const std::vector<uint8_t>& header = chunks[0].data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(test_png_be32(header.data()), uint32_t(c.w));
    EXPECT_EQ(test_png_be32(header.data() + 4), uint32_t(c.h));
    EXPECT_EQ(header[8], 1) << "bit depth";
    EXPECT_EQ(header[9], 3) << "colour type";
    EXPECT_EQ(header[12], 0) << "interlace";
    // Three bytes per entry, so 0x336699 becomes 33, 66, 99. Comparing whole vectors also rejects
    // a spare second entry for a one-colour picture.
    std::vector<uint8_t> palette;
    for (uint32_t rgb : c.palette)
      palette.insert(palette.end(), {uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb)});
    EXPECT_EQ(chunks[1].data, palette);

    int file_channels = 0;
    // This call also fills file_channels, so it has to come before the check of that count.
    EXPECT_TRUE(test_same_bits(stb_words(png, &file_channels), source, c.w)) << "stb_image";
    EXPECT_EQ(file_channels, 3) << "a palette without transparency";
    EXPECT_TRUE(test_same_bits(read_words(png), source, c.w)) << "image_decode";
  }
}

// A third colour or any alpha below 0xFF, wherever it is, leaves a picture that is not grey
// to the RGBA encoder, byte for byte.
TEST(ImageEncodePng, OtherPicturesKeepTheRgbaEncoder) {
  struct case_s {
    const char* name;
    int w, h;
    test_pixel_fn pixel;
  };
  // The deciding pixel is sometimes the very first or last, which catches a scan that stops early.
  // 0xFF808081 is one step of blue away from grey, which keeps that picture out of the grey case.
  const case_s cases[] = {
      {"three colours", 9, 4,
       [](int x, int) {
         constexpr uint32_t three[] = {BLACK, WHITE, 0xFFFF0000u};
         return three[x % 3];
       }},
      {"third colour in the last pixel", 17, 3,
       [](int x, int y) { return x == 16 && y == 2 ? 0xFF808081u : scatter(BLACK, WHITE)(x, y); }},
      {"two colours, one translucent", 9, 4, scatter(0xFF102030u, 0x80FFFF00u)},
      {"translucent second colour in the last pixel", 17, 3,
       [](int x, int y) { return x == 16 && y == 2 ? 0xFEFFFF00u : 0xFFFFFF00u; }},
      {"translucent first pixel", 17, 3,
       [](int x, int y) { return x == 0 && y == 0 ? 0x00000000u : 0xFF0000FFu; }},
      {"one transparent colour", 4, 4, [](int, int) { return 0x000000FFu; }},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    image_s* image = test_picture(c.w, c.h, c.pixel);
    std::vector<uint32_t> source(image->pixels, image->pixels + size_t(c.w) * c.h);
    std::vector<uint8_t> png = encode_png(image);
    image_release(image);

    std::vector<unsigned char> rgba;
    for (uint32_t word : source)
      rgba.insert(rgba.end(),
                  {static_cast<unsigned char>(word >> 16), static_cast<unsigned char>(word >> 8),
                   static_cast<unsigned char>(word), static_cast<unsigned char>(word >> 24)});
    int length = 0;
    // The rows are tightly packed, so the stride is width * 4 bytes. The result is allocated by
    // the encoder and freed below.
    unsigned char* stb = stbi_write_png_to_mem(rgba.data(), c.w * 4, c.w, c.h, 4, &length);
    ASSERT_NE(stb, nullptr);
    EXPECT_EQ(png, std::vector<uint8_t>(stb, stb + length));
    std::free(stb);

    int file_channels = 0;
    EXPECT_TRUE(test_same_bits(stb_words(png, &file_channels), source, c.w));
    EXPECT_EQ(file_channels, 4);
  }
}

// The records are faked (no pixel block): a refused size must be refused before any pixel
// is read or any buffer of that size is asked for.
TEST(ImageEncodePng, PicturesTooLargeForTheEncoderAreRefused) {
  // At four bytes a pixel, 65536 x 16384 is 2^32 bytes, which wraps to 0 in 32 bits. 65536 x 65537
  // wraps as a pixel count, to 65536. 0xFFFFFFFF does not fit a signed int, and 32768 x 16384 is
  // 2^31 bytes, one more than a signed int holds.
  const uint32_t sizes[][2] = {{65536, 16384}, {65536, 65537}, {0xFFFFFFFFu, 1}, {32768, 16384}};
  for (const auto& size : sizes) {
    image_s fake{};
    fake.width = size[0];
    fake.height = size[1];
    // Starts at a nonzero value so that a refusal which leaves length untouched fails the check
    // for 0.
    uint32_t length = 12345;
    EXPECT_EQ(image_encode_png(&fake, &length), nullptr) << size[0] << " x " << size[1];
    EXPECT_EQ(length, 0u) << size[0] << " x " << size[1];
  }
}

TEST_F(PngFiles, SavedFileIsTheEncodedPicture) {
  const uint32_t colours[4] = {0xFF112233u, 0x80445566u, 0x00778899u, 0xFFAABBCCu};
  const uint32_t two_tone[6] = {0xFF000000u, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu};
  // The first picture has four colours with mixed alpha and the second is opaque two-tone, so
  // saving is checked for both the RGBA and the palette encoding.
  image_s* pictures[] = {image_new_copy(2, 2, colours), image_new_copy(3, 2, two_tone)};
  for (image_s* image : pictures) {
    ASSERT_NE(image, nullptr);
    SCOPED_TRACE(image_width(image));
    // Both pictures use the same name, so the second save must replace the first file completely;
    // leftover bytes would break the comparison.
    fs::path path = dir_ / "picture.png";
    ASSERT_TRUE(image_save_png(image, path.string().c_str()));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. Stream buffer
    // iterators read raw bytes without skipping whitespace.
    std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    uint32_t length = 0;
    // Encodes a second time for the comparison, so the test also needs the encoder to give the
    // same bytes on each run.
    unsigned char* png = image_encode_png(image, &length);
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(file, std::vector<unsigned char>(png, png + length));
    std::free(png);
    image_release(image);
  }
}

TEST_F(PngFiles, UnwritablePathsReturnFalseAndCreateNothing) {
  uint32_t word = 0xFF000000u;
  image_s* image = image_new_copy(1, 1, &word);
  ASSERT_NE(image, nullptr);
  fs::path missing = dir_ / "no such folder" / "picture.png";
  EXPECT_FALSE(image_save_png(image, missing.string().c_str()));
  EXPECT_FALSE(fs::exists(dir_ / "no such folder"));
  EXPECT_FALSE(image_save_png(image, dir_.string().c_str())) << "a folder is not a file";
  // Looks at the whole folder, so a temporary or partial file under another name would also be
  // noticed.
  EXPECT_TRUE(fs::is_empty(dir_));
  image_release(image);
}

// Encoding that produces nothing is a failure, not an empty file reported as saved.
TEST_F(PngFiles, PictureThatCannotBeEncodedIsNotSaved) {
  image_s fake{};
  // 65536 x 16384 is one of the sizes image_encode_png is expected to refuse above, so the save
  // fails at encoding although the path itself is writable.
  fake.width = 65536;
  fake.height = 16384;
  fs::path path = dir_ / "too_large.png";
  EXPECT_FALSE(image_save_png(&fake, path.string().c_str()));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
