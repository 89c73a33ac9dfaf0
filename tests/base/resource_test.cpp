// The embedded resources: every entry decompresses to its size and content; names are exact.
#include "base/resource.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_truetype.h>

#include "resources/resource_table.h"

namespace {

// The size recorded in the table, to hold against what resource_load reports. An unknown name
// gives 0, which cannot pass the check for at least 8 bytes below.
uint32_t table_size(const char* name) {
  for (uint32_t i = 0; i < resource_count; ++i) {
    if (std::strcmp(resource_table[i].name, name) == 0) {
      return resource_table[i].size;
    }
  }
  return 0;
}

// Needs four readable bytes: 89 50 4E 47 gives 0x89504E47. Without the casts each byte would be
// promoted to a signed int, and 0x89 shifted by 24 does not fit one.
uint32_t big_endian(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

// A resource's bytes as resource_load gives them, freed when the record goes.
struct loaded_s {
  // Must stay before data: members are initialised in order, and the load that initialises data
  // writes size. Declared after it, the "= 0" would wipe the loaded size.
  uint32_t size = 0;
  unsigned char* data = nullptr;
  explicit loaded_s(const char* name) : data(resource_load(name, &size)) {}
  ~loaded_s() { std::free(data); }
  // A copy would free the same buffer a second time.
  loaded_s(const loaded_s&) = delete;
  loaded_s& operator=(const loaded_s&) = delete;
};

// The font's family name (name ID 1, Windows Unicode English), as ASCII.
std::string family_name(const stbtt_fontinfo* font) {
  int length = 0;
  const char* utf16 = stbtt_GetFontNameString(font, &length, STBTT_PLATFORM_ID_MICROSOFT,
                                              STBTT_MS_EID_UNICODE_BMP, STBTT_MS_LANG_ENGLISH, 1);
  std::string name;
  // The name is big-endian UTF-16 and length counts bytes, so the low bytes sit at the odd places:
  // "R" is 00 52 and i = 1 picks 52. A font without such a name gives null and an empty result.
  for (int i = 1; utf16 && i < length; i += 2) {
    name += utf16[i];
  }
  return name;
}

TEST(ResourceLoad, EveryEntryDecompressesToItsSizeAndSignature) {
  struct case_s {
    const char* name;
    uint32_t signature;
  };
  const case_s cases[] = {
      {"icon256", 0x89504E47u}, {"tarnwickicons", 0x00010000u}, {"RobotoLight", 0x00010000u}};
  for (const case_s& c : cases) {
    loaded_s r(c.name);
    ASSERT_NE(r.data, nullptr) << c.name;
    EXPECT_EQ(r.size, table_size(c.name)) << c.name;
    // Checked before big_endian reads the first four bytes.
    ASSERT_GE(r.size, 8u) << c.name;
    EXPECT_EQ(big_endian(r.data), c.signature)
        << c.name << std::hex << ": 0x" << big_endian(r.data);
  }
}

TEST(ResourceLoad, IconIsA256SquareRgbaPng) {
  loaded_s icon("icon256");
  ASSERT_NE(icon.data, nullptr);
  int w = 0, h = 0, channels = 0;
  // Reads the header only; channels is the number stored in the file.
  ASSERT_TRUE(stbi_info_from_memory(icon.data, static_cast<int>(icon.size), &w, &h, &channels));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 256);
  EXPECT_EQ(channels, 4);
}

TEST(ResourceLoad, IconFontHasItsFortyIconsAt512UnitsPerEm) {
  loaded_s face("tarnwickicons");
  ASSERT_NE(face.data, nullptr);
  stbtt_fontinfo font;
  // The font record points into face.data rather than copying it, so face has to outlive font.
  ASSERT_TRUE(stbtt_InitFont(&font, face.data, 0));
  // The scale is the pixels divided by the units per em: 512 / 512 is exactly 1, while 1024 units
  // would give 0.5.
  EXPECT_EQ(stbtt_ScaleForMappingEmToPixels(&font, 512.0f), 1.0f) << "units per em is not 512";
  EXPECT_EQ(family_name(&font), "tarnwickicons");
  std::string icons;
  // 14 capitals and 26 small letters make the 40.
  for (char c = 'A'; c <= 'N'; ++c) icons += c;
  for (char c = 'a'; c <= 'z'; ++c) icons += c;
  ASSERT_EQ(icons.size(), 40u);
  for (char c : icons) {
    int glyph = stbtt_FindGlyphIndex(&font, c);
    // Glyph 0 stands for a character the font does not have.
    EXPECT_NE(glyph, 0) << "no glyph at '" << c << "'";
    EXPECT_FALSE(stbtt_IsGlyphEmpty(&font, glyph)) << "empty icon at '" << c << "'";
  }
  EXPECT_EQ(stbtt_FindGlyphIndex(&font, 'O'), 0);
}

TEST(ResourceLoad, TextFontIsRoboto) {
  loaded_s face("RobotoLight");
  ASSERT_NE(face.data, nullptr);
  stbtt_fontinfo font;
  ASSERT_TRUE(stbtt_InitFont(&font, face.data, 0));
  // Searching back from position 0 can match only at the start, so a family such as "Roboto Light"
  // passes too.
  EXPECT_EQ(family_name(&font).rfind("Roboto", 0), 0u) << family_name(&font);
  EXPECT_NE(stbtt_FindGlyphIndex(&font, 'g'), 0);
}

TEST(ResourceLoad, EachCallGivesAFreshBuffer) {
  loaded_s a("tarnwickicons"), b("tarnwickicons");
  ASSERT_NE(a.data, nullptr);
  ASSERT_NE(b.data, nullptr);
  // Both buffers are alive here, so different addresses prove separate memory.
  EXPECT_NE(a.data, b.data);
  ASSERT_EQ(a.size, b.size);
  EXPECT_EQ(std::memcmp(a.data, b.data, a.size), 0);
}

TEST(ResourceLoad, NamesAreComparedExactly) {
  const char* names[] = {"robotolight",
                         "RobotoLight ",
                         " RobotoLight",
                         "ROBOTOLIGHT",
                         "Roboto",
                         "icon",
                         "icon256\n",
                         "",
                         "tarnwickicons.ttf",
                         nullptr};
  for (const char* name : names) {
    // Starts away from 0, so the check below shows that a failed load sets the size itself.
    uint32_t size = 12345;
    EXPECT_EQ(resource_load(name, &size), nullptr) << "'" << (name ? name : "(null)") << "'";
    EXPECT_EQ(size, 0u) << "'" << (name ? name : "(null)") << "'";
  }
}

}  // namespace
