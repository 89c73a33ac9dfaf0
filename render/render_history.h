// The shape history's text form, the one every recorded run carries (the module's descriptor
// key, its registry entry, GIMP's stored run): the shape a pattern started with and each change
// a slider made while it grew, short enough to read in an action and exact to the bit.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "sim/rd.h"

// "1;" (the form's version), then the start shape's RD_PARAMS_FIELDS numbers in their order,
// comma-separated; then per change ";STEP:" and the numbers that differ from the shape before
// it as INDEX=VALUE, comma-separated, indices increasing. Each number is the shortest text
// that reads back to the same float.
std::string render_history_text(const rd_params_s& start, const std::vector<rd_change_s>& changes);
// Reads the text form into *start and *changes (each change's shape whole); false, with both
// untouched, for any other text, or one of more than max_changes changes. Only the form is
// checked: whether the shapes and steps suit a pattern is the caller's to say.
bool render_history_parse(const std::string& text, size_t max_changes, rd_params_s* start,
                          std::vector<rd_change_s>* changes);
