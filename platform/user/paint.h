// Painting of the window manager: update regions, WM_PAINT, DCs on windows, layered windows and
// window regions.
//
// Surfaces: every top-level window has one 32-bit picture of its whole rectangle (frame
// included); its children draw into it at their place, each limited to what of it is visible:
// its client area (or whole rectangle for GetWindowDC) within its ancestors' client areas and
// window regions, less the siblings above it (WS_CLIPSIBLINGS) and its children
// (WS_CLIPCHILDREN). What a window draws reaches the display when its DC is given back
// (EndPaint, ReleaseDC), and for DCs still held when its thread waits for messages.
//
// Update regions: InvalidateRect and InvalidateRgn add to a window's update region (client
// coordinates, within the client area; the children under it too unless the window has
// WS_CLIPCHILDREN). While a window of a thread has one, the thread's GetMessageW and
// PeekMessageW give WM_PAINT for it once nothing is posted or queued as input, before WM_TIMER
// (parents before children, top-level windows from the top of the z-order). WM_PAINT is not a
// queued message: it comes again until the region is validated (BeginPaint, ValidateRect,
// DefWindowProcW).
//
// DCs: GetDC/GetWindowDC DCs belong to the window until ReleaseDC; those never given back are
// deleted with the window, after which drawing on them does nothing (the handles are dead).
// Threads: a window's DCs and painting are for its own thread; InvalidateRect may come from any.
#pragma once

#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/region.h"
#include "platform/window/window.h"
#include "shared/export.h"

struct PAINTSTRUCT {
  HDC hdc;
  BOOL fErase;      // the background still needs erasing (WM_ERASEBKGND returned 0)
  RECT rcPaint;     // the bounding box of the region to paint, client coordinates
  BOOL fRestore;
  BOOL fIncUpdate;
  BYTE rgbReserved[32];
};

// UpdateLayeredWindow flags.
constexpr DWORD ULW_COLORKEY = 0x00000001;
constexpr DWORD ULW_ALPHA = 0x00000002;
constexpr DWORD ULW_OPAQUE = 0x00000004;

extern "C" {

// --- Update regions --------------------------------------------------------------------------

// Adds `rect` (client coordinates; null: the whole client area) to the window's update region;
// `erase` asks for WM_ERASEBKGND at the next BeginPaint. A null window invalidates every
// top-level window. Nothing for a hidden window (it is painted whole when shown).
VEXO_EXPORT BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);
VEXO_EXPORT BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase);
// Takes `rect` (null: all) / the region out of the update region.
VEXO_EXPORT BOOL ValidateRect(HWND hwnd, const RECT* rect);
VEXO_EXPORT BOOL ValidateRgn(HWND hwnd, HRGN region);
// The update region's bounding box (zero when none); `erase` erases it first as BeginPaint
// would. TRUE when the region is not empty.
VEXO_EXPORT BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase);
// Copies the update region into `region`; returns its kind (NULLREGION ...) or ERROR.
VEXO_EXPORT int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase);
// Sends WM_PAINT at once when the window's update region is not empty.
VEXO_EXPORT BOOL UpdateWindow(HWND hwnd);

// --- Painting ----------------------------------------------------------------------------------

// Starts painting: hides the caret of the window's surface, takes the update region (and
// validates it), sends WM_ERASEBKGND when an erase is due, and returns a DC limited to the
// region (within the window's visible part), whose bounding box is in ps->rcPaint. Works
// outside WM_PAINT too: with an empty update region the DC draws nothing. Null for a dead
// window or a window of another thread.
VEXO_EXPORT HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps);
// Ends painting: deletes the DC, shows what was painted, shows the caret again.
VEXO_EXPORT BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps);
// A DC on the window's client area (GetDC) or whole rectangle (GetWindowDC), within its visible
// part, for the window's own thread. GetDC(nullptr) draws on the composed screen: what it draws
// stays until the windows under it are shown again (nothing without a display). Give it back
// with ReleaseDC.
VEXO_EXPORT HDC GetDC(HWND hwnd);
VEXO_EXPORT HDC GetWindowDC(HWND hwnd);
// Gives a DC of GetDC / GetWindowDC back and shows what was drawn. 1 on success, 0 otherwise.
VEXO_EXPORT int ReleaseDC(HWND hwnd, HDC dc);

// --- Layered windows and window regions --------------------------------------------------------

// Sets the picture of a WS_EX_LAYERED window: moves it to *dst and sizes it to *size when given
// (screen coordinates), and copies size->cx x size->cy pixels (the window's size when size is
// null) from the 32-bit bitmap selected into `src` at *src_point ((0, 0) when null). With
// ULW_ALPHA the pixels keep their premultiplied alpha, which composes the window over what is
// below it, times blend->SourceConstantAlpha; ULW_OPAQUE shows them opaque (times the constant
// alpha). `screen` and `key` are not used. FALSE, with nothing read or changed, for a window
// without WS_EX_LAYERED, a dead window, a source DC that is dead or has no 32-bit bitmap (a DC
// of a destroyed window is dead), a source rectangle that leaves the bitmap, a size that is not
// positive, or ULW_COLORKEY.
VEXO_EXPORT BOOL UpdateLayeredWindow(HWND hwnd, HDC screen, const POINT* dst, const SIZE* size,
                                     HDC src, const POINT* src_point, COLORREF key,
                                     const BLENDFUNCTION* blend, DWORD flags);
// Gives the window a region (window coordinates; null: none): only its pixels show and only
// they take the pointer. The window owns the region from then on: the handle is taken from the
// caller (a later DeleteObject of it fails) and the window frees it once, at the next
// SetWindowRgn or when it is destroyed. `redraw` repaints the window. 0 for a dead window or a
// handle that is not a region (which then stays the caller's).
VEXO_EXPORT int SetWindowRgn(HWND hwnd, HRGN region, BOOL redraw);
// Copies the window's region into `region` (the caller's); returns its kind, ERROR when the
// window has none.
VEXO_EXPORT int GetWindowRgn(HWND hwnd, HRGN region);

}  // extern "C"
