// The simulation view: a custom widget (ui_custom with rd_view_handler and the session as the
// user pointer) that shows the session's preparation progress, then its picture, zoomable and
// pannable, through the artist's look and colours when one is set; End pauses, 1 restarts the
// pattern from noise, Ctrl+S saves the picture as PNG, Y splits the view into the original
// and the result on either side of a line the pointer drags.
#pragma once
#include <cstdint>

struct rd_s;
struct settings_s;
struct widget_s;
struct draw_s;
struct image_s;

// Saves the picture on screen (Ctrl+S); ctx is what rd_view_set_save was given. The view has
// no idea where pictures go: the filter session asks the platform's save dialog.
using rd_view_save_fn = void (*)(void* ctx, image_s* picture);

// Key codes the view reacts to (virtual-key codes).
constexpr int32_t RD_VIEW_KEY_PAUSE = 35;      // End
constexpr int32_t RD_VIEW_KEY_RANDOMIZE = 49;  // the digit 1
constexpr int32_t RD_VIEW_KEY_SAVE = 83;       // S, with Ctrl
constexpr int32_t RD_VIEW_KEY_SPLIT = 89;      // Y, as photo editors show before and after

// How far from the split line, in view units, the pointer takes hold of it.
constexpr float RD_VIEW_SPLIT_GRAB = 6.0f;

// Pan and zoom of a picture inside a widget.
struct view_zoom_s {
  float zoom;                        // 1 at creation, within 1/16 … 16
  float pan_x, pan_y;                // picture centre minus view centre, view units
  float img_x, img_y, img_w, img_h;  // picture rectangle in view coordinates, per draw
  float content_w, content_h;        // picture size, refreshed per draw; 0 before
};

// The widget's private data.
struct rd_view_s {
  rd_s* rd;  // not owned
  view_zoom_s pan_zoom;
  rd_view_save_fn save;  // null: Ctrl+S does nothing
  void* save_ctx;
  char notice[128];     // a short message drawn at the view's bottom edge, or empty
  double notice_until;  // timer_seconds() from which the notice is no longer drawn

  const settings_s* look;  // not owned; null: the grey pattern as it is
  image_s* coloured;       // owned: the display through the look, when the look recolours
  int32_t coloured_from;   // the display's version it was made from
  bool look_stale;         // the look changed since coloured was made
  image_s* checker;        // owned: the tile shown through transparent pixels, made on need

  bool split;       // the original left of the line, the result right of it
  float split_at;   // the line across the picture, 0 (left edge) … 1 (right edge)
  bool split_drag;  // the pointer holds the line
  bool split_over;  // the pointer is over the line (or holds it)
  float view_h;     // the widget's height at the last draw
};

// The message handler to give ui_custom, with the session as the user pointer.
bool rd_view_handler(widget_s* widget, int32_t code, void* data);
// What Ctrl+S calls with the picture on screen; a widget made by rd_view_handler only.
void rd_view_set_save(widget_s* view, rd_view_save_fn fn, void* ctx);
// Shows text (cut to 127 characters) at the view's bottom edge for the next seconds, in place
// of any notice before it; a widget made by rd_view_handler only.
void rd_view_notice(widget_s* view, const char* text, double seconds);
// The look, colours and opacity the view shows the pattern through (kept, not copied; null
// for the grey pattern); a widget made by rd_view_handler only.
void rd_view_set_look(widget_s* view, const settings_s* settings);
// The settings given to rd_view_set_look changed: the next frame shows them.
void rd_view_look_changed(widget_s* view);
// What the view shows as the result (and Ctrl+S saves): the display, or the display through
// the look, brought up to date; null when the display mode shows no picture.
image_s* rd_view_result(rd_view_s* view);
// True when (x, y), in view coordinates, is within RD_VIEW_SPLIT_GRAB of the split line on
// the picture as last drawn.
bool rd_view_split_hit(const rd_view_s* view, float x, float y);
// The preparation's progress as the whole per cent the view shows, halves rounded away from 0.
int rd_view_progress_percent(float progress);
// Progress text before preparation ends; afterwards step count, shadow and picture.
void rd_view_draw_content(rd_view_s* view, draw_s* draw, float x, float y, float w, float h);

// UI_CREATE resets, UI_WHEEL zooms about the pointer, UI_PAN pans; both keep the pan within
// the limit for the widget's size. False for every other code.
bool view_zoom_handle(view_zoom_s* zoom, widget_s* widget, int32_t code, void* data);
// Centres a picture smaller than the view and lets a larger one leave at most a quarter of
// the view's larger side empty beyond its edge.
void view_zoom_limit(view_zoom_s* zoom, float view_w, float view_h);
// Shows another session from now on (not owned), keeping the zoom and the pan; a widget made
// by rd_view_handler only. The caller frees the old one after this.
void rd_view_set_rd(widget_s* view, rd_s* rd);
