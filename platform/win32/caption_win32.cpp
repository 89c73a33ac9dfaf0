// The caption strip: a frame of our own in the non-client area above the GL surface, so the
// program's look does not depend on the system's theme. Its layout, hit test and button
// states are the window core's (platform/caption.cpp); here they meet GDI and the
// non-client messages.
#include "platform/win32/caption_win32.h"

#include <windowsx.h>

#include "image/color.h"
#include "platform/win32/window_win32_internal.h"
#include "ui/draw.h"

static COLORREF caption_color(uint32_t word) {
  return RGB((word >> 16) & 0xff, (word >> 8) & 0xff, word & 0xff);
}

// The system's name for what the window point is.
static LRESULT caption_win32_hit(const window_s* window, int x, int y, int width, int height) {
  switch (caption_hit(&window->caption, x, y, width, height)) {
    case CAPTION_REGION_CLOSE: return HTCLOSE;
    case CAPTION_REGION_MAXIMIZE: return HTMAXBUTTON;
    case CAPTION_REGION_MINIMIZE: return HTMINBUTTON;
    case CAPTION_REGION_CAPTION: return HTCAPTION;
    case CAPTION_REGION_TOP: return HTTOP;
    case CAPTION_REGION_LEFT: return HTLEFT;
    case CAPTION_REGION_RIGHT: return HTRIGHT;
    case CAPTION_REGION_BOTTOM: return HTBOTTOM;
    case CAPTION_REGION_BOTTOM_LEFT: return HTBOTTOMLEFT;
    case CAPTION_REGION_BOTTOM_RIGHT: return HTBOTTOMRIGHT;
    case CAPTION_REGION_OUTSIDE: return HTNOWHERE;
    default: return HTCLIENT;
  }
}

// ---- Painting --------------------------------------------------------------------------

// A rectangle in one colour, outline and inside alike; right and bottom edges exclusive.
static void caption_fill(HDC dc, int x, int y, int w, int h, uint32_t word) {
  HPEN pen = CreatePen(PS_SOLID, 1, caption_color(word));
  HBRUSH brush = CreateSolidBrush(caption_color(word));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, brush);
  Rectangle(dc, x, y, x + w, y + h);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  DeleteObject(pen);
  DeleteObject(brush);
}

static void caption_button(const caption_s* caption, HDC dc, int i) {
  const float* r = caption->buttons[i];
  int x = static_cast<int>(r[0]), y = static_cast<int>(r[1]);
  int w = static_cast<int>(r[2]), h = static_cast<int>(r[3]);
  // A pressed button shows as pressed only while the pointer is still on it.
  if (i == caption->pressed) {
    if (i == caption->hover) caption_fill(dc, x, y, w, h, theme_accent());
  } else if (i == caption->hover) {
    caption_fill(dc, x, y, w, h, color_darken(theme_background(), 0.2f));
  }

  // The glyph's box: a square of side h − 16 units, 8 units below the top, centred across.
  // Lines one unit wide are that many one-pixel lines side by side: a wide pen centres on
  // its line and rounds its ends, and the glyphs would lose their shape at 2.
  const int inset = caption_px(caption->scale, 8.0f);
  const int line = caption_px(caption->scale, 1.0f);
  int side = h - 2 * inset;
  int bx = x + (w - h) / 2 + inset, by = y + inset;
  HPEN pen = CreatePen(PS_SOLID, 1, caption_color(theme_label(false)));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  for (int k = 0; k < line; k++) {
    if (i == 0) {
      MoveToEx(dc, bx, by + side / 2 + k, nullptr);
      LineTo(dc, bx + side, by + side / 2 + k);
    } else if (i == 1) {
      Rectangle(dc, bx + k, by + k, bx + side - k, by + side - k);
    } else {
      MoveToEx(dc, bx + k, by, nullptr);
      LineTo(dc, bx + side + k, by + side);
      MoveToEx(dc, bx + k, by + side, nullptr);
      LineTo(dc, bx + side + k, by);
    }
  }
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

void caption_paint(window_s* window) {
  HWND hwnd = window->native->hwnd;
  if (!hwnd) return;
  RECT outer;
  GetWindowRect(hwnd, &outer);
  int width = outer.right - outer.left;
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  const float s = window->scale;
  caption_fill(dc, 0, 0, width, caption_height(s), color_darken(theme_background(), 0.1f));
  caption_layout(&window->caption, width, s);
  for (int i = 0; i < 3; i++) caption_button(&window->caption, dc, i);

  wchar_t title[128];
  int length = MultiByteToWideChar(CP_UTF8, 0, window->title, -1, title, 128);
  if (length > 1) {
    HFONT font = CreateFontW(-caption_px(s, 14.0f), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                             DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_DONTCARE, L"Century Gothic");
    HGDIOBJ old_font = SelectObject(dc, font);
    SetTextColor(dc, caption_color(theme_label(false)));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, caption_px(s, 10.0f), caption_px(s, 4.0f), title, length - 1);
    SelectObject(dc, old_font);
    DeleteObject(font);
  }
  ReleaseDC(hwnd, dc);
}

// ---- Messages --------------------------------------------------------------------------

// The message's screen point relative to the window's top-left corner.
static POINT caption_point(const window_s* window, LPARAM lparam) {
  RECT outer;
  GetWindowRect(window->native->hwnd, &outer);
  return {GET_X_LPARAM(lparam) - outer.left, GET_Y_LPARAM(lparam) - outer.top};
}

static void caption_act(window_s* window, int32_t button) {
  HWND hwnd = window->native->hwnd;
  if (button == 0) {
    ShowWindow(hwnd, SW_MINIMIZE);
  } else if (button == 1) {
    ShowWindow(hwnd, IsZoomed(hwnd) ? SW_RESTORE : SW_MAXIMIZE);
  } else if (button == 2) {
    PostMessageW(hwnd, WM_CLOSE, 0, 0);
  }
}

static void caption_pointer(window_s* window, UINT message, LPARAM lparam) {
  POINT p = caption_point(window, lparam);
  const caption_event event = message == WM_NCLBUTTONDOWN ? CAPTION_DOWN
                              : message == WM_NCLBUTTONUP ? CAPTION_UP
                                                          : CAPTION_MOVE;
  const int32_t act =
      caption_pointer(&window->caption, static_cast<float>(p.x), static_cast<float>(p.y), event);
  if (window->caption.hover != WINDOW_NO_BUTTON) {
    // So the button stops showing hover when the pointer leaves the strip.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE | TME_NONCLIENT, window->native->hwnd, 0};
    TrackMouseEvent(&track);
  }
  if (act != WINDOW_NO_BUTTON) caption_act(window, act);
  caption_paint(window);
}

bool caption_message(window_s* window, UINT message, WPARAM wparam, LPARAM lparam,
                     LRESULT* result) {
  switch (message) {
    case WM_NCCALCSIZE: {
      // No side or bottom borders: the client area is the window less the strip.
      RECT* proposed = wparam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0]
                              : reinterpret_cast<RECT*>(lparam);
      proposed->top += caption_height(window->scale);
      *result = 0;
      return true;
    }
    case WM_NCACTIVATE:
      // The system would paint its own caption over ours.
      *result = TRUE;
      return true;
    case WM_NCPAINT:
      caption_paint(window);
      *result = 0;
      return true;
    case WM_NCHITTEST: {
      RECT outer;
      GetWindowRect(window->native->hwnd, &outer);
      POINT p = caption_point(window, lparam);
      *result =
          caption_win32_hit(window, p.x, p.y, outer.right - outer.left, outer.bottom - outer.top);
      return true;
    }
    case WM_NCMOUSEMOVE:
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONUP:
      caption_pointer(window, message, lparam);
      // Elsewhere on the frame the system moves and sizes the window.
      if (wparam == HTMINBUTTON || wparam == HTMAXBUTTON || wparam == HTCLOSE) {
        *result = 0;
        return true;
      }
      return false;
    case WM_NCMOUSELEAVE:
      if (caption_leave(&window->caption)) caption_paint(window);
      return false;
    default: return false;
  }
}
