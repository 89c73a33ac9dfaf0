// The simulation view: a custom widget (ui_custom with rd_view_handler and the session as the
// user pointer) that shows the session's preparation progress, then its picture, zoomable and
// pannable; End pauses, 1 restarts the pattern from noise, Ctrl+S saves the picture as PNG.
#pragma once
#include <cstdint>

struct rd_s;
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
};

// The message handler to give ui_custom, with the session as the user pointer.
bool rd_view_handler(widget_s* widget, int32_t code, void* data);
// What Ctrl+S calls with the picture on screen; a widget made by rd_view_handler only.
void rd_view_set_save(widget_s* view, rd_view_save_fn fn, void* ctx);
// Shows text (cut to 127 characters) at the view's bottom edge for the next seconds, in place
// of any notice before it; a widget made by rd_view_handler only.
void rd_view_notice(widget_s* view, const char* text, double seconds);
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
