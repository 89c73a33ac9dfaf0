// The settings procedure without GIMP: every pattern setting has its parameter, GIMP's values
// become the settings `vornix grow` would take (a preset as the base, values at their
// defaults leaving it alone, refusals naming the parameter), the stored run reads back
// exactly and anything else falls back, and a repeat of a stored run gives its pixels again.
#include "gimp/gimp_pattern.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "image/image.h"
#include "support/compare.h"
#include "support/pictures.h"
#include "support/temp_folder.h"

#include "render/render_params.h"

namespace {

// A call with every setting at its default, as a script passing the defaults makes it.
gimp_pattern_call_s default_call() {
  // values is matched to gimp_pattern_params() by position, so one value is pushed for each
  // parameter in that order. Keys without a line below keep what a new gimp_pattern_value_s holds;
  // a parameter whose default is something else needs a line here, or the call no longer means
  // "all defaults".
  gimp_pattern_call_s call;
  const settings_s d = settings_defaults();
  for (const gimp_pattern_param_s& p : gimp_pattern_params()) {
    gimp_pattern_value_s v;
    // A std::string, so that the comparisons below look at the text and not at pointers.
    const std::string key = p.key;
    if (key == "size-highlights") v.number = d.size_highlights;
    if (key == "size-shadows") v.number = d.size_shadows;
    if (key == "tone-gamma") v.number = d.tone_gamma;
    if (key == "ratio") v.number = d.ratio;
    if (key == "balance") v.number = d.balance;
    if (key == "speed") v.number = d.speed;
    if (key == "elongation") v.number = d.elongation;
    if (key == "follow-edges") v.number = d.follow_edges;
    if (key == "threshold") v.number = d.threshold;
    if (key == "softness") v.number = d.softness;
    if (key == "opacity") v.number = d.opacity;
    if (key == "light-colour") v.rgba[0] = v.rgba[1] = v.rgba[2] = 1.0;
    call.values.push_back(v);
  }
  return call;
}

// Finds the value by the position of its key and returns a reference into the call, which stays
// valid as long as the vector is not resized.
gimp_pattern_value_s& value_of(gimp_pattern_call_s* call, const std::string& key) {
  const std::vector<gimp_pattern_param_s>& params = gimp_pattern_params();
  for (size_t i = 0; i < params.size(); ++i)
    if (params[i].key == key) return call->values[i];
  // The failure is not fatal, and the function still owes its caller a reference. The static
  // stand-by takes the write, and the call itself stays unchanged.
  ADD_FAILURE() << "no parameter " << key;
  static gimp_pattern_value_s none;
  return none;
}

// Presets by name are looked up in the user's folder first: the tests' own, empty.
class GimpPattern : public ::testing::Test {
 protected:
  // Runs before each test body. The fatal assertion keeps the body from running when there is no
  // folder to point the variable at.
  void SetUp() override {
    ASSERT_FALSE(folder.path.empty()) << folder.error;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied at once, because the pointer from getenv may no longer hold after the setenv below.
    saved = old ? old : "";
    // Tells a variable that was unset from one that was set but empty, so that TearDown can bring
    // back either state.
    had = old != nullptr;
    setenv("XDG_CONFIG_HOME", folder.path.string().c_str(), 1);
  }
  void TearDown() override {
    if (had)
      setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
      unsetenv("XDG_CONFIG_HOME");
  }
  // gtest builds a new fixture object for each test, so each one gets its own folder, made before
  // SetUp runs.
  test_temp_folder_s folder{"vornix-gimp-pattern"};
  std::string saved;
  bool had = false;
};

// The two lists are compared whole, so the order counts as well as the names. Options marked lines
// are left out, and the seed is left out because the call carries it in a field of its own.
TEST_F(GimpPattern, EveryPatternSettingButTheSeedHasOneParameter) {
  std::vector<std::string> settings, params;
  for (const settings_option_s& o : settings_options())
    if (!o.lines && std::string(o.key) != "seed") settings.push_back(o.key);
  for (const gimp_pattern_param_s& p : gimp_pattern_params()) {
    params.push_back(p.key);
    EXPECT_NE(p.blurb.find("default"), std::string::npos) << p.key << ": " << p.blurb;
  }
  EXPECT_EQ(params, settings);
}

TEST_F(GimpPattern, ValuesBecomeTheSettingsOverThePresetWhereTheyDifferFromTheDefault) {
  // The zebra preset written out by hand. The cases compare the preset found by name with it, so a
  // change to that preset has to be made here too.
  settings_s zebra = settings_defaults();
  settings_set(&zebra, "size-highlights", "16", nullptr);
  settings_set(&zebra, "size-shadows", "16", nullptr);
  settings_set(&zebra, "elongation", "4", nullptr);
  settings_set(&zebra, "softness", "0", nullptr);

  struct case_s {
    const char* what;
    const char* preset;
    int32_t seed;
    void (*change)(gimp_pattern_call_s*);
    // Takes its argument by value, so a case can change its zebra without touching the one the
    // next case gets.
    settings_s (*want)(settings_s zebra);
  } cases[] = {
      {"all defaults", "", -1, [](gimp_pattern_call_s*) {},
       [](settings_s) { return settings_defaults(); }},
      {"a preset alone", "zebra", -1, [](gimp_pattern_call_s*) {}, [](settings_s z) { return z; }},
      {"a value over the preset", "zebra", 7,
       [](gimp_pattern_call_s* c) { value_of(c, "ratio").number = 2.5; },
       [](settings_s z) {
         z.ratio = 2.5f;
         z.seed = 7u;
         return z;
       }},
      {"a value at its default keeps the preset's", "zebra", -1,
       [](gimp_pattern_call_s* c) { value_of(c, "softness").number = 100.0; },
       [](settings_s z) { return z; }},
      {"each kind", "", 0,
       [](gimp_pattern_call_s* c) {
         // As a double 0.07 is not the float nearest to it, so the wanted value below is set from
         // the text to get the same rounding.
         value_of(c, "speed").number = 0.07;  // rounded to the float `--speed 0.07` gives
         value_of(c, "invert").whole = 1;
         value_of(c, "colours").whole = 1;
         gimp_pattern_value_s& dark = value_of(c, "dark-colour");
         dark.rgba[0] = 1.0;
         dark.rgba[1] = 0.5;
         dark.rgba[3] = 0.25;
         value_of(c, "gradient").text = "0:#102030,0.5:#ff8000,1:#ffffff";
       },
       [](settings_s) {
         settings_s s = settings_defaults();
         settings_set(&s, "speed", "0.07", nullptr);
         s.invert = true;
         s.colors = SETTINGS_COLORS_GRADIENT;
         // Worked out, 0.25 * 255 = 63.75 rounds to 64, which is 0x40, and 0.5 * 255 = 127.5
         // rounds to 128, which is 0x80. Red is full, blue was not set and is 0, and alpha goes in
         // the top byte.
         s.dark = 0x40FF8000u;  // GIMP's rounding of 0.5 and 0.25 to bytes
         settings_set(&s, "gradient", "0:#102030,0.5:#ff8000,1:#ffffff", nullptr);
         // Zero is a real seed and has to arrive as one; only -1 leaves the seed of the base as it
         // is.
         s.seed = 0u;
         return s;
       }},
  };
  // In the softness case the value 100 is the default, so it counts as not given and zebra's 0
  // must survive. A caller cannot use a default value to override a preset.
  for (const case_s& c : cases) {
    gimp_pattern_call_s call = default_call();
    call.preset = c.preset;
    call.seed = c.seed;
    c.change(&call);
    settings_s got;
    std::string why;
    ASSERT_TRUE(gimp_pattern_settings(call, &got, &why)) << c.what << ": " << why;
    EXPECT_TRUE(got == c.want(zebra)) << c.what << ": " << settings_to_json(got);
  }
}

TEST_F(GimpPattern, APresetFilesSeedIsKeptUnlessTheCallGivesOne) {
  const std::string file = (folder.path / "mine.json").string();
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the preset is read.
  std::ofstream(file) << R"({"version": 1, "ratio": 3, "seed": 42})";
  // With -1 the file's 42 stays; with 5 the call wins.
  for (const auto& [seed, want] : {std::pair{-1, 42u}, std::pair{5, 5u}}) {
    gimp_pattern_call_s call = default_call();
    call.preset = file;
    call.seed = seed;
    settings_s got;
    std::string why;
    ASSERT_TRUE(gimp_pattern_settings(call, &got, &why)) << why;
    // The call's ratio is at its default, so the file's 3 has to come through.
    EXPECT_EQ(got.ratio, 3.0f);
    EXPECT_EQ(got.seed, std::optional<uint32_t>(want)) << "seed " << seed;
  }
}

// The expected texts are fragments searched for in the message, so the wording around them may
// change. The last row drops one value, which leaves the list shorter than the parameters and must
// be refused rather than matched up by position.
TEST_F(GimpPattern, RefusedValuesNameTheParameterAndWhatItTakes) {
  struct refused_s {
    void (*change)(gimp_pattern_call_s*);
    const char* message;
  } cases[] = {
      {[](gimp_pattern_call_s* c) { value_of(c, "ratio").number = 9.0; },
       "ratio 9 is out of range"},
      {[](gimp_pattern_call_s* c) { value_of(c, "invert").whole = 2; },
       "invert must be 0 (FALSE) or 1 (TRUE), not 2"},
      {[](gimp_pattern_call_s* c) { value_of(c, "colours").whole = 3; },
       "colours must be 0 (two colours), 1 (the gradient) or 2 (the picture's colours), not 3"},
      {[](gimp_pattern_call_s* c) { value_of(c, "gradient").text = "black"; },
       "gradient 'black' is no list of stops"},
      {[](gimp_pattern_call_s* c) { c->preset = "no-such-preset"; }, "preset: "},
      {[](gimp_pattern_call_s* c) { c->steps = 0; }, "steps must be 1 to 1000000000, not 0"},
      {[](gimp_pattern_call_s* c) { c->seed = -2; }, "seed must be -1"},
      {[](gimp_pattern_call_s* c) { c->frames = 1; }, "frames must be 0 (the result on the layer)"},
      {[](gimp_pattern_call_s* c) { c->frames = 10001; }, "2 to 10000 (the growth as layers)"},
      {[](gimp_pattern_call_s* c) { c->values.pop_back(); }, "settings' values"},
  };
  for (const refused_s& c : cases) {
    gimp_pattern_call_s call = default_call();
    c.change(&call);
    settings_s got = settings_defaults();
    // A ratio that is not the default, so that a refusal which resets or partly fills the settings
    // shows up below.
    got.ratio = 2.25f;
    std::string why;
    EXPECT_FALSE(gimp_pattern_settings(call, &got, &why)) << c.message;
    EXPECT_NE(why.find(c.message), std::string::npos) << "wanted " << c.message << ", got " << why;
    EXPECT_EQ(got.ratio, 2.25f) << "a refused call leaves the settings alone";
  }
}

// A run with all parts in use: settings, recipe and two shape changes. The refusal test edits the
// text of this run by searching for pieces such as "steps 37" and ";9:0=27.3", so numbers changed
// here must be changed there as well.
gimp_pattern_last_s accepted_run() {
  gimp_pattern_last_s last;
  settings_set(&last.settings, "colours", "gradient", nullptr);
  settings_set(&last.settings, "opacity", "62.5", nullptr);
  last.settings.seed = 2000000000u;
  last.steps = 37;
  last.max_side = 1024;
  last.accepted = true;
  last.recipe.seed = 2000000000u;
  last.recipe.steps = 37;
  last.recipe.restarts = 1;
  last.recipe.restart_step = 5;
  last.recipe.params = render_params_from(last.settings);
  last.recipe.params.delta = 0.1f / 3.0f;  // not a short decimal: kept by its bits
  rd_params_s wider = last.recipe.params;
  wider.size_highlights = 27.3f;
  // The steps must rise and stay within the recipe's 37. The second entry returns to the starting
  // shape, so the run is wider only from step 9 to step 20.
  last.changes = {{9, wider}, {20, last.recipe.params}};
  // Has to agree with the number of entries in changes.
  last.recipe.changes = 2;
  return last;
}

// Compares field by field. A field added to the stored run must be added here, or its loss in the
// text would go unnoticed.
bool same_last(const gimp_pattern_last_s& a, const gimp_pattern_last_s& b) {
  return a.settings == b.settings && a.steps == b.steps && a.max_side == b.max_side &&
         a.frames == b.frames && a.accepted == b.accepted && a.recipe.seed == b.recipe.seed &&
         a.recipe.steps == b.recipe.steps && a.recipe.restarts == b.recipe.restarts &&
         a.recipe.restart_step == b.recipe.restart_step && a.recipe.params == b.recipe.params &&
         a.recipe.changes == b.recipe.changes && a.changes == b.changes;
}

TEST_F(GimpPattern, AStoredRunReadsBackExactly) {
  gimp_pattern_last_s plain;
  plain.settings.ratio = 2.75f;
  plain.steps = 12;
  plain.max_side = 0;
  plain.frames = 30;
  // Three shapes of record: an accepted run with its recipe, a plain one with frames and the full
  // size, and one left at its defaults.
  for (const gimp_pattern_last_s& last : {accepted_run(), plain, gimp_pattern_last_s{}}) {
    std::string text;
    ASSERT_TRUE(gimp_pattern_last_text(last, &text));
    gimp_pattern_last_s read;
    // None of the runs has -9 steps, so a reader that reports success without filling in the steps
    // is caught.
    read.steps = -9;
    ASSERT_TRUE(gimp_pattern_last_read(text, &read)) << text;
    EXPECT_TRUE(same_last(read, last)) << text;
  }
}

// Each text but the first and the old record starts from a good one, so the single edit is what
// has to cause the refusal.
TEST_F(GimpPattern, AnythingButAStoredRunOfThisVersionIsRefusedAndChangesNothing) {
  std::string good;
  ASSERT_TRUE(gimp_pattern_last_text(accepted_run(), &good));
  // Changes the first match only. A piece that is not found fails the test, since the unedited
  // good text would otherwise be tried as a bad one.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = good;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
  };
  // The old record is built with an explicit length because it contains zero bytes, at which a
  // plain C string would end. Turning ";20:" into ";9:" gives two changes at step 9, so equal
  // steps are refused too. The row without a history joins the text before that line to the text
  // from its closing line break; the + 1 skips the break that opens the match. The last row is
  // only padded with spaces, and length alone must refuse it.
  const struct bad_s {
    const char* what;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"the earlier version", replaced("vornix-gimp-last 2", "vornix-gimp-last 1")},
      {"the old procedure's record", std::string("\0\0\0\0\xc8\0\0\0", 8)},
      {"cut before the settings", good.substr(0, good.find("settings\n"))},
      {"cut inside the settings", good.substr(0, good.size() - 5)},
      {"steps out of range", replaced("steps 37\n", "steps 0\n")},
      {"frames out of range", replaced("max-side 1024\n", "max-side 1024\nframes 1\n")},
      {"a word too many", replaced("max-side 1024\n", "max-side 1024 7\n")},
      {"an unknown line", replaced("max-side 1024\n", "max-side 1024\nspeed 3\n")},
      {"changes out of order", replaced(";20:", ";9:")},
      {"a change past the steps", replaced(";20:", ";38:")},
      {"a history without a recipe", replaced("recipe ", "history ")},
      {"a recipe without its history",
       good.substr(0, good.find("\nhistory ")) +
           good.substr(good.find('\n', good.find("\nhistory ") + 1))},
      {"a history twice", replaced("\nhistory ", "\nhistory 1;20,0,1,2,0,0.04,2,1\nhistory ")},
      {"a number cut", replaced(";9:0=27.3", ";9:0=")},
      {"params that are not valid", replaced(";9:0=27.3", ";9:0=27.3,2=-1")},
      {"settings out of range", replaced("\"opacity\": 62.5", "\"opacity\": 162.5")},
      {"too long", good + std::string(GIMP_PATTERN_TEXT_MAX, ' ')},
  };
  for (const bad_s& c : cases) {
    gimp_pattern_last_s last;
    // A marker that no row contains, to show that a refused text leaves the caller's run as it
    // was.
    last.steps = 77;
    EXPECT_FALSE(gimp_pattern_last_read(c.text, &last)) << c.what;
    EXPECT_EQ(last.steps, 77) << c.what;
  }
}

TEST_F(GimpPattern, TooManyChangesToKeepAreSaidNotCut) {
  gimp_pattern_last_s last = accepted_run();
  // One entry over the limit. The writer must return false, because a shortened history would
  // later grow a different pattern from the run it claims to repeat.
  last.changes.resize(GIMP_PATTERN_CHANGES_MAX + 1);
  std::string text;
  EXPECT_FALSE(gimp_pattern_last_text(last, &text));
}

// Diagonal bands of changing brightness: edges for the flow to follow.
image_s* bands(int w, int h) {
  // Each row moves the bands by two pixels, so three rows down equals six pixels across: (0, 3)
  // and (6, 0) both give 1 and are 210.
  return test_picture(
      w, h, [](int x, int y) { return test_grey((x + 2 * y) / 6 % 2 ? 210 : 40 + x % 50); });
}

// Renders a stored run on a picture built anew each time, so two calls differ only in the run they
// are given.
std::vector<uint32_t> render_words(const gimp_pattern_last_s& last) {
  image_s* picture = bands(60, 40);
  gimp_job_outcome_s outcome = gimp_pattern_render(picture, last, nullptr, nullptr);
  EXPECT_EQ(picture->refs, 1) << "the render borrows the picture";
  image_release(picture);
  EXPECT_EQ(outcome.status, GIMP_JOB_DONE) << outcome.message;
  EXPECT_TRUE(test_size_is(outcome.picture, 60, 40));
  return test_take_words(outcome.picture);
}

TEST_F(GimpPattern, ARepeatGrowsTheStoredRunsPixelsAgain) {
  // accepted is not set here, so this run grows from its settings, seed and steps rather than from
  // a recipe.
  gimp_pattern_last_s coloured;
  settings_set(&coloured.settings, "colours", "gradient", nullptr);
  settings_set(&coloured.settings, "gradient", "0:#200000,1:#00ff80", nullptr);
  coloured.settings.seed = 3u;
  coloured.steps = 6;
  const std::vector<uint32_t> first = render_words(coloured);
  EXPECT_EQ(render_words(coloured), first);
  // Multiplying the low byte by 0x010101 repeats it in all three colours, which is what a grey
  // pixel would hold. The dark end 0x200000 has a low byte of 0, so its grey would be 0 and the
  // two differ.
  EXPECT_NE(first[0] & 0xFFFFFF, (first[0] & 0xFF) * 0x010101u) << "the colours went on";

  // After OK the recipe decides, not the settings' steps and shape: a shape change on the
  // way gives another pattern than the same run without it.
  gimp_pattern_last_s accepted = coloured;
  accepted.accepted = true;
  accepted.recipe.seed = 3;
  accepted.recipe.steps = 6;
  accepted.recipe.params = render_params_from(coloured.settings);
  // A decoy: if this count were used, the run would stop after 1 step instead of the recipe's 6
  // and the pixels would not match.
  accepted.steps = 1;
  EXPECT_EQ(render_words(accepted), first);
  rd_params_s coarse = accepted.recipe.params;
  coarse.size_highlights = 35.0f;
  // Step 2 lies inside the 6 steps, so the coarser shape has steps left in which to alter the
  // pattern.
  accepted.changes = {{2, coarse}};
  EXPECT_NE(render_words(accepted), first);
}

}  // namespace

namespace {

// steps and words get one entry per frame, in the order heard. refuse_second is set by the test
// before the run and makes the hook stop it.
struct heard_frames_s {
  std::vector<int32_t> steps;
  std::vector<std::vector<uint32_t>> words;
  uint32_t count = 0;
  bool refuse_second = false;
};

bool hear_frame(void* user, image_s* frame, uint32_t index, uint32_t count, int32_t step) {
  auto* h = static_cast<heard_frames_s*>(user);
  // Checked before the push, when the size equals the number of frames already heard: indexes must
  // start at 0 and skip none.
  EXPECT_EQ(index, h->steps.size());
  h->count = count;
  h->steps.push_back(step);
  const uint32_t* p = image_lock(frame);
  // The pixels are copied while the frame is locked, so the test can compare them after the run.
  // Widening to size_t first keeps the product from being worked out in 32 bits.
  h->words.emplace_back(p, p + size_t(image_width(frame)) * image_height(frame));
  image_unlock(frame, false);
  // The second frame is recorded before it is refused, so a stopped run leaves two entries.
  return !(h->refuse_second && index == 1);
}

// Six steps over three frames put a frame at every second step, 2, 4 and 6, with the last one on
// the final step.
TEST_F(GimpPattern, TheGrowthAsFramesSpreadsThemOverTheStepsAtThePicturesSize) {
  gimp_pattern_last_s last;
  settings_set(&last.settings, "colours", "gradient", nullptr);
  last.settings.seed = 3u;
  last.steps = 6;
  last.frames = 3;
  // Reduced to 30 x 20 while it grows: the frames come back at the picture's 60 x 40.
  last.max_side = 30;
  image_s* picture = bands(60, 40);
  heard_frames_s heard;
  gimp_job_outcome_s outcome =
      gimp_pattern_render_frames(picture, last, hear_frame, &heard, "stopped", nullptr, nullptr);
  EXPECT_EQ(outcome.status, GIMP_JOB_DONE) << outcome.message;
  // The frames go out through the hook alone, so a finished run has no picture of its own to
  // release.
  EXPECT_EQ(outcome.picture, nullptr);
  EXPECT_EQ(heard.steps, (std::vector<int32_t>{2, 4, 6}));
  EXPECT_EQ(heard.count, 3u);
  for (const auto& words : heard.words) EXPECT_EQ(words.size(), 60u * 40u);
  EXPECT_NE(heard.words[0], heard.words[2]) << "the pattern grew between the frames";

  // Not reduced, the last frame is the still result of the same run.
  last.max_side = 0;
  // Must be emptied before another run, or the index check in hear_frame would compare the new 0
  // with the 3 frames already held.
  heard = {};
  gimp_pattern_render_frames(picture, last, hear_frame, &heard, "stopped", nullptr, nullptr);
  image_release(picture);
  // Fatal, because the next line reads the third entry. The picture is released before it, so
  // leaving here does not leak it.
  ASSERT_EQ(heard.words.size(), 3u);
  // render_words builds the same 60 by 40 bands itself and ignores the frame count, which makes it
  // the still result to compare with.
  EXPECT_EQ(heard.words[2], render_words(last));

  heard = {};
  // Set after the reset above, which puts it back to false.
  heard.refuse_second = true;
  picture = bands(60, 40);
  outcome =
      gimp_pattern_render_frames(picture, last, hear_frame, &heard, "stopped", nullptr, nullptr);
  // A run stopped half way must give back the reference it may have taken, just like a finished
  // one.
  EXPECT_EQ(picture->refs, 1);
  image_release(picture);
  EXPECT_EQ(outcome.status, GIMP_JOB_FAILED);
  // The text handed to the run beside the hook, returned unchanged as the reason for the failure.
  EXPECT_EQ(outcome.message, "stopped");
  EXPECT_EQ(heard.steps.size(), 2u) << "no frame after the hook said stop";
}

}  // namespace
