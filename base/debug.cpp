// Diagnostic lines on stderr, only when VORNIX_DEBUG is set in the environment.
#include "base/debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

void debug_print(const char* format, ...) {
  // Read on every call: no shared state, so any thread may print.
  if (!std::getenv("VORNIX_DEBUG")) {
    return;
  }
  char small[1024];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n >= 0 && n < static_cast<int>(sizeof small)) {
    std::fputs(small, stderr);
    va_end(again);
    return;
  }
  // Long or failed formatting: one more try in a large buffer; vsnprintf cuts the text at
  // 16383 characters and always terminates it.
  constexpr size_t kLarge = 16384;
  char* large = static_cast<char*>(std::malloc(kLarge));
  if (large) {
    if (std::vsnprintf(large, kLarge, format, again) < 0) {
      large[0] = '\0';
    }
    std::fputs(large, stderr);
    std::free(large);
  }
  va_end(again);
}

void debug_setting_note(std::atomic<bool>* said, const char* format, ...) {
  // A plug-in module reads its settings again at every call; the user hears of a wrong one
  // once.
  if (said->exchange(true)) return;
  char text[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::fprintf(stderr, "vornix: %s\n", text);
}
