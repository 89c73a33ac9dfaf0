// PNG encoding and saving (image_io): byte order, refusal of oversized pictures, failed writes.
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
#include "image/image_io.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Decodes to RGBA; also reports how many channels the file itself holds.
std::vector<unsigned char> decode(const unsigned char* png, uint32_t length, int* w, int* h,
                                  int* channels) {
  // The final 4 makes stb deliver four bytes per pixel whatever the file holds, while channels
  // still gets the file's own count. That count is therefore the way to notice a file without
  // alpha.
  unsigned char* rgba = stbi_load_from_memory(png, static_cast<int>(length), w, h, channels, 4);
  if (!rgba) {
    // An empty vector stands for a failed decode; the one-pixel test catches it by asking for
    // exactly 4 bytes before it indexes.
    return {};
  }
  // The cast comes first so that the whole product is computed as size_t. The bytes are copied so
  // that stb's block can be freed here and callers own nothing but a vector.
  std::vector<unsigned char> bytes(rgba, rgba + static_cast<size_t>(*w) * *h * 4);
  stbi_image_free(rgba);
  return bytes;
}

// Gives each test a temporary folder of its own, so a test can claim that nothing was left in it.
class PngFiles : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test writes to an empty path.
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << folder_.error; }
  // Must stay declared before dir_: members are initialised in declaration order, and dir_ refers
  // to a path inside this object.
  test_temp_folder_s folder_{"vornix-png"};
  const fs::path& dir_ = folder_.path;
};

TEST(ImageEncodePng, OnePixelDecodesToTheWordsRedGreenBlueAlpha) {
  // Includes colour under zero alpha (0x00FFFFFF), which must survive encoding, and 0x01020304,
  // whose four different bytes expose any swap.
  const uint32_t words[] = {0x80FF4010u, 0xFF000000u, 0x00000000u,
                            0xFFFFFFFFu, 0x01020304u, 0x00FFFFFFu};
  for (uint32_t word : words) {
    image_s* image = image_new_copy(1, 1, &word);
    ASSERT_NE(image, nullptr);
    uint32_t length = 0;
    unsigned char* png = image_encode_png(image, &length);
    ASSERT_NE(png, nullptr);
    // Checked before the signature so that the memcmp stays within the block.
    ASSERT_GT(length, 8u);
    EXPECT_EQ(std::memcmp(png, kSignature, 8), 0);
    int w = 0, h = 0, channels = 0;
    std::vector<unsigned char> rgba = decode(png, length, &w, &h, &channels);
    // The encoded block belongs to the caller and is freed before the next ASSERT, which would
    // return early and leak it.
    std::free(png);
    ASSERT_EQ(rgba.size(), 4u) << std::hex << "word 0x" << word;
    EXPECT_EQ(w, 1);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(channels, 4) << "the file is not RGBA";
    // PNG stores red first and alpha last, so 0x80FF4010 must come out as FF 40 10 80. The casts
    // keep the low eight bits of each shifted word.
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
  // Six different words in a 3 x 2 picture: flipped rows, mirrored columns or exchanged sides
  // would each put some word in the wrong place.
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
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 2);
  for (int i = 0; i < 6; ++i) {
    // Puts the word together again from R, G, B, A bytes. The casts come before the shifts because
    // a byte promotes to int, where a shift by 24 could reach the sign bit.
    uint32_t got = static_cast<uint32_t>(rgba[i * 4 + 3]) << 24 |
                   static_cast<uint32_t>(rgba[i * 4]) << 16 |
                   static_cast<uint32_t>(rgba[i * 4 + 1]) << 8 | rgba[i * 4 + 2];
    EXPECT_EQ(got, words[i]) << std::hex << "pixel " << std::dec << i << std::hex << ": got 0x"
                             << got << ", want 0x" << words[i];
  }
  image_release(image);
}

// The records are faked (no pixel block): a refused size must be refused before any pixel
// is read or any buffer of that size is asked for.
TEST(ImageEncodePng, PicturesTooLargeForTheEncoderAreRefused) {
  // At four bytes a pixel, 65536 x 16384 is 2^32 bytes, which wraps to 0 in 32 bits. The pixel
  // count of 65536 x 65537 itself wraps, to 65536. 32768 x 16384 is 2^31 bytes, one more than a
  // signed 32-bit int can hold.
  const uint32_t sizes[][2] = {{65536, 16384}, {65536, 65537}, {0xFFFFFFFFu, 1}, {32768, 16384}};
  for (const auto& size : sizes) {
    image_s fake{};
    fake.width = size[0];
    fake.height = size[1];
    // Starts at a non-zero value so that the 0 checked below proves the refusal wrote it.
    uint32_t length = 12345;
    EXPECT_EQ(image_encode_png(&fake, &length), nullptr) << size[0] << " x " << size[1];
    EXPECT_EQ(length, 0u) << size[0] << " x " << size[1];
  }
}

TEST_F(PngFiles, SavedFileIsTheEncodedPicture) {
  const uint32_t words[4] = {0xFF112233u, 0x80445566u, 0x00778899u, 0xFFAABBCCu};
  image_s* image = image_new_copy(2, 2, words);
  ASSERT_NE(image, nullptr);
  fs::path path = dir_ / "picture.png";
  ASSERT_TRUE(image_save_png(image, path.string().c_str()));
  std::ifstream in(path, std::ios::binary);
  // The extra parentheses keep this from being parsed as a function declaration.
  std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  uint32_t length = 0;
  unsigned char* png = image_encode_png(image, &length);
  ASSERT_NE(png, nullptr);
  // Compares against a second encoding, so it also needs the encoder to give the same bytes for
  // the same picture each time.
  EXPECT_EQ(file, std::vector<unsigned char>(png, png + length));
  std::free(png);
  image_release(image);
}

TEST_F(PngFiles, UnwritablePathsReturnFalseAndCreateNothing) {
  uint32_t word = 0xFF000000u;
  image_s* image = image_new_copy(1, 1, &word);
  ASSERT_NE(image, nullptr);
  fs::path missing = dir_ / "no such folder" / "picture.png";
  EXPECT_FALSE(image_save_png(image, missing.string().c_str()));
  EXPECT_FALSE(fs::exists(dir_ / "no such folder"));
  EXPECT_FALSE(image_save_png(image, dir_.string().c_str())) << "a folder is not a file";
  // Looks at the whole folder, so a partial or temporary file under some other name would be
  // caught too.
  EXPECT_TRUE(fs::is_empty(dir_));
  image_release(image);
}

// Encoding that produces nothing is a failure, not an empty file reported as saved.
TEST_F(PngFiles, PictureThatCannotBeEncodedIsNotSaved) {
  // The same size the encoder refuses in the test above. The record lives on the stack and is not
  // passed to image_release.
  image_s fake{};
  fake.width = 65536;
  fake.height = 16384;
  fs::path path = dir_ / "too_large.png";
  EXPECT_FALSE(image_save_png(&fake, path.string().c_str()));
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
