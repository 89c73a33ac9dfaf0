// Numbers in the settings' own shortest text, so a history reads like the settings beside it.
#include "render/render_history.h"

#include <charconv>
#include <cstring>

#include "settings/settings_internal.h"

namespace {

// Compares bits, not values: 0 and -0 count as a change, and a NaN equals its own copy, which ==
// would deny.
bool bits_equal(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A number at text[at …], at moved past it.
template <class T>
bool read_number(const std::string& text, size_t* at, T* value) {
  const char* begin = text.data() + *at;
  // from_chars ignores the locale and skips no spaces, so "1, 2" fails after the comma. A number
  // out of range fails too.
  const auto [stop, err] = std::from_chars(begin, text.data() + text.size(), *value);
  if (err != std::errc() || stop == begin) return false;
  *at = size_t(stop - text.data());
  return true;
}

bool take(const std::string& text, size_t* at, char c) {
  if (*at >= text.size() || text[*at] != c) return false;
  ++*at;
  return true;
}

}  // namespace

// A change that alters no field still keeps its step, as ";400:", which the parser accepts.
std::string render_history_text(const rd_params_s& start, const std::vector<rd_change_s>& changes) {
  std::string text = "1;";
  for (int i = 0; i < RD_PARAMS_FIELDS; ++i)
    text += (i ? "," : "") + settings_number_text(rd_params_get(start, i));
  // Each change is compared with the one before it, not with the start, matching how the parser
  // carries the shape along.
  rd_params_s before = start;
  for (const rd_change_s& change : changes) {
    text += ";" + std::to_string(change.step) + ":";
    bool first = true;
    for (int i = 0; i < RD_PARAMS_FIELDS; ++i) {
      const float now = rd_params_get(change.params, i);
      if (bits_equal(now, rd_params_get(before, i))) continue;
      text += (first ? "" : ",") + std::to_string(i) + "=" + settings_number_text(now);
      first = false;
    }
    before = change.params;
  }
  return text;
}

// Everything is read into locals and handed over only once the whole text has passed.
bool render_history_parse(const std::string& text, size_t max_changes, rd_params_s* start,
                          std::vector<rd_change_s>* changes) {
  if (text.compare(0, 2, "1;") != 0) return false;
  rd_params_s first_shape;
  size_t at = 2;
  for (int i = 0; i < RD_PARAMS_FIELDS; ++i)
    if ((i && !take(text, &at, ',')) || !read_number(text, &at, rd_params_field(&first_shape, i)))
      return false;
  std::vector<rd_change_s> read;
  // Carries over from change to change, so a field that a change leaves out keeps its latest
  // value.
  rd_params_s shape = first_shape;
  while (at < text.size()) {
    // Tested before reading another change: exactly max_changes pass, one more fails.
    if (read.size() >= max_changes) return false;
    rd_change_s change{};
    if (!take(text, &at, ';') || !read_number(text, &at, &change.step) || !take(text, &at, ':'))
      return false;
    // Increasing indices hold a change to one number per field, so the changes' count bounds
    // the work and a text has one reading.
    int32_t last = -1;
    while (at < text.size() && text[at] != ';') {
      int32_t index = -1;
      // The index must pass its range checks before it selects a field to write. With last at -1
      // the first index needs no comma and a negative one fails; "3=1,3=2" fails because 3 is not
      // above 3.
      if ((last >= 0 && !take(text, &at, ',')) || !read_number(text, &at, &index) ||
          index <= last || index >= RD_PARAMS_FIELDS || !take(text, &at, '=') ||
          !read_number(text, &at, rd_params_field(&shape, index)))
        return false;
      last = index;
    }
    change.params = shape;
    read.push_back(change);
  }
  *start = first_shape;
  *changes = std::move(read);
  return true;
}
