// The list: rows of text with one chosen; a click on a row, or Up and Down while it has the
// focus, chooses it and calls the list's function. Every row is shown (a panel around it
// scrolls).
#pragma once
#include <cstdint>

#include "ui/ui.h"

constexpr float UI_LIST_ROW = 22.0f;

// An empty list in the current container; on_pick(user) after the user chose a row.
widget_s* ui_list(ui_s* ui, ui_click_fn on_pick, void* user);
// Replaces the rows (copied); marked rows (the user's own) carry a dot
// (marked may be null). The choice is kept when it is still a row, else none.
void ui_list_set_rows(widget_s* list, const char* const* rows, const bool* marked, int32_t count);
// The chosen row, or −1; setting it calls nothing.
int32_t ui_list_chosen(widget_s* list);
void ui_list_choose(widget_s* list, int32_t row);
int32_t ui_list_count(widget_s* list);
