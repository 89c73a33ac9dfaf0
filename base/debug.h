// Diagnostic output shared by every layer. Silent unless VORNIX_DEBUG is set in the
// environment, so a user's terminal only shows what the programs print on purpose; a wrong
// setting in the environment is said once, always, since ignoring it in silence misleads.
#pragma once
#include <atomic>

// printf-style line to stderr when VORNIX_DEBUG is set; safe from any thread.
void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A setting from the environment that was wrong, said once whatever VORNIX_DEBUG holds:
// "vornix: " and the printf-style text as one line on stderr, unless *said (one flag per
// setting) is already set. The flags are this copy of the code's: a plug-in module says it
// again each time it is loaded. Safe from any thread.
void debug_setting_note(std::atomic<bool>* said, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
