// Drawing helpers shared by the standard controls, menus and dialogs.
#include "platform/user/internal/paint_util.h"

#include "platform/gdi/draw.h"

namespace vexo::user {
namespace {

// Draws a glyph given as rows of '#' (pixels in `color`) with its top-left at (x, y).
void draw_rows(HDC dc, int x, int y, const char* const* rows, int count, COLORREF color) {
  for (int r = 0; r < count; ++r) {
    // Each row ends at its terminating zero, so rows may differ in length; anything but '#' leaves
    // the background as it is.
    for (int c = 0; rows[r][c]; ++c) {
      if (rows[r][c] == '#') fill_rect(dc, RECT{x + c, y + r, x + c + 1, y + r + 1}, color);
    }
  }
}

void draw_centered(HDC dc, const RECT& r, const char* const* rows, int count, int width, COLORREF color) {
  // Half of the spare space goes before the glyph, rounded down: a 4-pixel arrow in a 17-pixel
  // square starts 6 pixels in.
  draw_rows(dc, r.left + (r.right - r.left - width) / 2, r.top + (r.bottom - r.top - count) / 2, rows, count,
            color);
}

}  // namespace

void fill_rect(HDC dc, const RECT& r, COLORREF color) {
  // Empty or inverted rectangles draw nothing, which lets callers pass strips computed from tiny
  // rectangles.
  if (r.right <= r.left || r.bottom <= r.top) return;
  HBRUSH brush = CreateSolidBrush(color);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void frame_rect(HDC dc, const RECT& r, COLORREF color) {
  fill_rect(dc, RECT{r.left, r.top, r.right, r.top + 1}, color);
  fill_rect(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, color);
  // In a 10 x 10 rectangle the sides run from y 1 to 9, since the top and bottom strips already
  // hold the corners.
  fill_rect(dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, color);
  fill_rect(dc, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, color);
}

void draw_check_mark(HDC dc, const RECT& r, COLORREF color) {
  static const char* const kRows[] = {"......#", ".....##", "#...###", "##.###.", "#####..", ".###...", "..#...."};
  // The count and width given here must match the table: draw_rows reads that many rows without a
  // check.
  draw_centered(dc, r, kRows, 7, 7, color);
}

void draw_arrow_right(HDC dc, const RECT& r, COLORREF color) {
  static const char* const kRows[] = {"#...", "##..", "###.", "####", "###.", "##..", "#..."};
  draw_centered(dc, r, kRows, 7, 4, color);
}

void draw_arrow_left(HDC dc, const RECT& r, COLORREF color) {
  static const char* const kRows[] = {"...#", "..##", ".###", "####", ".###", "..##", "...#"};
  draw_centered(dc, r, kRows, 7, 4, color);
}

void draw_arrow_down(HDC dc, const RECT& r, COLORREF color) {
  static const char* const kRows[] = {"#######", ".#####.", "..###..", "...#..."};
  draw_centered(dc, r, kRows, 4, 7, color);
}

void draw_arrow_up(HDC dc, const RECT& r, COLORREF color) {
  static const char* const kRows[] = {"...#...", "..###..", ".#####.", "#######"};
  draw_centered(dc, r, kRows, 4, 7, color);
}

void draw_button_face(HDC dc, const RECT& r, bool pressed) {
  fill_rect(dc, r, GetSysColor(COLOR_BTNFACE));
  // Pressing swaps which edges look lit, so that the face seems sunk.
  const COLORREF light = pressed ? GetSysColor(COLOR_3DSHADOW) : GetSysColor(COLOR_3DHILIGHT);
  const COLORREF dark = pressed ? GetSysColor(COLOR_3DHILIGHT) : GetSysColor(COLOR_3DDKSHADOW);
  fill_rect(dc, RECT{r.left, r.top, r.right - 1, r.top + 1}, light);
  fill_rect(dc, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, light);
  // The dark edges own the bottom-left and top-right corners, which is why the light strips stop
  // one pixel short.
  fill_rect(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, dark);
  fill_rect(dc, RECT{r.right - 1, r.top, r.right, r.bottom - 1}, dark);
  if (!pressed) {
    fill_rect(dc, RECT{r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1}, GetSysColor(COLOR_3DSHADOW));
    fill_rect(dc, RECT{r.right - 2, r.top + 1, r.right - 1, r.bottom - 2}, GetSysColor(COLOR_3DSHADOW));
  }
}

HFONT menu_font() {
  // The negative height asks for a character height of 12 pixels rather than a cell height. The
  // handle is shared by all callers, so none may delete it.
  static HFONT font = CreateFontW(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"微软雅黑");
  return font;
}

// A stock object, which needs no DeleteObject.
HFONT default_control_font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace vexo::user
