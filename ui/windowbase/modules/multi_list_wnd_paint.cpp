// The multi-grid host's paint: every list from the first visible element down, the bars and the
// border, in one memory bitmap copied to the screen once.
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/user/paint.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/internal/list_window_input.h"
#include "ui/windowbase/modules/list_defaults.h"
#include "ui/windowbase/modules/list_paint.h"
#include "ui/windowbase/modules/multi_list_wnd.h"

using vexo::windowbase::list_data_height;

// Counts the level 0 columns that lie wholly inside room; the result goes to the horizontal bar's
// Update. A column cut by the edge does not count: with room 200 and columns at 0-80, 80-160 and
// 160-240 the result is 2, because 240 exceeds 200.
int MutilListWnd::count_fitting_columns(const List& list, int room) const {
  int count = 0;
  if (!list.columns[0]) return 0;
  for (int c = 0; c < list._numColumn; ++c) {
    const tagListColumn& rec = list.columns[0][c];
    if (rec.right != 0 && !rec.hidden && rec.left < room && rec.right <= room) ++count;
  }
  return count;
}

// A row that leaves y where it was counts as not drawn, and the 0 keeps the caller's counter
// unchanged for the next row.
int MutilListWnd::OnDrawItem(HDC dc, List& list, int position, int* y, int counter) {
  vexo::windowbase::ListRowPaint how;
  how.width = width;
  how.focus_right = width - 1;
  how.data_top = 0;
  how.host = true;
  const int before = *y;
  *y = vexo::windowbase::list_draw_row(dc, list, position, *y, counter, how);
  return *y > before ? 1 : 0;
}

bool MutilListWnd::DrawListWnd(HDC dc, List& list, int* y, int page_bottom, bool first, bool fill_rest) {
  // For a list that is not in _lists the index equals the size, and keep then stores nothing.
  const size_t index = static_cast<size_t>(std::find(_lists.begin(), _lists.end(), &list) - _lists.begin());
  DrawnBands bands;
  const int ht = list._heightTitle;
  SelectObject(dc, list._penCutapart);
  SelectObject(dc, list._fontTitle);
  auto keep = [&] {
    if (index < drawn_.size()) drawn_[index] = bands;
  };
  if (!first || _startTitle) {
    // The bands placed so far are stored before leaving, so hit-testing still matches the picture.
    if (*y + ht > page_bottom) return keep(), false;
    if (list._bmpTitle[0]) vexoDrawBitmap(dc, list._bmpTitle[0], 0, *y, width, ht);
    if (list.columns[0] && list._numColumn > 0) SetTextColor(dc, list.columns[0][0].textColor);
    RECT band{0, *y, width, *y + ht};
    DrawTextW(dc, list._listTitle, -1, &band, DT_LEFT | DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    bands.title_top = *y;
    bands.title_bottom = *y + ht;
    *y += ht;
  }
  // The first list can open at three places: _startTitle set gives title and header, only
  // _startHeader set gives the header alone, and neither starts directly with the rows.
  if ((!first || _startTitle || _startHeader) && list._numLevel > 0) {
    if (*y + ht > page_bottom) return keep(), false;
    if (list._drawTitleBk && list._bmpTitle[0]) vexoDrawBitmap(dc, list._bmpTitle[0], 0, *y, width, list._numLevel * ht);
    vexo::windowbase::list_draw_header(dc, list, *y, true);
    bands.header_top = *y;
    bands.header_bottom = *y + list._numLevel * ht;
    *y = bands.header_bottom;
  }
  keep();
  SelectObject(dc, list._fontData);
  _hScrollShown = 0;
  if (!_hScroll.disabled && list._numLevel > 0) {
    const int room = width - (_vScroll.disabled ? 0 : _vScroll.thickness);
    _hScrollShown = _hScroll.Update(list._numColumn, 0, list._colOffset, count_fitting_columns(list, room));
  }
  const int bar = (!_hScroll.disabled && _hScrollShown) ? _hScroll.thickness : 0;
  // A row is drawn only if more than about two thirds of it fits. With a data height of 21 this is
  // 14, so with 100 available a row at y 85 is drawn (99 < 100) and one at y 86 is not.
  const int near_full = 2 * list_data_height(list) / 3;
  // Room for the fixed rows is held back here, so that the scrolling rows cannot take it.
  int available = height - list.GetFixedRowHeight() - bar;
  int counter = 0;
  bool reached = false;
  for (int p = first ? std::max(_firstRow, 0) : 0; p < list._numRow && *y + near_full < available; ++p) {
    // Set before the skip below, so a position holding a hidden or fixed row counts as reached
    // too.
    reached = true;
    const tagListDIndex* head = list.RowAt(p);
    if (head->indexType == __index_type_fixed__ || !list.IsRowShow(head)) continue;
    counter += OnDrawItem(dc, list, p, y, counter);
  }
  available = height - bar;
  std::vector<std::pair<int, int>> fixed;  // row number, display position
  for (int p = 0; p < list._numRow; ++p) {
    const tagListDIndex* head = list.RowAt(p);
    if (head->indexType == __index_type_fixed__ && head->included) fixed.emplace_back(list._rowIndex[p], p);
  }
  // Pairs sort by their first member, so fixed rows appear in row number order and sorting the
  // list does not reshuffle them.
  std::sort(fixed.begin(), fixed.end());
  for (const auto& [id, p] : fixed) {
    if (*y + near_full >= available) break;
    counter += OnDrawItem(dc, list, p, y, counter);
  }
  if (fill_rest) vexo::windowbase::list_draw_empty_area(dc, list, *y, height, width, counter);
  return reached;
}

void MutilListWnd::paint_into(HDC dc) {
  const List* first = _lists.empty() ? nullptr : _lists.front();
  vexoFillRect(dc, first ? first->_colorBk : vexo::windowbase::list_defaults().colorBk, 0, 0, width, height);
  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old_pen = GetCurrentObject(dc, OBJ_PEN);
  HGDIOBJ old_font = GetCurrentObject(dc, OBJ_FONT);
  // Bands and row edges of every list are cleared first; a list this paint does not get to must
  // not keep hits from an earlier one.
  drawn_.assign(_lists.size(), DrawnBands{});
  for (List* list : _lists) list->ResetRowTopBottom();
  _hScrollShown = 0;
  _vScrollShown = 0;
  if (first) {
    _hScrollShown = _hScroll.Update(first->_numColumn, 0, first->_colOffset, count_fitting_columns(*first, width));
    const int page = page_height();
    _vScrollShown = _vScroll.Update(TotalHeight(), 0, _vertOffset, page);
    int y = 0;
    // The clamp keeps the start index valid if _firstList is out of range: with three lists, 5
    // becomes 2. The list count is at least one here.
    const size_t from = static_cast<size_t>(std::clamp(_firstList, 0, static_cast<int>(_lists.size()) - 1));
    for (size_t i = from; i < _lists.size(); ++i) {
      const bool reached = DrawListWnd(dc, *_lists[i], &y, page, i == from, false);
      if (reached && y >= page) break;
    }
    const int th = _hScroll.thickness, tv = _vScroll.thickness;
    // With both bars shown, each gives up the other's thickness, which keeps them from running
    // through the shared corner.
    if (_hScrollShown && _vScrollShown) {
      _hScroll.Draw(dc, 0, height - th, width - tv + 1, th, 0);
      _vScroll.Draw(dc, width - tv - 1, 0, tv, height - th, 0);
    } else if (_hScrollShown) {
      _hScroll.Draw(dc, 0, height - th, width + 1, th, 0);
    } else if (_vScrollShown) {
      _vScroll.Draw(dc, width - tv - 1, 0, tv, height, 0);
    }
  }
  // Posted for the first paint and after a row change only; clearing both flags keeps plain
  // repaints silent.
  if (_firstPaint || _rowsChanged) {
    notify_post(WM_VEXO_LIST_PAINTED, 0, 0);
    _firstPaint = _rowsChanged = 0;
  }
  // Drawn last, so that rows and bars cannot cover the border.
  SelectObject(dc, first ? first->_penBorder : vexo::windowbase::list_shared_objects(false).penBorder);
  const POINT border[5] = {{0, 0}, {width - 1, 0}, {width - 1, height - 1}, {0, height - 1}, {0, 0}};
  Polyline(dc, border, 5);
  // DrawListWnd leaves the lists' pens and fonts selected, so the caller's objects go back in
  // here.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_font);
}

void MutilListWnd::OnPaint() {
  vexo::windowbase::paint_buffered(m_hWnd, width, height, [this](HDC memory) { paint_into(memory); });
}
