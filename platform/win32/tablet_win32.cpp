// Wintab, the pen tablet interface tablet drivers install as Wintab32.dll. Loaded at run time
// so the program starts without it; the few records and numbers it needs are declared here,
// laid out as Wintab's own header lays them out.
#include "platform/win32/tablet_win32.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/win32/window_win32_internal.h"
#include "ui/ui.h"

namespace {

// Wintab's fixed-point number and its description of one axis of the device.
using FIX32 = DWORD;
struct AXIS {
  LONG axMin;
  LONG axMax;
  UINT axUnits;
  FIX32 axResolution;
};

// A tablet context's description: what it reports, and how device positions map to output.
struct LOGCONTEXTA {
  char lcName[40];
  UINT lcOptions, lcStatus, lcLocks, lcMsgBase, lcDevice, lcPktRate;
  DWORD lcPktData, lcPktMode, lcMoveMask;
  DWORD lcBtnDnMask, lcBtnUpMask;
  LONG lcInOrgX, lcInOrgY, lcInOrgZ;
  LONG lcInExtX, lcInExtY, lcInExtZ;
  LONG lcOutOrgX, lcOutOrgY, lcOutOrgZ;
  LONG lcOutExtX, lcOutExtY, lcOutExtZ;
  FIX32 lcSensX, lcSensY, lcSensZ;
  BOOL lcSysMode;
  int lcSysOrgX, lcSysOrgY, lcSysExtX, lcSysExtY;
  FIX32 lcSysSensX, lcSysSensY;
};

// Information categories and indices, context options and packet fields used here.
constexpr UINT WTI_DEFSYSCTX = 4;
constexpr UINT WTI_DEVICES = 100;
constexpr UINT DVC_X = 12;
constexpr UINT DVC_Y = 13;
constexpr UINT CXO_MESSAGES = 0x0004;
constexpr DWORD PK_BUTTONS = 0x0040;
constexpr DWORD PK_X = 0x0080;
constexpr DWORD PK_Y = 0x0100;
constexpr DWORD PK_NORMAL_PRESSURE = 0x0400;
constexpr DWORD PK_ORIENTATION = 0x1000;
constexpr DWORD TABLET_PACKET_DATA = PK_BUTTONS | PK_X | PK_Y | PK_NORMAL_PRESSURE | PK_ORIENTATION;

// One packet as TABLET_PACKET_DATA asks for it: the fields in Wintab's order.
struct tablet_packet_s {
  DWORD buttons;
  LONG x, y;
  UINT pressure;
  int azimuth, altitude, twist;
};

// The entry points, in the order they are looked up. All must be there; only the first
// eight are called.
enum tablet_entry {
  WT_OPEN,
  WT_INFO,
  WT_GET,
  WT_SET,
  WT_PACKET,
  WT_CLOSE,
  WT_ENABLE,
  WT_OVERLAP,
  WT_SAVE,
  WT_CONFIG,
  WT_RESTORE,
  WT_EXT_SET,
  WT_EXT_GET,
  WT_QUEUE_SIZE_SET,
  WT_DATA_PEEK,
  WT_PACKETS_GET,
  WT_MGR_OPEN,
  WT_MGR_CLOSE,
  WT_MGR_DEF_CONTEXT,
  WT_MGR_DEF_CONTEXT_EX,
  TABLET_ENTRIES
};
const char* const tablet_entry_names[TABLET_ENTRIES] = {
    "WTOpenA",      "WTInfoA",   "WTGetA",     "WTSetA",          "WTPacket",
    "WTClose",      "WTEnable",  "WTOverlap",  "WTSave",          "WTConfig",
    "WTRestore",    "WTExtSet",  "WTExtGet",   "WTQueueSizeSet",  "WTDataPeek",
    "WTPacketsGet", "WTMgrOpen", "WTMgrClose", "WTMgrDefContext", "WTMgrDefContextEx"};

using wt_info_fn = UINT(WINAPI*)(UINT category, UINT index, void* output);
using wt_open_fn = HCTX(WINAPI*)(HWND hwnd, LOGCONTEXTA* description, BOOL enable);
using wt_packet_fn = BOOL(WINAPI*)(HCTX context, UINT serial, void* packet);
using wt_enable_fn = BOOL(WINAPI*)(HCTX context, BOOL enable);
using wt_overlap_fn = BOOL(WINAPI*)(HCTX context, BOOL to_top);
using wt_close_fn = BOOL(WINAPI*)(HCTX context);

// Process-wide: the library stays loaded from the first window to window_release_kept.
struct {
  HMODULE library = nullptr;
  FARPROC entries[TABLET_ENTRIES] = {};
  bool available = false;
  LOGCONTEXTA description = {};  // refilled for every window's context
} tablet;

template <typename T>
T tablet_entry_fn(tablet_entry entry) {
  return reinterpret_cast<T>(reinterpret_cast<void*>(tablet.entries[entry]));
}

}  // namespace

int tablet_debug_print(const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  int n = vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return -1;
  if (n > 0) OutputDebugStringA(text);
  return n < static_cast<int>(sizeof text) ? n : static_cast<int>(sizeof text) - 1;
}

// ---- Library ---------------------------------------------------------------------------

bool tablet_load() {
  if (tablet.library) return true;  // a first window that failed loaded it already
  tablet.library = LoadLibraryA("Wintab32.dll");
  if (!tablet.library) return false;  // no tablet driver installed: nothing to report
  for (int i = 0; i < TABLET_ENTRIES; i++) {
    tablet.entries[i] = GetProcAddress(tablet.library, tablet_entry_names[i]);
    if (!tablet.entries[i]) {
      tablet_unload();
      return false;
    }
  }
  return true;
}

void tablet_unload() {
  OutputDebugStringA("UnloadWintab()\n");
  if (tablet.library) FreeLibrary(tablet.library);
  tablet.library = nullptr;
  for (FARPROC& entry : tablet.entries) entry = nullptr;
}

bool tablet_present() {
  if (!tablet.entries[WT_INFO]) return false;
  return tablet_entry_fn<wt_info_fn>(WT_INFO)(0, 0, nullptr) != 0;
}

void tablet_set_available(bool available) { tablet.available = available; }

// ---- Contexts --------------------------------------------------------------------------

HCTX tablet_open(HWND hwnd) {
  if (!tablet.available || !tablet.entries[WT_INFO]) return nullptr;
  auto info = tablet_entry_fn<wt_info_fn>(WT_INFO);
  LOGCONTEXTA& d = tablet.description;
  memset(&d, 0, sizeof d);
  info(WTI_DEFSYSCTX, 0, &d);
  d.lcOptions |= CXO_MESSAGES;
  d.lcPktData = TABLET_PACKET_DATA;
  d.lcPktMode = PK_BUTTONS;  // buttons as changes, everything else absolute
  d.lcMoveMask = TABLET_PACKET_DATA;
  d.lcBtnUpMask = d.lcBtnDnMask;

  AXIS x = {}, y = {};
  info(WTI_DEVICES, DVC_X, &x);
  info(WTI_DEVICES, DVC_Y, &y);
  d.lcInOrgX = 0;
  d.lcInOrgY = 0;
  d.lcInExtX = x.axMax;
  d.lcInExtY = y.axMax;
  // The whole virtual desktop, y growing downward as on the screen (hence the negative
  // extent), so packet positions are screen pixels.
  d.lcOutOrgX = GetSystemMetrics(SM_XVIRTUALSCREEN);
  d.lcOutOrgY = GetSystemMetrics(SM_YVIRTUALSCREEN);
  d.lcOutExtX = GetSystemMetrics(SM_CXVIRTUALSCREEN);
  d.lcOutExtY = -GetSystemMetrics(SM_CYVIRTUALSCREEN);

  HCTX context = tablet_entry_fn<wt_open_fn>(WT_OPEN)(hwnd, &d, FALSE);
  tablet_debug_print("HCTX: %i\n", static_cast<int>(reinterpret_cast<intptr_t>(context)));
  return context;
}

void tablet_close(HCTX context) {
  if (context && tablet.entries[WT_CLOSE]) tablet_entry_fn<wt_close_fn>(WT_CLOSE)(context);
}

void tablet_activate(HCTX context, bool active) {
  if (!context || !tablet.entries[WT_ENABLE]) return;
  tablet_entry_fn<wt_enable_fn>(WT_ENABLE)(context, active);
  if (active) tablet_entry_fn<wt_overlap_fn>(WT_OVERLAP)(context, TRUE);
}

bool tablet_packet(window_s* window, WPARAM serial, LPARAM context) {
  if (!tablet.entries[WT_PACKET]) return false;
  tablet_packet_s packet = {};
  if (!tablet_entry_fn<wt_packet_fn>(WT_PACKET)(reinterpret_cast<HCTX>(context),
                                                static_cast<UINT>(serial), &packet))
    return false;
  POINT p = {packet.x, packet.y};
  ScreenToClient(window->native->hwnd, &p);
  // Raw device units: pressure in the pen's own range, orientation in tenths of a degree;
  // the point in widget units like the pointer's.
  if (window->ui)
    ui_pen(window->ui, static_cast<float>(p.x) / window->scale,
           static_cast<float>(p.y) / window->scale, static_cast<float>(packet.pressure),
           static_cast<float>(packet.altitude), static_cast<float>(packet.azimuth));
  return true;
}
