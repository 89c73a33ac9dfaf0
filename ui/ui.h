// ui_s and widget_s: a retained tree of widgets built once (begin/add/end), laid out and drawn
// every frame through the drawing context, with window input routed to the widget holding the
// pointer capture or else to the deepest widget under the pointer. Also the push button.
#pragma once
#include <cstdint>

struct draw_s;
struct values_s;
struct widget_s;
struct ui_s;

// ---- Messages --------------------------------------------------------------------------
// A handler gets (widget, code, argument record) and returns true when it handled the code.
// Coordinates in records are local to the receiving widget.
enum : int32_t {
  UI_CREATE = 0,    // custom widgets: the user pointer itself; standard kinds: null
  UI_DESTROY = 1,   // null
  UI_SET = 2,       // column/row: float* spacing; button: ui_button_set_s*
  UI_KEY_DOWN = 3,  // ui_key_s*
  UI_KEY_UP = 4,    // ui_key_s*
  UI_WHEEL = 5,     // ui_wheel_s*
  UI_PAN = 7,       // ui_pan_s*
  UI_ENTER = 8,     // null
  UI_LEAVE = 9,     // null
  UI_DOWN = 10,     // ui_pointer_s*
  UI_MOVE = 11,     // ui_pointer_s* (button 0)
  UI_UP = 12,       // ui_pointer_s*
  UI_PEN = 13,      // ui_pen_s*
  UI_LAYOUT = 14,   // ui_layout_s*
  UI_MEASURE = 15,  // ui_measure_s*, w and h in and out
  UI_DRAW = 16,     // ui_draw_s*
  // null: the dialog's key (Enter or Escape) chose this widget, as a click would.
  UI_ACTIVATE = 17,
};

constexpr int32_t UI_MOD_ALT = 1;
constexpr int32_t UI_MOD_CTRL = 2;
constexpr int32_t UI_MOD_SHIFT = 4;

// Keys every dialog gives the same meaning (virtual-key codes; keypad Enter arrives as Enter).
constexpr int32_t UI_KEY_ENTER = 13;
constexpr int32_t UI_KEY_ESCAPE = 27;
constexpr int32_t UI_KEY_TAB = 9;
constexpr int32_t UI_KEY_SPACE = 32;
constexpr int32_t UI_VK_LEFT = 37;
constexpr int32_t UI_VK_UP = 38;
constexpr int32_t UI_VK_RIGHT = 39;
constexpr int32_t UI_VK_DOWN = 40;

// Pointer shapes a widget asks for while the pointer moves over it (widget_set_cursor).
constexpr int32_t UI_CURSOR_ARROW = 0;
constexpr int32_t UI_CURSOR_RESIZE_H = 1;  // a left-right arrow: something to drag sideways

constexpr int32_t BUTTON_LEFT = 0;
constexpr int32_t BUTTON_MIDDLE = 1;
constexpr int32_t BUTTON_RIGHT = 2;

struct ui_key_s {
  int32_t key;  // the platform's virtual-key code
  int32_t mods;
};
struct ui_wheel_s {
  float x, y;
  float amount;  // ±0.25 per wheel notch
};
struct ui_pan_s {
  float x, y;
  float dx, dy;
};
struct ui_pointer_s {
  float x, y;
  int32_t button;
  int32_t mods;
};
struct ui_pen_s {
  float x, y;
  float pressure, altitude, azimuth;
};
struct ui_layout_s {
  draw_s* draw;
  float x, y, w, h;  // the widget's own rectangle: (0, 0, w, h)
};
struct ui_measure_s {
  draw_s* draw;
  float w, h;  // preset in, preferred size out; negative means no preference
};
struct ui_draw_s {
  draw_s* draw;
  float w, h;
  float pointer_x, pointer_y;
};

using widget_handler_fn = bool (*)(widget_s* widget, int32_t code, void* data);
using ui_click_fn = void (*)(void* user);

struct ui_button_set_s {
  const char* label;
  void* user;
  ui_click_fn on_click;
};

// ---- Records ---------------------------------------------------------------------------
struct widget_s {
  widget_s* child;  // first child; children in creation order
  void* data;       // the handler's private data
  widget_s* sibling;
  widget_s* parent;  // null for the root
  widget_handler_fn handler;
  ui_s* ui;
  float x, y, w, h;  // relative to the parent's origin, margins applied
  float weight;      // share of free space in a row or column
  float margin_left, margin_top, margin_right, margin_bottom;
  bool hidden;  // with its subtree: not drawn, never hit, never focused (still laid out)
  // Takes the keyboard focus (Tab, a press on it): the focused widget hears keys first, and
  // what it leaves goes on as if nothing had the focus. Set by the widget kinds that do.
  bool focusable;
};

constexpr int UI_STACK_SIZE = 17;
constexpr int UI_SHORTCUTS = 4;

// A key the whole window answers when no widget took it.
struct ui_shortcut_s {
  int32_t key;  // 0: a free slot
  ui_click_fn fn;
  void* user;
};

struct ui_s {
  values_s* values;  // not owned
  widget_s* captured;
  widget_s* hover;
  float pointer_x, pointer_y;  // window units; +infinity until the first pointer event
  int32_t cursor;  // UI_CURSOR_*: what the widget that got the last pointer move asked for
  widget_s* stack[UI_STACK_SIZE];  // [0] the root; [1..top] the open containers ([1] the root)
  int32_t top;
  float next_weight;
  widget_s* accept;  // the button Enter clicks, or null
  widget_s* cancel;  // the button Escape clicks, or null
  widget_s* focus;   // hears keys first; null for none
  bool focus_ring;   // the focus came by the keyboard: a ring shows where it is
  ui_shortcut_s shortcuts[UI_SHORTCUTS];
};

// A context with its root; values is kept, not owned.
ui_s* ui_new(values_s* values);
// Destroys the tree (children before parents) and the context; not the values. Null is fine.
void ui_free(ui_s* ui);

// ---- Building --------------------------------------------------------------------------
// Containers are appended to the current container and become the current one.
widget_s* ui_begin_column(ui_s* ui, float spacing);
widget_s* ui_begin_row(ui_s* ui, float spacing);
// Closes the current container.
void ui_end(ui_s* ui);
// Weight of widgets created from now on, until set again or a container begins or ends.
void ui_set_weight(ui_s* ui, float weight);
void ui_set_margins(ui_s* ui, widget_s* widget, float left, float top, float right, float bottom);
// A widget with the caller's handler; UI_CREATE gets user as its argument.
widget_s* ui_custom(ui_s* ui, widget_handler_fn handler, void* user);
// A container with the caller's handler (it places its children on UI_LAYOUT), appended and
// made current as ui_begin_column is; UI_CREATE gets user.
widget_s* ui_begin_custom(ui_s* ui, widget_handler_fn handler, void* user);
// A widget of a standard kind: UI_CREATE (null), UI_SET with set_data, appended to the
// current container with the pending weight. The constructors of widget kinds use it.
widget_s* ui_add(ui_s* ui, widget_handler_fn handler, void* set_data);
// A push button calling on_click(user) on a click; the label is cut to 64 characters.
widget_s* ui_button(ui_s* ui, const char* label, ui_click_fn on_click, void* user);
// The push button with a glyph of the icon font on a 32 × 32 face.
widget_s* ui_icon_button(ui_s* ui, const char* glyph, ui_click_fn on_click, void* user);
// The buttons Enter and Escape click, as in any dialog, when the widget that gets the key
// leaves it (and neither Ctrl nor Alt is held); null for none.
void ui_set_dialog_buttons(ui_s* ui, widget_s* accept, widget_s* cancel);
// A key without Ctrl or Alt that calls fn(user) when neither the focused widget nor the one
// under the pointer took it. False when the table is full.
bool ui_add_shortcut(ui_s* ui, int32_t key, ui_click_fn fn, void* user);

// ---- Visibility and focus --------------------------------------------------------------
// A hidden widget loses the focus, the pointer's hover and the capture held in its subtree.
void ui_set_hidden(widget_s* widget, bool hidden);
// True when neither the widget nor any of its ancestors is hidden.
bool ui_shown(const widget_s* widget);
// Gives the focus to the widget (null: none); false when it is hidden or does not take focus.
bool ui_focus(ui_s* ui, widget_s* widget);
// The next (or, backwards, the previous) shown widget that takes focus in tree order after
// the focused one, wrapping around; null when there is none.
widget_s* ui_focus_next(ui_s* ui, bool backwards);

// ---- Frame -----------------------------------------------------------------------------
// Sets the root's rectangle, lays the tree out and draws it (between draw_begin and draw_end).
void ui_layout_draw(ui_s* ui, draw_s* draw, float x, float y, float w, float h);
// The deepest widget under the point (window units); later siblings win; the root otherwise.
widget_s* ui_hit(ui_s* ui, float px, float py);

// ---- Input (window units) --------------------------------------------------------------
// Each goes to the captured widget, else to the widget found by the hit test.
void ui_key_down(ui_s* ui, int32_t key, int32_t mods);  // at the stored pointer; dialog keys
void ui_key_up(ui_s* ui, int32_t key, int32_t mods);    // at the stored pointer
void ui_pointer_down(ui_s* ui, float x, float y, int32_t button, int32_t mods);
void ui_pointer_move(ui_s* ui, float x, float y, int32_t mods);  // with hover tracking
void ui_pointer_up(ui_s* ui, float x, float y, int32_t button, int32_t mods);
void ui_wheel(ui_s* ui, float x, float y, float amount);      // at the stored pointer
void ui_pan(ui_s* ui, float x, float y, float dx, float dy);  // at the stored pointer
void ui_pen(ui_s* ui, float x, float y, float pressure, float altitude, float azimuth);

// ---- For handlers ----------------------------------------------------------------------
bool widget_send(widget_s* widget, int32_t code, void* data);
void* widget_data(widget_s* widget);
void widget_set_data(widget_s* widget, void* data);
// The first child when previous is null, else previous's sibling; null at the end.
widget_s* widget_next_child(widget_s* widget, widget_s* previous);
float widget_width(widget_s* widget);
float widget_height(widget_s* widget);
float widget_weight(widget_s* widget);
// The pointer's shape from this move on; every move starts from the arrow (UI_MOVE only).
void widget_set_cursor(widget_s* widget, int32_t cursor);
void widget_capture(widget_s* widget);
void widget_release(widget_s* widget);
bool widget_has_capture(widget_s* widget);
// The click rule of a press then a release: on UI_UP, releases the capture when the widget
// held it, and is true when it did and the release lies on the widget.
bool widget_click_ends(widget_s* widget, const ui_pointer_s* up);
// Places the widget in its parent's slot, inset by its margins (negative sizes kept as they are).
void widget_place(widget_s* widget, float x, float y, float w, float h);
// Sends UI_MEASURE with the preset and returns the answer in *w, *h.
void widget_measure(widget_s* widget, draw_s* draw, float preset_w, float preset_h, float* w,
                    float* h);
