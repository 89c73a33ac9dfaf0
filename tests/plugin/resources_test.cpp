// The module's resources as a host reads them back (property list, terminology, version
// strings, about text), what it exports, and the modules a host refuses.
#include "plugin/resources.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/vornix_version.h"
#include "editor/editor_library.h"
#include "filterapi/res_bytes.h"
#include "support/host_fixture.h"
#include "support/temp_folder.h"

namespace {

// Copies the bytes, so callers may cut or alter the result without touching the module. A resource
// the module lacks comes back as an empty vector, the same as one of length zero, and the tests
// use emptiness to mean absent. The tests assert test_module() first, since a null module would
// reach the lookup here.
std::vector<uint8_t> resource(uint32_t type, int32_t id) {
  uint32_t size = 0;
  const uint8_t* bytes = editor_module_resource(test_module(), type, id, &size);
  return bytes ? std::vector<uint8_t>(bytes, bytes + size) : std::vector<uint8_t>();
}

// Puts the number together byte by byte, low byte first, so the result doesn't depend on the byte
// order or alignment of the machine running the test: 0C 00 00 00 reads as 12. There is no bounds
// check, so the caller has to make sure that at + 4 stays within the vector.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | (uint32_t(b[at + 1]) << 8) | (uint32_t(b[at + 2]) << 16) |
         (uint32_t(b[at + 3]) << 24);
}

}  // namespace

// Reads the list through the editor's own parser, so it checks what a host would understand; the
// raw byte layout is checked separately in the next test.
TEST(ModuleResources, PropertyListNamesTheFilterItsEntryAndItsLimits) {
  ASSERT_NE(test_module(), nullptr);
  std::vector<uint8_t> bytes = resource(RES_TYPE_PIPL, RES_ID);
  ASSERT_FALSE(bytes.empty());
  editor_pipl_s p;
  std::string error;
  ASSERT_TRUE(editor_pipl_parse(bytes.data(), bytes.size(), &p, &error)) << error;

  // The comparison covers order as well as presence. Adding, dropping or moving a property means
  // changing this list, and the count of 12 in the layout test with it.
  const std::vector<uint32_t> order = {pi_code("kind"), pi_code("name"), pi_code("catg"),
                                       pi_code("vers"), pi_code("cmpt"), pi_code("8664"),
                                       pi_code("mode"), pi_code("enbl"), pi_code("hstm"),
                                       pi_code("ms32"), pi_code("flly"), pi_code("fici")};
  EXPECT_EQ(p.keys, order);
  EXPECT_EQ(p.kind, pi_code("8BFM"));
  EXPECT_EQ(p.name, "Vornix...");
  EXPECT_EQ(p.category, "brindlow");
  EXPECT_EQ(p.version, 0x00040000);  // major 4 in the high half, minor 0: hosts refuse 4.1
  EXPECT_EQ(p.component_version, 0x00110000);
  EXPECT_EQ(p.component_name, "Vornix");
  EXPECT_EQ(p.entry, "PluginMain");
  // Gray (1), RGB (3), Gray16 (10), RGB48 (11): mode n is bit 0x8000 >> n.
  EXPECT_EQ(p.mode[0], 0x50);
  // Gray16 is 0x8000 >> 10 = 0x0020 and RGB48 is 0x8000 >> 11 = 0x0010, together 0x30 in the
  // second byte. Gray (0x4000) and RGB (0x1000) make the 0x50 in the first.
  EXPECT_EQ(p.mode[1], 0x30);
  EXPECT_EQ(p.enable, "in (PSHOP_ImageMode, GrayScaleMode, RGBMode, Gray16Mode, RGB48Mode)");
  EXPECT_TRUE(p.has_terminology);
  EXPECT_EQ(p.terminology_version, 0);
  EXPECT_EQ(p.terminology_class, pi_code("vxrd"));
  EXPECT_EQ(p.terminology_event, pi_code("vxrd"));
  // The terminology test fetches its resource under this id, so the property and the resource have
  // to be renumbered together.
  EXPECT_EQ(p.terminology_id, 16000);
  EXPECT_EQ(p.unique_string, "3f2a7c10-5b8e-4d21-9a6f-0c4e8b7d1a52");
  EXPECT_EQ(p.max_height, 2000000);
  EXPECT_EQ(p.max_width, 2000000);
  EXPECT_EQ(std::vector<uint8_t>(p.layer_support, p.layer_support + 4),
            (std::vector<uint8_t>{0x80, 0, 0, 0}));
  // Flat, flat selected, floating, transparency (editable, protected) without and with: no
  // case writes outside the selection (0x08), so the host masks the result.
  ASSERT_EQ(p.filter_cases.size(), 7u);
  for (int i = 0; i < 7; ++i)
    EXPECT_EQ(p.filter_cases[size_t(i)], (std::vector<uint8_t>{4, 4, 0x06, 0})) << "case " << i;
}

// Walks the bytes without the parser, so a mistake that the writer and the parser share would
// still show here.
TEST(ModuleResources, PropertyListLayoutIsLittleEndianAndPaddedToFourBytes) {
  ASSERT_NE(test_module(), nullptr);
  std::vector<uint8_t> b = resource(RES_TYPE_PIPL, RES_ID);
  // The list starts with ten bytes: two fixed ones, the 32-bit version at offset 2 and the
  // property count at offset 6. The first property follows at offset 10.
  ASSERT_GE(b.size(), 10u);
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(le32(b, 2), 0u);   // list version
  EXPECT_EQ(le32(b, 6), 12u);  // properties
  // 'kind' is stored like any 32-bit value: its letters appear reversed.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[10]), 4), "MIB8");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[14]), 4), "dnik");
  size_t at = 10;
  for (int i = 0; i < 12; ++i) {
    // Checks that a whole 16-byte property header is left before reading it. A wrong length in one
    // property would send the next offset astray, and the assertion ends the walk there.
    ASSERT_LE(at + 16, b.size());
    // Every property: vendor '8BIM', its key, id 0, then the length already padded.
    EXPECT_EQ(le32(b, at), pi_code("8BIM")) << "property " << i;
    EXPECT_EQ(le32(b, at + 8), 0u) << "property " << i;
    uint32_t length = le32(b, at + 12);
    EXPECT_EQ(length % 4, 0u) << "property " << i;
    // The mode bits are plain bytes, not a 32-bit number, so they stand in written order and
    // aren't reversed as the key is. Two bytes carry modes and two zeros pad the value to four.
    if (le32(b, at + 4) == pi_code("mode")) {
      EXPECT_EQ(length, 4u);
      EXPECT_EQ(b[at + 16], 0x50);
      EXPECT_EQ(b[at + 17], 0x30);
      EXPECT_EQ(b[at + 18], 0x00);
      EXPECT_EQ(b[at + 19], 0x00);
    }
    // The stored length already includes the padding, so no rounding is needed to reach the next
    // header: the mode property takes 16 + 4 = 20 bytes.
    at += 16 + length;
  }
  // Landing exactly on the end shows that the twelve lengths add up and that nothing trails the
  // last property.
  EXPECT_EQ(at, b.size());
}

TEST(ModuleResources, TerminologyDescribesTheEventParametersAndDispositions) {
  ASSERT_NE(test_module(), nullptr);
  // Hosts find the terminology under the id the property list's 'hstm' names.
  ASSERT_TRUE(test_module()->pipl.has_terminology);
  // Takes the id from the parsed property list instead of a constant, so a property that points at
  // the wrong resource fails here.
  std::vector<uint8_t> bytes =
      resource(RES_TYPE_TERMINOLOGY, int32_t(test_module()->pipl.terminology_id));
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 0);
  editor_terminology_s t;
  std::string error;
  ASSERT_TRUE(editor_terminology_parse(bytes.data(), bytes.size(), &t, &error)) << error;
  EXPECT_EQ(t.major, 1);
  EXPECT_EQ(t.minor, 0);
  EXPECT_EQ(t.language, 0);
  EXPECT_EQ(t.script, 0);
  EXPECT_EQ(t.suite_name, "brindlow");
  EXPECT_EQ(t.suite_description, "brindlow plug-ins");
  EXPECT_EQ(t.suite_id, pi_code("vxrd"));
  EXPECT_EQ(t.suite_level, 1);
  EXPECT_EQ(t.suite_version, 1);
  EXPECT_EQ(t.event_name, "Vornix");
  EXPECT_EQ(t.event_description, "Reaction diffusion simulation");
  EXPECT_EQ(t.event_class, pi_code("vxrd"));
  EXPECT_EQ(t.event_id, pi_code("vxrd"));
  EXPECT_EQ(t.reply_type, pi_code("null"));
  EXPECT_EQ(t.reply_description, "");
  EXPECT_EQ(t.reply_flags, 0x0000);
  EXPECT_EQ(t.direct_type, pi_code("#ImR"));
  EXPECT_EQ(t.direct_description, "");
  EXPECT_EQ(t.direct_flags, 0xB000);

  // Keys and types are kept as four-letter text and compared through res_code_text, so a mismatch
  // prints readable codes instead of numbers.
  struct expected_param_s {
    const char* name;
    const char* key;
    const char* type;
    const char* description;
    uint16_t flags;
  };
  // Compared by position, so these eight have to come first and in this order. In the flags,
  // 0x8000 marks an optional parameter and 0x2000 one whose type is an enumeration; an optional
  // enumeration such as the colours setting below has both, 0xA000.
  const expected_param_s params[] = {
      {"amount", "Amnt", "doub", "dissolve amount", 0x0000},
      {"disposition", "disP", "mooD", "dissolve disposition", 0x2000},
      {"ignore selection", "ignS", "bool", "filter entire image", 0x0000},
      {"seed", "vxSd", "long", "pattern seed", 0x8000},
      {"steps", "vxSt", "long", "simulation steps on screen when accepted", 0x8000},
      {"restarts", "vxRs", "long", "restarts from noise before it was accepted", 0x8000},
      {"restart step", "vxRp", "long", "steps done at the last restart", 0x8000},
      {"working size", "vxWs", "long", "longest side the pattern grew at (0: full size)", 0x8000},
  };
  // Then a key per setting and the history, all optional.
  const std::vector<params_setting_key_s> settings = params_setting_keys();
  // The count follows params_setting_keys(), so a new setting needs no change here, but the
  // terminology must gain a parameter for it. The extra one is the history. Stopping on a mismatch
  // keeps the indexing below in range.
  ASSERT_EQ(t.params.size(), std::size(params) + settings.size() + 1);
  for (size_t i = 0; i < std::size(params); ++i) {
    SCOPED_TRACE(params[i].name);
    EXPECT_EQ(t.params[i].name, params[i].name);
    EXPECT_EQ(res_code_text(t.params[i].key), params[i].key);
    EXPECT_EQ(res_code_text(t.params[i].type), params[i].type);
    EXPECT_EQ(t.params[i].description, params[i].description);
    EXPECT_EQ(t.params[i].flags, params[i].flags);
  }
  // Each setting's description ends with its range and default, as on the command line.
  struct setting_term_s {
    // A sample covering the different value types, not the full list. Rows are found by key, so
    // the settings may change order among themselves. The range is only the tail of the
    // description, which is why some rows begin in the middle of a bracket.
    const char* key;
    const char* name;
    const char* type;
    const char* range;
    uint16_t flags;
  } terms[] = {
      {"vxSH", "size highlights", "doub", "(0 to 80; default 20)", 0x8000},
      {"vxFE", "follow edges", "doub", "(0 to 100; default 100)", 0x8000},
      {"vxLW", "line weight", "long", "(1 to 20; default 5)", 0x8000},
      {"vxIv", "invert", "bool", "default off)", 0x8000},
      {"vxCo", "colours", "vxCM", "(two-colours, gradient or picture; default two-colours)",
       0xA000},
      {"vxDk", "dark colour", "TEXT", "(default #000000)", 0x8000},
      {"vxGr", "gradient", "TEXT", "default 0:#000000,1:#ffffff)", 0x8000},
      {"vxHs", "shape history", "TEXT", "how the pattern's shape changed while it grew", 0x8000},
  };
  for (const setting_term_s& want : terms) {
    SCOPED_TRACE(want.key);
    // Stays null when no parameter after the fixed eight has the key, and the assertion then stops
    // the test before the pointer is used.
    const editor_term_param_s* got = nullptr;
    for (size_t i = std::size(params); i < t.params.size(); ++i)
      if (res_code_text(t.params[i].key) == want.key) got = &t.params[i];
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->name, want.name);
    EXPECT_EQ(res_code_text(got->type), want.type);
    EXPECT_EQ(got->flags, want.flags);
    const std::string& d = got->description;
    // An ends-with test. The length has to be checked first: the subtraction is unsigned and would
    // wrap for a shorter description, and compare throws when its start lies past the end. With a
    // 21-character range and a 50-character description, the comparison starts at 29.
    EXPECT_TRUE(d.size() >= std::strlen(want.range) &&
                d.compare(d.size() - std::strlen(want.range), std::string::npos, want.range) == 0)
        << d;
  }
  // Covers the settings that the sample above leaves out: whatever their key, they need a name and
  // a description.
  for (size_t i = std::size(params); i < t.params.size(); ++i) {
    SCOPED_TRACE(t.params[i].name);
    EXPECT_FALSE(t.params[i].name.empty());
    EXPECT_FALSE(t.params[i].description.empty());
  }
  EXPECT_EQ(t.classes, 0);
  EXPECT_EQ(t.comparisons, 0);
  // The order matters, as the checks below index the dispositions as 0 and the colour modes as 1.
  // Their ids are the types that the disposition and colours parameters refer to.
  ASSERT_EQ(t.enumerations.size(), 2u);
  EXPECT_EQ(t.enumerations[0].id, pi_code("mooD"));
  EXPECT_EQ(t.enumerations[1].id, pi_code("vxCM"));
  const char* modes[3][2] = {{"two-colours", "vxC2"}, {"gradient", "vxCG"}, {"picture", "vxCP"}};
  ASSERT_EQ(t.enumerations[1].enumerators.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(t.enumerations[1].enumerators[i].name, modes[i][0]);
    EXPECT_EQ(res_code_text(t.enumerations[1].enumerators[i].code), modes[i][1]);
  }
  const char* enumerators[4][3] = {{"clear", "moD0", "clear headed"},
                                   {"cool", "moD1", "got the blues"},
                                   {"hot", "moD2", "red-faced"},
                                   {"sick", "moD3", "green with envy"}};
  const auto& dispositions = t.enumerations[0].enumerators;
  ASSERT_EQ(dispositions.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(dispositions[i].name, enumerators[i][0]);
    EXPECT_EQ(res_code_text(dispositions[i].code), enumerators[i][1]);
    EXPECT_EQ(dispositions[i].description, enumerators[i][2]);
  }
}

TEST(ModuleResources, VersionStringsAndAboutText) {
  ASSERT_NE(test_module(), nullptr);
  std::vector<uint8_t> bytes = resource(RES_TYPE_VERSION, RES_VERSION_ID);
  std::vector<std::string> strings;
  // The resource is a run of zero-terminated strings, and an empty one ends the list. Each step
  // skips the text and its terminator, so "Vornix" moves on by 7. If the resource is absent the
  // loop doesn't run, and the comparison below fails on an empty list.
  for (size_t at = 0; at < bytes.size();) {
    std::string s(reinterpret_cast<const char*>(&bytes[at]));
    at += s.size() + 1;
    if (s.empty()) break;
    strings.push_back(s);
  }
  // Names and values alternate in one flat list, so a missing value shifts everything after it and
  // shows up in the comparison.
  EXPECT_EQ(strings, (std::vector<std::string>{
                         "FileDescription", "Vornix", "FileVersion", VORNIX_VERSION, "InternalName",
                         "Vornix", "OriginalFilename", "Vornix", "ProductName",
                         "Vornix simulation plugin", "ProductVersion", VORNIX_VERSION}));
  // Built from the whole byte range, not up to a zero, so a terminator stored at the end of the
  // text would count as a difference.
  std::vector<uint8_t> text = resource(RES_TYPE_TEXT, RES_ID);
  EXPECT_EQ(std::string(text.begin(), text.end()),
            "Vornix\n\nVersion " VORNIX_VERSION "\n\nReaction diffusion simulation plugin");
  // A known type with an unused id, and a type the module doesn't carry, must both find nothing
  // instead of falling back to another resource.
  EXPECT_TRUE(resource(RES_TYPE_TEXT, RES_ID + 1).empty());
  EXPECT_TRUE(resource(pi_code("DLOG"), RES_ID).empty());
}

// On Windows hosts read the resources from the resource section, so the entry point is all
// the module shows; a Linux shared object shows the resource lookup as well.
TEST(ModuleResources, OnlyTheEntryPointAndTheLookupAreExported) {
  ASSERT_NE(test_module(), nullptr);
  editor_library_s* library = test_module()->library;
  // Finding the entry point first shows that the lookup works, so a null for the names below means
  // hidden and not a failed search.
  EXPECT_NE(editor_library_symbol(library, "PluginMain"), nullptr);
#ifdef _WIN32
  EXPECT_EQ(editor_library_symbol(library, "vornix_resource"), nullptr);
#else
  EXPECT_NE(editor_library_symbol(library, "vornix_resource"), nullptr);
#endif
  // These names are samples from different parts of the module; another internal function is
  // covered only once it is added here.
  for (const char* hidden :
       {"image_new", "filter_session_run", "render_lines", "rd_new", "params_read_script",
        "host_read_source", "window_create", "g_filter", "task_launch"})
    EXPECT_EQ(editor_library_symbol(library, hidden), nullptr)
        << hidden << " leaks out of the module";
}

// A module is accepted when its kind is right, it has an entry point and at least one of its modes
// is served. Bytes 0x48, 0x00 hold Gray (0x4000) and CMYK (0x0800), and Gray alone is enough;
// 0x08, 0x48 hold modes 4, 9 and 12, none of them served. Each refused row breaks one condition
// only, so its message can be tied to that condition.
TEST(ModuleRefusal, HostAcceptsFiltersForItsModesWithAnEntryPoint) {
  ASSERT_NE(test_module(), nullptr);
  struct case_s {
    const char* what;
    uint32_t kind;
    uint8_t mode0, mode1;
    const char* entry;
    const char* message;  // part of the refusal, or null when accepted
  };
  const char* const modes = "none of the modes this editor serves";
  const case_s cases[] = {
      {"the module itself", pi_code("8BFM"), 0x50, 0x30, "PluginMain", nullptr},
      {"RGB only", pi_code("8BFM"), 0x10, 0x00, "PluginMain", nullptr},
      {"grayscale and CMYK", pi_code("8BFM"), 0x48, 0x00, "PluginMain", nullptr},
      {"RGB48 only", pi_code("8BFM"), 0x00, 0x10, "PluginMain", nullptr},
      {"every 8-bit mode but bitmap and indexed", pi_code("8BFM"), 0x5F, 0xC0, "PluginMain",
       nullptr},
      {"an import module", pi_code("8BAM"), 0x5F, 0x00, "PluginMain", "is not a filter module"},
      {"an export module", pi_code("8BEM"), 0x5F, 0x00, "PluginMain", "its kind is '8BEM'"},
      {"CMYK, Lab and Lab48 only", pi_code("8BFM"), 0x08, 0x48, "PluginMain", modes},
      {"no modes", pi_code("8BFM"), 0x00, 0x00, "PluginMain", modes},
      {"no entry point", pi_code("8BFM"), 0x5F, 0x00, "", "names no entry point"},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts from a fresh copy of the module's own list, which is accepted as it stands, so a
    // refusal can only come from the four fields replaced here, and no case affects the next or
    // the shared module.
    editor_pipl_s p = test_module()->pipl;
    p.kind = c.kind;
    p.mode[0] = c.mode0;
    p.mode[1] = c.mode1;
    p.entry = c.entry;
    std::string error;
    bool accepted = editor_pipl_accept(p, &error);
    if (!c.message) {
      EXPECT_TRUE(accepted) << error;
    } else {
      EXPECT_FALSE(accepted);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
}

TEST(ModuleRefusal, FilesThatAreNotFilterModulesGiveAClearError) {
  test_temp_folder_s folder("vornix-module");
  ASSERT_FALSE(folder.path.empty()) << folder.error;
  const std::filesystem::path& dir = folder.path;
  // The unnamed stream is destroyed at the end of this statement, which writes and closes the file
  // before the loader opens it.
  std::ofstream(dir / "garbage.8bf") << "this is not a shared object";

  struct case_s {
    std::string path;
    const char* message;
  };
  const case_s cases[] = {
      {(dir / "missing.8bf").string(), "cannot read the filter module"},
      {(dir / "garbage.8bf").string(), "cannot load the filter module"},
#ifdef _WIN32
      {"C:\\windows\\system32\\kernel32.dll", "is not a filter module"},
#else
      {"/lib/x86_64-linux-gnu/libm.so.6", "has no resource lookup"},
#endif
  };
  for (const case_s& c : cases) {
    // This library path isn't present on every Linux system, so the case is skipped where it is
    // absent. The check is limited to /lib/ because the missing.8bf case needs its file not to
    // exist.
    if (c.path.rfind("/lib/", 0) == 0 && !std::filesystem::exists(c.path)) continue;
    SCOPED_TRACE(c.path);
    std::string error;
    editor_module_s* m = editor_module_load(c.path, &error);
    EXPECT_EQ(m, nullptr);
    // Normally called with null, which editor_module_free therefore has to accept. The check above
    // doesn't stop the test, so a module that loads against expectation is still released.
    editor_module_free(m);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // The message has to name the file as well as the reason, so a user with several modules can
    // tell which one failed.
    EXPECT_NE(error.find(c.path), std::string::npos) << error;
  }
}

TEST(ModuleRefusal, MalformedPropertyListsAreReportedNotRead) {
  ASSERT_NE(test_module(), nullptr);
  std::vector<uint8_t> good = resource(RES_TYPE_PIPL, RES_ID);
  editor_pipl_s p;
  std::string error;
  // The cuts fall at different depths: nothing at all, inside the list version, inside the first
  // property's header (bytes 10 to 25), and one byte short of the end, where only the last
  // property is incomplete.
  for (size_t cut : {size_t(0), size_t(5), size_t(20), good.size() - 1}) {
    std::vector<uint8_t> bytes(good.begin(), good.begin() + ptrdiff_t(cut));
    EXPECT_FALSE(editor_pipl_parse(bytes.data(), bytes.size(), &p, &error)) << "cut at " << cut;
  }
  std::vector<uint8_t> huge = good;
  // The length sits 12 bytes into the property, at offsets 22 to 25, low byte first. Setting the
  // lowest and highest bytes makes it at least 0x7F0000FF, far past the data yet still positive as
  // a signed 32-bit number, so a check for negative lengths alone wouldn't catch it.
  huge[10 + 12] = 0xFF;  // the first property's length runs past the end
  huge[10 + 15] = 0x7F;
  EXPECT_FALSE(editor_pipl_parse(huge.data(), huge.size(), &p, &error));
}
