// The plug-in's entry point and the process-wide slots of the selector call in progress.
// The host calls PluginMain once per selector on its own thread; the slots are set at the
// start of every call and mean nothing between calls.
#pragma once
#include <cstdint>
#include <string>

#include "filterapi/pi_types.h"
#include "plugin/params.h"

extern filter_record_s* g_filter;  // the filter record; null during the about selector
extern about_record_s* g_about;    // the about record; null for every other selector
extern void* g_data_slot;          // the host's data slot: names the data block (data_slot.h)
extern int16_t* g_result;          // the host's result code
extern basic_suite_s* g_basic;     // the host's basic suite
extern params_s* g_params;         // the call's parameter block, checked when locked and written
                                   // back into the host's handle when unlocked; or null
extern void* g_data;               // the locked 96-byte data block, or null

// Exported with C linkage: selector, record (the about record for the about selector), data
// slot, result code. Any exception in the call becomes the result -1.
extern "C" void PluginMain(int16_t selector, void* record, intptr_t* data, int16_t* result);

// ---- Log -------------------------------------------------------------------------------
// "Vornix.log" in the desktop folder (XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop),
// else in the current folder. Looked up again on every call.
std::string plugin_log_path();
// Appends text to the log, opening and closing the file; a log that cannot be opened
// swallows the text.
void plugin_log_append(const std::string& path, const char* text);
