// The settings panel in the session's window: the key and the corner button open it beside
// the picture, shape settings reach the growing simulation without a restart, a new seed
// grows a new one in the same view; and, from outside with the real pointer, a drag of the
// size slider changes the pattern on screen while the steps go on, and OK hands back what was
// shown (the recipe with its changes grows the same pixels again).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "image/image.h"
#include "session/filter_session.h"
#include "sim/rd.h"
#include "support/compare.h"
#include "support/environment.h"
#include "support/picture_files.h"
#include "support/temp_folder.h"
#include "support/window_driver.h"
#include "support/window_testing.h"
#include "ui/draw.h"
#include "ui/list.h"
#include "ui/rd_view.h"
#include "ui/settings_panel.h"
#include "ui/ui.h"
#include "ui/values.h"

#include "formats/image_io.h"
#include "render/render.h"
#include "render/render_colour.h"
#include "render/render_options.h"
#include "render/render_params.h"
#include "settings/settings_preset.h"

namespace {

image_s* sample_picture() {
  return image_load(test_sample("chelsea.jpg").c_str(), IMAGE_LOAD_ANY_SIZE, nullptr, nullptr);
}

void origin(const widget_s* w, float* x, float* y) {
  *x = *y = 0;
  for (; w; w = w->parent) {
    *x += w->x;
    *y += w->y;
  }
}

std::vector<uint32_t> picture_words(image_s* picture) {
  const uint32_t* p = image_lock(picture);
  std::vector<uint32_t> words(p, p + size_t(image_width(picture)) * image_height(picture));
  image_unlock(picture, false);
  return words;
}

// The view is the first child of the row it shares with the panel.
widget_s* session_view() { return filter_session_panel()->parent->child; }

// Draws the session's frames and ends the loop with 42 once `steps` more steps than at the
// start are on screen (43 when that takes too many frames).
struct frames_s {
  int32_t until = INT32_MAX;
  int frames = 0;
};

void until_draw(void* user, draw_s* drawing, int width, int height, float ratio) {
  auto* f = static_cast<frames_s*>(user);
  filter_session_draw(nullptr, drawing, width, height, ratio);
  rd_s* rd = filter_session_rd();
  if (rd && rd_prepared(rd) && rd_shown(rd) >= f->until)
    window_end(filter_session_window(), 42);
  else if (++f->frames > 20000)
    window_end(filter_session_window(), 43);
}

// The user's presets in a folder of the test's own, so the list is the shipped one.
struct config_home_s {
  test_temp_folder_s folder{"vornix-session-panel"};
#ifdef _WIN32
  test_env_s config{"APPDATA", folder.path.string()};
#else
  test_env_s config{"XDG_CONFIG_HOME", folder.path.string()};
#endif
};

class SessionPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORNIX_NEED_DISPLAY();
    ASSERT_TRUE(filter_session_idle());
    image_s* picture = sample_picture();
    ASSERT_NE(picture, nullptr);
    const bool opened = filter_session_open(picture);
    image_release(picture);
    ASSERT_TRUE(opened) << window_error();
    window_set_draw(filter_session_window(), until_draw, &frames);
    discard_window_events();
  }
  void TearDown() override {
    if (filter_session_window()) filter_session_teardown();
    EXPECT_TRUE(filter_session_idle());
  }
  // Runs the loop until `more` steps past those completed now are shown.
  void run_steps(int32_t more) {
    rd_s* rd = filter_session_rd();
    frames = {};
    frames.until = (rd && rd_prepared(rd) ? rd_steps(rd) : 0) + more;
    ASSERT_EQ(window_run_modal(filter_session_window(), nullptr), 42) << "no steps shown";
    // The frames a test renders itself between runs must not end the next run at once.
    frames.until = INT32_MAX;
  }
  void press(widget_s* w, float dx, float dy) {
    float x, y;
    origin(w, &x, &y);
    ui_s* ui = filter_session_ui();
    ui_pointer_move(ui, x + dx, y + dy, 0);
    ui_pointer_down(ui, x + dx, y + dy, BUTTON_LEFT, 0);
    ui_pointer_up(ui, x + dx, y + dy, BUTTON_LEFT, 0);
  }
  config_home_s home;
  frames_s frames;
};

// The virtual display is 1280 pixels wide: the 640-pixel window has the room to grow by the
// panel; made 500 wider first, it has not, and the panel takes its room from the view.
TEST_F(SessionPanelTest, TheKeyAndTheCornerButtonOpenThePanelBesideThePicture) {
  run_steps(1);
  window_s* window = filter_session_window();
  widget_s* panel = filter_session_panel();
  widget_s* button = filter_session_panel_button();
  const int panel_w = static_cast<int>(SETTINGS_PANEL_WIDTH);
  for (const bool room : {true, false}) {
    if (!room) {
      ASSERT_TRUE(window_widen(window, 500));
    }
    window_render(window);
    EXPECT_TRUE(panel->hidden) << "closed at first";
    int32_t W = 0, H = 0;
    window_size(window, &W, &H);
    const float view_w = session_view()->w, button_x = button->x;
    float vx, vy;
    origin(session_view(), &vx, &vy);
    EXPECT_LT(button->x + button->w, vx + view_w) << "the button lies inside the view";
    EXPECT_LT(button->y + button->h, vy + session_view()->h);

    ui_key_down(filter_session_ui(), FS_PANEL_KEY, 0);
    window_render(window);
    EXPECT_FALSE(panel->hidden);
    int32_t W1 = 0, H1 = 0;
    window_size(window, &W1, &H1);
    EXPECT_EQ(W1, room ? W + panel_w : W) << "room " << room;
    EXPECT_EQ(H1, H);
    EXPECT_EQ(session_view()->w, room ? view_w : view_w - SETTINGS_PANEL_WIDTH) << "room " << room;
    EXPECT_EQ(button->x, room ? button_x : button_x - SETTINGS_PANEL_WIDTH)
        << "it keeps to the view's corner";
    EXPECT_EQ(panel->w, SETTINGS_PANEL_WIDTH - 10);

    press(button, 5, 5);
    window_render(window);
    EXPECT_TRUE(panel->hidden);
    window_size(window, &W1, &H1);
    EXPECT_EQ(W1, W) << "closing gives back what opening took";
    EXPECT_EQ(session_view()->w, view_w) << "closed, the view is as it was";
  }
}

TEST_F(SessionPanelTest, AShapeSliderActsOnTheGrowingPatternAndTheSeedGrowsANewOne) {
  run_steps(3);
  rd_s* rd = filter_session_rd();
  ui_key_down(filter_session_ui(), FS_PANEL_KEY, 0);
  window_render(filter_session_window());
  widget_s* size = settings_panel_control(filter_session_panel(), "size-highlights");
  ASSERT_NE(size, nullptr);
  press(size, size->w * 0.75f, 28);
  const settings_s* settings = filter_session_settings();
  ASSERT_NE(settings->size_highlights, 20.0f);
  const int32_t at = rd_shown(rd);
  run_steps(5);

  EXPECT_EQ(filter_session_rd(), rd) << "no new simulation";
  EXPECT_GT(rd_shown(rd), at + 4);
  const std::vector<rd_change_s> changes = rd_shown_changes(rd);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_GE(changes[0].step, at);
  EXPECT_EQ(changes[0].params, render_params_from(*settings));
  EXPECT_EQ(rd_shown_recipe(rd).restarts, 0);

  press(settings_panel_control(filter_session_panel(), "seed"), 5, 5);
  rd_s* fresh = filter_session_rd();
  EXPECT_NE(fresh, rd);
  EXPECT_EQ(static_cast<rd_view_s*>(session_view()->data)->rd, fresh) << "the view shows it";
  ASSERT_TRUE(settings->seed.has_value());
  run_steps(2);
  EXPECT_EQ(rd_shown_recipe(fresh).seed, *settings->seed);
  EXPECT_EQ(rd_shown_recipe(fresh).params, render_params_from(*settings))
      << "grown from the settings on screen";
  EXPECT_TRUE(rd_shown_changes(fresh).empty());
}

// A preset and a colour mode picked in the panel, then OK: what was on screen is what the
// windowless render (vornix grow) makes with the settings at OK, their seed and the steps.
TEST_F(SessionPanelTest, APresetAndColoursPickedInThePanelShowWhatGrowWrites) {
  run_steps(1);
  ui_s* ui = filter_session_ui();
  ui_key_down(ui, FS_PANEL_KEY, 0);
  window_render(filter_session_window());
  widget_s* panel = filter_session_panel();

  std::vector<settings_preset_s> all;
  std::string why;
  ASSERT_TRUE(settings_preset_list(&all, &why)) << why;
  int row = 0;
  for (const settings_preset_s& preset : all) {
    if (preset.name == "zebra") break;
    if (!preset.hidden) row++;
  }
  ASSERT_LT(row, ui_list_count(settings_panel_control(panel, "presets")));
  const auto pick = [&](const char* key, int index) {
    widget_s* list = settings_panel_control(panel, key);
    ASSERT_TRUE(ui_focus(ui, list));  // scrolled into view
    window_render(filter_session_window());
    press(list, 10, UI_LIST_ROW * static_cast<float>(index) + UI_LIST_ROW / 2);
  };
  rd_s* first = filter_session_rd();
  pick("presets", row);
  ASSERT_NE(filter_session_rd(), first) << "a preset grows a new pattern";
  pick("colours", SETTINGS_COLORS_PICTURE);
  ASSERT_EQ(filter_session_settings()->colors, SETTINGS_COLORS_PICTURE);
  run_steps(4);

  rd_s* rd = filter_session_rd();
  const rd_recipe_s recipe = rd_shown_recipe(rd);
  EXPECT_EQ(recipe.restarts, 0);
  EXPECT_TRUE(rd_shown_changes(rd).empty());
  settings_s at_ok = *filter_session_settings();
  EXPECT_EQ(at_ok.size_highlights, 16.0f) << "the zebra preset's own size";
  at_ok.seed = recipe.seed;
  image_s* shown = image_clone(rd_view_result(static_cast<rd_view_s*>(session_view()->data)));
  ASSERT_NE(shown, nullptr);

  image_s* picture = sample_picture();
  rd_options_s options;
  render_options_from(at_ok, &options);
  options.step_limit = recipe.steps;
  render_result result;
  image_s* grey = render_pattern(picture, FS_REDUCE_LIMIT, options, nullptr, nullptr, &result);
  ASSERT_NE(grey, nullptr);
  image_s* grown = render_colour(grey, picture, at_ok);
  ASSERT_NE(grown, nullptr);
  ASSERT_TRUE(test_size_is(grown, image_width(shown), image_height(shown)));
  EXPECT_TRUE(test_same_bits(picture_words(shown), picture_words(grown),
                             static_cast<int>(image_width(shown))))
      << "the screen differs from the windowless render";
  image_release(grown);
  image_release(grey);
  image_release(picture);
  image_release(shown);
}

#ifndef _WIN32
// "Save as…" asks the save dialog (here a stand-in zenity that names a file in the presets
// folder) and writes the settings on screen there; the list then offers the new preset.
TEST_F(SessionPanelTest, SaveAsWritesTheSettingsWhereTheDialogSaysAndListsThem) {
  run_steps(1);
  std::string folder;
  ASSERT_TRUE(settings_preset_folder(&folder));
  const std::string bin = home.folder.path.string() + "/bin";
  std::filesystem::create_directories(bin);
  {
    std::ofstream script(bin + "/zenity");
    script << "#!/bin/sh\nprintf '%s\\n' '" << folder << "/striped'\n";
  }
  std::filesystem::permissions(bin + "/zenity", std::filesystem::perms::owner_all);
  const char* path = std::getenv("PATH");
  test_env_s dialog_path("PATH", bin + ":" + (path ? path : ""));

  ui_key_down(filter_session_ui(), FS_PANEL_KEY, 0);
  window_render(filter_session_window());
  widget_s* panel = filter_session_panel();
  const int rows = ui_list_count(settings_panel_control(panel, "presets"));
  filter_session_settings()->ratio = 2.5f;
  // Focused, the button at the panel's end is scrolled into view.
  widget_s* save = settings_panel_control(panel, "save");
  ASSERT_TRUE(ui_focus(filter_session_ui(), save));
  window_render(filter_session_window());
  press(save, 5, 5);
  settings_s saved;
  std::string why;
  ASSERT_TRUE(settings_preset_load(folder + "/striped.json", &saved, &why))
      << why << "; the panel says: " << settings_panel_status(panel);
  EXPECT_EQ(saved, *filter_session_settings());
  EXPECT_STREQ(settings_panel_status(panel), "Saved");
  EXPECT_EQ(ui_list_count(settings_panel_control(panel, "presets")), rows + 1);
}
#endif

// ---- From outside: the real pointer and keyboard ----------------------------------------

#ifndef _WIN32
// Where the size slider's track lies in the window (window coordinates) once the panel is
// open: the same panel laid out on its own at the size the session's 640 × 480 window gives it.
struct track_s {
  int x0, x1, y;
};
track_s size_track(int32_t draw_w, int32_t draw_h, int32_t caption) {
  values_s* values = values_new();
  ui_s* ui = ui_new(values);
  settings_s settings;
  widget_s* panel = settings_panel(ui, &settings, {});
  draw_s none{nullptr};
  const float row_h = static_cast<float>(draw_h) - 20 - 48 - 10;
  ui_layout_draw(ui, &none, 0, 0, SETTINGS_PANEL_WIDTH, row_h);
  widget_s* size = settings_panel_control(panel, "size-highlights");
  float x, y;
  origin(size, &x, &y);
  const float panel_x = 10 + (static_cast<float>(draw_w) - 20) - SETTINGS_PANEL_WIDTH;
  track_s t = {static_cast<int>(panel_x + x + 7), static_cast<int>(panel_x + x + size->w - 7),
               static_cast<int>(10 + y + 28) + caption - 1};
  ui_free(ui);
  values->destroy(values);
  return t;
}

// Dark-to-light changes along rows of a screenshot's band: fewer when the pattern is coarser.
int edges(image_s* shot, int x0, int x1, int y0, int y1) {
  const uint32_t* p = image_lock(shot);
  const int w = static_cast<int>(image_width(shot));
  int count = 0;
  for (int y = y0; y < y1; y += 2)
    for (int x = x0 + 1; x < x1; x++)
      count += ((p[y * w + x] >> 8 & 255) > 128) != ((p[y * w + x - 1] >> 8 & 255) > 128);
  image_unlock(shot, false);
  return count;
}

TEST(SessionPanelPointer, DraggingTheSizeSliderChangesThePatternOnScreenWithoutARestart) {
  VORNIX_NEED_DISPLAY();
  if (const char* why = click_unavailable()) GTEST_SKIP() << why;
  if (!have_program("import")) GTEST_SKIP() << "ImageMagick's import takes the screenshots";
  config_home_s home;
  image_s* picture = sample_picture();
  ASSERT_NE(picture, nullptr);
  const char* shots = std::getenv("VORNIX_PANEL_SHOTS");  // a folder to keep them in
  const std::string folder = shots && *shots ? shots : "/tmp";
  const std::string before_png = folder + "/panel-before.png";
  const std::string after_png = folder + "/panel-after.png";
  std::remove(before_png.c_str());
  std::remove(after_png.c_str());

  // The window opens at 641 × 457 drawing units at scale 1 under Xvfb, its caption strip 24
  // pixels high; opening the panel widens it by the panel.
  const track_s t = size_track(641 + static_cast<int>(SETTINGS_PANEL_WIDTH), 457, 24);
  ASSERT_LT(t.y, 24 + 457 - 78) << "the size slider is in view when the panel opens";
  std::atomic<int32_t> steps_at_drag{-1};
  std::atomic<bool> done{false};
  std::thread driver([&] {
    pointer_lock_s lock;
    auto start = std::chrono::steady_clock::now();
    auto late = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(90); };
    while (!late() && filter_session_steps() < 30)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string id = find_vornix_window(getpid(), 10);
    if (id.empty() || late()) {
      window_end(nullptr, 99);
      return;
    }
    place_window_apart(id);
    press_key(id, "p");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::system(("import -window " + id + " " + before_png + " 2>/dev/null").c_str());
    const int from = t.x0 + (t.x1 - t.x0) / 4, to = t.x0 + (t.x1 - t.x0) * 3 / 4;
    steps_at_drag.store(filter_session_steps());
    std::string drag = "mousedown 1";
    for (int x = from; x <= to; x += 20)
      drag += " mousemove --window " + id + " " + std::to_string(x) + " " + std::to_string(t.y);
    drag += " mousemove --window " + id + " " + std::to_string(to) + " " + std::to_string(t.y) +
            " mouseup 1";
    std::system(window_at_line(id, from, t.y, drag).c_str());
    // The pattern re-forms at its new size over a few hundred steps.
    const int32_t target = steps_at_drag.load() + 400;
    // A run that ended meanwhile (a stray click) answers −1: nothing more to wait for.
    while (!late() && filter_session_steps() >= 0 && filter_session_steps() < target)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::system(("import -window " + id + " " + after_png + " 2>/dev/null").c_str());
    while (!done.load() && !late()) {
      press_key(id, "Return");
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    if (!done.load()) window_end(nullptr, 99);
  });
  filter_session_result_s run =
      filter_session_run(picture, int32_t(image_width(picture)), int32_t(image_height(picture)),
                         nullptr, settings_defaults());
  done.store(true);
  driver.join();

  ASSERT_TRUE(run.accepted);
  ASSERT_NE(run.picture, nullptr);
  EXPECT_EQ(run.recipe.restarts, 0) << "the slider never restarted the pattern";
  ASSERT_FALSE(run.changes.empty()) << "the drag reached the growing pattern";
  EXPECT_GE(run.changes.front().step, steps_at_drag.load());
  EXPECT_GT(run.steps, run.changes.back().step + 300) << "and the steps went on after it";
  EXPECT_GT(run.settings.size_highlights, 40.0f);
  EXPECT_EQ(run.changes.back().params, render_params_from(run.settings));

  // The recipe with its changes grows the very pixels OK handed back.
  rd_options_s options;
  render_options_replay(run.settings, run.recipe, run.changes, &options);
  render_result why;
  image_s* again = render_pattern(picture, FS_REDUCE_LIMIT, options, nullptr, nullptr, &why);
  ASSERT_NE(again, nullptr);
  const size_t n = size_t(image_width(again)) * image_height(again);
  const uint32_t* grown = image_lock(again);
  const uint32_t* shown = image_lock(run.picture);
  EXPECT_TRUE(std::equal(grown, grown + n, shown)) << "OK wrote what was on screen";
  image_unlock(again, false);
  image_unlock(run.picture, false);
  image_release(again);
  // On screen: the coarser pattern has far fewer edges across the view's middle.
  image_s* before = image_load(before_png.c_str(), IMAGE_LOAD_ANY_SIZE, nullptr, nullptr);
  image_s* after = image_load(after_png.c_str(), IMAGE_LOAD_ANY_SIZE, nullptr, nullptr);
  ASSERT_NE(before, nullptr) << before_png;
  ASSERT_NE(after, nullptr) << after_png;
  const int e0 = edges(before, 60, 300, 150, 300), e1 = edges(after, 60, 300, 150, 300);
  EXPECT_LT(e1 * 3, e0 * 2) << "edges before " << e0 << ", after " << e1;
  image_release(before);
  image_release(after);
  image_release(run.picture);
  image_release(picture);
}
#endif

}  // namespace
