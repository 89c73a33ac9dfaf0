// The headless pattern run that `vornix grow`, the plug-in and the GIMP plug-in share: what
// each failure gives back, the order of its progress, and a progress callback that throws.
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "sim/rd.h"
#include "support/compare.h"
#include "support/pictures.h"

#include "render/render.h"
#include "render/render_options.h"

namespace {

image_s* bands(int w, int h) {
  return test_picture(w, h, [](int x, int y) { return test_grey((x + 2 * y) / 5 % 2 ? 200 : 50); });
}

rd_options_s seeded(int32_t steps) {
  rd_options_s options;
  options.seeded = true;
  options.seed = 3;
  options.step_limit = steps;
  return options;
}

TEST(RenderPattern, EachFailureSaysWhyAndLeavesThePicture) {
  struct failure_s {
    const char* name;
    int w, h;
    uint32_t max_side;
    int32_t steps;
    render_result result;
  } cases[] = {
      {"no steps to run", 40, 30, 0, 0, RENDER_FAILED},
  };
  for (const failure_s& c : cases) {
    image_s* picture = bands(c.w, c.h);
    render_result result = RENDER_OK;
    EXPECT_EQ(render_pattern(picture, c.max_side, seeded(c.steps), nullptr, nullptr, &result),
              nullptr)
        << c.name;
    EXPECT_EQ(result, c.result) << c.name;
    EXPECT_EQ(picture->refs, 1) << c.name << ": the borrowed picture keeps only the caller's";
    image_release(picture);
  }
}

TEST(RenderPattern, AReducedRunComesBackAtThePicturesSize) {
  // Strips one pixel across, reduced or not: the reduction keeps a pixel of the short side,
  // and the simulation and its enlargement work on a single row or column.
  struct sized_s {
    int w, h;
    uint32_t max_side;
  } cases[] = {{90, 60, 30}, {1, 5000, 1024}, {5000, 1, 1024}, {1000, 3, 10},
               {1, 300, 0},  {300, 1, 0},     {1, 1, 0}};
  for (const sized_s& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " within " << c.max_side);
    render_result result = RENDER_FAILED;
    image_s* picture = bands(c.w, c.h);
    image_s* pattern = render_pattern(picture, c.max_side, seeded(3), nullptr, nullptr, &result);
    EXPECT_EQ(result, RENDER_OK);
    EXPECT_TRUE(test_size_is(pattern, uint32_t(c.w), uint32_t(c.h)));
    EXPECT_EQ(picture->refs, 1) << "the borrowed picture keeps only the caller's reference";
    image_release(pattern);
    image_release(picture);
  }
}

struct heard_s {
  std::vector<render_stage> phases;
  std::vector<float> done;
  int throw_at = -1;  // the call that throws, or none
};

void hear(void* user, const render_progress_s& progress) {
  auto* h = static_cast<heard_s*>(user);
  if (int(h->phases.size()) == h->throw_at) throw std::runtime_error("cancelled by the host");
  h->phases.push_back(progress.stage);
  h->done.push_back(progress.done);
}

TEST(RenderPattern, ProgressPreparesThenStepsEachToItsEnd) {
  heard_s heard;
  render_result result = RENDER_FAILED;
  image_s* picture = bands(64, 48);
  image_release(render_pattern(picture, 0, seeded(5), hear, &heard, &result));
  image_release(picture);
  ASSERT_EQ(result, RENDER_OK);
  ASSERT_FALSE(heard.phases.empty());
  EXPECT_EQ(heard.phases.front(), RENDER_PREPARING);
  EXPECT_EQ(heard.phases.back(), RENDER_STEPPING);
  size_t first_step = 0;
  while (first_step < heard.phases.size() && heard.phases[first_step] == RENDER_PREPARING)
    ++first_step;
  for (size_t i = first_step; i < heard.phases.size(); ++i)
    EXPECT_EQ(heard.phases[i], RENDER_STEPPING) << "call " << i << " went back to preparing";
  ASSERT_GT(first_step, 0u);
  EXPECT_EQ(heard.done[first_step - 1], 1.0f) << "the preparation's last report";
  EXPECT_EQ(heard.done.back(), 1.0f) << "the steps' last report";
}

TEST(RenderPattern, AProgressCallbackThatThrowsStillFreesTheSession) {
  // Each throw lands in another part of the run: before the session, while it prepares, while
  // it steps. The sanitized builds see anything left behind.
  image_s* picture = bands(64, 48);
  for (int throw_at : {0, 1, 3}) {
    heard_s heard;
    heard.throw_at = throw_at;
    render_result result = RENDER_OK;
    EXPECT_THROW(render_pattern(picture, 0, seeded(200), hear, &heard, &result), std::runtime_error)
        << "throw at call " << throw_at;
    EXPECT_EQ(picture->refs, 1) << "throw at call " << throw_at;
  }
  image_release(picture);
}

// The window's run, restarted by hand at moments nobody controls, paused and resumed: whatever
// pattern a display copy shows, render_pattern with that copy's recipe grows the same pixels.
std::vector<uint32_t> pixels_of(image_s* picture) {
  const uint32_t* words = image_lock(picture);
  std::vector<uint32_t> copy(words, words + size_t(image_width(picture)) * image_height(picture));
  image_unlock(picture, false);
  return copy;
}

void wait_for_steps(rd_s* rd, int32_t n) {
  ASSERT_TRUE(rd_wait_steps(rd, n));
  while (rd_steps(rd) < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TEST(RenderPattern, WhatTheWindowShowedGrowsAgainFromItsRecipe) {
  image_s* picture = bands(48, 40);
  // Restart after some steps, twice in a row while paused, and show a copy right after a
  // restart (when the copy may catch the fresh noise before any step on it).
  struct moment_s {
    const char* what;
    int32_t restarts_before;
    bool paused_restart;
  } moments[] = {
      {"no restart", 0, false},
      {"one restart", 1, false},
      {"two restarts while paused", 2, true},
  };
  for (const moment_s& m : moments) {
    rd_s* rd = rd_new(picture);
    ASSERT_NE(rd, nullptr);
    while (!rd_prepared(rd)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (int32_t r = 0; r < m.restarts_before; ++r) {
      rd_set_paused(rd, false);
      wait_for_steps(rd, rd_steps(rd) + 2);
      if (m.paused_restart) rd_set_paused(rd, true);
      const int32_t at = rd_steps(rd);
      rd_request_randomize(rd);
      // The worker restarts between two steps, paused or not.
      while (rd_steps(rd) == at && !m.paused_restart)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (m.paused_restart) std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    rd_set_paused(rd, false);
    wait_for_steps(rd, rd_steps(rd) + 1);
    while (rd_shown(rd) == 0) rd_update_display(rd);
    const rd_recipe_s recipe = rd_shown_recipe(rd);
    const int32_t shown_steps = rd_shown(rd);
    const std::vector<uint32_t> shown = pixels_of(rd_display(rd));
    rd_free(rd);
    EXPECT_EQ(recipe.restarts, m.restarts_before) << m.what;
    EXPECT_EQ(recipe.steps, shown_steps) << m.what;
    EXPECT_LE(recipe.restart_step, recipe.steps) << m.what;

    rd_options_s options;
    render_options_replay(settings_defaults(), recipe, {}, &options);
    render_result result = RENDER_FAILED;
    image_s* again = render_pattern(picture, 0, options, nullptr, nullptr, &result);
    ASSERT_EQ(result, RENDER_OK) << m.what;
    EXPECT_TRUE(pixels_of(again) == shown)
        << m.what << ": seed " << recipe.seed << ", " << recipe.steps << " steps, "
        << recipe.restarts << " restarts, the last after " << recipe.restart_step;
    image_release(again);
  }
  image_release(picture);
}

}  // namespace

// What the frame hook saw: each frame's pattern words, and the frame that stops the run.
struct frames_heard_s {
  std::vector<std::vector<uint32_t>> patterns;
  int stop_at = -1;
};

bool keep_frame(void* user, image_s* pattern, image_s* working, uint32_t frame) {
  auto* heard = static_cast<frames_heard_s*>(user);
  EXPECT_EQ(frame, heard->patterns.size());
  EXPECT_EQ(image_width(working), image_width(pattern)) << "the colour pass needs both alike";
  heard->patterns.push_back(test_take_words(image_retain(pattern)));
  return int(frame) != heard->stop_at;
}

TEST(RenderPattern, FramesAreThePatternAfterExactlyTheirSteps) {
  image_s* picture = bands(90, 40);
  const int32_t steps[] = {1, 4, 6};
  frames_heard_s heard;
  render_result result = RENDER_FAILED;
  image_s* final = render_pattern_frames(picture, 0, seeded(6), {steps, 3, keep_frame, &heard},
                                         nullptr, nullptr, &result);
  ASSERT_EQ(result, RENDER_OK);
  ASSERT_EQ(heard.patterns.size(), 3u);
  // Each frame is what a run stopped at its step grows: the worker never ran past it.
  for (size_t i = 0; i < 3; i++) {
    render_result alone = RENDER_FAILED;
    EXPECT_EQ(heard.patterns[i], test_take_words(render_pattern(picture, 0, seeded(steps[i]),
                                                                nullptr, nullptr, &alone)))
        << "frame " << i;
  }
  EXPECT_EQ(test_take_words(final), heard.patterns.back());

  // A hook that says stop ends the run there, with nothing made and the picture as lent.
  frames_heard_s stopped;
  stopped.stop_at = 1;
  EXPECT_EQ(render_pattern_frames(picture, 0, seeded(6), {steps, 3, keep_frame, &stopped}, nullptr,
                                  nullptr, &result),
            nullptr);
  EXPECT_EQ(result, RENDER_STOPPED);
  EXPECT_EQ(stopped.patterns.size(), 2u);
  EXPECT_EQ(picture->refs, 1);
  image_release(picture);
}
