// The system's save dialog answered from a second thread as a user would: a name typed
// without an extension gets the default one, cancelling leaves the buffer empty, and the
// dialog belongs to the window recorded as its owner.
#include <atomic>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/dialog.h"
#include "support/temp_folder.h"

namespace {

// The file-name box of the system's dialog.
constexpr int DIALOG_NAME_BOX = 0x47C;

// Waits for this process's dialog to show, then types name into it (none: cancels); the
// dialog's owner is kept for the test.
class dialog_user_s {
 public:
  // The thread starts here, before the test calls save_file_dialog, because that call does not
  // return until the dialog has been answered.
  explicit dialog_user_s(const wchar_t* name) : name_(name), thread_([this] { run(); }) {}
  // Setting done_ ends the search at its next check, so a dialog that never shows does not cost
  // the full wait. The join has to finish before the members go, since run() uses them.
  ~dialog_user_s() {
    done_.store(true);
    thread_.join();
  }
  bool found() const { return found_.load(); }
  HWND owner() const { return owner_.load(); }

 private:
  // Gives the first matching top-level window, or null when none shows yet; run() then asks again.
  static HWND find_dialog() {
    struct search_s {
      DWORD pid;
      HWND found;
    } search = {GetCurrentProcessId(), nullptr};
    EnumWindows(
        [](HWND hwnd, LPARAM user) -> BOOL {
          auto* s = reinterpret_cast<search_s*>(user);
          wchar_t name[16] = L"";
          DWORD owner = 0;
          GetWindowThreadProcessId(hwnd, &owner);
          GetClassNameW(hwnd, name, 16);
          // #32770 is the system's window class for dialog boxes. The process id keeps out dialogs
          // of other programs, and the visibility test one that is still being built.
          if (owner != s->pid || wcscmp(name, L"#32770") != 0 || !IsWindowVisible(hwnd))
            return TRUE;
          // Returning FALSE stops the enumeration, so a later match cannot replace this one.
          s->found = hwnd;
          return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
  }
  void run() {
    HWND dialog = nullptr;
    // 300 tries 100 ms apart: about 30 seconds before giving up with found_ still false.
    for (int i = 0; i < 300 && !done_.load() && !dialog; i++) {
      dialog = find_dialog();
      if (!dialog) Sleep(100);
    }
    if (!dialog) return;
    // Both results are stored before the dialog is answered, so a test may read them as soon as
    // the answered dialog returns, without waiting for the join.
    found_.store(true);
    owner_.store(GetWindow(dialog, GW_OWNER));
    Sleep(300);  // the dialog fills its lists after it shows
    if (name_) {
      // Sent, not posted: the call returns once the box has taken the text, so the name is in
      // place before the OK posted next is handled.
      SendDlgItemMessageW(dialog, DIALOG_NAME_BOX, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(name_));
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else {
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    }
  }

  const wchar_t* name_;
  std::atomic<bool> done_{false};
  std::atomic<bool> found_{false};
  std::atomic<HWND> owner_{nullptr};
  // Must stay the last member: members are initialised in this order, and run() reads the ones
  // above as soon as the thread starts.
  std::thread thread_;
};

// Runs in a temporary folder, where the dialog starts.
class DialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(folder.path.empty()) << folder.error;
    saved = std::filesystem::current_path();
    std::filesystem::current_path(folder.path);
  }
  // Windows does not delete a folder that is a process's current one, so the test leaves it before
  // the fixture's folder member is destroyed. The owner is cleared so that no later dialog gets
  // this test's window.
  void TearDown() override {
    std::filesystem::current_path(saved);
    dialog_owner_set(nullptr);
  }

  test_temp_folder_s folder{"vornix-dialog"};
  std::filesystem::path saved;
};

TEST_F(DialogTest, NameWithoutExtensionGetsTheDefaultOne) {
  char buffer[256] = "stale";
  bool chosen = false;
  {
    dialog_user_s user(L"picture");
    chosen = save_file_dialog("Save", "png", sizeof buffer, buffer);
    ASSERT_TRUE(user.found()) << "no dialog showed";
  }
  ASSERT_TRUE(chosen);
  std::string path = buffer;
  // "\picture.png" is 12 characters; a shorter path would make the subtraction below wrap round.
  ASSERT_GE(path.size(), 12u) << path;
  EXPECT_EQ(path.substr(path.size() - 12), "\\picture.png") << path;
}

TEST_F(DialogTest, NameWithAnExtensionIsKept) {
  char buffer[256] = "stale";
  {
    dialog_user_s user(L"picture.jpg");
    ASSERT_TRUE(save_file_dialog("Save", "png", sizeof buffer, buffer));
  }
  std::string path = buffer;
  EXPECT_EQ(path.substr(path.rfind('\\')), "\\picture.jpg") << path;
}

// The name mixes one UTF-16 unit that becomes three bytes (U+732B), a surrogate pair that becomes
// four (U+1F408) and letters that become two (U+00E9).
TEST_F(DialogTest, NamesOfAnyScriptComeBackAsUtf8) {
  char buffer[256] = "stale";
  {
    dialog_user_s user(L"\u732B \U0001F408 \u00E9t\u00E9");
    ASSERT_TRUE(save_file_dialog("Save", "png", sizeof buffer, buffer));
  }
  std::string path = buffer;
  const std::string name = "\\\xE7\x8C\xAB \xF0\x9F\x90\x88 \xC3\xA9t\xC3\xA9.png";
  ASSERT_GT(path.size(), name.size()) << path;
  EXPECT_EQ(path.substr(path.size() - name.size()), name) << path;
}

// The typed name alone is 24 characters, more than the 15 and a terminator that fit, whatever
// folder comes before it.
TEST_F(DialogTest, ANameTooLongForTheBufferIsRefused) {
  char buffer[16] = "stale";
  {
    dialog_user_s user(L"picture-with-a-long-name");
    EXPECT_FALSE(save_file_dialog("Save", "png", sizeof buffer, buffer));
  }
  EXPECT_STREQ(buffer, "");
}

TEST_F(DialogTest, CancelGivesFalseAndAnEmptyBuffer) {
  char buffer[256] = "stale";
  {
    dialog_user_s user(nullptr);
    EXPECT_FALSE(save_file_dialog("Save", "png", sizeof buffer, buffer));
    EXPECT_TRUE(user.found()) << "no dialog showed";
  }
  EXPECT_STREQ(buffer, "");
}

// STATIC is a class the system registers itself, so the test needs no window procedure of its own.
// The window has to live until the dialog has closed; afterwards the handles are only compared.
TEST_F(DialogTest, TheRecordedWindowOwnsTheDialog) {
  HWND window = CreateWindowExW(0, L"STATIC", L"owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300,
                                200, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  dialog_owner_set(window);
  char buffer[256];
  HWND owner = nullptr;
  {
    dialog_user_s user(nullptr);
    save_file_dialog("Save", "png", sizeof buffer, buffer);
    ASSERT_TRUE(user.found()) << "no dialog showed";
    owner = user.owner();
  }
  EXPECT_EQ(owner, window);
  DestroyWindow(window);
}

}  // namespace
