// The save-file dialog and the window that owns it.
#pragma once

// Asks for a path to save to ("*.<ext>" filter, empty start name, ext appended when the user
// typed none). True with the path in buffer; false when cancelled or no dialog is available.
bool save_file_dialog(const char* title, const char* ext, int size, char* buffer);
// Records the window that owns the dialogs (the native handle, may be null).
void dialog_owner_set(void* window);
