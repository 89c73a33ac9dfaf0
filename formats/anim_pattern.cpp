// A PNG sequence's name, read character by character: the user's text never becomes a
// format string.
#include <cstring>

#include "formats/anim.h"
#include "formats/image_io.h"

namespace {

#ifdef _WIN32
constexpr const char* SEPARATORS = "/\\";
#else
constexpr const char* SEPARATORS = "/";
#endif

std::string quoted(const char* text) { return std::string("'") + text + "'"; }

}  // namespace

// The pattern is built aside and moved to *out at the end, so a refused name leaves *out as it
// was.
bool anim_pattern_parse(const char* pattern, anim_pattern_s* out, std::string* why) {
  const std::string how =
      ": name the frames with one %d or %04d where the frame number goes (frames/%04d.png), "
      "and %% for a percent sign";
  anim_pattern_s parsed;
  bool numbered = false;
  // Literal characters go where this points: before until the frame number is read, after from
  // then on.
  std::string* text = &parsed.before;
  for (const char* p = pattern; *p; p++) {
    if (*p != '%') {
      *text += *p;
      continue;
    }
    if (p[1] == '%') {
      *text += '%';
      // Skips the second percent sign, so that %%d gives the literal text %d and not a number.
      p++;
      continue;
    }
    // %d or %0Nd, nothing else: a printf conversion a name cannot use is refused, not passed.
    const char* start = p;
    int digits = 0;
    if (p[1] == '0' && p[2] >= '1' && p[2] <= '9') {
      digits = p[2] - '0';
      // For %04d this leaves p on the 4, so that the next test finds the d at p[1] just as it does
      // for a bare %d.
      p += 2;
    }
    if (p[1] != 'd') {
      // Shown up to its conversion letter, as a printf reader would take it.
      size_t shown = 1 + std::strspn(start + 1, "0123456789-+ #.'");
      // When the name ends here there is no conversion letter to show, and the final null must
      // stay out of the message.
      if (start[shown]) shown++;
      *why = "the frame name " + quoted(pattern) + " holds '" + std::string(start, shown) +
             "', which is not a frame number" + how;
      return false;
    }
    p++;
    if (numbered) {
      *why = "the frame name " + quoted(pattern) + " has more than one frame number" + how;
      return false;
    }
    numbered = true;
    parsed.digits = digits;
    text = &parsed.after;
  }
  if (!numbered) {
    *why = "the frame name " + quoted(pattern) + " has no frame number" + how;
    return false;
  }
  // Only the text after the number is searched: a/%d.png passes, %d/a.png is refused.
  if (parsed.after.find_first_of(SEPARATORS) != std::string::npos) {
    *why = "the frame name " + quoted(pattern) +
           " puts the frame number in a folder's name: put it in the file's name "
           "(frames/%04d.png)";
    return false;
  }
  if (image_format_of(parsed.after.c_str()) != IMAGE_FORMAT_PNG) {
    *why = "the frame name " + quoted(pattern) +
           " does not end in .png: frames are written as PNG files (frames/%04d.png)";
    return false;
  }
  *out = std::move(parsed);
  return true;
}

std::string anim_pattern_name(const anim_pattern_s& pattern, uint32_t number) {
  std::string digits = std::to_string(number);
  // Pads but never cuts: with digits 4, 7 becomes 0007 and 12345 stays whole. The size test also
  // keeps the unsigned subtraction from wrapping around.
  if (digits.size() < size_t(pattern.digits)) digits.insert(0, pattern.digits - digits.size(), '0');
  return pattern.before + digits + pattern.after;
}
