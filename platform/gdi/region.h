// Regions of the platform layer's GDI: sets of pixels kept as lists of disjoint rectangles,
// sorted by top then left, rows of equal rectangles joined (as GetRegionData reports them).
// A shape region holds the pixels whose centres lie inside the shape; every rectangle excludes
// its right and bottom edges. The caller owns the regions it creates (DeleteObject).
#pragma once

#include "platform/gdi/dc.h"

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

constexpr DWORD RDH_RECTANGLES = 1;

struct RGNDATAHEADER {
  DWORD dwSize;    // 32
  DWORD iType;     // RDH_RECTANGLES
  DWORD nCount;    // rectangles in Buffer
  DWORD nRgnSize;  // bytes of the rectangles
  RECT rcBound;
};
static_assert(sizeof(RGNDATAHEADER) == 32);

struct RGNDATA {
  RGNDATAHEADER rdh;
  char Buffer[1];  // nCount RECTs
};

// The transform of ExtCreateRegion: x' = eM11 * x + eM21 * y + eDx, y' = eM12 * x + eM22 * y + eDy.
struct XFORM {
  float eM11;
  float eM12;
  float eM21;
  float eM22;
  float eDx;
  float eDy;
};

extern "C" {

// The rectangle from (l, t) to (r, b); the corners may come in either order.
VEXO_EXPORT HRGN CreateRectRgn(int left, int top, int right, int bottom);
// The rectangle with its corners rounded by ellipses w wide and h high.
VEXO_EXPORT HRGN CreateRoundRectRgn(int left, int top, int right, int bottom, int w, int h);
// The ellipse inscribed in the rectangle.
VEXO_EXPORT HRGN CreateEllipticRgn(int left, int top, int right, int bottom);
// The polygon of count points (at least 3) filled by `fill_mode` (ALTERNATE or WINDING).
VEXO_EXPORT HRGN CreatePolygonRgn(const POINT* points, int count, int fill_mode);
// dst = a `mode` b (RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF: a less b; RGN_COPY: a). dst may be a or
// b. Returns the kind of the result (NULLREGION, SIMPLEREGION, COMPLEXREGION) or ERROR.
VEXO_EXPORT int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
// Whether pixel (x, y) belongs to the region (right and bottom edges excluded).
VEXO_EXPORT BOOL PtInRegion(HRGN region, int x, int y);
// Moves the region by (dx, dy); returns its kind.
VEXO_EXPORT int OffsetRgn(HRGN region, int dx, int dy);
// The bounding box; returns the kind.
VEXO_EXPORT int GetRgnBox(HRGN region, RECT* box);
// The region as RGNDATA (header and rectangles). With a null buffer, or a buffer smaller than
// the data, nothing is written and the size needed is returned; otherwise the data is written
// and its size returned. 0 for a bad handle.
VEXO_EXPORT DWORD GetRegionData(HRGN region, DWORD size, RGNDATA* data);
// A region from RGNDATA of `size` bytes, each rectangle transformed by `xform` when given
// (scaling and offset; corners rounded to the nearest pixel). Null for malformed data or a
// transform that rotates or shears.
VEXO_EXPORT HRGN ExtCreateRegion(const XFORM* xform, DWORD size, const RGNDATA* data);

}  // extern "C"
