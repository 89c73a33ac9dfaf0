// Every selector of the real module driven by the host side: blocks and their result codes,
// the memory reservation, the rectangles, exceptions from host procedures, and the log.
#include <cstring>
#include <regex>
#include <stdexcept>

#include <gtest/gtest.h>

#include "plugin/resources.h"
#include "support/host_fixture.h"

namespace {

// Host procedures that fail or throw, swapped into a host's tables by the tests.
pi_handle (*real_new)(int32_t) = nullptr;
// Like real_new, this starts out null and has to be filled from the host's table before the
// selective fake that forwards to it is swapped in.
void* (*real_lock)(pi_handle, uint8_t) = nullptr;

pi_handle new_fails(int32_t) { return nullptr; }
// Refuses exactly 96 bytes, the size the first test checks for the data block, and passes other
// sizes on to real_new, so the parameter block still gets made.
pi_handle new_fails_for_data(int32_t size) { return size == 96 ? nullptr : real_new(size); }
void* lock_fails(pi_handle, uint8_t) { return nullptr; }
// A handle carries no name, so the data block is recognised by the size of the bytes behind it.
// The handle is dereferenced, so this fake needs blocks that already exist.
void* lock_fails_for_data(pi_handle h, uint8_t high) {
  return reinterpret_cast<editor_handle_s*>(h)->bytes.size() == 96 ? nullptr : real_lock(h, high);
}

// The module cannot name this type, so only a handler for one of its bases, or for everything, can
// stop it at the module's edge.
struct host_failure : std::runtime_error {
  host_failure() : std::runtime_error("host procedure failed") {}
};
// The throwing procedures have the same signatures as the table entries they replace, so they can
// be assigned without a cast.
pi_handle new_throws(int32_t) { throw host_failure(); }
void* lock_throws(pi_handle, uint8_t) { throw host_failure(); }
void unlock_throws(pi_handle) { throw host_failure(); }
pi_err advance_throws() { throw host_failure(); }
pi_suite_err acquire_throws(const char*, int32_t, const void**) { throw host_failure(); }
pi_write_token open_write_throws() { throw host_failure(); }
void progress_throws(int32_t, int32_t) { throw host_failure(); }

// Tests that need an untouched host free host_ and store a new one in the same member. Both
// helpers therefore read host_ on each call, and a handle taken before such a change must not be
// used after it.
class Selectors : public HostTest {
 protected:
  int16_t call(int16_t selector) { return editor_call(host_, selector); }
  pi_handle data_handle() const { return data_block_of(host_); }
};

}  // namespace

TEST_F(Selectors, ParametersCreatesBothBlocksWithDefaultsAndHandsThemBackUnlocked) {
  EXPECT_EQ(call(PI_SELECTOR_PARAMETERS), noErr);
  ASSERT_NE(pi_handle(host_->record.parameters), nullptr);
  ASSERT_NE(editor_data_slot(host_), 0);
  ASSERT_NE(data_handle(), nullptr);
  auto* params_handle = reinterpret_cast<editor_handle_s*>(host_->record.parameters);
  auto* data = reinterpret_cast<editor_handle_s*>(data_handle());
  // The expected size comes from a block built out of a default params_s, so it follows the
  // layout. The 96 below is a fixed number, and the two size-selective fakes depend on it.
  EXPECT_EQ(params_handle->bytes.size(), params_block(params_s{}).size());
  EXPECT_EQ(data->bytes.size(), 96u);
  // Zero after the call means that the locks taken while the defaults were written have been given
  // back.
  EXPECT_EQ(editor_locks(host_, host_->record.parameters), 0);
  EXPECT_EQ(editor_locks(host_, data_handle()), 0);
  const params_s* p = params_of(host_);
  EXPECT_EQ(p->percent, 50);
  EXPECT_EQ(p->disposition, 1);
  EXPECT_FALSE(p->ignore_selection);

  // Called again, the blocks are kept (and the defaults set again).
  pi_handle kept = host_->record.parameters;
  // 7 differs from the default, so reading 50 after the second call proves that the defaults were
  // written again and not merely left in place.
  put_percent(host_, 7);
  EXPECT_EQ(call(PI_SELECTOR_PARAMETERS), noErr);
  EXPECT_EQ(pi_handle(host_->record.parameters), kept);
  EXPECT_EQ(params_of(host_)->percent, 50);
  // Still the two handles of the first call: a second allocation would show here even if the
  // record went on pointing at the old block.
  EXPECT_EQ(host_->handles.size(), 2u);
}

TEST_F(Selectors, PrepareMakesMissingBlocksButKeepsExistingValues) {
  EXPECT_EQ(call(PI_SELECTOR_PREPARE), noErr);
  ASSERT_NE(params_of(host_), nullptr);
  EXPECT_EQ(params_of(host_)->percent, 50);
  // 12 has to survive the second prepare. This is the difference from parameters, which would put
  // 50 back.
  put_percent(host_, 12);
  EXPECT_EQ(call(PI_SELECTOR_PREPARE), noErr);
  EXPECT_EQ(params_of(host_)->percent, 12);
  EXPECT_EQ(editor_locks(host_, host_->record.parameters), 0);
  EXPECT_EQ(editor_locks(host_, data_handle()), 0);
}

TEST_F(Selectors, BlockCreationFailureIsMemFullAndNothingIsLocked) {
  for (int16_t selector : {PI_SELECTOR_PARAMETERS, PI_SELECTOR_PREPARE}) {
    SCOPED_TRACE(selector);
    // Each selector and each kind of failure gets a new host, because blocks left by an earlier
    // round would be kept and the failing newProc would not be put to the test.
    editor_free(host_);
    host_ = make_host();
    host_->handle_procs.newProc = new_fails;
    EXPECT_EQ(call(selector), memFullErr);
    EXPECT_EQ(pi_handle(host_->record.parameters), nullptr);
    EXPECT_EQ(editor_data_slot(host_), 0);

    // Only the data block failing: the parameter block is made but not initialised.
    editor_free(host_);
    host_ = make_host();
    // The original has to be read before the fake takes its place. Read afterwards, real_new would
    // point at new_fails_for_data, which would then call itself without end.
    real_new = host_->handle_procs.newProc;
    host_->handle_procs.newProc = new_fails_for_data;
    EXPECT_EQ(call(selector), memFullErr);
    // The assert ends the test here if there is no block, since the next line dereferences it.
    ASSERT_NE(block_of(host_), nullptr);
    // A first byte of 0 is taken as the sign that no defaults were written: both blocks must exist
    // before the parameter block is filled.
    EXPECT_EQ(block_of(host_)->at(0), 0) << "initialised although creation failed";
    EXPECT_EQ(editor_locks(host_, host_->record.parameters), 0);
  }
}

TEST_F(Selectors, LockFailureIsMemFull) {
  // The blocks are made with the real procedures first, so the memFullErr results below come from
  // locking and not from creation.
  ASSERT_EQ(call(PI_SELECTOR_PARAMETERS), noErr);
  real_lock = host_->handle_procs.lockProc;
  host_->handle_procs.lockProc = lock_fails;
  for (int16_t selector :
       {PI_SELECTOR_PARAMETERS, PI_SELECTOR_PREPARE, PI_SELECTOR_START, PI_SELECTOR_FINISH}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(call(selector), memFullErr);
  }
  // The result code alone would not show whether start did any work before it failed, so the
  // host's count of advance calls is checked too.
  EXPECT_EQ(host_->advance_calls, 0) << "start went on without its blocks";

  // Only the data block failing: start and finish still stop, and the parameter block that
  // was locked is handed back.
  host_->handle_procs.lockProc = lock_fails_for_data;
  // The batch script lets start render without a window, so a start that went on past the failed
  // lock would show up in advance_calls.
  editor_descriptor_s script = batch_script();
  editor_set_script(host_, &script);
  for (int16_t selector : {PI_SELECTOR_START, PI_SELECTOR_FINISH}) {
    SCOPED_TRACE(selector);
    EXPECT_EQ(call(selector), memFullErr);
    // lock_fails_for_data really locks the parameter block through real_lock, so the count is 0
    // only if the error path unlocks it again.
    EXPECT_EQ(editor_locks(host_, host_->record.parameters), 0);
  }
  EXPECT_EQ(host_->advance_calls, 0) << "start went on without its data block";
  EXPECT_TRUE(host_->registry.entries.empty()) << "finish went on without its data block";
}

TEST_F(Selectors, MissingBlockAtLockTimeIsBadParameters) {
  // Start and finish never create blocks: a host that skipped prepare gets -30100.
  for (int16_t selector : {PI_SELECTOR_START, PI_SELECTOR_FINISH}) {
    SCOPED_TRACE(selector);
    // Nothing in this test has made the blocks yet. A missing block gives a different code from a
    // block that exists but cannot be locked, which is memFullErr in the test above.
    EXPECT_EQ(call(selector), filterBadParameters);
  }
  ASSERT_EQ(call(PI_SELECTOR_PARAMETERS), noErr);
  const int64_t slot = editor_data_slot(host_);
  // The blocks are taken away one at a time: first the data block by zeroing its slot, then the
  // parameter block. Each value is put back afterwards, so each check misses exactly one block and
  // the host ends with the handles it started with.
  editor_set_data_slot(host_, 0);
  EXPECT_EQ(call(PI_SELECTOR_START), filterBadParameters);
  editor_set_data_slot(host_, slot);
  pi_handle params = host_->record.parameters;
  host_->record.parameters = nullptr;
  EXPECT_EQ(call(PI_SELECTOR_FINISH), filterBadParameters);
  host_->record.parameters = params;
  EXPECT_EQ(host_->advance_calls, 0);
  EXPECT_TRUE(host_->registry.entries.empty()) << "finish wrote without its block";
}

// A tile is the picture's size with each side capped at 256, and the expected value is the smaller
// of the offer and the need. With 100 × 50, 3 planes and a mask the need is 100 × 50 × 4 × 2 =
// 40000, so an offer of 1000000 drops to 40000 while an offer of 30000 would stay.
TEST_F(Selectors, PrepareLowersTheReservationToTwoTilesOfEveryPlane) {
  struct case_s {
    int32_t w, h;
    int16_t planes;
    bool mask;
    int32_t offered, expected;
  };
  const case_s cases[] = {
      {100, 50, 4, false, 1000000, 40000},      // 100 × 50 × 4 × 2
      {100, 50, 4, false, 30000, 30000},        // less than needed: left alone
      {100, 50, 4, false, 40000, 40000},        // equal: left alone
      {100, 50, 3, true, 1000000, 40000},       // a mask counts as one more plane
      {1000, 700, 4, false, 10000000, 524288},  // 256 × 256 × 4 × 2
      {1000, 10, 3, false, 10000000, 15360},    // 256 × 10 × 3 × 2
  };
  // A single byte is far less than a mask plane for these pictures, so the cases rely on prepare
  // looking only at whether maskData is set.
  static uint8_t mask_byte = 255;
  for (const case_s& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " planes " << c.planes << " mask "
                                    << c.mask << " offered " << c.offered);
    std::vector<uint8_t> pixels(size_t(c.w) * size_t(c.h) * size_t(c.planes), 0);
    editor_set_document(host_, c.w, c.h, c.planes, pixels.data());
    host_->record.maskData = c.mask ? &mask_byte : nullptr;
    host_->record.maxSpace = c.offered;
    // A start value other than 0, so the 0 checked below must have been written by prepare.
    host_->record.bufferSpace = 1234;
    EXPECT_EQ(call(PI_SELECTOR_PREPARE), noErr);
    EXPECT_EQ(host_->record.maxSpace, c.expected);
    EXPECT_EQ(host_->record.bufferSpace, 0);
  }
  host_->record.maskData = nullptr;
}

TEST_F(Selectors, ContinueEmptiesTheRectanglesInUse) {
  for (bool big : {true, false}) {
    SCOPED_TRACE(big ? "32-bit rectangles" : "16-bit rectangles");
    editor_options_s options;
    // The behaviour decides which set of rectangles the module uses. It is set before make_host
    // because the host is built from these options.
    options.behaviour = big ? 0 : EDITOR_HOST_NO_BIG_DOCUMENT;
    editor_free(host_);
    host_ = make_host(options);
    set_document(host_, 20, 10, 4);
    host_->record.haveMask = 1;
    const pi_rect16_s r16 = {1, 2, 3, 4};
    const pi_rect32_s r32 = {1, 2, 3, 4};
    // Both sets start with the same non-zero edges, so the call shows which one it emptied. The
    // third value is the bottom edge, so an untouched outRect still reads 3 there.
    host_->record.inRect = host_->record.outRect = host_->record.maskRect = r16;
    host_->big.inRect32 = host_->big.outRect32 = host_->big.maskRect32 = r32;
    EXPECT_EQ(call(PI_SELECTOR_CONTINUE), noErr);
    const pi_rect32_s zero32 = {0, 0, 0, 0};
    // Each rectangle is compared as a whole, so a single edge left over from {1, 2, 3, 4} fails
    // the test.
    for (const pi_rect32_s& r :
         {editor_in_rect(host_), editor_out_rect(host_), editor_mask_rect(host_)})
      EXPECT_EQ(std::memcmp(&r, &zero32, sizeof r), 0);
    if (big) {
      EXPECT_EQ(host_->big.PluginUsing32BitCoordinates, 1);
      // The 16-bit rectangles are not the ones in use and stay as they were.
      EXPECT_EQ(host_->record.outRect.bottom, 3);
    } else {
      EXPECT_EQ(host_->record.inRect.right, 0);
      EXPECT_EQ(host_->record.maskRect.bottom, 0);
    }
  }
}

TEST_F(Selectors, EverySelectorButAboutAsksForThirtyTwoBitCoordinates) {
  for (int16_t selector : {PI_SELECTOR_PARAMETERS, PI_SELECTOR_PREPARE, PI_SELECTOR_CONTINUE,
                           PI_SELECTOR_FINISH, int16_t(6)}) {
    // The flag stays set after a call, so without this reset a selector that never sets it would
    // pass on the work of the one before.
    host_->big.PluginUsing32BitCoordinates = 0;
    // The result code is not looked at, because only the flag matters here.
    call(selector);
    EXPECT_EQ(host_->big.PluginUsing32BitCoordinates, 1) << "selector " << selector;
  }
}

TEST_F(Selectors, UnknownSelectorsOnlyLogAndUnlock) {
  ASSERT_EQ(call(PI_SELECTOR_PARAMETERS), noErr);
  // Leave a lock behind as a host might; the unknown selector still unlocks once.
  host_->handle_procs.lockProc(host_->record.parameters, 1);
  size_t before = log_lines().size();
  // The log test below shows 1 to 5 as the selectors of a menu run. 6 lies just past them, 42
  // further off, and -3 covers a negative number.
  for (int16_t selector : {int16_t(6), int16_t(42), int16_t(-3)}) {
    SCOPED_TRACE(selector);
    int16_t result = 77;
    // The entry point is called directly and not through call(), so the test can choose the value
    // that result holds beforehand and see that it is still there.
    host_->entry(selector, &host_->record, &host_->data_slot, &result);
    EXPECT_EQ(result, 77) << "the code the host passed in is left alone";
  }
  EXPECT_EQ(editor_locks(host_, host_->record.parameters), 0);
  EXPECT_EQ(params_of(host_)->percent, 50);
  std::vector<std::string> lines = log_lines();
  // An assert, because the lines below index up to before + 2.
  ASSERT_EQ(lines.size(), before + 3);
  // rfind with position 0 tries only the start of the line, so 0 means that the line begins with
  // this text. The blank after the number keeps a selector such as 60 from matching.
  EXPECT_EQ(lines[before].rfind("Selector: 6 ", 0), 0u) << lines[before];
  EXPECT_EQ(lines[before + 2].rfind("Selector: -3 ", 0), 0u) << lines[before + 2];
}

TEST_F(Selectors, AnExceptionFromAHostProcedureBecomesMinusOne) {
  struct case_s {
    const char* what;
    int16_t selector;
    bool prepared;  // parameters called first with the real procedures
    // A plain function pointer, so the lambdas below cannot capture anything. They get the host as
    // an argument, which also suits a host_ that is replaced for every case.
    void (*arm)(editor_s*);
  };
  const case_s cases[] = {
      {"parameters: newProc", PI_SELECTOR_PARAMETERS, false,
       [](editor_s* h) { h->handle_procs.newProc = new_throws; }},
      {"parameters: lockProc", PI_SELECTOR_PARAMETERS, false,
       [](editor_s* h) { h->handle_procs.lockProc = lock_throws; }},
      {"prepare: newProc", PI_SELECTOR_PREPARE, false,
       [](editor_s* h) { h->handle_procs.newProc = new_throws; }},
      {"prepare: lockProc", PI_SELECTOR_PREPARE, true,
       [](editor_s* h) { h->handle_procs.lockProc = lock_throws; }},
      {"start: AcquireSuite", PI_SELECTOR_START, true,
       [](editor_s* h) { h->basic.AcquireSuite = acquire_throws; }},
      {"start: advanceState", PI_SELECTOR_START, true,
       [](editor_s* h) { h->record.advanceState = advance_throws; }},
      {"start: progressProc", PI_SELECTOR_START, true,
       [](editor_s* h) { h->record.progressProc = progress_throws; }},
      {"continue: unlockProc", PI_SELECTOR_CONTINUE, true,
       [](editor_s* h) { h->handle_procs.unlockProc = unlock_throws; }},
      {"finish: openWriteDescriptorProc", PI_SELECTOR_FINISH, true,
       [](editor_s* h) { h->write_procs.openWriteDescriptorProc = open_write_throws; }},
      {"finish: AcquireSuite", PI_SELECTOR_FINISH, true,
       [](editor_s* h) { h->basic.AcquireSuite = acquire_throws; }},
      {"unknown selector: unlockProc", 9, true,
       [](editor_s* h) { h->handle_procs.unlockProc = unlock_throws; }},
  };
  for (const case_s& c : cases) {
    SCOPED_TRACE(c.what);
    // The previous case left a throwing procedure in the host's tables, so each case needs a host
    // of its own.
    editor_free(host_);
    host_ = make_host();
    set_document(host_, 24, 16, 4);
    // The batch rendering (no window) for start: the script names a key the filter lacks.
    editor_descriptor_s script = batch_script();
    editor_set_script(host_, &script);
    // The newProc cases must start without blocks, since existing blocks are kept and nothing
    // would be allocated. The start and finish cases need them, or the call would end with
    // filterBadParameters before it reached the armed procedure.
    if (c.prepared) {
      ASSERT_EQ(call(PI_SELECTOR_PARAMETERS), noErr);
    }
    // Both snapshots are taken after the optional parameters call and before the armed one, so
    // exactly one new log line is expected below.
    const std::vector<uint8_t> before = host_->document.pixels;
    const size_t lines_before = log_lines().size();
    c.arm(host_);
    EXPECT_EQ(call(c.selector), PI_ERR_EXCEPTION);
    EXPECT_EQ(host_->document.pixels, before);
    // The call still logs one whole line and hands its blocks back.
    std::vector<std::string> lines = log_lines();
    ASSERT_EQ(lines.size(), lines_before + 1);
    // regex_match needs the whole line to fit, so a line cut off by the exception fails. The e, +
    // and - in the second class allow a number in exponent form.
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("Selector: -?[0-9]+ [0-9.e+-]+")))
        << lines.back();
    // There is no block to ask about when newProc threw. With unlock_throws armed the lock cannot
    // be given back, so the count says nothing about the module.
    if (host_->record.parameters && host_->handle_procs.unlockProc != unlock_throws) {
      EXPECT_EQ(editor_locks(host_, host_->record.parameters), 0);
    }
  }
}

TEST_F(Selectors, ModuleKeepsWorkingAfterAnException) {
  ASSERT_EQ(call(PI_SELECTOR_PARAMETERS), noErr);
  host_->handle_procs.lockProc = lock_throws;
  EXPECT_EQ(call(PI_SELECTOR_PREPARE), PI_ERR_EXCEPTION);
  // Only the host is replaced and the module stays loaded, so a complete run on the new host shows
  // that the failed call left no state behind that blocks later ones.
  editor_free(host_);
  host_ = make_host();
  set_document(host_, 24, 16, 4);
  editor_descriptor_s script = batch_script();
  editor_set_script(host_, &script);
  EXPECT_EQ(editor_run(host_), noErr);
}

TEST_F(Selectors, AdvanceStateErrorOfTheBatchRenderingIsPassedThrough) {
  set_document(host_, 24, 16, 4);
  editor_descriptor_s script = batch_script();
  editor_set_script(host_, &script);
  // Prepare makes the blocks, so start gets as far as asking the host for pixels.
  ASSERT_EQ(call(PI_SELECTOR_PREPARE), noErr);
  const std::vector<uint8_t> before = host_->document.pixels;
  // A number unlike the other codes in these tests, so finding it in start's result shows that it
  // was passed on unchanged.
  host_->advance_error = -4321;
  EXPECT_EQ(call(PI_SELECTOR_START), -4321);
  EXPECT_EQ(host_->advance_calls, 1);
  EXPECT_TRUE(host_->progress_calls.empty()) << "the batch rendering ran without its source";
  EXPECT_EQ(host_->document.pixels, before);
}

TEST_F(Selectors, UnreadableSourceForTheWindowIsACancel) {
  // A script the filter reads without error: start would open its window, but the source
  // cannot be had, so the run is cancelled without any window.
  set_document(host_, 24, 16, 4);
  editor_descriptor_s script;
  editor_descriptor_put(&script, unit_float(PARAMS_KEY_AMOUNT, 80));
  editor_descriptor_put(&script, enumerated(PARAMS_KEY_DISPOSITION, pi_code("moD0")));
  editor_set_script(host_, &script);
  // The same host error as in the batch test above, but on the way to a window it ends as
  // userCanceledErr and the host's own code is not passed on.
  host_->advance_error = -4321;
  EXPECT_EQ(editor_run(host_), userCanceledErr);
  EXPECT_EQ(host_->advance_calls, 1);
  // The run ends at the failed start, so continue is never called.
  EXPECT_EQ(host_->continue_calls, 0);
}

TEST_F(Selectors, LogHasOneLinePerCallOnTheDesktop) {
  set_document(host_, 24, 16, 3);
  editor_descriptor_s script = batch_script();
  editor_set_script(host_, &script);
  ASSERT_EQ(editor_run(host_), noErr);
  editor_set_script(host_, &script);
  ASSERT_EQ(editor_run(host_), noErr);

  // Each menu run: parameters, prepare, start, continue, finish.
  std::vector<std::string> lines = log_lines();
  const std::vector<int> selectors = {1, 2, 3, 4, 5, 1, 2, 3, 4, 5};
  // The sizes must agree before the loop uses one index for both lists.
  ASSERT_EQ(lines.size(), selectors.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[i], m, std::regex("Selector: ([0-9]+) ([0-9.e+-]+)")))
        << lines[i];
    EXPECT_EQ(std::stoi(m[1]), selectors[i]);
    // The second number varies from run to run, so only its lower bound is checked.
    EXPECT_GE(std::stod(m[2]), 0.0);
  }
}

// Where the desktop is found is the XDG user directories' business on Linux.
#ifndef _WIN32
TEST_F(Selectors, LogFallsBackToTheDesktopFolderThenTheCurrentFolder) {
  // No user-dirs entry: ~/Desktop when it exists.
  std::filesystem::remove(config_ / "user-dirs.dirs");
  const char* old_home = getenv("HOME");
  // The value is copied because setenv may invalidate the text that getenv returned. After that
  // old_home serves only to tell whether HOME was set at all.
  std::string saved_home = old_home ? old_home : "";
  std::filesystem::path home = root_ / "home";
  std::filesystem::create_directories(home / "Desktop");
  setenv("HOME", home.c_str(), 1);
  // Selector 6 is unknown to the module, so it needs no blocks and still writes its log line.
  call(6);
  EXPECT_EQ(test_read_lines(home / "Desktop" / "Vornix.log").size(), 1u);

  // No desktop at all: the current folder.
  std::filesystem::remove_all(home / "Desktop");
  std::filesystem::path old_cwd = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  call(6);
  // The current folder and HOME belong to the whole process, so both are put back before the
  // results are checked.
  std::filesystem::current_path(old_cwd);
  if (old_home)
    setenv("HOME", saved_home.c_str(), 1);
  else
    unsetenv("HOME");
  // One line and not two: the first call's line went to the Desktop folder that has since been
  // removed.
  EXPECT_EQ(test_read_lines(root_ / "Vornix.log").size(), 1u);
  EXPECT_TRUE(log_lines().empty());
}

TEST_F(Selectors, UnwritableLogDoesNotStopTheCall) {
  // All three places for the log are closed off: the configured desktop does not exist, HOME names
  // a folder that was never made, and the current folder is read-only.
  std::ofstream(config_ / "user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"" << (root_ / "no-such-folder").string() << "\"\n";
  const char* old_home = getenv("HOME");
  std::string saved_home = old_home ? old_home : "";
  setenv("HOME", (root_ / "nowhere").c_str(), 1);
  std::filesystem::path old_cwd = std::filesystem::current_path();
  std::filesystem::path readonly = root_ / "readonly";
  std::filesystem::create_directories(readonly);
  // Execute permission lets the process enter the folder, while the missing write permission keeps
  // it from creating a file there.
  std::filesystem::permissions(
      readonly, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  std::filesystem::current_path(readonly);
  EXPECT_EQ(call(PI_SELECTOR_PARAMETERS), noErr);
  std::filesystem::current_path(old_cwd);
  if (old_home)
    setenv("HOME", saved_home.c_str(), 1);
  else
    unsetenv("HOME");
  EXPECT_NE(params_of(host_), nullptr);
  // Write permission comes back only after the process has left the folder, so the folder does not
  // hinder a later clean-up.
  std::filesystem::permissions(readonly, std::filesystem::perms::owner_all);
}
#endif
