// Diagnostic output shared by every layer. Silent unless VORNIX_DEBUG is set in the
// environment, so a user's terminal only shows what the programs print on purpose.
#pragma once

// printf-style line to stderr when VORNIX_DEBUG is set; safe from any thread.
void debug_print(const char* format, ...) __attribute__((format(printf, 1, 2)));
