// A one-line progress bar on stderr ("label [#####     ]  42%") for the commands' long work,
// drawn only where someone watches: on a terminal, or when asked for.
#pragma once
#include <functional>
#include <string>

namespace CLI {
class App;
}

struct cli_progress_s;

// A bar drawn at 0% at once; a disabled bar (--quiet) prints nothing.
cli_progress_s* cli_progress_new(const char* label, bool enabled);
// Fraction 0…1; safe to call from any thread; redraws at most a few times per second.
void cli_progress_set(cli_progress_s* bar, double fraction);
// Words drawn after the percentage ("3 of 10 pictures"), from the next redraw on.
void cli_progress_note(cli_progress_s* bar, const std::string& note);
// Draws 100% and ends the line, then frees the bar. Null does nothing.
void cli_progress_finish(cli_progress_s* bar);
// Ends the line where the bar stands (for an error message to follow), then frees the bar.
// Null does nothing.
void cli_progress_abandon(cli_progress_s* bar);

// Whether bars are drawn: never with --quiet, always with --progress, else only when stderr
// is a terminal (a log or a pipe must not fill with carriage returns).
bool cli_progress_wanted(bool quiet, bool forced, bool terminal);
// cli_progress_wanted for this process's stderr.
bool cli_progress_shown(bool quiet, bool forced);
// Adds -q,--quiet and --progress to a command, for cli_progress_shown.
void cli_progress_options(CLI::App* command, bool* quiet, bool* forced);
// Reads the environment's settings the work reads (VORNIX_THREADS, VORNIX_SIMD) before any
// bar is drawn, so that a wrong one is said on a line of its own rather than inside a bar.
void cli_progress_before_work();
// A phase that cannot tell how far it is (decoding or encoding a file in one call): its bar
// stands at 0% while work runs and reaches 100% when it returns true; on false the line ends
// where it stands, for the message that follows.
bool cli_progress_phase(const char* label, bool enabled, const std::function<bool()>& work);
