// DCs on window surfaces (internal to libvexoplatform): how the window layer lets a window draw
// into the 32-bit surface of its top-level window (GetDC, BeginPaint).
//
// The window layer owns one bitmap per top-level window (CreateCompatibleBitmap or a top-down
// 32-bit CreateDIBSection) and makes a surface DC for each GetDC or BeginPaint: device (0, 0) is
// the window's client origin on that surface, and drawing is limited to the window's visible
// part (its client area less what covers it, or the update region). The DC keeps the surface
// alive even when the window layer deletes the bitmap's handle meanwhile (after a resize), so a
// late drawing call lands on the old surface, never on freed memory. It is given back with
// DeleteDC (the window layer's ReleaseDC and EndPaint call it). Exported for the layer's tests.
#pragma once

#include "platform/gdi/dc.h"
#include "shared/export.h"

namespace vexo::gdi {

// A DC drawing into `surface` with device (0, 0) at surface pixel `origin`, limited to `visible`
// (a region in surface coordinates, copied; null = the whole surface). Null for a bad surface.
VEXO_EXPORT HDC create_surface_dc(HBITMAP surface, POINT origin, HRGN visible);

// Moves a surface DC's origin and replaces its visible part (same meaning as above). False for
// a DC that is not a surface DC.
VEXO_EXPORT bool set_surface_dc_area(HDC dc, POINT origin, HRGN visible);

}  // namespace vexo::gdi
