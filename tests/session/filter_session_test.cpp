// The filter session in a real window: the layout and colours it draws, OK refusing to hand
// back a picture before a pattern is shown, the ordered teardown, the run without a display,
// and clicks on OK and Cancel from outside (the real pointer, or posted pointer messages).
#include "session/filter_session.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "image/image.h"
#include "sim/rd.h"
#include "support/picture_files.h"
#include "support/window_testing.h"
#include "ui/draw.h"
#include "ui/rd_view.h"
#include "ui/ui.h"

#include "formats/image_io.h"
#include "settings/settings_preset.h"

namespace {

// A picture with some structure: diagonal bands of varying brightness.
image_s* test_picture(uint32_t w, uint32_t h) {
  image_s* picture = image_new(w, h);
  uint32_t* p = image_lock(picture);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      uint32_t v = ((x + 2 * y) / 7 % 2) ? 220 : 40 + (x * 3) % 60;
      p[y * w + x] = 0xff000000u | v << 16 | ((v + x) & 255) << 8 | (255 - v);
    }
  image_unlock(picture, true);
  return picture;
}

bool all_slots_clear() { return filter_session_idle(); }

// The session borrows its picture: these hand it a new one and drop the test's reference.
bool open_on(uint32_t w, uint32_t h, const settings_s& settings = settings_defaults()) {
  image_s* picture = test_picture(w, h);
  const bool opened = filter_session_open(picture, settings);
  image_release(picture);
  return opened;
}

filter_session_result_s run_on(uint32_t w, uint32_t h) {
  image_s* picture = test_picture(w, h);
  filter_session_result_s run =
      filter_session_run(picture, int32_t(w), int32_t(h), nullptr, settings_defaults());
  image_release(picture);
  return run;
}

// ---- Build and Frame in a window driven by the test ------------------------------------

// Wraps the session's frame: draws it, then ends the loop with 42 once a pattern step is on
// screen, or with 43 after too many frames.
struct watch_s {
  int frames = 0;
  int limit = 3000;
  bool until_shown = true;
};

void watch_draw(void* user, draw_s* drawing, int width, int height, float ratio) {
  auto* w = static_cast<watch_s*>(user);
  filter_session_draw(nullptr, drawing, width, height, ratio);
  w->frames++;
  rd_s* rd = filter_session_rd();
  bool shown = rd && rd_prepared(rd) && rd_shown(rd) > 0;
  if (w->until_shown && shown)
    window_end(filter_session_window(), 42);
  else if (w->frames >= w->limit)
    window_end(filter_session_window(), 43);
}

class SessionWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORNIX_NEED_DISPLAY();
    ASSERT_TRUE(all_slots_clear());
    ASSERT_TRUE(open_on(160, 120)) << window_error();
    window = filter_session_window();
    window_set_draw(window, watch_draw, &watch);
    discard_window_events();
  }
  void TearDown() override {
    image_release(result);
    if (filter_session_window()) filter_session_teardown();
    EXPECT_TRUE(all_slots_clear());
  }

  watch_s watch;
  window_s* window = nullptr;
  image_s* result = nullptr;  // what OK took, once the test took it over
};

TEST_F(SessionWindowTest, BuildMakesTheViewAboveAnOkAndACancelButton) {
  ASSERT_NE(filter_session_rd(), nullptr);
  ASSERT_NE(filter_session_ui(), nullptr);
  ASSERT_NE(filter_session_values(), nullptr);
  EXPECT_EQ(window_ui(window), filter_session_ui());
  EXPECT_EQ(image_width(rd_source(filter_session_rd())), 160u);
  EXPECT_EQ(image_height(rd_source(filter_session_rd())), 120u);
}

TEST_F(SessionWindowTest, FrameDrawsTheLayoutInItsColours) {
  ASSERT_EQ(window_run_modal(window, nullptr), 42) << "no pattern within the frame limit";
  window_render(window);
  int32_t W = 0, H = 0;  // 641 × 457
  window_size(window, &W, &H);
  ASSERT_EQ(W, 641);
  ASSERT_EQ(H, 457);

  // Drawing coordinates: the column at (10, 10), the view (10, 10, W − 20, H − 78), the
  // button row (10, H − 58, W − 20, 48). Probes sit 2 units inside or outside each edge,
  // away from the one-unit outlines.
  struct probe_s {
    int x, y;
    uint32_t expected;
    const char* what;
  } probes[] = {
      {5, 5, 0xff484848, "margin"},
      {20, 30, 0xff282828, "view ground"},
      {12, 12, 0xff282828, "view ground at its top-left corner"},
      {8, 200, 0xff484848, "left of the view"},
      {W - 20 + 10 - 3, 200, 0xff282828, "view ground at its right edge"},
      {W - 20 + 10 + 2, 200, 0xff484848, "right of the view"},
      {20, 10 + (H - 78) - 3, 0xff282828, "view ground at its bottom edge"},
      {20, 10 + (H - 78) + 5, 0xff484848, "between the view and the buttons"},
      {30, H - 58 + 3, 0xff606060, "OK face at its top"},
      {30, H - 58 + 24, 0xff606060, "OK face"},
      {30, H - 58 + 45, 0xff606060, "OK face at its bottom"},
      {30, H - 58 + 51, 0xff484848, "below the buttons"},
      {W - 30, H - 58 + 24, 0xff606060, "Cancel face"},
      {W - 20 + 10 + 2, H - 58 + 24, 0xff484848, "right of Cancel"},
  };
  for (const auto& p : probes)
    EXPECT_EQ(hex(drawing_pixel(window, p.x, p.y)), hex(p.expected))
        << p.what << " at drawing (" << p.x << ", " << p.y << ")";

  // The two buttons fill the row with a gap of 5 between them.
  const int row_y = H - 58 + 24;
  int gap_start = -1, gap_end = -1;
  for (int x = 12; x < W - 12; x++) {
    bool ground = drawing_pixel(window, x, row_y) == 0xff484848;
    if (ground && gap_start < 0) gap_start = x;
    if (!ground && gap_start >= 0 && gap_end < 0) gap_end = x;
  }
  ASSERT_GT(gap_start, 0);
  EXPECT_NEAR(gap_end - gap_start, 4, 1) << "gap " << gap_start << "–" << gap_end;
  EXPECT_GT(gap_start, W / 2 - 40);
  EXPECT_LT(gap_end, W / 2 + 10) << "OK is narrower than Cancel by their captions only";

  // The pattern: grey and opaque at the centre of the picture, centred in the view.
  const int cx = 10 + (W - 20) / 2, cy = 10 + (H - 78) / 2;
  int grey = 0, coloured = 0;
  for (int dy = -40; dy <= 40; dy += 8)
    for (int dx = -60; dx <= 60; dx += 8) {
      uint32_t c = drawing_pixel(window, cx + dx, cy + dy);
      uint32_t r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
      if (r == g && g == b && c >> 24 == 255)
        grey++;
      else
        coloured++;
    }
  EXPECT_EQ(coloured, 0) << grey << " grey probes";
}

// A run opened with a look of its own shows it from the first pattern on screen.
TEST_F(SessionWindowTest, ARunOpenedWithAColouringLookShowsItFromTheFirstFrame) {
  filter_session_teardown();
  settings_s look = settings_defaults();
  look.dark = 0xff0a3c8cu;
  look.light = 0xfff0c828u;
  ASSERT_TRUE(open_on(160, 120, look));
  window = filter_session_window();
  window_set_draw(window, watch_draw, &watch);
  ASSERT_EQ(window_run_modal(window, nullptr), 42);
  window_render(window);
  int32_t W = 0, H = 0;
  window_size(window, &W, &H);
  const int cx = 10 + (W - 20) / 2, cy = 10 + (H - 78) / 2;
  int blue = 0, yellow = 0, grey = 0;
  for (int dy = -50; dy <= 50; dy += 5)
    for (int dx = -70; dx <= 70; dx += 5) {
      const uint32_t c = drawing_pixel(window, cx + dx, cy + dy);
      const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
      blue += b > r + 40;    // towards the dark colour
      yellow += r > b + 40;  // towards the light one
      grey += r == g && g == b;
    }
  EXPECT_GT(blue, 20) << yellow << " yellow, " << grey << " grey probes";
  EXPECT_GT(yellow, 20) << blue << " blue, " << grey << " grey probes";
  EXPECT_EQ(grey, 0) << "the grey pattern still shows";
}

// Rows of drawing pixels brighter than level in the rectangle: the box holding them.
struct box_s {
  int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
  bool empty() const { return right < 0; }
};
box_s lit_box(window_s* window, int x0, int y0, int x1, int y1, uint32_t level) {
  box_s box;
  for (int y = y0; y < y1; y++)
    for (int x = x0; x < x1; x++)
      if ((drawing_pixel(window, x, y) >> 8 & 255) > level) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y);
      }
  return box;
}

// The view spans drawing (10, 10)–(W − 10, H − 68); its ground is 0x28 grey, the margin 0x48.
TEST_F(SessionWindowTest, StepCountAndPausedAreWholeInsideTheViewAndApart) {
  ASSERT_EQ(window_run_modal(window, nullptr), 42);
  rd_set_paused(filter_session_rd(), true);
  window_render(window);
  int32_t W = 0, H = 0;
  window_size(window, &W, &H);

  // Nothing stands in the margin above the view or on its top outline.
  EXPECT_TRUE(lit_box(window, 10, 0, W - 10, 11, 0x48).empty()) << "text above the view";
  for (int x = 12; x < W - 12; x += 3)
    EXPECT_LT(drawing_pixel(window, x, 5) >> 8 & 255, 0x49u) << "margin at x " << x;

  // The count, faint on the ground at the top left: its top row lies below the view's top.
  const box_s count = lit_box(window, 11, 11, W / 2, 60, 0x30);
  ASSERT_FALSE(count.empty()) << "no step count";
  EXPECT_GT(count.top, 13) << "the digits' tops are cut off";
  EXPECT_LT(count.bottom, 50);
  // "Paused", light at the top right, inside the view and clear of its right edge.
  const box_s paused = lit_box(window, W / 2, 11, W - 11, 60, 0x90);
  ASSERT_FALSE(paused.empty()) << "no Paused";
  EXPECT_GT(paused.top, 13);
  EXPECT_LT(paused.right, W - 10 - 4);
  EXPECT_GT(paused.left, count.right + 20) << "the two meet";
}

// A caller whose OK keeps nothing says so: the OK button's caption and a notice at the
// bottom of the view, beside the picture.
TEST_F(SessionWindowTest, TheOkCaptionAndTheOpeningNoticeSayWhatOkDoes) {
  auto caption_width = [&](window_s* w) {
    int32_t W = 0, H = 0;
    window_size(w, &W, &H);
    box_s caption = lit_box(w, 12, H - 58 + 4, W / 2 - 4, H - 58 + 44, 0xa0);
    return caption.empty() ? 0 : caption.right - caption.left;
  };
  auto notice_seen = [&](window_s* w) {
    int32_t W = 0, H = 0;
    window_size(w, &W, &H);
    return !lit_box(w, W / 2 - 100, H - 68 - 40, W / 2 + 100, H - 68 - 2, 0x90).empty();
  };
  ASSERT_EQ(window_run_modal(window, nullptr), 42);
  window_render(window);
  const int ok_width = caption_width(window);
  EXPECT_FALSE(notice_seen(window)) << "a notice without being asked";
  filter_session_teardown();

  filter_session_set_ok("Close without saving", "Nothing is saved on close");
  const bool opened = open_on(160, 120);
  filter_session_set_ok(nullptr, nullptr);
  ASSERT_TRUE(opened);
  window = filter_session_window();
  window_set_draw(window, watch_draw, &watch);
  watch.frames = 0;
  ASSERT_EQ(window_run_modal(window, nullptr), 42);
  window_render(window);
  EXPECT_GT(caption_width(window), ok_width * 3) << "the caption still reads OK";
  EXPECT_TRUE(notice_seen(window));
}

#ifndef _WIN32
// Without a dialog program Ctrl+S has nowhere to ask: the window says so, not only stderr.
TEST_F(SessionWindowTest, CtrlSWithoutASaveDialogSaysSoInTheWindow) {
  ASSERT_EQ(window_run_modal(window, nullptr), 42);
  int32_t W = 0, H = 0;
  window_size(window, &W, &H);
  auto notice_seen = [&] {
    window_render(window);
    return !lit_box(window, W / 2 - 150, H - 68 - 40, W / 2 + 150, H - 68 - 2, 0x90).empty();
  };
  EXPECT_FALSE(notice_seen());
  const char* path = std::getenv("PATH");
  const std::string saved_path = path ? path : "";
  setenv("PATH", "/nonexistent", 1);
  ui_pointer_move(filter_session_ui(), 320, 200, 0);
  ::testing::internal::CaptureStderr();
  ui_key_down(filter_session_ui(), 'S', UI_MOD_CTRL);
  const std::string err = ::testing::internal::GetCapturedStderr();
  setenv("PATH", saved_path.c_str(), 1);
  EXPECT_NE(err.find("zenity"), std::string::npos) << err;
  EXPECT_TRUE(notice_seen()) << "only stderr was told";
}
#endif

TEST_F(SessionWindowTest, OkDoesNothingUntilAPatternStepIsShown) {
  // Before any frame nothing has been shown: OK must not hand back the empty display.
  filter_session_ok(nullptr);
  EXPECT_EQ(filter_session_take_result(), nullptr);
  watch.until_shown = false;
  watch.limit = 2;
  EXPECT_EQ(window_run_modal(window, nullptr), 43) << "OK ended the loop before a pattern";

  watch.until_shown = true;
  watch.frames = 0;
  watch.limit = 3000;
  ASSERT_EQ(window_run_modal(window, nullptr), 42);
  filter_session_ok(nullptr);
  result = filter_session_take_result();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(window_run_modal(window, nullptr), 1);
  EXPECT_EQ(image_width(result), 160u);
  EXPECT_EQ(image_height(result), 120u);
  uint32_t* p = image_lock(result);
  EXPECT_EQ(p[60 * 160 + 80] >> 24, 255u) << "the picture handed back is the pattern, opaque";
  image_unlock(result, false);
}

TEST_F(SessionWindowTest, WhatOkTookStaysAsShownWhileLaterFramesMoveTheDisplayOn) {
  ASSERT_EQ(window_run_modal(window, nullptr), 42);
  filter_session_ok(nullptr);
  result = filter_session_take_result();
  ASSERT_NE(result, nullptr);
  auto words = [](image_s* picture) {
    const uint32_t* p = image_lock(picture);
    std::vector<uint32_t> copy(p, p + size_t(image_width(picture)) * image_height(picture));
    image_unlock(picture, false);
    return copy;
  };
  const std::vector<uint32_t> taken = words(result);
  rd_s* rd = filter_session_rd();
  EXPECT_EQ(taken, words(rd_display(rd))) << "OK takes the picture on screen";
  // Frames drawn before the loop sees its end (or after more clicks) show newer steps.
  const int32_t at = rd_shown(rd);
  ASSERT_TRUE(rd_wait_steps(rd, at + 3));
  while (rd_shown(rd) == at) rd_update_display(rd);
  EXPECT_NE(taken, words(rd_display(rd)));
  EXPECT_EQ(taken, words(result)) << "the picture OK took moved on with the display";
}

TEST_F(SessionWindowTest, CancelEndsTheLoopWithZero) {
  filter_session_cancel(nullptr);
  EXPECT_EQ(window_run_modal(window, nullptr), 0);
  EXPECT_EQ(filter_session_take_result(), nullptr);
}

TEST_F(SessionWindowTest, TeardownClearsEverySlotAndTheResultOutlivesIt) {
  ASSERT_EQ(window_run_modal(window, nullptr), 42);
  filter_session_ok(nullptr);
  result = filter_session_take_result();
  ASSERT_NE(result, nullptr);
  filter_session_teardown();
  EXPECT_TRUE(all_slots_clear());
  EXPECT_EQ(result->refs, 1) << "the result keeps only the caller's reference";
  EXPECT_EQ(image_width(result), 160u);
}

// ---- The whole run ---------------------------------------------------------------------

// A Windows desktop is always there: only a display that can be missing is tested.
#ifndef _WIN32
TEST(SessionRun, WithoutADisplayTheRunIsACancelThatLeavesThePicture) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("SDL_VIDEODRIVER");
        image_s* picture = test_picture(64, 48);
        filter_session_result_s run =
            filter_session_run(picture, 64, 48, nullptr, settings_defaults());
        bool ok = !run.accepted && picture->refs == 1 && all_slots_clear() && !run.picture &&
                  window_error() != nullptr;
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}
#endif

// Input from outside: waits in a thread until the session shows a pattern, then clicks
// (x, y) of the window, or presses a key in it, every second until the run is over; gives
// up after 60 s by ending the loop with 99, which the run reports as a cancel.
class pointer_clicker_s {
 public:
  pointer_clicker_s(int x, int y) : x_(x), y_(y), thread_([this] { run(); }) {}
  explicit pointer_clicker_s(std::string key) : key_(std::move(key)), thread_([this] { run(); }) {}
  ~pointer_clicker_s() {
    finished_.store(true);
    thread_.join();
  }
  void finish() { finished_.store(true); }
  bool gave_up() const { return gave_up_.load(); }
  bool clicked() const { return clicks_.load() > 0; }

 private:
  void run() {
    pointer_lock_s lock;
    auto start = std::chrono::steady_clock::now();
    auto late = [&] { return std::chrono::steady_clock::now() - start > std::chrono::seconds(60); };
    // The session is made on the window thread; only what may be read from any thread is
    // read here.
    while (!finished_.load() && !late()) {
      if (filter_session_steps() >= 2) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // frames show the step
    std::string id = find_vornix_window(getpid(), 10);
    if (!id.empty()) place_window_apart(id);
    while (!finished_.load() && !late() && !id.empty()) {
      clicks_++;  // counted first: the run may be over before the click returns
      if (key_.empty())
        click_window(id, x_, y_);
      else
        press_key(id, key_);
      for (int i = 0; i < 10 && !finished_.load(); i++)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (!finished_.load()) {
      gave_up_.store(true);
      window_end(nullptr, 99);
    }
  }

  int x_ = 0, y_ = 0;
  std::string key_;  // empty: clicks
  std::atomic<bool> finished_{false};
  std::atomic<bool> gave_up_{false};
  std::atomic<int> clicks_{0};
  std::thread thread_;
};

class SessionPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VORNIX_NEED_DISPLAY();
    if (const char* why = click_unavailable()) GTEST_SKIP() << why;
    ASSERT_TRUE(all_slots_clear());
  }
  void TearDown() override { image_release(run.picture); }

  filter_session_result_s run = {};
};

TEST_F(SessionPointerTest, ClickOnCancelEndsTheRunWithoutAResult) {
  {
    pointer_clicker_s clicker(FILTER_CANCEL_X, FILTER_BUTTON_Y);
    run = run_on(160, 120);
    clicker.finish();
    EXPECT_FALSE(clicker.gave_up()) << "the Cancel click never ended the run";
    EXPECT_TRUE(clicker.clicked());
  }
  EXPECT_FALSE(run.accepted);
  EXPECT_EQ(run.picture, nullptr);
  EXPECT_EQ(run.steps, 0);
  EXPECT_TRUE(all_slots_clear());
}

TEST_F(SessionPointerTest, ClickOnOkHandsBackThePatternAtTheSelectionSize) {
  // 1100 × 60 is worked at 1024 × 56 and enlarged back.
  {
    pointer_clicker_s clicker(FILTER_OK_X, FILTER_BUTTON_Y);
    run = run_on(1100, 60);
    clicker.finish();
    EXPECT_FALSE(clicker.gave_up()) << "the OK click never ended the run";
  }
  EXPECT_TRUE(run.accepted);
  ASSERT_NE(run.picture, nullptr);
  EXPECT_EQ(image_width(run.picture), 1100u);
  EXPECT_EQ(image_height(run.picture), 60u);
  uint32_t* p = image_lock(run.picture);
  int opaque = 0;
  for (uint32_t i = 0; i < 1100u * 60u; i += 97) opaque += (p[i] >> 24) == 255;
  image_unlock(run.picture, false);
  EXPECT_GT(opaque, 600) << "the result is the pattern, not the empty display";
  // The clicks start once two steps are done, and OK takes the step on screen.
  EXPECT_GE(run.steps, 1) << "the steps of the pattern OK took";
  EXPECT_TRUE(all_slots_clear());
}

// Enter and keypad Enter are OK, Escape is Cancel, as in every dialog: the same run as a
// click on the button gives.
TEST_F(SessionPointerTest, EnterIsOkAndEscapeIsCancel) {
  const struct key_case_s {
    const char* key;
    bool accepted;
  } cases[] = {{"Return", true}, {"KP_Enter", true}, {"Escape", false}};
  for (const auto& c : cases) {
    {
      pointer_clicker_s presser(c.key);
      run = run_on(160, 120);
      presser.finish();
      EXPECT_FALSE(presser.gave_up()) << c.key << " never ended the run";
    }
    EXPECT_EQ(run.accepted, c.accepted) << c.key;
    EXPECT_EQ(run.picture != nullptr, c.accepted) << c.key;
    EXPECT_GE(run.steps, c.accepted ? 1 : 0) << c.key;
    image_release(run.picture);
    run = {};
    EXPECT_TRUE(all_slots_clear());
  }
}

// ---- The window as the README shows it --------------------------------------------------

// Not a check: with VORNIX_SCREENSHOT naming a PNG file, writes the whole window (caption strip
// included) growing the pattern over the sample picture, once 240 steps are on screen
// (paused too with VORNIX_SCREENSHOT_PAUSED set, split with VORNIX_SCREENSHOT_SPLIT, through
// the preset VORNIX_SCREENSHOT_PRESET names, with the settings panel open with
// VORNIX_SCREENSHOT_PANEL set). scripts/screenshot.sh runs it.
TEST(SessionScreenshot, WritesTheWindowWhenAsked) {
  const char* out = std::getenv("VORNIX_SCREENSHOT");
  if (!out || !*out) GTEST_SKIP() << "VORNIX_SCREENSHOT names no file";
  VORNIX_NEED_DISPLAY();
  image_s* picture =
      image_load(test_sample("chelsea.jpg").c_str(), IMAGE_LOAD_ANY_SIZE, nullptr, nullptr);
  ASSERT_NE(picture, nullptr);
  settings_s settings = settings_defaults();
  if (const char* preset = std::getenv("VORNIX_SCREENSHOT_PRESET")) {
    std::string why;
    ASSERT_TRUE(settings_preset_load(preset, &settings, &why)) << why;
  }
  const bool opened = filter_session_open(picture, settings);
  image_release(picture);
  ASSERT_TRUE(opened) << window_error();
  window_s* window = filter_session_window();
  struct until_s {
    int frames = 0;
  } until;
  window_set_draw(
      window,
      [](void* user, draw_s* drawing, int width, int height, float ratio) {
        filter_session_draw(nullptr, drawing, width, height, ratio);
        rd_s* rd = filter_session_rd();
        if (rd && rd_prepared(rd) && rd_shown(rd) >= 240)
          window_end(filter_session_window(), 1);
        else if (++static_cast<until_s*>(user)->frames > 20000)
          window_end(filter_session_window(), 0);
      },
      &until);
  discard_window_events();
  ASSERT_EQ(window_run_modal(window, nullptr), 1) << "no 240 steps within the frame limit";
  if (std::getenv("VORNIX_SCREENSHOT_PAUSED")) rd_set_paused(filter_session_rd(), true);
  if (std::getenv("VORNIX_SCREENSHOT_SPLIT")) {
    ui_pointer_move(filter_session_ui(), 320, 200, 0);
    ui_key_down(filter_session_ui(), RD_VIEW_KEY_SPLIT, 0);
  }
  if (std::getenv("VORNIX_SCREENSHOT_PANEL")) ui_key_down(filter_session_ui(), FS_PANEL_KEY, 0);
  window_render(window);
  int32_t width = 0, height = 0;
  window_outer_size(window, &width, &height);
  image_s* shot = image_new(static_cast<uint32_t>(width), static_cast<uint32_t>(height));
  uint32_t* p = image_lock(shot);
  for (int y = 0; y < height; y++)
    for (int x = 0; x < width; x++) p[y * width + x] = window_pixel(window, x, y);
#ifdef _WIN32
  // The caption strip is painted with GDI onto the window, not with GL: read it from there.
  const int strip_h = window_caption_height(window);
  window_frame(window);
  const std::string id = find_vornix_window(GetCurrentProcessId(), 10);
  ASSERT_FALSE(id.empty());
  HWND hwnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(std::stoull(id)));
  SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  HDC screen = GetWindowDC(hwnd);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -strip_h;  // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP strip = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ before = SelectObject(memory, strip);
  BitBlt(memory, 0, 0, width, strip_h, screen, 0, 0, SRCCOPY);
  GdiFlush();
  const uint32_t* row = static_cast<const uint32_t*>(bits);
  for (int i = 0; i < width * strip_h; i++) p[i] = 0xff000000u | row[i];
  SelectObject(memory, before);
  DeleteObject(strip);
  DeleteDC(memory);
  ReleaseDC(hwnd, screen);
#endif
  image_unlock(shot, true);
  filter_session_teardown();
  EXPECT_TRUE(image_save_png(shot, out)) << out;
  image_release(shot);
}

}  // namespace
