// A one-line progress bar on stderr ("label [#####     ]  42%") for the commands' long work.
#pragma once

struct cli_progress_s;

// A bar drawn at 0% at once; a disabled bar (--quiet) prints nothing.
cli_progress_s* cli_progress_new(const char* label, bool enabled);
// Fraction 0…1; safe to call from any thread; redraws at most a few times per second.
void cli_progress_set(cli_progress_s* bar, double fraction);
// Draws 100% and ends the line, then frees the bar. Null does nothing.
void cli_progress_finish(cli_progress_s* bar);
// Ends the line where the bar stands (for an error message to follow), then frees the bar.
// Null does nothing.
void cli_progress_abandon(cli_progress_s* bar);
