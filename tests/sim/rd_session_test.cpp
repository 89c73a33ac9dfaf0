// The simulation session: preparation, running and paused states, the display copy, the
// randomize request, the step limit, teardown, and agreement with a one-thread reference.
#include <chrono>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "base/task.h"
#include "image/image.h"
#include "sim/rd.h"
#include "sim/rd_internal.h"
#include "sim/rd_state.h"
#include "support/live_session.h"

#include "analysis/orient.h"

namespace {

using std::chrono::milliseconds;

// A picture with edges in several directions: a bright disc over a diagonal gradient.
image_s* test_picture(uint32_t w, uint32_t h) {
  std::vector<uint32_t> words((size_t)w * h);
  for (uint32_t y = 0; y < h; y++)
    for (uint32_t x = 0; x < w; x++) {
      int dx = (int)x - (int)w / 2, dy = (int)y - (int)h / 2;
      uint32_t g = dx * dx + dy * dy < (int)(h * h / 9) ? 240 : (x + 2 * y) % 200;
      words[(size_t)y * w + x] = 0xFF000000u | g << 16 | (g / 2) << 8 | (255 - g);
    }
  return image_new_copy(w, h, words.data());
}

std::vector<uint32_t> display_words(rd_s* rd) {
  const uint32_t* p = image_lock(rd->display);
  std::vector<uint32_t> words(p, p + (size_t)image_width(rd->display) * image_height(rd->display));
  image_unlock(rd->display, false);
  return words;
}

// The display copy skips a frame while the worker finishes a step; a frame loop retries.
void show_until(rd_s* rd, int32_t n) {
  while (rd->shown < n) {
    rd_update_display(rd);
    if (rd->shown < n) std::this_thread::sleep_for(milliseconds(1));
  }
}

// What a session must compute, on one thread: the same construction, the eight passes
// and plain steps.
rd_state_s* reference_state(image_s* picture, uint32_t seed, int steps) {
  rd_state_s* s =
      rd_state_new_seeded((int32_t)image_width(picture), (int32_t)image_height(picture), seed);
  EXPECT_TRUE(rd_state_load_image(s, picture));
  for (int i = 0; i < 8; i++) orient_etf(s->orient, 3);
  for (int i = 0; i < steps; i++) rd_state_step(s);
  return s;
}

}  // namespace

TEST(RdSession, PreparesThenRunsAndPauses) {
  image_s* picture = test_picture(96, 64);
  rd_s* rd = rd_new(picture);
  ASSERT_NE(rd, nullptr);
  rd->paused.store(true);  // during preparation: the worker starts paused
  // On a busy machine the preparation of so small a picture can end before the pause lands;
  // only a pause stored while not yet prepared guarantees a worker that starts paused.
  const bool paused_in_time = !rd->prepared.load();
  image_release(picture);  // the session keeps its own reference

  // Before the first step, the display copy must not touch the (still missing) state.
  rd_update_display(rd);
  EXPECT_EQ(rd->shown, 0);
  std::set<float> progress;
  while (!rd->prepared.load()) {
    progress.insert(rd->progress.load());
    std::this_thread::sleep_for(milliseconds(1));
  }
  for (float p : progress)
    EXPECT_TRUE(p * 8.0f == (float)(int)(p * 8.0f) && p <= 1.0f) << "progress " << p;
  EXPECT_EQ(rd->progress.load(), 1.0f);
  ASSERT_NE(rd->state.load(), nullptr);

  // Paused from the start: no step, and the display stays all zero words.
  if (paused_in_time) {
    std::this_thread::sleep_for(milliseconds(40));
    EXPECT_EQ(rd->steps.load(), 0);
    rd_update_display(rd);
    EXPECT_EQ(rd->shown, 0);
    for (uint32_t w : display_words(rd)) ASSERT_EQ(w, 0u);
  }

  // Running: steps rise and the display shows a grey picture of the latest step.
  rd->paused.store(false);
  ASSERT_TRUE(rd_wait_steps(rd, 2));
  show_until(rd, 1);
  EXPECT_GE(rd->shown, 1);
  for (uint32_t w : display_words(rd)) {
    ASSERT_EQ(w >> 24, 0xFFu);
    ASSERT_EQ((w >> 16) & 0xFF, w & 0xFF);
    ASSERT_EQ((w >> 8) & 0xFF, w & 0xFF);
  }

  // Paused again with completed steps not yet shown: nothing is copied, the worker idles.
  const int32_t shown = rd->shown;
  ASSERT_TRUE(rd_wait_steps(rd, shown + 2));
  rd->paused.store(true);
  // The step in progress still ends; after that the count must stand still.
  int32_t steps = rd->steps.load();
  for (int tries = 0; tries < 20; tries++) {
    std::this_thread::sleep_for(milliseconds(150));
    if (rd->steps.load() == steps) break;
    steps = rd->steps.load();
  }
  const std::vector<uint32_t> before = display_words(rd);
  std::this_thread::sleep_for(milliseconds(150));
  EXPECT_EQ(rd->steps.load(), steps) << "the worker stepped while paused";
  rd_update_display(rd);
  EXPECT_EQ(rd->shown, shown);
  EXPECT_TRUE(display_words(rd) == before);

  // Resumed: the first frame that finds the lock free copies.
  rd->paused.store(false);
  show_until(rd, steps);
  EXPECT_GE(rd->shown, steps);

  auto start = std::chrono::steady_clock::now();
  rd->paused.store(true);
  rd_free(rd);  // paused: within a sleep slice plus the join
  EXPECT_LT(std::chrono::steady_clock::now() - start, milliseconds(2000));
}

TEST(RdSession, ResultIsTheDisplayPictureAndOutlivesTheSession) {
  image_s* picture = test_picture(64, 48);
  rd_s* rd = rd_new_with(picture, {.seeded = true, .seed = 3, .step_limit = 2});
  ASSERT_NE(rd, nullptr);
  image_s* result = rd_result(rd);
  EXPECT_EQ(result, rd->display);
  for (uint32_t w : display_words(rd)) ASSERT_EQ(w, 0u);  // nothing shown yet
  // Later display updates change the picture the caller holds.
  ASSERT_TRUE(rd_wait_steps(rd, 2));
  show_until(rd, 2);
  const uint32_t* p = image_lock(result);
  EXPECT_EQ(p[0] >> 24, 0xFFu);
  image_unlock(result, false);
  rd_free(rd);
  EXPECT_EQ(image_width(result), 64u);
  EXPECT_EQ(image_lock(result)[0] >> 24, 0xFFu);
  image_unlock(result, false);
  image_release(result);
  image_release(picture);
}

TEST(RdSession, FreeDuringPreparationWaitsAndStopsTheWorker) {
  image_s* picture = test_picture(128, 96);
  for (int i = 0; i < 3; i++) {
    rd_s* rd = rd_new(picture);
    ASSERT_NE(rd, nullptr);
    rd_free(rd);
  }
  image_release(picture);
  rd_free(nullptr);
}

TEST(RdSession, StepLimitStopsAfterExactlyNSteps) {
  image_s* picture = test_picture(64, 40);
  rd_options_s options;
  options.step_limit = 5;
  rd_s* rd = rd_new_with(picture, options);
  ASSERT_NE(rd, nullptr);
  ASSERT_TRUE(rd_wait_steps(rd, 5));
  EXPECT_FALSE(rd_wait_steps(rd, 6)) << "a limit below n can never be reached";
  std::this_thread::sleep_for(milliseconds(80));
  EXPECT_EQ(rd->steps.load(), 5);
  show_until(rd, 5);
  EXPECT_EQ(rd->shown, 5);
  rd_free(rd);
  image_release(picture);
}

TEST(RdSession, RandomizeRequestIsCarriedOutByTheWorker) {
  image_s* picture = test_picture(80, 48);
  rd_s* rd = rd_new_with(picture, {.seeded = true, .seed = 77, .step_limit = 3});
  ASSERT_NE(rd, nullptr);
  if (!rd->prepared.load()) {
    rd_request_randomize(rd);  // before preparation: ignored
    EXPECT_FALSE(rd->randomize_requested.load());
  }
  ASSERT_TRUE(rd_wait_steps(rd, 3));
  rd_request_randomize(rd);
  while (rd->randomize_requested.load()) std::this_thread::sleep_for(milliseconds(1));

  // The worker restarted from the generator's next draws; steps did not move.
  rd_state_s* ref = reference_state(picture, 77, 3);
  rd_state_randomize(ref);
  {
    std::lock_guard<std::mutex> hold(rd->planes_lock);
    const rd_state_s* s = rd->state.load();
    for (int32_t i = 0; i < s->width * s->height; i++)
      ASSERT_EQ(s->cur[i], ref->cur[i]) << "pattern value " << i;
    EXPECT_EQ(std::memcmp(s->scale, ref->scale, sizeof(float) * s->width * s->height), 0);
  }
  EXPECT_EQ(rd->steps.load(), 3);
  rd_state_free(ref);
  rd_free(rd);
  image_release(picture);
}

TEST(RdSession, SameSeedGivesTheSameDisplayWithOneOrTwoPoolThreads) {
  image_s* picture = test_picture(100, 70);
  const int32_t steps = 6;
  std::vector<std::vector<uint32_t>> shown;
  for (int threads : {1, 2}) {
    task_set_thread_count(threads);
    rd_s* rd = rd_new_with(picture, {.seeded = true, .seed = 1234, .step_limit = steps});
    ASSERT_NE(rd, nullptr);
    ASSERT_TRUE(rd_wait_steps(rd, steps));
    show_until(rd, steps);
    shown.push_back(display_words(rd));
    rd_free(rd);
  }
  task_set_thread_count(task_thread_count());

  rd_state_s* ref = reference_state(picture, 1234, steps);
  std::vector<uint32_t> expected((size_t)100 * 70);
  rd_state_to_pixels(ref, expected.data());
  rd_state_free(ref);
  size_t differ1 = 0, differ2 = 0;
  for (size_t i = 0; i < expected.size(); i++) {
    differ1 += shown[0][i] != expected[i];
    differ2 += shown[1][i] != expected[i];
  }
  EXPECT_EQ(differ1, 0u) << "pixels differing from the one-thread reference (1 pool thread)";
  EXPECT_EQ(differ2, 0u) << "pixels differing from the one-thread reference (2 pool threads)";
  image_release(picture);
}

namespace {

rd_params_s shape_with(float rd_params_s::*field, float value, rd_params_s p = {}) {
  p.*field = value;
  return p;
}

size_t differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t n = a.size() == b.size() ? 0 : a.size() + b.size();
  for (size_t i = 0; i < a.size() && i < b.size(); i++) n += a[i] != b[i];
  return n;
}

live_event_s change_at(int32_t step, const rd_params_s& params) { return {step, false, params}; }
live_event_s restart_at(int32_t step) { return {step, true, {}}; }

struct live_case {
  const char* what;
  rd_params_s start;
  std::vector<live_event_s> events;
  int32_t recorded;  // shape changes the recipe holds at the end
};

}  // namespace

// A shape change while the pattern grows acts from the next step on (the pattern then differs
// from the unchanged run's), and the recipe with its changes grows the same pixels again, also
// through restarts, on another number of pool threads than the live run had.
TEST(RdSession, LiveShapeChangesActAtOnceAndReplayExactly) {
  rd_params_s mixed;
  mixed.follow_edges = 0.5f;
  mixed.elongation = 3.0f;
  rd_params_s many = shape_with(&rd_params_s::size_highlights, 12.0f, mixed);
  many.tone_gamma = 1.8f;
  many.balance = 0.02f;
  const rd_params_s invalid = shape_with(&rd_params_s::ratio, -1.0f);
  const std::vector<live_case> cases = {
      {"size", {}, {change_at(3, shape_with(&rd_params_s::size_highlights, 9.0f))}, 1},
      {"shadow size", {}, {change_at(3, shape_with(&rd_params_s::size_shadows, 14.0f))}, 1},
      {"tone gamma", {}, {change_at(3, shape_with(&rd_params_s::tone_gamma, 2.5f))}, 1},
      {"ratio", {}, {change_at(3, shape_with(&rd_params_s::ratio, 2.7f))}, 1},
      {"balance", {}, {change_at(3, shape_with(&rd_params_s::balance, 0.03f))}, 1},
      {"speed", {}, {change_at(3, shape_with(&rd_params_s::delta, 0.01f))}, 1},
      {"elongation", {}, {change_at(3, shape_with(&rd_params_s::elongation, 1.2f))}, 1},
      {"follow edges", {}, {change_at(3, shape_with(&rd_params_s::follow_edges, 0.2f))}, 1},
      {"back to full following from a mixed start",
       mixed,
       {change_at(3, shape_with(&rd_params_s::follow_edges, 1.0f, mixed))},
       1},
      {"several changes, the same shape again and an invalid one (neither recorded)",
       {},
       {change_at(2, many), change_at(3, many), change_at(4, invalid), change_at(5, mixed)},
       2},
      {"a restart after changes keeps one at the restart",
       {},
       {change_at(2, many), change_at(4, mixed), restart_at(5),
        change_at(6, shape_with(&rd_params_s::tone_gamma, 0.6f, mixed))},
       2},
      {"a change at the step of a restart", {}, {restart_at(3), change_at(3, many)}, 1},
      {"back to the start before a restart",
       {},
       {change_at(2, many), change_at(4, {}), restart_at(5)},
       0},
  };
  image_s* picture = test_picture(64, 48);
  const int32_t steps = 9;
  for (int threads : {1, 2}) {
    for (const live_case& c : cases) {
      task_set_thread_count(threads);
      rd_s* unchanged = live_session(picture, 21, c.start, {}, steps);
      rd_s* live = live_session(picture, 21, c.start, c.events, steps);
      ASSERT_NE(unchanged, nullptr) << c.what;
      ASSERT_NE(live, nullptr) << c.what;
      const std::vector<uint32_t> shown = live_display_words(live);
      EXPECT_GT(differing(shown, live_display_words(unchanged)), 0u)
          << c.what << ": the change shows";
      EXPECT_EQ(rd_shown_recipe(live).changes, c.recorded) << c.what;
      EXPECT_EQ(rd_shown_changes(live).size(), (size_t)c.recorded) << c.what;
      const rd_options_s replay = live_replay_options(live);
      rd_free(unchanged);
      rd_free(live);

      task_set_thread_count(3 - threads);
      rd_s* again = rd_new_with(picture, replay);
      ASSERT_NE(again, nullptr) << c.what;
      ASSERT_TRUE(live_run_to(again, replay.step_limit)) << c.what;
      EXPECT_EQ(differing(live_display_words(again), shown), 0u)
          << c.what << ": pixels the replay grew otherwise, live run on " << threads
          << " pool threads";
      EXPECT_EQ(rd_shown_changes(again), replay.changes) << c.what;
      rd_free(again);
    }
  }
  task_set_thread_count(task_thread_count());
  image_release(picture);
}

// A replay whose changes it cannot carry out, or whose shape is not valid, is not made.
TEST(RdSession, ReplayOfUnsoundChangesIsRefused) {
  const rd_params_s size9 = shape_with(&rd_params_s::size_highlights, 9.0f);
  const rd_params_s nan_delta = shape_with(&rd_params_s::delta, std::nanf(""));
  struct refused_s {
    const char* what;
    rd_params_s params;
    std::vector<rd_change_s> changes;
  } cases[] = {
      {"steps out of order", {}, {{5, size9}, {3, {}}}},
      {"two at one step", {}, {{4, size9}, {4, {}}}},
      {"a step before the start", {}, {{-1, size9}}},
      {"a change that is not valid", {}, {{2, size9}, {6, nan_delta}}},
      {"a start that is not valid", shape_with(&rd_params_s::elongation, 0.0f), {}},
  };
  image_s* picture = test_picture(32, 24);
  for (const refused_s& c : cases) {
    rd_options_s options;
    options.seeded = true;
    options.step_limit = 8;
    options.params = c.params;
    options.changes = c.changes;
    EXPECT_EQ(rd_new_with(picture, options), nullptr) << c.what;
  }
  EXPECT_EQ(picture->refs, 1) << "a refused session keeps no reference";
  image_release(picture);
}
