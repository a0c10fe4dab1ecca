// The window library's small GDI drawing routines, shared by the popup menu, the grid lists and
// their scroll bar, and the chart modules.
//
// Every routine draws on the caller's DC in its logical coordinates, selects back what it
// selected and frees what it made, unless its comment says otherwise. A bitmap given to a routine
// must not be selected into another DC. Colours are COLORREF values 0x00BBGGRR. Any thread, one
// thread per DC and bitmap at a time.
#pragma once

#include "platform/gdi/dc.h"
#include "platform/gdi/icon.h"
#include "shared/export.h"

// A bitmap resource of `instance` as a DIB section, scaled to cx x cy (0, 0: its stored size);
// null when it cannot be loaded. The caller deletes it.
VEXO_EXPORT HBITMAP vexoLoadBitmap(HINSTANCE instance, UINT resource, int cx, int cy);

// An icon resource at its stored size, looked up in the program's resources first and then in
// the window library's; null for 0 or when neither has it. The caller destroys it.
VEXO_EXPORT HICON vexoLoadMenuIcon(UINT resource);

// Fills `rect` with `color` by an opaque empty text-out; leaves the DC's background colour set
// to `color`.
VEXO_EXPORT void vexoFillSolidRect(HDC dc, const RECT* rect, COLORREF color);

// Fills (left, top, right, bottom) with a temporary solid brush of `color`.
VEXO_EXPORT void vexoFillRect(HDC dc, COLORREF color, int left, int top, int right, int bottom);

// Copies the top-left w x h of `bitmap` to (x, y).
VEXO_EXPORT void vexoDrawBitmap(HDC dc, HBITMAP bitmap, int x, int y, int w, int h);

// Draws frame `frame` (frameWidth x frameHeight, frames side by side in `bitmap`) into (x, y,
// w, h) as a nine-grid: the corners unscaled, the edges stretched along their length (nearest
// pixel), the centre stretched when `fillCentre` is nonzero. Pieces of zero width or height are
// skipped.
VEXO_EXPORT void vexoDrawNineGrid(HDC dc, int x, int y, int w, int h, int left, int top, int right,
                                  int bottom, HBITMAP bitmap, int frame, int frameWidth, int frameHeight,
                                  int fillCentre);

// As vexoDrawNineGrid, but the eight border pieces leave the destination untouched where their
// source pixel is `transparent`; the centre, when filled, is an opaque stretch.
VEXO_EXPORT void vexoDrawNineGridTransparent(HDC dc, int x, int y, int w, int h, int left, int top,
                                             int right, int bottom, HBITMAP bitmap, int frame,
                                             int frameWidth, int frameHeight, COLORREF transparent,
                                             int fillCentre);

// Draws the opaque shape of `icon`, scaled to w x h at (x, y), in `color`; its transparent pixels
// leave the destination unchanged.
VEXO_EXPORT void vexoDrawIconSilhouette(HDC dc, int x, int y, HICON icon, int w, int h, COLORREF color);

// A new 32-bit copy of `source` in which, for each pixel and for k = 0 … n-1 in turn, a pixel
// equal to from[k] becomes to[k] (a later pair sees what an earlier one wrote). The source and
// both arrays are left as they are. Null when the source is not a bitmap, n is negative or an
// array is null while n > 0, or the copy cannot be made. The caller deletes both bitmaps.
VEXO_EXPORT HBITMAP vexoRecolorBitmap(HBITMAP source, int n, const COLORREF* from, const COLORREF* to);

// Writes n colours from `first` to `last`: nothing for n < 1, `first` for n = 1, else entry i
// has per channel first + i * (last - first) / (n - 1), computed in floating point and truncated
// toward zero.
VEXO_EXPORT void vexoGradientTable(int n, COLORREF* out, COLORREF first, COLORREF last);

// A new top-down 32-bit DIB section of width x height: a one-pixel frame in `border` around a
// gradient interior, with rounded corners in `outside` unless `square` is nonzero. The gradient
// runs down the rows when `vertical` is nonzero, else across the columns; with L the height
// (vertical) or width, it is L - 2 entries from c2 to c1 when split + 2 > L, else `split`
// entries from c1 to c2 followed by L - split - 2 entries from c3 to c4 when split >= 1, else
// L - 2 entries from c4 to c3. Any length the DIB allows. Null for sizes that are not positive or
// too large. The caller deletes it.
VEXO_EXPORT HBITMAP vexoMakeRoundedGradientBitmap(int width, int height, COLORREF outside, COLORREF border,
                                                  int split, COLORREF c1, COLORREF c2, COLORREF c3,
                                                  COLORREF c4, int square, int vertical);
