// Why a save dialog gave no path, kept for the window to show: the dialogs run on the
// window's thread, so one slot per process is enough.
#include <cstdio>

#include "platform/dialog.h"

namespace {

char dialog_failure[256];
bool dialog_failed = false;

}  // namespace

const char* save_file_dialog_failure() { return dialog_failed ? dialog_failure : nullptr; }

void save_file_dialog_failure_set(const char* text) {
  dialog_failed = text != nullptr;
  if (text) snprintf(dialog_failure, sizeof dialog_failure, "%s", text);
}
