// The grid list window's input: mouse, wheel and keys, its timers, and the positions its scroll
// bars and resize tracker report.
#include <algorithm>

#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/internal/list_window_input.h"
#include "ui/windowbase/modules/list_wnd.h"

using namespace vexo::windowbase;

namespace {

// Tracker line ids carry their kind in the range: column lines from 0x10000, row lines from
// 0x20000, both ending below the next constant. on_trace subtracts the base to get the index.
constexpr int kColumnLineId = 0x10000;
constexpr int kRowLineId = 0x20000;
constexpr int kLastLineId = 0x30000;

}  // namespace

BOOL vexoListWnd::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  switch (msg) {
    case WM_SETCURSOR:
      set_arrow_cursor();
      *result = TRUE;
      return TRUE;
    case WM_VEXO_LIST_TRACE: *result = on_trace(w, l); return TRUE;
    case WM_VEXO_LIST_SCROLLBAR: *result = on_scrollbar(w, l); return TRUE;
    case WM_VEXO_LIST_SCROLL_END:
    case WM_VEXO_LIST_SCROLL_STEP: *result = OnListSubscribe(w, l); return TRUE;
    default: return CWnd::OnWndMsg(msg, w, l, result);
  }
}

LRESULT vexoListWnd::OnListSubscribe(WPARAM, LPARAM) {
  // Set before the redraw, so that the flag is already up when the redraw is asked for.
  _rowsChanged = 1;
  redraw();
  return 0;
}

void vexoListWnd::OnTimer(UINT_PTR id) {
  // Both scroll bars get the first look at a timer id; what neither takes and is not the wheel
  // timer goes on to the framework.
  if (_hScroll.OnTimer(id) || _vScroll.OnTimer(id)) return;
  if (id != kListWheelTimer) {
    CWnd::OnTimer(id);
    return;
  }
  // The timer keeps running until the wheel has settled. Only then are the rows flagged as
  // changed, which spares that step on every notch of a fast spin.
  if (!wheel_settled(&_wheelSettle)) return;
  _rowsChanged = 1;
  redraw();
  KillTimer(kListWheelTimer);
}

LRESULT vexoListWnd::on_trace(WPARAM id_param, LPARAM at) {
  const int64_t id = static_cast<int64_t>(id_param);
  const int to = static_cast<int>(at);
  if (id >= kColumnLineId && id < kRowLineId) {
    if (_numColumn < 1 || !columns[0]) return 0;
    // The remainder drops the header level from the index: with 5 columns, id 0x10007 gives 7 % 5
    // = column 2.
    const int column = static_cast<int>((id - kColumnLineId) % _numColumn);
    const int left = columns[0][column].left;
    // A column stays at least 5 wide: with its left edge at 100, a drop at 104 is ignored and one
    // at 105 gives width 5.
    if (to <= left + 4) return 0;
    // All header levels take the same width, so their cells stay aligned with the data column.
    for (int l = 0; l < std::max(_numLevel, 1); ++l) columns[l][column].width = to - left;
    RecalcLayout();
    redraw();
  } else if (id >= kRowLineId && id < kLastLineId) {
    tagListDIndex* head = RowHead(static_cast<int>(id - kRowLineId));
    if (!head || to <= head->top) return 0;
    head->height = to - head->top;
    redraw();
  }
  return 0;
}

LRESULT vexoListWnd::on_scrollbar(WPARAM horizontal, LPARAM position_param) {
  int position = static_cast<int>(position_param);
  if (horizontal) {
    if (position >= _numColumn - _colFixedLeft) position = _numColumn - 1;
    if (position < 0) position = 0;
    if (position != _colOffset) {
      _colOffset = position;
      RecalcLayout();
      redraw();
    }
    return 0;
  }
  // Here the position counts shown rows only, and GetRowOffset turns it into a display position
  // for _rowOffset. The inner max keeps the range valid when no row is shown.
  position = std::clamp(position, 0, std::max(_numShowRow - 1, 0));
  if (position != _cbVertOffset) {
    _cbVertOffset = position;
    _rowOffset = GetRowOffset(position);
    redraw();
  }
  return 0;
}

// --- Mouse ----------------------------------------------------------------------------------------

void vexoListWnd::hit_row(POINT point, int* position, int* column) const {
  *position = *column = -1;
  // The search starts at the top row. Both edges are excluded, so a point exactly on a line
  // between two rows hits neither.
  for (int p = std::max(_rowOffset, 0); p < _numRow; ++p) {
    const tagListDIndex* head = RowAt(p);
    if (head->top < point.y && point.y < head->bottom) {
      *position = p;
      break;
    }
  }
  for (int p = 0; p < _numRow && *position < 0; ++p) {  // fixed rows sit before the top row
    const tagListDIndex* head = RowAt(p);
    if (head->indexType == __index_type_fixed__ && head->top < point.y && point.y < head->bottom) *position = p;
  }
  for (int l = 0; l < std::max(_numLevel, 1); ++l) {
    if (!columns[l]) continue;
    for (int c = 0; c < _numColumn; ++c) {
      const tagListColumn& rec = columns[l][c];
      if (rec.right != 0 && rec.left < point.x && point.x < rec.right) *column = c;
    }
  }
}

int vexoListWnd::hit_header(POINT point, int* level) const {
  *level = -1;
  for (int l = 0; l < _numLevel; ++l) {
    if (!(l * _heightTitle < point.y && point.y < (l + 1) * _heightTitle)) continue;
    for (int c = 0; c < _numColumn; ++c) {
      const tagListColumn& rec = columns[l][c];
      if (rec.right != 0 && rec.left < point.x && point.x < rec.right) {
        *level = l;
        return c;
      }
    }
  }
  return -1;
}

void vexoListWnd::OnLButtonDown(UINT flags, POINT point) {
  // Cleared even while input is locked, so a choose command that arrives later cannot act on the
  // target of an earlier click.
  _chooseLevel = _chooseColumn = -1;
  if (_lockInput) return;
  SetFocus();
  // The bars and the tracker lie over the grid, so a press they take must not also select a row or
  // sort a column.
  if (_hScroll.OnLButtonDown(point) || _vScroll.OnLButtonDown(point) || _tracker.OnLButtonDown(point)) return;
  if (point.y > _numLevel * _heightTitle) {
    int position = -1, column = -1;
    hit_row(point, &position, &column);
    if (position < 0 || column < 0) {
      CWnd::OnLButtonDown(flags, point);
      return;
    }
    // Runs before the focus is set, while position still names the row that was hit.
    if (RowAt(position)->indexType == __index_type_parent__) ReClickParentNode(position);
    _rowFocus = position;
    _colFocus = column;
    if (_hNotifyWnd) ::SendMessageW(_hNotifyWnd, WM_VEXO_CHILD_LBUTTONDOWN, reinterpret_cast<WPARAM>(m_hWnd), 0);
    redraw();
    return;
  }
  int level = -1;
  const int column = hit_header(point, &level);
  // Only the lowest header level reacts. In a column with choose entries the last 20 units before
  // the right edge open the value filter; with right at 200 that starts at x = 180.
  if (column >= 0 && level == _numLevel - 1) {
    const tagListColumn& rec = columns[level][column];
    if (rec.chooseCount > 0 && point.x >= rec.right - 20) {
      POINT screen = point;
      ClientToScreen(m_hWnd, &screen);
      OnValueFilter(column, screen);
    } else if (rec.sortable) {
      OnHeaderClick(column);
    }
  }
  CWnd::OnLButtonDown(flags, point);
}

void vexoListWnd::OnRButtonDown(UINT flags, POINT point) {
  if (_lockInput) return;
  // The left-button path runs first, so a right click also selects the row, and in the header it
  // sorts or filters. Below the header the cell is then looked up again for the notification.
  OnLButtonDown(flags, point);
  if (point.y <= _numLevel * _heightTitle) return;
  int position = -1, column = -1;
  hit_row(point, &position, &column);
  _rowFocus = position;
  _colFocus = column;
  notify_post(WM_VEXO_CHILD_RBUTTONDOWN, reinterpret_cast<WPARAM>(m_hWnd), point_param(point));
}

void vexoListWnd::OnLButtonDblClk(UINT flags, POINT point) {
  if (_lockInput || point.y <= _numLevel * _heightTitle) return;
  int position = -1, column = -1;
  hit_row(point, &position, &column);
  // A double click that hits no row keeps the focus where it was, yet the notification is still
  // posted.
  if (position >= 0) _rowFocus = position;
  notify_post(WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(m_hWnd), point_param(point));
  CWnd::OnLButtonDblClk(flags, point);
}

void vexoListWnd::OnLButtonUp(UINT flags, POINT point) {
  if (_lockInput) return;
  if (_hScroll.OnLButtonUp(point) || _vScroll.OnLButtonUp(point) || _tracker.OnLButtonUp(point)) return;
  CWnd::OnLButtonUp(flags, point);
}

void vexoListWnd::OnMouseMove(UINT flags, POINT point) {
  if (_lockInput) return;
  // While the horizontal bar is being dragged the vertical one is not asked, so it cannot take the
  // move. The first of the three that takes it ends the search.
  bool taken = !_hScroll.dragging && _vScroll.OnMouseMove(point);
  taken = taken || _hScroll.OnMouseMove(point) || _tracker.OnMouseMove(point);
  if (!taken) release_capture_outside(m_hWnd, drawRect, point);
  CWnd::OnMouseMove(flags, point);
}

BOOL vexoListWnd::OnMouseWheel(UINT flags, short delta, POINT point) {
  if (_lockInput) return TRUE;
  // Two positions are tested at each end: _rowOffset among all rows and _cbVertOffset among the
  // shown ones. Reaching the end in either stops the wheel.
  const bool at_bottom = delta < 0 && (_rowOffset + _numPageRow >= _numRow || _cbVertOffset + _numPageRow >= _numShowRow);
  const bool at_top = delta > 0 && (_rowOffset < 1 || _cbVertOffset < 1);
  if (at_bottom || at_top || delta == 0) return TRUE;
  const int step = delta > 0 ? 1 : -1;
  const int position = _cbVertOffset - step;
  const int top = _rowOffset - step;
  if (position >= _numShowRow) return CWnd::OnMouseWheel(flags, delta, point);
  // Wheel up: the nearest shown row at or above; wheel down: at or below.
  const int found = FixRowOffset(top, step > 0 ? 1 : -1);
  _rowOffset = std::clamp(found, 0, std::max(_numRow - 1, 0));
  // Only a notch that finds the count run down starts the timer; later notches just raise the
  // count to 300 again and so put off the settling.
  if (_wheelSettle < 1) SetTimer(kListWheelTimer, 100);
  _wheelSettle = 300;
  _cbVertOffset = position;
  redraw();
  return TRUE;
}

// --- Keys -----------------------------------------------------------------------------------------

BOOL vexoListWnd::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd || msg->hwnd != m_hWnd) return CWnd::PreTranslateMessage(msg);
  POINT p{};
  if (move_over_bar(*msg, m_hWnd, _hScroll, &p)) {
    OnMouseMove(static_cast<UINT>(msg->wParam), p);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN || msg->message == WM_VEXO_FORWARD_KEYDOWN) {
    // FALSE for a key the grid does not use lets the message go on to its normal dispatch.
    return OnListKeyDown(static_cast<UINT>(msg->wParam));
  }
  return CWnd::PreTranslateMessage(msg);
}

void vexoListWnd::moved() {
  // The key handlers change only _rowOffset, so the offset among shown rows is recounted before
  // anyone is notified or the grid redrawn.
  ReCountVertOffset();
  notify_post(WM_VEXO_CHILD_KEYDOWN, reinterpret_cast<WPARAM>(m_hWnd), 0);
  _rowsChanged = 1;
  redraw();
}

void vexoListWnd::key_page_up() {
  if (_rowSkipped || _rowOffset <= 0) return;
  const int before = _rowOffset;
  _rowOffset = std::max(0, _rowOffset - _numPageRow);
  // The focus moves as far as the top row really did. With a page of 20, top 5 and focus 8 the top
  // goes to 0 and the focus to 3.
  if (_rowFocus >= 0) _rowFocus = std::max(_rowFocus - (before - _rowOffset), _rowOffset);
  moved();
}

void vexoListWnd::key_page_down() {
  if (_rowSkipped || int64_t{_rowOffset} + _numPageRow >= _numRow) return;
  _rowOffset += _numPageRow;
  _rowFocus += _numPageRow;
  // A focus pushed past the end lands on the new top row: with 50 rows, a page of 20, top 20 and
  // focus 35, the top becomes 40 and 55 falls back to 40.
  if (_rowFocus >= _numRow) _rowFocus = _rowOffset;
  moved();
}

void vexoListWnd::key_up() {
  if (_rowFocus <= 0) return;
  --_rowFocus;
  if (_rowFocus < _rowOffset) _rowOffset = _rowFocus;
  // Steps over rows that are not shown, stopping at row 0 at the latest. A skip sets _rowSkipped,
  // which sends the top row back to 0 below.
  while (_rowFocus > 0 && !IsRowShow(RowAt(_rowFocus))) {
    --_rowFocus;
    _rowSkipped = 1;
  }
  if (_rowSkipped) _rowOffset = 0;
  moved();
}

void vexoListWnd::key_down() {
  if (_rowFocus + 1 >= _numRow) return;
  ++_rowFocus;
  // The top row follows by one when the focus leaves the page: with top 0 and a page of 20, moving
  // to row 20 makes the top 1.
  if (_rowFocus >= _rowOffset + _numPageRow) ++_rowOffset;
  while (_rowFocus < _numRow - 1 && !IsRowShow(RowAt(_rowFocus))) {
    ++_rowFocus;
    _rowSkipped = 1;
  }
  if (_rowSkipped) _rowOffset = 0;
  moved();
}

BOOL vexoListWnd::OnListKeyDown(UINT key) {
  // Locked input swallows the key: TRUE keeps it from being dispatched further.
  if (_lockInput) return TRUE;
  if (key < kKeyEnter || key > kKeyF5) return FALSE;
  // A skip over a hidden row concerns the move that made it only.
  _rowSkipped = 0;
  switch (key) {
    case kKeyEnter:
    case kKeyF5: notify_post(WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(m_hWnd), 0); return TRUE;
    case kKeyPageUp: key_page_up(); return TRUE;
    case kKeyPageDown: key_page_down(); return TRUE;
    case kKeyLeft:
      if (_colOffset > 0 && !_hScroll.disabled) {
        --_colOffset;
        RecalcLayout();
        redraw();
      }
      return TRUE;
    case kKeyRight:
      // At least one scrolling column stays beside the fixed ones: with 10 columns, 2 of them
      // fixed, the offset stops at 7. The 64-bit sum cannot overflow.
      if (int64_t{_colOffset} + _colFixedLeft + 1 < _numColumn && !_hScroll.disabled) {
        ++_colOffset;
        RecalcLayout();
        redraw();
      }
      return TRUE;
    case kKeyUp: key_up(); return TRUE;
    case kKeyDown: key_down(); return TRUE;
    case kKeyDelete: notify_post(WM_VEXO_LIST_DELETE_KEY, reinterpret_cast<WPARAM>(m_hWnd), 0); return TRUE;
    default: return FALSE;
  }
}
