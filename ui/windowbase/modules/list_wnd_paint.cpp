// The grid list window's size and paint: layout on resize, and the whole window drawn into one
// memory bitmap that is copied to the screen once.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/user/paint.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/internal/list_window_input.h"
#include "ui/windowbase/modules/list_paint.h"
#include "ui/windowbase/modules/list_wnd.h"

using vexo::windowbase::list_data_height;

// Reports the background as erased without touching it; paint_into fills the whole client area
// itself, so an erase here would show as flicker before the bitmap is copied.
BOOL vexoListWnd::OnEraseBkgnd(HDC) { return TRUE; }

void vexoListWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  GetClientRect(&drawRect);
  // The layout and the paint read these members, not cx and cy, so they must hold the new size
  // before RecalcLayout runs.
  width = drawRect.right - drawRect.left;
  height = drawRect.bottom - drawRect.top;
  List_SetTitleColor(_colorTitle, _colorTitle2, FALSE);
  RecalcLayout();
  // Makes the next paint post WM_VEXO_LIST_PAINTED, since a new size changes how many rows fit.
  _rowsChanged = 1;
  Invalidate(FALSE);
}

void vexoListWnd::normalise_top_row() {
  // _numPageRow still holds the count of the previous paint here, because paint_into clears it
  // only after this call.
  if (_rowOffset > _numRow) _rowOffset = _numRow - _numPageRow / 2;
  if (_rowOffset < 0) _rowOffset = 0;
  const int64_t room = int64_t{height} - int64_t{_numLevel} * _heightTitle;
  const int fit = static_cast<int>(std::max<int64_t>(room / list_data_height(*this), 0));
  // Pulls the top row back so that the last page is full. With height 400, one 20-pixel title
  // level and 20-pixel rows, fit is 19; for 100 rows a top row of 95 becomes 81. When all rows
  // fit, the result is 0.
  if (_numRow - _rowOffset < fit) _rowOffset = std::max(0, _numRow - fit);
  ReCountVertOffset();
}

// Draws the ordinary rows from _rowOffset down, then the fixed rows directly below them, and
// returns the y under the last one. The caller must clear _numPageRow first, as both loops add to
// it. The counter runs on through both loops and into the empty area.
int vexoListWnd::draw_rows(HDC dc, int header_width, int* counter) {
  vexo::windowbase::ListRowPaint how;
  how.width = width;
  how.focus_right = header_width;
  how.data_top = _numLevel * _heightTitle;
  how.register_rows = true;
  const int bar = (!_hScroll.disabled && _hScrollShown) ? _hScroll.thickness : 0;
  const int fixed_height = GetFixedRowHeight();
  // A row is drawn when more than two thirds of its height fits: for 30-pixel rows, when over 20
  // pixels remain.
  const int near_full = 2 * list_data_height(*this) / 3;
  // The ordinary rows leave room for the fixed ones; that reserve is given back before the second
  // loop.
  int available = height - fixed_height - bar;
  int y = _numLevel * _heightTitle;
  for (int p = _rowOffset; p < _numRow && y + near_full < available; ++p) {
    const tagListDIndex* head = RowAt(p);
    if (head->indexType == __index_type_fixed__ || !IsRowShow(head)) continue;
    y = list_draw_row(dc, *this, p, y, (*counter)++, how);
    ++_numPageRow;
  }
  // The fixed bottom rows, in row-number order.
  available = height - bar;
  std::vector<std::pair<int, int>> fixed;  // row number, display position
  for (int p = 0; p < _numRow; ++p) {
    if (RowAt(p)->indexType == __index_type_fixed__) fixed.emplace_back(_rowIndex[p], p);
  }
  // Pairs compare by row number first, so the fixed rows keep their order even when sorting has
  // moved their display positions.
  std::sort(fixed.begin(), fixed.end());
  for (const auto& [id, p] : fixed) {
    if (y + near_full >= available) break;
    y = list_draw_row(dc, *this, p, y, (*counter)++, how);
    ++_numPageRow;
  }
  return y;
}

void vexoListWnd::draw_bars(HDC dc) {
  // Must follow draw_rows, which counts the _numPageRow used here.
  _vScrollShown = _vScroll.Update(_numRow, 0, _cbVertOffset, _numPageRow);
  const int th = _hScroll.thickness, tv = _vScroll.thickness;
  if (_hScrollShown) _hScroll.Draw(dc, 0, height - th, _vScrollShown ? width - tv + 1 : width + 1, th, 0);
  if (_vScrollShown) _vScroll.Draw(dc, width - tv - 1, _heightTitle, tv, height - _heightTitle, _heightTitle);
}

void vexoListWnd::paint_into(HDC dc) {
  normalise_top_row();
  vexoFillRect(dc, _colorBk, 0, 0, width, height);
  SetBkMode(dc, TRANSPARENT);
  // The previous pen and font are put back at the end, so that the DC does not keep the list's own
  // objects selected.
  HGDIOBJ old_pen = SelectObject(dc, _penCutapart);
  HGDIOBJ old_font = SelectObject(dc, _fontTitle);
  // Stands as the right edge of the focus when there are no title levels to measure.
  int header_width = width - 1;
  if (_numLevel > 0) {
    if (_bmpTitle[0]) vexoDrawBitmap(dc, _bmpTitle[0], 0, 0, width, _numLevel * _heightTitle);
    header_width = vexo::windowbase::list_draw_header(dc, *this, 0, false);
  }
  _numPageRow = 0;
  SelectObject(dc, _fontData);
  if (_traceRow) _tracker.lineCount = std::min(_tracker.lineCount, +_tracker.fixedLineCount);
  _hScrollShown = 0;
  if (!_hScroll.disabled && _numLevel > 0 && drawColumn) {
    // Whether the vertical bar shows is known only after the rows are drawn, so its thickness is
    // set aside whenever it is enabled. The horizontal bar must be settled now because draw_rows
    // subtracts its thickness.
    const int available = width - (_vScroll.disabled ? 0 : _vScroll.thickness);
    int count = 0;
    for (int c = 0; c < _numColumn; ++c) {
      const tagListColumn* rec = drawColumn[c];
      if (rec && rec->left < available && rec->right <= available) ++count;
    }
    _hScrollShown = _hScroll.Update(_numColumn, 0, _colOffset, count);
  }
  ResetRowTopBottom();
  int counter = 0;
  const int y = draw_rows(dc, header_width, &counter);
  vexo::windowbase::list_draw_empty_area(dc, *this, y, height, width, counter);
  draw_bars(dc);
  if (_firstPaint || _rowsChanged) {
    // Posted, so the host handles it after this paint; scrolling repaints that leave both flags
    // clear send nothing.
    notify_post(WM_VEXO_LIST_PAINTED, 0, 0);
    _firstPaint = _rowsChanged = 0;
  }
  SelectObject(dc, _penBorder);
  // Polyline does not close a figure, hence the repeated first point. The border comes last, over
  // rows and bars.
  const POINT border[5] = {{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}, {0, 0}};
  Polyline(dc, border, 5);
  SelectObject(dc, old_pen);
  SelectObject(dc, old_font);
}

void vexoListWnd::OnPaint() {
  vexo::windowbase::paint_buffered(m_hWnd, width, height, [this](HDC memory) {
    paint_into(memory);
    // Sent rather than posted: the host receives the memory DC and must finish with it before this
    // callback returns.
    if (_hNotifyWnd) {
      ::SendMessageW(_hNotifyWnd, WM_VEXO_CHILD_PAINT_END, reinterpret_cast<WPARAM>(m_hWnd),
                     reinterpret_cast<LPARAM>(memory));
    }
  });
}

void vexoListWnd::notify_post(UINT msg, WPARAM w, LPARAM l) const {
  // The test matters because PostMessageW with a null window would post to the calling thread's
  // own queue.
  if (_hNotifyWnd) ::PostMessageW(_hNotifyWnd, msg, w, l);
}
