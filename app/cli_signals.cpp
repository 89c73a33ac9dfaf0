// Catching the stopping signals while a temporary file exists, and ending as they would.
#include "app/cli_signals.h"

#include <csignal>

#ifndef _WIN32
#include <signal.h>
#endif

#include "base/file_replace.h"

#ifdef _WIN32
// The C runtime knows these two; a console's Ctrl+C arrives as SIGINT on a thread of its own.
static const int CAUGHT[] = {SIGINT, SIGTERM};

struct cli_signals_s {
  void (*saved[2])(int) = {};
};

static void on_stop(int sig) {
  file_replace_remove_pending();
  std::signal(sig, SIG_DFL);
  std::raise(sig);
}

cli_signals_s* cli_signals_catch() {
  auto* signals = new cli_signals_s;
  for (int i = 0; i < 2; i++) {
    signals->saved[i] = std::signal(CAUGHT[i], on_stop);
    if (signals->saved[i] == SIG_IGN) std::signal(CAUGHT[i], SIG_IGN);
  }
  return signals;
}

void cli_signals_restore(cli_signals_s* signals) {
  if (!signals) return;
  for (int i = 0; i < 2; i++) std::signal(CAUGHT[i], signals->saved[i]);
  delete signals;
}
#else
static const int CAUGHT[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int N_CAUGHT = sizeof CAUGHT / sizeof CAUGHT[0];

struct cli_signals_s {
  struct sigaction saved[N_CAUGHT];
  struct sigaction saved_pipe;
};

// Runs on whichever thread the signal reaches. The signal stays blocked while this runs, so
// raising it again ends the program by its default action once the handler returns.
static void on_stop(int sig) {
  file_replace_remove_pending();
  struct sigaction fallback = {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(sig, &fallback, nullptr);
  raise(sig);
}

cli_signals_s* cli_signals_catch() {
  auto* signals = new cli_signals_s;
  struct sigaction action = {};
  action.sa_handler = on_stop;
  // A second stopping signal waits for the first one's cleanup.
  sigemptyset(&action.sa_mask);
  for (int sig : CAUGHT) sigaddset(&action.sa_mask, sig);
  for (int i = 0; i < N_CAUGHT; i++) {
    sigaction(CAUGHT[i], nullptr, &signals->saved[i]);
    // nohup and background jobs start a program ignoring some of these: it goes on ignoring.
    if (signals->saved[i].sa_handler != SIG_IGN) sigaction(CAUGHT[i], &action, nullptr);
  }
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &signals->saved_pipe);
  return signals;
}

void cli_signals_restore(cli_signals_s* signals) {
  if (!signals) return;
  for (int i = 0; i < N_CAUGHT; i++) sigaction(CAUGHT[i], &signals->saved[i], nullptr);
  sigaction(SIGPIPE, &signals->saved_pipe, nullptr);
  delete signals;
}
#endif
