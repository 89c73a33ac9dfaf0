// The real plug-in module (Vornix.8bf from the build folder), loaded once per test program,
// and a fresh host for every test with its own desktop folder (for the log) and config
// folder (for the registry), so no test sees another's files.
#pragma once
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stdlib.h>
#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#endif

#include "editor/editor.h"
#include "editor/editor_handles.h"
#include "editor/editor_module.h"
#include "editor/editor_scripting.h"
#include "filterapi/pi_types.h"
#include "plugin/params.h"
#include "support/environment.h"
#include "support/temp_folder.h"

inline const std::string& test_module_path() {
  static const std::string path = VORNIX_BINARY_DIR "/Vornix.8bf";
  return path;
}

// Loaded on first use and kept for the whole program, as an editor keeps its plug-ins.
inline editor_module_s* test_module() {
  static editor_module_s* module = [] {
    std::string error;
    editor_module_s* m = editor_module_load(test_module_path(), &error);
    if (!m) ADD_FAILURE() << "cannot load the module: " << error;
    return m;
  }();
  return module;
}

inline std::vector<std::string> test_read_lines(const std::filesystem::path& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

class HostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(test_module(), nullptr);
    ASSERT_FALSE(root_.empty()) << folder_.error;
    config_ = root_ / "config";
    std::filesystem::create_directories(config_);
#ifdef _WIN32
    // The module logs to the shell's desktop folder, which a test cannot move: each test
    // starts without a log there (the tests run in a Wine prefix of their own).
    char desktop[MAX_PATH];
    ASSERT_EQ(
        SHGetFolderPathA(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop),
        S_OK);
    desktop_ = desktop;
    std::filesystem::remove(desktop_ / "Vornix.log");
#else
    desktop_ = root_ / "desktop";
    std::filesystem::create_directories(desktop_);
    std::ofstream(config_ / "user-dirs.dirs")
        << "# test desktop\nXDG_DESKTOP_DIR=\"" << desktop_.string() << "\"\n";
#endif
    test_setenv("XDG_CONFIG_HOME", config_.string());
    host_ = make_host();
  }

  void TearDown() override {
    editor_free(host_);
    host_ = nullptr;
  }

  // A host on the module with the registry kept in this test's config folder, offering it
  // the modes and filter cases its property list names.
  editor_s* make_host(const editor_options_s& options = {}) {
    editor_options_s with_list = options;
    if (with_list.pipl.keys.empty()) with_list.pipl = test_module()->pipl;
    editor_s* host = editor_new(test_module()->entry, with_list);
    host->registry.path = registry_path();
    return host;
  }

  std::string registry_path() const { return (config_ / "vornix" / "registry").string(); }

  // A w × h document whose bytes follow a fixed pattern (edges for the line drawing).
  static std::vector<uint8_t> pattern_pixels(int32_t w, int32_t h, int32_t planes) {
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * size_t(planes));
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = pixels.data() + (size_t(y) * size_t(w) + size_t(x)) * size_t(planes);
        bool light = ((x / 6) + (y / 6)) % 2 == 0;
        p[0] = light ? 220 : 30;
        p[1] = uint8_t(light ? 200 : 40 + x);
        p[2] = uint8_t(light ? 180 : 50 + y);
        if (planes == 4) p[3] = uint8_t(128 + (x % 100));
      }
    return pixels;
  }

  void set_document(editor_s* host, int32_t w, int32_t h, int32_t planes) {
    std::vector<uint8_t> pixels = pattern_pixels(w, h, planes);
    editor_set_document(host, w, h, planes, pixels.data());
  }

  // The parameter block as the host holds it, read as the filter reads it; null before the
  // filter made it. Valid until the test ends.
  const params_s* params_of(editor_s* host) {
    const std::vector<uint8_t>* bytes = block_of(host);
    if (!bytes) return nullptr;
    params_s& read = adopted_.emplace_back();
    params_adopt(bytes->data(), bytes->size(), &read);
    return &read;
  }
  // The percent as a host's editing of the kept block would leave it (it lies outside the seal).
  static void put_percent(editor_s* host, int16_t percent) {
    std::vector<uint8_t>* bytes = block_of(host);
    ASSERT_NE(bytes, nullptr);
    ASSERT_GE(bytes->size(), 2u);
    (*bytes)[0] = uint8_t(percent);
    (*bytes)[1] = uint8_t(uint16_t(percent) >> 8);
  }
  static std::vector<uint8_t>* block_of(editor_s* host) {
    auto* h = reinterpret_cast<editor_handle_s*>(host->record.parameters);
    if (!h || !host->handles.count(h)) return nullptr;
    return &h->bytes;
  }
  std::deque<params_s> adopted_;

  // The data block: the host's one handle that is neither the parameter block nor the
  // scripting descriptor (the data slot names it only by the module's own token). Null when
  // there is none, or more than one.
  static pi_handle data_block_of(const editor_s* host) {
    pi_handle found = nullptr;
    for (editor_handle_s* h : host->handles) {
      auto handle = reinterpret_cast<pi_handle>(h);
      if (handle == host->record.parameters || handle == host->descriptor_parameters.descriptor)
        continue;
      if (found) return nullptr;
      found = handle;
    }
    return found;
  }

  static editor_item_s unit_float(uint32_t key, double value, uint32_t unit = PARAMS_UNIT_PERCENT) {
    return {.key = key, .type = EDITOR_TYPE_UNIT_FLOAT, .unit = unit, .number = value};
  }
  static editor_item_s enumerated(uint32_t key, uint32_t value,
                                  uint32_t type = PARAMS_TYPE_DISPOSITION) {
    return {.key = key, .type = EDITOR_TYPE_ENUMERATED, .unit = type, .enumerator = value};
  }
  static editor_item_s boolean(uint32_t key, bool value) {
    return {.key = key, .type = EDITOR_TYPE_BOOLEAN, .flag = value};
  }

  // A descriptor the filter does not fully understand: the read fails and start takes the
  // batch rendering, which needs no window.
  static editor_descriptor_s batch_script(std::vector<editor_item_s> before = {}) {
    editor_descriptor_s d;
    for (const editor_item_s& item : before) editor_descriptor_put(&d, item);
    editor_descriptor_put(&d, boolean(pi_code("Zzzz"), true));
    return d;
  }

  std::vector<std::string> log_lines() const { return test_read_lines(desktop_ / "Vornix.log"); }

  test_temp_folder_s folder_{"vornix-host"};
  const std::filesystem::path& root_ = folder_.path;
  std::filesystem::path desktop_, config_;
  editor_s* host_ = nullptr;
};
