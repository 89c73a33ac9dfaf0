// The run with the window as a menu run starts it: the window opens with the settings the
// last finished run left in the registry, and OK records them with the pattern's recipe, so
// that the accepted picture is what `vornix grow` writes with them and what an action replay
// and Last Filter write again.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/grown.h"
#include "support/module_copy.h"
#include "support/window_testing.h"

#include "settings/settings_preset.h"

namespace {

class Accepted : public ModuleCopyTest {
 protected:
  void SetUp() override {
    ModuleCopyTest::SetUp();
    if (HasFatalFailure()) return;
    VORNIX_NEED_DISPLAY();
    if (const char* why = click_unavailable()) GTEST_SKIP() << why;
  }

  // A host whose registry holds the settings as the last finished run left them there.
  editor_s* host_remembering(const settings_s& settings) {
    editor_s* host = make_host();
    params_s last;
    last.settings = settings;
    editor_activate(host);
    params_write_registry(&host->basic, &last);
    return host;
  }
};

TEST_F(Accepted, TheWindowOpensWithTheLastSettingsAndOkRecordsThemForEveryReplay) {
  pointer_lock_s pointer;
  params_s last;
  ASSERT_TRUE(settings_preset_load("leopard", &last.settings, nullptr));
  last.settings.opacity = 85.0f;
  editor_s* host = host_remembering(last.settings);

  set_document(host, 200, 150, 3);
  const std::vector<uint8_t> original = host->document.pixels;
  image_s* before = editor_document_image(host);
  load(host);
  if (HasFatalFailure()) return editor_free(host);
  ASSERT_EQ(run_pressing_ok(host), noErr);
  free_and_check("the window");

  const params_s* p = params_of(host);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->pattern.recorded, 1u);
  EXPECT_EQ(p->pattern.restarts, 0) << "nothing restarted the pattern";
  EXPECT_FALSE(p->history.kept) << "no slider moved";
  settings_s shown = last.settings;
  shown.seed = uint32_t(p->pattern.seed);
  EXPECT_TRUE(p->settings == shown) << settings_to_json(p->settings);
  const std::vector<uint32_t> want =
      test_grown_with(before, shown, p->pattern.seed, p->pattern.steps);
  std::vector<uint32_t> accepted = test_take_words(editor_document_image(host));
  EXPECT_TRUE(accepted == want) << "OK wrote another picture than grow with the same settings";

  // The registry now holds them with their seed, for the next window.
  params_s registered;
  EXPECT_EQ(params_read_registry(&host->basic, &registered), 0);
  EXPECT_TRUE(registered.settings == shown) << settings_to_json(registered.settings);

  // The action it recorded, played with the dialog off on the original picture.
  editor_descriptor_s recorded;
  ASSERT_TRUE(editor_script(host, &recorded));
  editor_set_document(host, 200, 150, 3, original.data());
  load(host);
  ASSERT_EQ(editor_play_action(host, {{}, editor_descriptor_encode(recorded)},
                               PI_PLAY_DIALOG_DONT_DISPLAY),
            noErr);
  EXPECT_TRUE(test_take_words(editor_document_image(host)) == want) << "the replay differs";

  // And Last Filter on the original again, from the block the host kept.
  editor_set_document(host, 200, 150, 3, original.data());
  ASSERT_EQ(editor_run_last_filter(host), noErr);
  free_and_check("the replays");
  EXPECT_TRUE(test_take_words(editor_document_image(host)) == want) << "Last Filter differs";
  editor_free(host);
}

TEST_F(Accepted, OkWithATransparentBackgroundWritesThePatternsAlphaIntoTheLayer) {
  pointer_lock_s pointer;
  settings_s leopard;
  ASSERT_TRUE(settings_preset_load("leopard", &leopard, nullptr));
  leopard.transparent_background = true;
  editor_s* host = host_remembering(leopard);

  set_document(host, 200, 150, 4);  // a layer whose alpha runs from 128 to 227
  image_s* before = editor_document_image(host);
  load(host);
  if (HasFatalFailure()) return editor_free(host);
  ASSERT_EQ(host->record.filterCase, PI_CASE_EDITABLE_TRANSPARENCY);
  ASSERT_EQ(run_pressing_ok(host), noErr);
  free_and_check("the window");

  const params_s* p = params_of(host);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(p->pattern.recorded, 1u);
  const std::vector<uint32_t> want =
      test_grown_with(before, p->settings, p->pattern.seed, p->pattern.steps);
  const std::vector<uint32_t> accepted = test_take_words(editor_document_image(host));
  bool clear = false;
  for (uint32_t w : want) clear = clear || (w >> 24) == 0;
  EXPECT_TRUE(clear) << "the background made nothing clear: the test shows no fault";
  EXPECT_TRUE(accepted == want) << "OK did not write the pattern's alpha with its colours";
  editor_free(host);
}

}  // namespace
