// The drawing of one grid (list_grid.h) into a paint bitmap, shared by the grid list window
// (vexoListWnd) and the multi-grid host (MutilListWnd): header cells, one row with its cells,
// merged blocks, tree glyphs, icons and marker icons, and the striped empty area below the rows.
//
// The caller owns the DC and selects nothing for these routines: each selects the pens and fonts
// it draws with and puts the DC's previous ones back. Nothing here changes the grid except the
// drawn top and bottom of the rows, the header records' titleLength and (with `register_rows`)
// the tracker's row lines. Threads: the UI thread that owns the grid.
#pragma once

#include "platform/gdi/dc.h"
#include "ui/windowbase/modules/list_grid.h"

namespace vexo::windowbase {

// How one row is drawn.
struct ListRowPaint {
  int width = 0;         // the client width: row fills and lines run to it
  int focus_right = 0;   // right edge of the focus fill
  int data_top = 0;      // top of the data area: merged blocks never start above it
  bool host = false;     // the host's look: cell backgrounds on the focus row too, one pixel inside
  bool register_rows = false;  // row bottoms become tracker row lines (with _traceRow)
};

// Draws every shown header cell of every level, the levels starting at y0. `host` gives the
// host's arrow placement and no grip images. Returns the largest right edge drawn (0 when none).
int list_draw_header(HDC dc, vexoListGrid& grid, int y0, bool host);

// The height the row at display position `position` takes (its own, or the data height; in
// word-wrap mode the tallest wrapped text plus 6).
int list_row_height(HDC dc, const vexoListGrid& grid, int position);

// Draws the row at display position `position` from y with the drawing counter; stores its
// drawn top and bottom; returns the next y.
int list_draw_row(HDC dc, vexoListGrid& grid, int position, int y, int counter, const ListRowPaint& how);

// Stripes the empty area from y to `bottom` in steps of the data height, continuing the drawing
// counter: alternate background, column lines and row lines as the rows have them.
void list_draw_empty_area(HDC dc, vexoListGrid& grid, int y, int bottom, int width, int counter);

// The data height used for geometry: a value below 1 (a caller may write any) counts as 1.
inline int list_data_height(const vexoListGrid& grid) { return grid._heightData < 1 ? 1 : grid._heightData; }

}  // namespace vexo::windowbase
