// Lines, shapes and block transfers of the platform layer's GDI (see dc.h for handles, pixels
// and coordinates).
//
// Rasterisation: no anti-aliasing. A 1-pixel pen draws the pixels of a Bresenham line from the
// start point up to, not including, the end point, with its dash pattern running on along a
// polyline; in OPAQUE background mode the gaps take the background colour. Wider pens are
// stroked around the line through the pixel centres with round ends and joins. Fills cover the
// pixels whose centres lie inside the shape, so a shape from (l, t) to (r, b) fills columns l to
// r - 1 and rows t to b - 1. Everything is clipped to the DC's clip region and bitmap.
#pragma once

#include "platform/gdi/dc.h"

// Raster operations of BitBlt and PatBlt.
constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;   // source OR destination
constexpr DWORD SRCAND = 0x008800C6;     // source AND destination
constexpr DWORD SRCINVERT = 0x00660046;  // source XOR destination
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATINVERT = 0x005A0049;  // brush XOR destination
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;

constexpr BYTE AC_SRC_OVER = 0x00;
constexpr BYTE AC_SRC_ALPHA = 0x01;

struct BLENDFUNCTION {
  BYTE BlendOp;              // AC_SRC_OVER
  BYTE BlendFlags;           // 0
  BYTE SourceConstantAlpha;  // 0-255, applied to the whole source
  BYTE AlphaFormat;          // AC_SRC_ALPHA: the source has premultiplied per-pixel alpha
};

using COLOR16 = USHORT;
// A vertex of GradientFill: position and colour channels 0x0000-0xFF00 (the high byte counts).
struct TRIVERTEX {
  LONG x;
  LONG y;
  COLOR16 Red;
  COLOR16 Green;
  COLOR16 Blue;
  COLOR16 Alpha;
};

struct GRADIENT_RECT {
  ULONG UpperLeft;   // index of the vertex at the upper left corner
  ULONG LowerRight;  // index of the vertex at the lower right corner
};

constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;

extern "C" {

// --- Lines and shapes (current pen and brush) ------------------------------------------------

// Moves the current position; the old one into *old.
VEXO_EXPORT BOOL MoveToEx(HDC dc, int x, int y, POINT* old);
// A line from the current position to (x, y), which becomes the current position; the end
// pixel is not drawn by a 1-pixel pen.
VEXO_EXPORT BOOL LineTo(HDC dc, int x, int y);
// Lines through count points (at least 2), as repeated LineTo without moving the current
// position; the dash pattern runs on from line to line.
VEXO_EXPORT BOOL Polyline(HDC dc, const POINT* points, int count);
// A closed polygon of count points (at least 2): filled with the brush by the DC's fill mode
// (ALTERNATE or WINDING), outlined with the pen.
VEXO_EXPORT BOOL Polygon(HDC dc, const POINT* points, int count);
// The rectangle from (l, t) to (r, b), right and bottom edges excluded: outlined with the pen,
// inside filled with the brush. With a PS_NULL pen the fill is one pixel smaller in width and
// height, as on Windows.
VEXO_EXPORT BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
// The ellipse inside the rectangle (right and bottom edges excluded), outlined and filled.
VEXO_EXPORT BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
// An arc of the ellipse inside the rectangle, counter-clockwise on the screen from where the
// line from the centre through (xs, ys) meets the ellipse to where the line through (xe, ye)
// meets it; the same point twice gives the whole ellipse.
VEXO_EXPORT BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe,
                     int ye);
// The arc of Arc closed by two lines to the centre, outlined and filled.
VEXO_EXPORT BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe,
                     int ye);
// Fills the rectangle (right and bottom excluded) with the brush, ignoring the pen and the mix
// mode. Returns FALSE for a null brush.
VEXO_EXPORT int FillRect(HDC dc, const RECT* rect, HBRUSH brush);

// --- Block transfers -------------------------------------------------------------------------

// Combines the source DC's pixels from (sx, sy) with the destination's w x h at (x, y) by rop:
// SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, or one of the PatBlt operations (the source is then not
// read and may be null). Both rectangles are cut to the parts inside both bitmaps and the
// destination's clip. A 1-bit source shows 0 bits in the destination's text colour and 1 bits
// in its background colour.
VEXO_EXPORT BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);
// BitBlt with the source rectangle (sx, sy, sw, sh) scaled to (x, y, w, h) by nearest pixel.
VEXO_EXPORT BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw,
                            int sh, DWORD rop);
// Fills the rectangle with the brush by rop: PATCOPY, PATINVERT (brush XOR pixels), DSTINVERT,
// BLACKNESS, WHITENESS.
VEXO_EXPORT BOOL PatBlt(HDC dc, int x, int y, int w, int h, DWORD rop);
// Blends the source rectangle (scaled by nearest pixel when the sizes differ) over the
// destination: premultiplied source-over with per-pixel alpha (AC_SRC_ALPHA) times the constant
// alpha, or a constant-alpha mix of all four channels. FALSE when the source rectangle does not
// lie wholly inside the source bitmap, a size is negative, or BlendOp is not AC_SRC_OVER.
VEXO_EXPORT BOOL AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw,
                            int sh, BLENDFUNCTION blend);
// Copies the source rectangle (scaled by nearest pixel) except the pixels whose colour (blue,
// green, red; alpha not compared) is `transparent`; those destination pixels stay untouched.
VEXO_EXPORT BOOL TransparentBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy,
                                int sw, int sh, UINT transparent);
// Fills each GRADIENT_RECT (mesh entries) with a linear ramp between its two vertices' colours:
// across the columns (GRADIENT_FILL_RECT_H) or down the rows (_V). Over n pixels, pixel i gets,
// per channel, c0 + (c1 - c0) * i / (n - 1) (truncated, 16-bit values, high byte written), alpha
// included. FALSE for a bad vertex index or mode.
VEXO_EXPORT BOOL GradientFill(HDC dc, const TRIVERTEX* vertices, ULONG vertex_count, const void* mesh,
                              ULONG mesh_count, ULONG mode);

}  // extern "C"
