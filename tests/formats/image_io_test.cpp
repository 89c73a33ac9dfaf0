// Picture files through image_io: formats by name, pictures written and read back, and the
// reason given for every file that cannot be read or written.
#include "formats/image_io.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "image/image.h"
#include "support/file_bytes.h"
#include "support/picture_files.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

class ImageIo : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no test writes to paths built on an
  // empty folder name.
  void SetUp() override { ASSERT_FALSE(dir_.empty()) << folder_.error; }

  // Writes the picture into a new file at path in the format; true when image_write succeeded.
  static bool write_file(const image_s* image, image_format format, const fs::path& path,
                         image_io_status_s* status) {
    // When the file cannot be created the result is false and status is left as the caller had it.
    int fd = test_create_file(path);
    if (fd < 0) return false;
    bool ok = image_write(image, format, fd, status);
    close(fd);
    return ok;
  }

  // Must stay declared before dir_, which is bound to its path; members are initialised in the
  // order of declaration. Each test gets its own fixture object and so its own folder.
  test_temp_folder_s folder_{"vornix-image-io"};
  const fs::path& dir_ = folder_.path;
};

// Copies the pixels and leaves the image with the caller, who still has to release it. The cast
// comes before the product, so the count is worked out in size_t.
std::vector<uint32_t> words_of(image_s* image) {
  const uint32_t* p = image_lock(image);
  std::vector<uint32_t> v(p, p + size_t(image_width(image)) * image_height(image));
  image_unlock(image, false);
  return v;
}

}  // namespace

TEST(ImageFormat, ComesFromTheExtensionInAnyCase) {
  struct case_s {
    const char* path;
    image_format format;
  };
  // The last dot decides: ".png" counts although nothing stands before it, "png" has no dot, and
  // "g.png.x" ends in an unknown extension. "e.jpe" shows that only the listed JPEG spellings are
  // taken.
  const case_s cases[] = {
      {"a.png", IMAGE_FORMAT_PNG},   {"dir/A.PNG", IMAGE_FORMAT_PNG},
      {".png", IMAGE_FORMAT_PNG},    {"b.jpg", IMAGE_FORMAT_JPEG},
      {"c.JPEG", IMAGE_FORMAT_JPEG}, {"d.Jpeg", IMAGE_FORMAT_JPEG},
      {"e.jpe", IMAGE_FORMAT_NONE},  {"png", IMAGE_FORMAT_NONE},
      {"f.gif", IMAGE_FORMAT_NONE},  {"g.png.x", IMAGE_FORMAT_NONE},
      {"", IMAGE_FORMAT_NONE},
  };
  for (const case_s& c : cases) EXPECT_EQ(image_format_of(c.path), c.format) << c.path;
}

// Tries 65535, the largest 16-bit value, and then one more on each side separately, so a check
// that forgets either side fails. The PNG line shows that the limit belongs to the format.
TEST(ImageFormat, JpegSidesFitInSixteenBits) {
  EXPECT_TRUE(image_format_fits(IMAGE_FORMAT_JPEG, 65535, 65535));
  EXPECT_FALSE(image_format_fits(IMAGE_FORMAT_JPEG, 65536, 1));
  EXPECT_FALSE(image_format_fits(IMAGE_FORMAT_JPEG, 1, 65536));
  EXPECT_TRUE(image_format_fits(IMAGE_FORMAT_PNG, 100000, 1));
}

// Noise colours under varying alpha, including 0 at (0, 0), would not come back equal if the
// colours were multiplied by alpha on the way.
TEST_F(ImageIo, PngComesBackWordForWordWithItsAlpha) {
  image_s* picture = test_picture(37, 23, [](int x, int y) {
    return (test_noise(x, y, 3) & 0x00FFFFFFu) | uint32_t(x * 7 + y) << 24;
  });
  const fs::path path = dir_ / "p.png";
  image_io_status_s status;
  ASSERT_TRUE(write_file(picture, IMAGE_FORMAT_PNG, path, &status)) << status.result;
  image_io_status_s size;
  ASSERT_TRUE(image_load_size(path.string().c_str(), &size)) << size.result;
  EXPECT_EQ(size.width, 37u);
  EXPECT_EQ(size.height, 23u);
  image_s* back = image_load(path.string().c_str(), IMAGE_LOAD_ANY_SIZE, &status);
  ASSERT_NE(back, nullptr) << status.result;
  EXPECT_EQ(status.result, IMAGE_IO_OK);
  EXPECT_EQ(words_of(back), words_of(picture));
  image_release(back);
  image_release(picture);
}

// The colours are smooth ramps, which JPEG keeps closely enough for a tolerance of 12. They peak
// at 39 * 6 = 234 and 29 * 8 = 232, so neither spills into the next channel. The source alpha is
// 0x80, to show that it is dropped.
TEST_F(ImageIo, JpegComesBackOpaqueAndCloseInColour) {
  image_s* picture = test_picture(40, 30, [](int x, int y) {
    return 0x80000000u | uint32_t(x * 6) << 16 | uint32_t(y * 8) << 8 | 0x40u;
  });
  const fs::path path = dir_ / "p.jpg";
  image_io_status_s status;
  ASSERT_TRUE(write_file(picture, IMAGE_FORMAT_JPEG, path, &status)) << status.result;
  EXPECT_EQ(test_read_file(path).substr(0, 3), std::string("\xFF\xD8\xFF", 3));
  image_s* back = image_load(path.string().c_str(), IMAGE_LOAD_ANY_SIZE, &status);
  ASSERT_NE(back, nullptr) << status.result;
  // Fatal, because the loop below indexes want by the length of got.
  ASSERT_EQ(image_width(back), 40u);
  ASSERT_EQ(image_height(back), 30u);
  std::vector<uint32_t> want = words_of(picture), got = words_of(back);
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i] >> 24, 0xFFu) << "pixel " << i;
    for (int shift = 0; shift < 24; shift += 8) {
      // The shift binds tighter than the mask, so this picks out one channel. Both become int
      // before the subtraction, which could otherwise wrap below zero.
      int a = int(got[i] >> shift & 0xFF), b = int(want[i] >> shift & 0xFF);
      EXPECT_LE(std::abs(a - b), 12) << "pixel " << i << ", shift " << shift;
    }
  }
  image_release(back);
  image_release(picture);
}

TEST_F(ImageIo, FilesThatCannotBeReadSayWhy) {
  fs::create_directory(dir_ / "folder");
  test_write_file(dir_ / "notes.txt", "not a picture at all\n");
  const std::string camera = test_read_file(test_sample("camera.png"));
  // 200 bytes still hold the header, so the size can be read as 512 x 512 while the load runs out
  // of data.
  test_write_file(dir_ / "cut.png", camera.substr(0, 200));
  const std::string chelsea = test_read_file(test_sample("chelsea.jpg"));
  test_write_file(dir_ / "cut.jpg", chelsea.substr(0, chelsea.size() / 2));
  // The signature is right and the header after it is not, so the answer is a damaged picture
  // rather than no picture.
  test_write_file(dir_ / "bad-header.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
  test_write_file(dir_ / "huge-grey.png", test_png_header(30000, 20000, 0));  // 600 megapixels
  test_write_file(dir_ / "huge-rgba.png", test_png_header(20000, 15000, 6));  // 1.2 GB RGBA
  test_write_file(dir_ / "vast.png", test_png_header(70000, 70000, 6));       // 19.6 GB RGBA
  // The explicit lengths here and below keep the zero bytes, at which a plain literal would end.
  // The TIFF header points to a first directory at offset 8, just where the file stops; the RIFF
  // size of 4 covers only the word WEBP.
  test_write_file(dir_ / "tiff-head.tif", std::string("II*\0\x08\0\0\0", 8));
  test_write_file(dir_ / "webp-head.webp", std::string("RIFF\x04\0\0\0WEBP", 12));
  struct case_s {
    const char* name;
    // Given to image_load alone; image_load_size takes no limit, so the same file can have
    // different results in the two columns.
    uint64_t max_pixels;
    image_io_result size_result;  // of image_load_size
    image_io_result load_result;  // of image_load
    uint32_t width, height;       // the size the load failure reports, where it has one
  };
  // Rows with a limit show which reason wins: vast.png turns from a decoder limit into a pixel
  // limit, and cut.png is refused for its size before its missing data is noticed. Its limit of
  // 512 * 512 - 1 is a single pixel too small.
  std::vector<case_s> cases = {
      {"missing.png", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_SYSTEM, IMAGE_IO_SYSTEM, 0, 0},
      {"folder", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_FOLDER, IMAGE_IO_FOLDER, 0, 0},
      {"notes.txt", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_NOT_PICTURE, IMAGE_IO_NOT_PICTURE, 0, 0},
      {"bad-header.png", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_DAMAGED, IMAGE_IO_DAMAGED, 0, 0},
      {"cut.png", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_OK, IMAGE_IO_CUT_SHORT, 512, 512},
      {"vast.png", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_DECODER_LIMIT, IMAGE_IO_DECODER_LIMIT, 70000,
       70000},
      {"vast.png", 100000000, IMAGE_IO_DECODER_LIMIT, IMAGE_IO_PIXEL_LIMIT, 70000, 70000},
      {"huge-grey.png", 400000000, IMAGE_IO_OK, IMAGE_IO_PIXEL_LIMIT, 30000, 20000},
      {"cut.png", 512 * 512 - 1, IMAGE_IO_OK, IMAGE_IO_PIXEL_LIMIT, 512, 512},
  };
  if (image_io_keeps_metadata()) {
    // The decoders warn of the missing rows instead of failing; a warning fails the load.
    cases.push_back({"cut.jpg", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_OK, IMAGE_IO_CUT_SHORT, 451, 300});
    cases.push_back(
        {"tiff-head.tif", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_DAMAGED, IMAGE_IO_DAMAGED, 0, 0});
    cases.push_back(
        {"webp-head.webp", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_DAMAGED, IMAGE_IO_DAMAGED, 0, 0});
  } else {
    // stb_image refuses more than 2^30 bytes of pixels before it tells their size.
    cases.push_back({"huge-rgba.png", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_DECODER_LIMIT,
                     IMAGE_IO_DECODER_LIMIT, 20000, 15000});
    // 20000 * 15000 * 4 is 1.2 billion bytes, above 2^30 = 1,073,741,824. huge-grey.png needs one
    // byte a pixel, 600 million in all, so its size is readable in either build.
    cases.push_back(
        {"huge-rgba.png", 100000000, IMAGE_IO_DECODER_LIMIT, IMAGE_IO_PIXEL_LIMIT, 20000, 15000});
    // The signatures are still recognised without a decoder, which tells these files apart from
    // notes.txt.
    cases.push_back(
        {"tiff-head.tif", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_NOT_IN_BUILD, IMAGE_IO_NOT_IN_BUILD, 0, 0});
    cases.push_back({"webp-head.webp", IMAGE_LOAD_ANY_SIZE, IMAGE_IO_NOT_IN_BUILD,
                     IMAGE_IO_NOT_IN_BUILD, 0, 0});
  }
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / c.name).string();
    image_io_status_s size;
    // The return value and the result in the status must agree, so both are checked.
    EXPECT_EQ(image_load_size(path.c_str(), &size), c.size_result == IMAGE_IO_OK);
    EXPECT_EQ(size.result, c.size_result);
    image_io_status_s status;
    EXPECT_EQ(image_load(path.c_str(), c.max_pixels, &status), nullptr);
    EXPECT_EQ(status.result, c.load_result);
    if (c.load_result == IMAGE_IO_SYSTEM) {
      EXPECT_EQ(status.sys_error, ENOENT);
    }
    // A width of 0 in the table means that the failure has no size to report.
    if (c.width) {
      EXPECT_EQ(status.width, c.width);
      EXPECT_EQ(status.height, c.height);
    }
    // The status is optional, and leaving it out must not change the refusal.
    EXPECT_EQ(image_load(path.c_str(), c.max_pixels, nullptr), nullptr) << "without a status";
  }
}

TEST_F(ImageIo, WritesThatFailSayWhy) {
  uint32_t word = 0xFF102030u;
  image_s* pixel = image_new_copy(1, 1, &word);
  image_io_status_s status;
  for (image_format format : {IMAGE_FORMAT_PNG, IMAGE_FORMAT_JPEG}) {
    // The picture itself is valid, so the bad descriptor is the sole cause, and its errno must
    // reach sys_error.
    EXPECT_FALSE(image_write(pixel, format, -1, &status)) << format;
    EXPECT_EQ(status.result, IMAGE_IO_SYSTEM) << format;
    EXPECT_EQ(status.sys_error, EBADF) << format;
  }
  image_release(pixel);

  // Faked records (no pixel block): the size is refused before any pixel is read.
  image_s wide{};
  // One more than a JPEG side can be. The refused width is reported back in the status.
  wide.width = 65536;
  wide.height = 2;
  EXPECT_FALSE(write_file(&wide, IMAGE_FORMAT_JPEG, dir_ / "wide.jpg", &status));
  EXPECT_EQ(status.result, IMAGE_IO_SIDE_LIMIT);
  EXPECT_EQ(status.width, 65536u);
  image_s huge{};
  // 65536 * 16384 is 2^30 pixels, or 2^32 bytes at four a pixel, one more than 32 bits can count.
  // PNG has no 16-bit side limit, so the reason differs from the JPEG one.
  huge.width = 65536;
  huge.height = 16384;
  EXPECT_FALSE(write_file(&huge, IMAGE_FORMAT_PNG, dir_ / "huge.png", &status));
  EXPECT_EQ(status.result, IMAGE_IO_ENCODE_FAILED);
}
