// The widget core: building the tree, the three containers (root, column, row), the hit
// test and input routing, the per-frame layout and draw passes, and destruction.
#include "ui/ui.h"

#include <cstdlib>
#include <limits>

#include "ui/draw.h"

namespace {

// ---- Containers ------------------------------------------------------------------------

// Private data of a column or a row.
struct ui_spacing_s {
  float spacing;
};

// Shared by the column and the row: their spacing is their only parameter.
bool ui_spacing_common(widget_s* widget, int32_t code, void* data) {
  switch (code) {
    case UI_CREATE: widget->data = calloc(1, sizeof(ui_spacing_s)); return true;
    case UI_DESTROY:
      free(widget->data);
      widget->data = nullptr;
      return true;
    case UI_SET:
      // Copies the value, so the address ui_begin_container passes, that of its own parameter,
      // need not outlive the call.
      static_cast<ui_spacing_s*>(widget->data)->spacing = *static_cast<float*>(data);
      return true;
    case UI_MEASURE: {
      ui_measure_s* m = static_cast<ui_measure_s*>(data);
      // A negative size means no preference: the parent container then decides, a column or row by
      // the weights.
      m->w = -1.0f;
      m->h = -1.0f;
      return true;
    }
    default: return false;
  }
}

// Every child starts at the root's origin; one without a preferred size covers the root.
bool ui_root_handler(widget_s* widget, int32_t code, void* data) {
  if (code == UI_MEASURE) {
    ui_measure_s* m = static_cast<ui_measure_s*>(data);
    m->w = -1.0f;
    m->h = -1.0f;
    return true;
  }
  if (code != UI_LAYOUT) return false;
  ui_layout_s* layout = static_cast<ui_layout_s*>(data);
  for (widget_s* child = widget->child; child; child = child->sibling) {
    float pw, ph;
    widget_measure(child, layout->draw, layout->w, layout->h, &pw, &ph);
    if (pw < 0.0f) pw = layout->w;
    if (ph < 0.0f) ph = layout->h;
    widget_place(child, 0.0f, 0.0f, pw, ph);
  }
  return true;
}

// A child with a positive preferred height gets exactly that; the others share what is left
// by their weights (a child measuring exactly 0 counts its weight but gets height 0).
bool ui_column_handler(widget_s* widget, int32_t code, void* data) {
  if (code != UI_LAYOUT) return ui_spacing_common(widget, code, data);
  ui_layout_s* layout = static_cast<ui_layout_s*>(data);
  const float s = static_cast<ui_spacing_s*>(widget->data)->spacing;
  const float W = layout->w, H = layout->h;

  // Two passes, because the sums must be complete before the first share can be computed. Both
  // measure with the same W and H, and the heights add up only if a child answers the same both
  // times.
  float fixed = 0.0f, weights = 0.0f;
  for (widget_s* child = widget->child; child; child = child->sibling) {
    float pw, ph;
    widget_measure(child, layout->draw, W, H, &pw, &ph);
    if (ph > 0.0f)
      fixed += ph;
    else
      weights += child->weight;
    if (child->sibling) fixed += s;
  }
  const float free_space = H - fixed;

  float y = 0.0f;
  for (widget_s* child = widget->child; child; child = child->sibling) {
    float pw, ph;
    widget_measure(child, layout->draw, W, H, &pw, &ph);
    // With H = 100, spacing 10 and children measuring 20, -1 and -1 with weights 1, 1 and 3, fixed
    // is 20 + 10 + 10 = 40 and 60 is free. The shares are 15 and 45, placed at y = 30 and y = 55,
    // ending at 100.
    if (ph < 0.0f) ph = child->weight / weights * free_space;
    widget_place(child, 0.0f, y, W, ph);
    y += ph + s;
  }
  return true;
}

// Unlike the column, a row adds a share of the free width to a child with a preferred width
// unless its weight is exactly 1.
bool ui_row_handler(widget_s* widget, int32_t code, void* data) {
  if (code == UI_MEASURE) {
    // As tall as the tallest child measured without a preset.
    ui_measure_s* m = static_cast<ui_measure_s*>(data);
    // Starting at -1, a row that is empty or has only children without a preferred height reports
    // no preference itself, and a column then gives it a share by weight.
    float tallest = -1.0f;
    for (widget_s* child = widget->child; child; child = child->sibling) {
      float pw, ph;
      widget_measure(child, m->draw, 0.0f, 0.0f, &pw, &ph);
      if (ph > tallest) tallest = ph;
    }
    m->w = -1.0f;
    m->h = tallest;
    return true;
  }
  if (code != UI_LAYOUT) return ui_spacing_common(widget, code, data);
  ui_layout_s* layout = static_cast<ui_layout_s*>(data);
  const float s = static_cast<ui_spacing_s*>(widget->data)->spacing;
  const float W = layout->w, H = layout->h;

  float fixed = 0.0f, weights = 0.0f;
  for (widget_s* child = widget->child; child; child = child->sibling) {
    float pw, ph;
    widget_measure(child, layout->draw, W, H, &pw, &ph);
    const float wt = child->weight;
    if (pw > 0.0f) fixed += pw;
    // A sized child of weight 1 stays out of the sum because it takes no free width; counting it
    // would leave part of the row unfilled.
    if (wt != 1.0f || pw < 0.0f) weights += wt;
    if (child->sibling) fixed += s;
  }
  const float free_space = W - fixed;

  float x = 0.0f;
  for (widget_s* child = widget->child; child; child = child->sibling) {
    float pw, ph;
    widget_measure(child, layout->draw, W, H, &pw, &ph);
    const float wt = child->weight;
    float cw;
    // With W = 200, no spacing and children measuring 50, 50 and -1 with weights 1, 3 and 1, fixed
    // is 100, weights is 4 and 100 is free. The widths are 50, 50 + 75 = 125 and 25, together 200.
    if (pw < 0.0f)
      cw = wt / weights * free_space;
    else if (wt == 1.0f)
      cw = pw;
    else
      cw = pw + wt / weights * free_space;
    widget_place(child, x, 0.0f, cw, H);
    x += cw + s;
  }
  return true;
}

// ---- Building --------------------------------------------------------------------------

widget_s* ui_widget_new(ui_s* ui, widget_handler_fn handler) {
  widget_s* widget = static_cast<widget_s*>(calloc(1, sizeof(widget_s)));
  widget->ui = ui;
  widget->handler = handler;
  return widget;
}

// Appends to the current container and takes the pending weight.
void ui_append(ui_s* ui, widget_s* widget) {
  widget_s* parent = ui->stack[ui->top];
  widget->parent = parent;
  if (!parent->child) {
    parent->child = widget;
  } else {
    widget_s* last = parent->child;
    while (last->sibling) last = last->sibling;
    last->sibling = widget;
  }
  // The pending weight is copied, not cleared: further leaf widgets get it too until ui_set_weight
  // changes it or a container begins or ends, which sets it back to 1.
  widget->weight = ui->next_weight;
}

// create_arg goes with UI_CREATE; a standard container also gets its spacing through UI_SET.
widget_s* ui_begin_container(ui_s* ui, widget_handler_fn handler, void* create_arg,
                             const float* spacing) {
  widget_s* widget = ui_widget_new(ui, handler);
  widget_send(widget, UI_CREATE, create_arg);
  if (spacing) {
    float value = *spacing;
    widget_send(widget, UI_SET, &value);
  }
  ui_append(ui, widget);
  // Past the stack's room the container is still built, but its children go to the
  // container open below it: overrunning the stack would corrupt the context.
  if (ui->top + 1 < UI_STACK_SIZE) {
    ui->top += 1;
    ui->stack[ui->top] = widget;
  }
  ui->next_weight = 1.0f;
  return widget;
}

void ui_destroy(ui_s* ui, widget_s* widget) {
  for (widget_s* child = widget->child; child;) {
    widget_s* next = child->sibling;
    ui_destroy(ui, child);
    child = next;
  }
  widget_send(widget, UI_DESTROY, nullptr);
  if (ui->hover == widget) ui->hover = nullptr;
  if (ui->captured == widget) ui->captured = nullptr;
  if (ui->focus == widget) ui->focus = nullptr;
  free(widget);
}

// ---- Frame -----------------------------------------------------------------------------

void ui_layout_pass(widget_s* widget, draw_s* draw) {
  // Children are placed relative to their parent's corner, hence the origin 0, 0. A parent goes
  // before its children because its placement of them sets the size that their own layout divides.
  ui_layout_s layout = {draw, 0.0f, 0.0f, widget->w, widget->h};
  widget_send(widget, UI_LAYOUT, &layout);
  for (widget_s* child = widget->child; child; child = child->sibling) ui_layout_pass(child, draw);
}

// Outside the widget's rectangle, so it never covers what the widget draws.
void ui_focus_ring(draw_s* draw, float w, float h) {
  draw_fill_color(draw, 0x00000000u);
  draw_stroke_color(draw, theme_accent());
  draw_rounded_rect(draw, -2.0f, -2.0f, w + 4.0f, h + 4.0f, 5.0f, CORNER_ALL);
}

void ui_draw_pass(ui_s* ui, widget_s* widget, draw_s* draw, float ox, float oy) {
  if (widget->hidden) return;
  draw_save(draw);
  draw_translate(draw, widget->x, widget->y);
  ui_draw_s record = {draw, widget->w, widget->h, ui->pointer_x - (ox + widget->x),
                      ui->pointer_y - (oy + widget->y)};
  widget_send(widget, UI_DRAW, &record);
  for (widget_s* child = widget->child; child; child = child->sibling)
    ui_draw_pass(ui, child, draw, ox + widget->x, oy + widget->y);
  if (widget == ui->focus && ui->focus_ring) ui_focus_ring(draw, widget->w, widget->h);
  draw_restore(draw);
}

// ---- Input -----------------------------------------------------------------------------

// The sum of x and y over the widget and its ancestors, the root included.
void ui_origin(widget_s* widget, float* ox, float* oy) {
  float x = 0.0f, y = 0.0f;
  for (widget_s* w = widget; w; w = w->parent) {
    x += w->x;
    y += w->y;
  }
  *ox = x;
  *oy = y;
}

widget_s* ui_target(ui_s* ui, float x, float y) {
  // Capture beats position, so a drag that leaves the widget still reaches it.
  return ui->captured ? ui->captured : ui_hit(ui, x, y);
}

void ui_send_pointer(widget_s* target, int32_t code, float x, float y, int32_t button,
                     int32_t mods) {
  float ox, oy;
  ui_origin(target, &ox, &oy);
  ui_pointer_s record = {x - ox, y - oy, button, mods};
  widget_send(target, code, &record);
}

bool ui_takes_focus(const widget_s* widget) { return widget->focusable; }

// Depth first in tree order, hidden subtrees left out: the order Tab walks.
void ui_focus_order(widget_s* widget, widget_s** list, int* count, int room) {
  if (widget->hidden) return;
  if (*count < room && ui_takes_focus(widget)) list[(*count)++] = widget;
  for (widget_s* child = widget->child; child; child = child->sibling)
    ui_focus_order(child, list, count, room);
}

bool ui_in_subtree(const widget_s* widget, const widget_s* top) {
  for (const widget_s* w = widget; w; w = w->parent)
    if (w == top) return true;
  return false;
}

}  // namespace

// ---- Context ---------------------------------------------------------------------------

ui_s* ui_new(values_s* values) {
  ui_s* ui = static_cast<ui_s*>(calloc(1, sizeof(ui_s)));
  ui->values = values;
  widget_s* root = ui_widget_new(ui, ui_root_handler);
  widget_send(root, UI_CREATE, nullptr);
  // Slot 0 keeps the root for freeing, layout and hit tests. Slot 1 is the root as the open
  // container, so top starts at 1 and ui_end pops only above it.
  ui->stack[0] = root;
  ui->stack[1] = root;
  ui->top = 1;
  ui->next_weight = 1.0f;
  // No child's range contains infinity, so a key or wheel before the first pointer event goes to
  // the root.
  ui->pointer_x = std::numeric_limits<float>::infinity();
  ui->pointer_y = std::numeric_limits<float>::infinity();
  return ui;
}

void ui_free(ui_s* ui) {
  if (!ui) return;
  ui_destroy(ui, ui->stack[0]);
  free(ui);
}

widget_s* ui_begin_column(ui_s* ui, float spacing) {
  return ui_begin_container(ui, ui_column_handler, nullptr, &spacing);
}

widget_s* ui_begin_row(ui_s* ui, float spacing) {
  return ui_begin_container(ui, ui_row_handler, nullptr, &spacing);
}

widget_s* ui_begin_custom(ui_s* ui, widget_handler_fn handler, void* user) {
  return ui_begin_container(ui, handler, user, nullptr);
}

void ui_end(ui_s* ui) {
  // The root stays open: an unmatched end must not pop it and leave nowhere to add widgets.
  if (ui->top > 1) {
    ui->stack[ui->top] = nullptr;
    ui->top -= 1;
  }
  // A weight set inside the closed container does not carry over to its next sibling.
  ui->next_weight = 1.0f;
}

void ui_set_weight(ui_s* ui, float weight) { ui->next_weight = weight; }

void ui_set_margins(ui_s*, widget_s* widget, float left, float top, float right, float bottom) {
  widget->margin_left = left;
  widget->margin_top = top;
  widget->margin_right = right;
  widget->margin_bottom = bottom;
}

widget_s* ui_custom(ui_s* ui, widget_handler_fn handler, void* user) {
  widget_s* widget = ui_widget_new(ui, handler);
  widget_send(widget, UI_CREATE, user);
  ui_append(ui, widget);
  return widget;
}

widget_s* ui_add(ui_s* ui, widget_handler_fn handler, void* set_data) {
  widget_s* widget = ui_widget_new(ui, handler);
  widget_send(widget, UI_CREATE, nullptr);
  widget_send(widget, UI_SET, set_data);
  ui_append(ui, widget);
  return widget;
}

void ui_layout_draw(ui_s* ui, draw_s* draw, float x, float y, float w, float h) {
  widget_s* root = ui->stack[0];
  root->x = x;
  root->y = y;
  root->w = w;
  root->h = h;
  // Measuring sets fonts (a button measures its caption); bracketed so that drawing starts
  // from the frame's own state, in which the view's captions use the default face at size 16.
  draw_save(draw);
  ui_layout_pass(root, draw);
  draw_restore(draw);
  ui_draw_pass(ui, root, draw, 0.0f, 0.0f);
}

widget_s* ui_hit(ui_s* ui, float px, float py) {
  widget_s* current = ui->stack[0];
  float ox = 0.0f, oy = 0.0f;
  for (;;) {
    if (!current->child) return current;
    ox -= current->x;
    oy -= current->y;
    const float x = px + ox, y = py + oy;
    // The last child that contains the point: later siblings lie on top.
    widget_s* found = nullptr;
    for (widget_s* child = current->child; child; child = child->sibling)
      if (!child->hidden && child->x <= x && x < child->x + child->w && child->y <= y &&
          y < child->y + child->h)
        found = child;
    if (!found) return current;
    current = found;
  }
}

// ---- Input -----------------------------------------------------------------------------

void ui_key_down(ui_s* ui, int32_t key, int32_t mods) {
  ui_key_s record = {key, mods};
  // The focused control hears keys first, unless a press elsewhere holds the capture.
  widget_s* focus = ui->focus && ui_shown(ui->focus) && !ui->captured ? ui->focus : nullptr;
  if (focus && widget_send(focus, UI_KEY_DOWN, &record)) return;
  widget_s* target = ui_target(ui, ui->pointer_x, ui->pointer_y);
  if (target != focus && widget_send(target, UI_KEY_DOWN, &record)) return;
  if (mods & (UI_MOD_CTRL | UI_MOD_ALT)) return;
  if (key == UI_KEY_TAB) {
    if (widget_s* next = ui_focus_next(ui, (mods & UI_MOD_SHIFT) != 0)) {
      ui_focus(ui, next);
      ui->focus_ring = true;
    }
    return;
  }
  for (const ui_shortcut_s& s : ui->shortcuts)
    if (s.key && s.key == key) {
      s.fn(s.user);
      return;
    }
  if (key == UI_KEY_ENTER && ui->accept) widget_send(ui->accept, UI_ACTIVATE, nullptr);
  if (key == UI_KEY_ESCAPE && ui->cancel) widget_send(ui->cancel, UI_ACTIVATE, nullptr);
}

bool ui_add_shortcut(ui_s* ui, int32_t key, ui_click_fn fn, void* user) {
  for (ui_shortcut_s& s : ui->shortcuts)
    if (!s.key) {
      s = {key, fn, user};
      return true;
    }
  return false;
}

void ui_set_hidden(widget_s* widget, bool hidden) {
  widget->hidden = hidden;
  if (!hidden) return;
  ui_s* ui = widget->ui;
  if (ui->focus && ui_in_subtree(ui->focus, widget)) ui->focus = nullptr;
  if (ui->captured && ui_in_subtree(ui->captured, widget)) ui->captured = nullptr;
  if (ui->hover && ui_in_subtree(ui->hover, widget)) ui->hover = nullptr;
}

bool ui_shown(const widget_s* widget) {
  for (const widget_s* w = widget; w; w = w->parent)
    if (w->hidden) return false;
  return true;
}

bool ui_focus(ui_s* ui, widget_s* widget) {
  if (widget && (!ui_shown(widget) || !ui_takes_focus(widget))) return false;
  ui->focus = widget;
  return true;
}

widget_s* ui_focus_next(ui_s* ui, bool backwards) {
  constexpr int ROOM = 256;
  widget_s* list[ROOM];
  int count = 0;
  ui_focus_order(ui->stack[0], list, &count, ROOM);
  if (count == 0) return nullptr;
  int at = -1;
  for (int i = 0; i < count; i++)
    if (list[i] == ui->focus) at = i;
  // Nothing focused yet: forwards starts at the first control, backwards at the last.
  if (at < 0) return list[backwards ? count - 1 : 0];
  return list[(at + (backwards ? count - 1 : 1)) % count];
}

void ui_set_dialog_buttons(ui_s* ui, widget_s* accept, widget_s* cancel) {
  ui->accept = accept;
  ui->cancel = cancel;
}

void ui_key_up(ui_s* ui, int32_t key, int32_t mods) {
  widget_s* target = ui_target(ui, ui->pointer_x, ui->pointer_y);
  ui_key_s record = {key, mods};
  widget_send(target, UI_KEY_UP, &record);
}

void ui_pointer_down(ui_s* ui, float x, float y, int32_t button, int32_t mods) {
  widget_s* target = ui_target(ui, x, y);
  ui->pointer_x = x;
  ui->pointer_y = y;
  // A press on a control focuses it (without the ring, which is for finding the focus by
  // keys); a press anywhere else leaves the focus where it was.
  if (!ui->captured && ui_takes_focus(target) && target != ui->focus) {
    ui->focus = target;
    ui->focus_ring = false;
  }
  ui_send_pointer(target, UI_DOWN, x, y, button, mods);
}

void ui_pointer_move(ui_s* ui, float x, float y, int32_t mods) {
  widget_s* target = ui->captured;
  if (!target) {
    target = ui_hit(ui, x, y);
    if (target != ui->hover) {
      if (ui->hover) widget_send(ui->hover, UI_LEAVE, nullptr);
      ui->hover = target;
      widget_send(target, UI_ENTER, nullptr);
    }
  }
  ui->pointer_x = x;
  ui->pointer_y = y;
  ui->cursor = UI_CURSOR_ARROW;
  ui_send_pointer(target, UI_MOVE, x, y, 0, mods);
}

void ui_pointer_up(ui_s* ui, float x, float y, int32_t button, int32_t mods) {
  // Found before the message is sent, so a capturing widget gets its UI_UP even when its handler
  // releases the capture there.
  widget_s* target = ui_target(ui, x, y);
  ui->pointer_x = x;
  ui->pointer_y = y;
  ui_send_pointer(target, UI_UP, x, y, button, mods);
}

void ui_wheel(ui_s* ui, float x, float y, float amount) {
  // A widget that does not scroll passes the wheel on to its container (a scrolling panel).
  for (widget_s* target = ui_target(ui, ui->pointer_x, ui->pointer_y); target;
       target = target->parent) {
    float ox, oy;
    ui_origin(target, &ox, &oy);
    ui_wheel_s record = {x - ox, y - oy, amount};
    if (widget_send(target, UI_WHEEL, &record)) return;
  }
}

void ui_pan(ui_s* ui, float x, float y, float dx, float dy) {
  widget_s* target = ui_target(ui, ui->pointer_x, ui->pointer_y);
  float ox, oy;
  ui_origin(target, &ox, &oy);
  ui_pan_s record = {x - ox, y - oy, dx, dy};
  widget_send(target, UI_PAN, &record);
}

void ui_pen(ui_s* ui, float x, float y, float pressure, float altitude, float azimuth) {
  // The pen's own position picks the target, and the stored pointer position is left alone.
  widget_s* target = ui_target(ui, x, y);
  float ox, oy;
  ui_origin(target, &ox, &oy);
  ui_pen_s record = {x - ox, y - oy, pressure, altitude, azimuth};
  widget_send(target, UI_PEN, &record);
}

// ---- For handlers ----------------------------------------------------------------------

bool widget_send(widget_s* widget, int32_t code, void* data) {
  return widget->handler ? widget->handler(widget, code, data) : false;
}

void* widget_data(widget_s* widget) { return widget->data; }
void widget_set_data(widget_s* widget, void* data) { widget->data = data; }

widget_s* widget_next_child(widget_s* widget, widget_s* previous) {
  // Start with a null previous; null comes back after the last child.
  return previous ? previous->sibling : widget->child;
}

float widget_width(widget_s* widget) { return widget->w; }
float widget_height(widget_s* widget) { return widget->h; }
float widget_weight(widget_s* widget) { return widget->weight; }

void widget_set_cursor(widget_s* widget, int32_t cursor) { widget->ui->cursor = cursor; }

void widget_capture(widget_s* widget) { widget->ui->captured = widget; }

void widget_release(widget_s* widget) {
  // Only the holder can give up the capture, so a stray release from another widget leaves it
  // intact.
  if (widget->ui->captured == widget) widget->ui->captured = nullptr;
}

bool widget_has_capture(widget_s* widget) { return widget->ui->captured == widget; }

bool widget_click_ends(widget_s* widget, const ui_pointer_s* up) {
  if (!widget_has_capture(widget)) return false;
  widget_release(widget);
  return 0.0f <= up->x && up->x < widget->w && 0.0f <= up->y && up->y < widget->h;
}

void widget_place(widget_s* widget, float x, float y, float w, float h) {
  // Margins come out of the space given: x = 0 and w = 100 with side margins 5 and 10 become x = 5
  // and w = 85. Nothing here stops w or h from going below 0 in a small space.
  widget->x = x + widget->margin_left;
  widget->y = y + widget->margin_top;
  widget->w = w - widget->margin_left - widget->margin_right;
  widget->h = h - widget->margin_top - widget->margin_bottom;
}

void widget_measure(widget_s* widget, draw_s* draw, float preset_w, float preset_h, float* w,
                    float* h) {
  ui_measure_s record = {draw, preset_w, preset_h};
  widget_send(widget, UI_MEASURE, &record);
  *w = record.w;
  *h = record.h;
}
