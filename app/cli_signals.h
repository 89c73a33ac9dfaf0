// The program's answer to being stopped while a file is being written: SIGINT, SIGTERM and
// SIGHUP first remove the temporary files of replacements under way (base/file_replace.h),
// then end the program as they would have, so its exit status is the usual one (130, 143).
// SIGPIPE is ignored meanwhile, so a reader that went away is a write error with a message.
#pragma once

struct cli_signals_s;

// Catches the signals until cli_signals_restore; a signal the program was started ignoring
// stays ignored.
cli_signals_s* cli_signals_catch();
// Gives the signals back the handling they had before; frees the record. Null does nothing.
void cli_signals_restore(cli_signals_s* signals);
