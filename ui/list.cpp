// The list: its rows kept as copies, the chosen one drawn on the accent; a press picks the
// row under it at once (a list is chosen from, not clicked like a button).
#include "ui/list.h"

#include <cmath>
#include <string>
#include <vector>

#include "image/color.h"
#include "ui/draw.h"

namespace {

constexpr float LIST_FONT_SIZE = 15.0f;
constexpr float LIST_PAD = 8.0f;
constexpr uint32_t LIST_GROUND = 0xff3a3a3au;

struct list_s {
  // Runs parallel to rows: list_draw reads marked[i] for every row, so both must have the same
  // length. ui_list_set_rows keeps them so.
  std::vector<std::string> rows;
  std::vector<bool> marked;
  // Either -1 for no choice or a valid index into rows.
  int32_t chosen = -1;
  ui_click_fn on_pick = nullptr;
  void* user = nullptr;
};

struct list_set_s {
  ui_click_fn on_pick;
  void* user;
};

// Shared by pointer and keys. A row outside the list leaves the choice as it was and calls
// nothing, so callers may pass one step too far. Picking the row already chosen calls on_pick
// again. The choice is stored first, so the callback can read it through ui_list_chosen.
void list_pick(list_s* l, int32_t row) {
  if (row < 0 || row >= static_cast<int32_t>(l->rows.size())) return;
  l->chosen = row;
  if (l->on_pick) l->on_pick(l->user);
}

void list_draw(list_s* l, const ui_draw_s* d) {
  draw_s* draw = d->draw;
  draw_fill_color(draw, LIST_GROUND);
  draw_stroke_color(draw, color_darken(theme_background(), 0.125f));
  draw_rounded_rect(draw, 0.0f, 0.0f, d->w, d->h, 4.0f, CORNER_ALL);
  draw_font(draw, "text", LIST_FONT_SIZE);
  for (size_t i = 0; i < l->rows.size(); i++) {
    const float y = static_cast<float>(i) * UI_LIST_ROW;
    const bool chosen = static_cast<int32_t>(i) == l->chosen;
    if (chosen) {
      draw_fill_color(draw, theme_accent());
      draw_stroke_color(draw, theme_accent());
      draw_rect(draw, 1.0f, y + 1.0f, d->w - 2.0f, UI_LIST_ROW - 2.0f);
    }
    float tw, th;
    draw_text_size(draw, l->rows[i].c_str(), &tw, &th);
    // Centres the text in its row, rounded to a whole unit.
    const float ty = std::round(y + (UI_LIST_ROW - th) / 2.0f);
    // Set again for each row, because the chosen row's bar leaves the accent as the fill colour.
    draw_fill_color(draw, theme_label(chosen));
    // The user's own rows carry a dot: they are the ones Delete may remove.
    if (l->marked[i]) draw_text(draw, LIST_PAD, ty, "\xe2\x80\xa2");
    draw_text(draw, LIST_PAD + 12.0f, ty, l->rows[i].c_str());
  }
}

bool list_handler(widget_s* widget, int32_t code, void* data) {
  list_s* l = static_cast<list_s*>(widget->data);
  switch (code) {
    case UI_CREATE: widget->data = new list_s{}; return true;
    case UI_DESTROY:
      delete l;
      widget->data = nullptr;
      return true;
    case UI_SET: {
      const list_set_s* set = static_cast<const list_set_s*>(data);
      l->on_pick = set->on_pick;
      l->user = set->user;
      return true;
    }
    case UI_KEY_DOWN: {
      const ui_key_s* key = static_cast<const ui_key_s*>(data);
      if (widget->ui->focus != widget || (key->mods & (UI_MOD_CTRL | UI_MOD_ALT))) return false;
      if (key->key == UI_VK_UP) {
        // With no choice, Up starts at row 0, as Down does through -1 + 1. At either end list_pick
        // refuses the step, yet the key still counts as handled.
        list_pick(l, l->chosen < 0 ? 0 : l->chosen - 1);
        return true;
      }
      if (key->key == UI_VK_DOWN) {
        list_pick(l, l->chosen + 1);
        return true;
      }
      return false;
    }
    case UI_DOWN: {
      const ui_pointer_s* p = static_cast<const ui_pointer_s*>(data);
      // The cast truncates towards zero, so without the test a y of -5 would pick row 0. A y of 50
      // gives 50 / 22 = 2.27, row 2; a press below the last row is refused by list_pick.
      if (p->y >= 0.0f) list_pick(l, static_cast<int32_t>(p->y / UI_LIST_ROW));
      return true;
    }
    case UI_MOVE:
    case UI_UP: return true;
    case UI_MEASURE: {
      ui_measure_s* m = static_cast<ui_measure_s*>(data);
      m->w = -1.0f;
      // An empty list still measures one row high.
      m->h = static_cast<float>(l->rows.size() > 0 ? l->rows.size() : 1) * UI_LIST_ROW;
      return true;
    }
    case UI_DRAW: list_draw(l, static_cast<const ui_draw_s*>(data)); return true;
    default: return false;
  }
}

}  // namespace

widget_s* ui_list(ui_s* ui, ui_click_fn on_pick, void* user) {
  list_set_s set = {on_pick, user};
  widget_s* made = ui_add(ui, list_handler, &set);
  made->focusable = true;
  return made;
}

void ui_list_set_rows(widget_s* list, const char* const* rows, const bool* marked, int32_t count) {
  list_s* l = static_cast<list_s*>(list->data);
  l->rows.assign(rows, rows + count);
  l->marked.assign(static_cast<size_t>(count), false);
  if (marked)
    for (int32_t i = 0; i < count; i++) l->marked[static_cast<size_t>(i)] = marked[i];
  // The choice is kept by index, not by text: with row 3 chosen, four new rows keep it whatever
  // they say, while three clear it.
  if (l->chosen >= count) l->chosen = -1;
}

int32_t ui_list_chosen(widget_s* list) { return static_cast<list_s*>(list->data)->chosen; }

void ui_list_choose(widget_s* list, int32_t row) {
  list_s* l = static_cast<list_s*>(list->data);
  // Unlike list_pick, a row outside the list clears the choice.
  l->chosen = row >= 0 && row < static_cast<int32_t>(l->rows.size()) ? row : -1;
}

int32_t ui_list_count(widget_s* list) {
  return static_cast<int32_t>(static_cast<list_s*>(list->data)->rows.size());
}
