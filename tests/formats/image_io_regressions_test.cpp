// Inputs the fuzz targets once crashed or exhausted memory on (fuzz/regressions/<target>/),
// run through the same readers in the ordinary suite, so that the sanitizer build of the
// tests keeps them fixed too. Each must be refused or read, never crash.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "image/image.h"
#include "support/file_bytes.h"
#include "support/picture_files.h"

#include "formats/image_io.h"
#include "formats/image_io_internal.h"

namespace fs = std::filesystem;

TEST(ImageIoRegressions, PastFuzzFindingsAreReadOrRefused) {
  const fs::path root = fs::path(VORNIX_SAMPLES_DIR) / ".." / "fuzz" / "regressions";
  int files = 0;
  for (const char* target : {"png", "jpeg", "tiff", "webp", "sniff", "exif"}) {
    if (!fs::is_directory(root / target)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(root / target)) {
      SCOPED_TRACE(entry.path().string());
      const std::string bytes = test_read_file(entry.path());
      const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
      uint8_t orientation = image_exif_orientation(data, bytes.size());
      EXPECT_TRUE(orientation >= 1 && orientation <= 8);
      image_io_status_s status;
      image_meta_s meta;
      image_s* image = image_decode(data, bytes.size(), 1 << 22, &status, &meta);
      EXPECT_EQ(image != nullptr, status.result == IMAGE_IO_OK);
      image_release(image);
      ++files;
    }
  }
  EXPECT_GT(files, 0) << "no inputs found under " << root;
}
