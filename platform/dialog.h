// The save-file dialog and the window that owns it.
#pragma once

// Asks for a path to save to ("*.<ext>" filter, empty start name, ext appended when the user
// typed none). True with the path in buffer; false when cancelled or no dialog is available.
bool save_file_dialog(const char* title, const char* ext, int size, char* buffer);
// Records the window that owns the dialogs (the native handle, may be null).
void dialog_owner_set(void* window);
// Why the last save_file_dialog gave no path although the user did not cancel (no dialog
// program to ask with, a name it cannot take), as one sentence for the user; null after a
// choice or a cancel.
const char* save_file_dialog_failure();
// What save_file_dialog_failure says until the next dialog (null: nothing); for the back
// ends' dialogs.
void save_file_dialog_failure_set(const char* text);
