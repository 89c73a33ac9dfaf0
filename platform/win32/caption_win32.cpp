// The caption strip: a frame of our own in the non-client area above the GL surface, so the
// program's look does not depend on the system's theme. Buttons act on release over the
// button that was pressed, as the system's own caption buttons do.
#include "platform/win32/caption_win32.h"

#include <windowsx.h>

#include "image/color.h"
#include "platform/win32/window_win32_internal.h"
#include "ui/draw.h"

static COLORREF caption_color(uint32_t word) {
  return RGB((word >> 16) & 0xff, (word >> 8) & 0xff, word & 0xff);
}

void caption_layout(window_s* window, int outer_width) {
  // Index order minimize, maximize, close, right-aligned.
  for (int i = 0; i < 3; i++) {
    window->buttons[i][0] = static_cast<float>(outer_width - 48 * (3 - i));
    window->buttons[i][1] = 0.0f;
    window->buttons[i][2] = 48.0f;
    window->buttons[i][3] = static_cast<float>(WINDOW_CAPTION_HEIGHT);
  }
}

int32_t caption_button_at(const window_s* window, int x, int y) {
  for (int32_t i = 0; i < 3; i++) {
    const float* r = window->buttons[i];
    if (x >= r[0] && x < r[0] + r[2] && y >= r[1] && y < r[1] + r[3]) return i;
  }
  return WINDOW_NO_BUTTON;
}

LRESULT caption_hit(const window_s* window, int x, int y, int width, int height) {
  switch (caption_button_at(window, x, y)) {
    case 2: return HTCLOSE;
    case 1: return HTMAXBUTTON;
    case 0: return HTMINBUTTON;
    default: break;
  }
  if (y < 5) return HTTOP;
  // The caption reaches 5 pixels into the client area, a grip as deep as the sizing edges.
  if (y < 29) return HTCAPTION;
  if (x >= width - 5 && y >= height - 5) return HTBOTTOMRIGHT;
  if (y >= height - 5) return x < 5 ? HTBOTTOMLEFT : HTBOTTOM;
  if (x >= width - 5) return HTRIGHT;
  if (x < 5) return HTLEFT;
  return HTCLIENT;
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

static void caption_button(window_s* window, HDC dc, int i) {
  const float* r = window->buttons[i];
  int x = static_cast<int>(r[0]), y = static_cast<int>(r[1]);
  int w = static_cast<int>(r[2]), h = static_cast<int>(r[3]);
  // A pressed button shows as pressed only while the pointer is still on it.
  if (i == window->pressed) {
    if (i == window->hover) caption_fill(dc, x, y, w, h, theme_accent());
  } else if (i == window->hover) {
    caption_fill(dc, x, y, w, h, color_darken(theme_background(), 0.2f));
  }

  // The glyph's box: a square of side h − 16, 8 pixels below the top, centred across.
  int side = h - 16;
  int bx = x + (w - h) / 2 + 8, by = y + 8;
  HPEN pen = CreatePen(PS_SOLID, 1, caption_color(theme_label(false)));
  HGDIOBJ old_pen = SelectObject(dc, pen);
  if (i == 0) {
    MoveToEx(dc, bx, by + side / 2, nullptr);
    LineTo(dc, bx + side, by + side / 2);
  } else if (i == 1) {
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, bx, by, bx + side, by + side);
    SelectObject(dc, old_brush);
  } else {
    MoveToEx(dc, bx, by, nullptr);
    LineTo(dc, bx + side, by + side);
    MoveToEx(dc, bx, by + side, nullptr);
    LineTo(dc, bx + side, by);
  }
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

void caption_paint(window_s* window) {
  if (!window->hwnd) return;
  RECT outer;
  GetWindowRect(window->hwnd, &outer);
  int width = outer.right - outer.left;
  HDC dc = GetWindowDC(window->hwnd);
  if (!dc) return;
  caption_fill(dc, 0, 0, width, WINDOW_CAPTION_HEIGHT, color_darken(theme_background(), 0.1f));
  caption_layout(window, width);
  for (int i = 0; i < 3; i++) caption_button(window, dc, i);

  wchar_t title[128];
  int length = MultiByteToWideChar(CP_UTF8, 0, window->title, -1, title, 128);
  if (length > 1) {
    HFONT font = CreateFontW(-14, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                             OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                             DEFAULT_PITCH | FF_DONTCARE, L"Century Gothic");
    HGDIOBJ old_font = SelectObject(dc, font);
    SetTextColor(dc, caption_color(theme_label(false)));
    SetBkMode(dc, TRANSPARENT);
    TextOutW(dc, 10, 4, title, length - 1);
    SelectObject(dc, old_font);
    DeleteObject(font);
  }
  ReleaseDC(window->hwnd, dc);
}

// ---- Messages --------------------------------------------------------------------------

// The message's screen point relative to the window's top-left corner.
static POINT caption_point(const window_s* window, LPARAM lparam) {
  RECT outer;
  GetWindowRect(window->hwnd, &outer);
  return {GET_X_LPARAM(lparam) - outer.left, GET_Y_LPARAM(lparam) - outer.top};
}

static void caption_act(window_s* window, int32_t button) {
  if (button == 0) {
    ShowWindow(window->hwnd, SW_MINIMIZE);
  } else if (button == 1) {
    ShowWindow(window->hwnd, IsZoomed(window->hwnd) ? SW_RESTORE : SW_MAXIMIZE);
  } else if (button == 2) {
    PostMessageW(window->hwnd, WM_CLOSE, 0, 0);
  }
}

static void caption_pointer(window_s* window, UINT message, LPARAM lparam) {
  POINT p = caption_point(window, lparam);
  window->hover = caption_button_at(window, p.x, p.y);
  if (window->hover != WINDOW_NO_BUTTON) {
    // So the button stops showing hover when the pointer leaves the strip.
    TRACKMOUSEEVENT track = {sizeof track, TME_LEAVE | TME_NONCLIENT, window->hwnd, 0};
    TrackMouseEvent(&track);
  }
  if (message == WM_NCLBUTTONDOWN) {
    window->pressed = window->hover;
  } else if (message == WM_NCLBUTTONUP) {
    if (window->pressed != WINDOW_NO_BUTTON && window->pressed == window->hover)
      caption_act(window, window->pressed);
    window->pressed = WINDOW_NO_BUTTON;
  }
  caption_paint(window);
}

bool caption_message(window_s* window, UINT message, WPARAM wparam, LPARAM lparam,
                     LRESULT* result) {
  switch (message) {
    case WM_NCCALCSIZE: {
      // No side or bottom borders: the client area is the window less the strip.
      RECT* proposed = wparam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam)->rgrc[0]
                              : reinterpret_cast<RECT*>(lparam);
      proposed->top += WINDOW_CAPTION_HEIGHT;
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
      GetWindowRect(window->hwnd, &outer);
      POINT p = caption_point(window, lparam);
      *result = caption_hit(window, p.x, p.y, outer.right - outer.left, outer.bottom - outer.top);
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
      if (window->hover != WINDOW_NO_BUTTON || window->pressed != WINDOW_NO_BUTTON) {
        window->hover = WINDOW_NO_BUTTON;
        window->pressed = WINDOW_NO_BUTTON;
        caption_paint(window);
      }
      return false;
    default: return false;
  }
}
