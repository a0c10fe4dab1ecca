// The multi-grid host window: lists, size, scrolling, mouse, wheel and keys.
#include "ui/windowbase/modules/multi_list_wnd.h"

#include <algorithm>

#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/internal/list_window_input.h"
#include "ui/windowbase/modules/list_header_arrow.h"
#include "ui/windowbase/modules/list_paint.h"

// Stacks several lists in one window and scrolls them as a single tall surface. The wheel and the
// vertical keys change _vertOffset, a pixel offset, and post WM_VEXO_LIST_SCROLLBAR to the window
// itself; its handler clamps the offset and works out which title, header or row comes first.
// Clicks are resolved against the recorded bands in drawn_ and the top and bottom of the rows, so
// they depend on what was last recorded there. The focus is kept as _curList plus a _rowFocus in
// each list, and the two must be changed together.
IMPLEMENT_DYNAMIC(MutilListWnd, CWnd)

using namespace vexo::windowbase;

namespace {

// Pixels moved per wheel message, whatever the size of its delta.
constexpr int kWheelStep = 20;

// Clamps a column offset as the grid list window does.
int clamp_column_offset(const List& list, int position) {
  if (position >= list._numColumn - list._colFixedLeft) position = list._numColumn - 1;
  // Also covers a list without columns, where the line above gives -1.
  return std::max(position, 0);
}

}  // namespace

MutilListWnd::MutilListWnd() { _hScroll.horizontal = 1; }

MutilListWnd::~MutilListWnd() {
  // The window goes first, so that no message reaches a host whose lists are gone.
  if (m_hWnd) DestroyWindow();
  for (List* list : _lists) delete list;
  _lists.clear();
}

// The host takes ownership and its destructor deletes the list, so a list must be added once and
// not be deleted by the caller. Null is ignored.
void MutilListWnd::AddList(List* list) {
  if (list) _lists.push_back(list);
}

int MutilListWnd::TotalHeight() const {
  // Summed in 64 bits and then limited, so that many long lists cannot wrap to a negative height.
  int64_t total = 0;
  for (const List* list : _lists) total += list->height;
  return static_cast<int>(std::clamp<int64_t>(total, 0, INT32_MAX));
}

int MutilListWnd::page_height() const { return height - (_hScrollShown ? _hScroll.height : 0); }

int MutilListWnd::OnCreate(CREATESTRUCTW* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  // The bars get their owner here because the window handle does not exist yet in the constructor.
  _hScroll.owner = _vScroll.owner = m_hWnd;
  return 0;
}

void MutilListWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  GetClientRect(&drawRect);
  width = drawRect.right - drawRect.left;
  height = drawRect.bottom - drawRect.top;
  if (!_lists.empty()) {
    // The first list's title colours are applied to all lists, so the grids look alike.
    const COLORREF first = _lists.front()->_colorTitle, second = _lists.front()->_colorTitle2;
    for (List* list : _lists) {
      // The width goes in before RecalcLayout, which lays out the columns; the height stays the
      // list's own.
      list->width = width;
      list->List_SetTitleColor(first, second, FALSE);
      list->RecalcLayout();
    }
  }
  _rowsChanged = 1;
  Invalidate(FALSE);
}

BOOL MutilListWnd::OnEraseBkgnd(HDC) { return TRUE; }

BOOL MutilListWnd::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  switch (msg) {
    case WM_SETCURSOR:
      // Answering TRUE ends the cursor handling here, so the base class does not choose another
      // one.
      set_arrow_cursor();
      *result = TRUE;
      return TRUE;
    case WM_VEXO_LIST_SCROLLBAR: *result = OnScrollbarMessage(w, l); return TRUE;
    case WM_VEXO_LIST_SCROLL_END:
    case WM_VEXO_LIST_SCROLL_STEP: *result = OnListSubscribe(w, l); return TRUE;
    default: return CWnd::OnWndMsg(msg, w, l, result);
  }
}

LRESULT MutilListWnd::OnListSubscribe(WPARAM, LPARAM) {
  _rowsChanged = 1;
  Invalidate(FALSE);
  return 0;
}

void MutilListWnd::notify_post(UINT msg, WPARAM w, LPARAM l) const {
  if (_hNotifyWnd) ::PostMessageW(_hNotifyWnd, msg, w, l);
}

// Posted, so the offset is clamped and the first element found after the current input handler has
// returned.
void MutilListWnd::post_self_scroll() { PostMessage(WM_VEXO_LIST_SCROLLBAR, 0, _vertOffset); }

// --- Scrolling -------------------------------------------------------------------------------------

void MutilListWnd::first_element_search() {
  // Each band counts as the first one until two thirds of it has scrolled off. With 24-pixel
  // titles and 30-pixel rows, offsets below 16 start at the title, below 40 at the header and
  // below 68 at row 0, so offset 50 gives row 0. An offset past the last row leaves the previous
  // result in place.
  int64_t top = 0;
  for (size_t i = 0; i < _lists.size(); ++i) {
    const List& list = *_lists[i];
    const int ht = list._heightTitle;
    const int hd = vexo::windowbase::list_data_height(list);
    if (top + 2 * ht / 3 > _vertOffset) {
      _firstList = static_cast<int>(i), _startTitle = 1, _startHeader = 0, _firstRow = -1;
      return;
    }
    if (top + ht + 2 * ht / 3 > _vertOffset) {
      _firstList = static_cast<int>(i), _startTitle = 0, _startHeader = 1, _firstRow = -1;
      return;
    }
    // The title and one header band, both _heightTitle high, precede the rows.
    top += 2 * ht;
    for (int r = 0; r < list._numRow; ++r) {
      if (top + 2 * hd / 3 > _vertOffset) {
        _firstList = static_cast<int>(i), _startTitle = 0, _startHeader = 0, _firstRow = r;
        return;
      }
      top += hd;
    }
  }
}

LRESULT MutilListWnd::OnScrollbarMessage(WPARAM w, LPARAM l) {
  // A zero w carries a vertical pixel offset in l; any other value carries a column offset for all
  // lists.
  if (w == 0) {
    _vertOffset = std::max(static_cast<int>(l), 0);
    first_element_search();
  } else {
    for (List* list : _lists) {
      // Lists can differ in column count, so the shared position is limited for each list
      // separately and may end up different.
      const int position = clamp_column_offset(*list, static_cast<int>(l));
      if (position == list->_colOffset) continue;
      list->_colOffset = position;
      list->RecalcLayout();
    }
  }
  Invalidate(FALSE);
  return 0;
}

// --- Mouse -----------------------------------------------------------------------------------------

void MutilListWnd::GetPointposition(POINT point, int* list, int* row, int* column, int* header, int* level) const {
  // The bands can be fewer than the lists, for instance after AddList, so both sizes limit the
  // search. When nothing is hit the outputs keep their values, and the caller must preset them.
  const size_t n = std::min(_lists.size(), drawn_.size());
  for (size_t i = 0; i < n; ++i) {
    const List& l = *_lists[i];
    const DrawnBands& b = drawn_[i];
    bool found = false;
    // The top edge is outside a band and the bottom edge inside, so adjoining bands never both
    // match. A band with equal edges was not drawn and is skipped.
    if (b.title_bottom > b.title_top && b.title_top < point.y && point.y <= b.title_bottom) {
      *list = static_cast<int>(i), *row = -1, *column = -1, *header = 0;
      return;
    }
    if (b.header_bottom > b.header_top && b.header_top < point.y && point.y <= b.header_bottom) {
      *list = static_cast<int>(i), *row = -1, *column = -1, *header = 1;
      // With header_top 40 and 20-pixel levels, y 41 to 60 is level 0 and y 61 is level 1. The
      // limits guard against a zero title height and a point below the last level.
      if (level) *level = std::min((point.y - b.header_top - 1) / std::max(+l._heightTitle, 1), l._numLevel - 1);
      found = true;
    }
    for (int p = 0; p < l._numRow && !found; ++p) {
      const tagListDIndex* head = l.RowAt(p);
      if (head->bottom > head->top && head->top < point.y && point.y <= head->bottom) {
        *list = static_cast<int>(i), *row = p, *column = -1, *header = 0;
        found = true;
      }
    }
    if (!found) continue;
    for (int c = 0; c < l._numColumn && l.drawColumn; ++c) {
      if (!l.drawColumn[c]) continue;
      const tagListColumn& rec = *l.drawColumn[c];
      // Both edges are excluded, so a point exactly on a column border leaves the column at -1.
      if (rec.left < point.x && point.x < rec.right) *column = c;
    }
    return;
  }
}

// Sorts by the lowest title level, whichever level was clicked. A column with a comparator is
// sorted here; without one, the list records the choice and the parent is asked by message to
// supply the order. Either way the title is marked at the end.
void MutilListWnd::header_click(List& list, int column) {
  const int level = std::max(list._numLevel - 1, 0);
  tagListColumn* rec = list.Column(level, column);
  if (!rec || !rec->sortable) return;
  const vexoListSortProc comparator = rec->sortProc;
  // Flips the direction: an unsorted or zero state becomes 1, and a nonzero state becomes 0.
  const uint8_t state = rec->sortState ? 0 : 1;
  if (comparator) {
    list.OnSort(column, level, comparator, state);
    rec->sortState = state;
  } else {
    rec->sortState = state;
    list._sortAscending = state;
    list._sortColumn = rec->userValue;
    if (HWND parent = ::GetParent(m_hWnd)) {
      ::PostMessageW(parent, WM_VEXO_LIST_HEADER_CLICK, static_cast<WPARAM>(static_cast<uint32_t>(list._sortColumn)), state);
    }
  }
  vexo::windowbase::list_mark_sorted_title(list, level, column, state);
}

void MutilListWnd::OnLButtonDown(UINT flags, POINT point) {
  // The bars lie over the lists, so they are offered the press first; one they take must not
  // change the focus.
  if (_hScroll.OnLButtonDown(point) || _vScroll.OnLButtonDown(point)) return;
  SetFocus();
  // These are the results for a point that hits nothing: list 0 with no row.
  int list = 0, row = -1, column = -1, header = 0;
  GetPointposition(point, &list, &row, &column, &header);
  _curList = list, _curRow = row, _curColumn = column;
  for (size_t i = 0; i < _lists.size(); ++i) {
    if (static_cast<int>(i) == list) {
      // A click on a title or header has row -1 and keeps that list's focused row; the other lists
      // lose theirs, so the focus stays in one list.
      if (row >= 0) _lists[i]->_rowFocus = row;
    } else {
      _lists[i]->_rowFocus = -1;
    }
  }
  if (header && column >= 0 && list < static_cast<int>(_lists.size())) header_click(*_lists[static_cast<size_t>(list)], column);
  notify_post(WM_VEXO_CHILD_LBUTTONDOWN, reinterpret_cast<WPARAM>(m_hWnd), 0);
  Invalidate(TRUE);
  CWnd::OnLButtonDown(flags, point);
}

void MutilListWnd::OnRButtonDown(UINT, POINT) {}

void MutilListWnd::OnMouseMove(UINT flags, POINT point) {
  // While the horizontal bar is being dragged the vertical one is not asked, so the pointer can
  // cross it without breaking the drag.
  bool taken = !_hScroll.dragging && _vScroll.OnMouseMove(point);
  taken = taken || _hScroll.OnMouseMove(point);
  if (!taken) release_capture_outside(m_hWnd, drawRect, point);
  CWnd::OnMouseMove(flags, point);
}

void MutilListWnd::OnLButtonUp(UINT flags, POINT point) {
  if (_hScroll.OnLButtonUp(point) || _vScroll.OnLButtonUp(point)) return;
  CWnd::OnLButtonUp(flags, point);
}

void MutilListWnd::OnLButtonDblClk(UINT flags, POINT point) {
  notify_post(WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(m_hWnd), point_param(point));
  CWnd::OnLButtonDblClk(flags, point);
}

BOOL MutilListWnd::OnMouseWheel(UINT flags, short delta, POINT point) {
  const int page = page_height();
  // At either end the wheel message is swallowed without a repaint or a timer.
  if ((delta < 0 && _vertOffset >= TotalHeight() - page) || (delta > 0 && _vertOffset <= 0) || delta == 0) return TRUE;
  // A step up from offset 10 gives -10 for a moment; the posted message brings it back to 0.
  _vertOffset += delta < 0 ? kWheelStep : -kWheelStep;
  post_self_scroll();
  // The timer starts only when no countdown is running, while each further wheel step refills the
  // countdown.
  if (_wheelSettle < 1) SetTimer(kMultiListWheelTimer, 101);
  _wheelSettle = 301;
  return CWnd::OnMouseWheel(flags, delta, point);
}

void MutilListWnd::OnTimer(UINT_PTR id) {
  if (_hScroll.OnTimer(id) || _vScroll.OnTimer(id)) return;
  if (id != kMultiListWheelTimer) {
    CWnd::OnTimer(id);
    return;
  }
  if (!wheel_settled(&_wheelSettle)) return;
  // _rowsChanged is set only once the wheel has come to rest, not at each step.
  _rowsChanged = 1;
  Invalidate(FALSE);
  KillTimer(kMultiListWheelTimer);
}

// --- Keys ------------------------------------------------------------------------------------------

BOOL MutilListWnd::PreTranslateMessage(MSG* msg) {
  if (!m_hWnd || msg->hwnd != m_hWnd) return CWnd::PreTranslateMessage(msg);
  POINT p{};
  if (move_over_bar(*msg, m_hWnd, _hScroll, &p)) {
    OnMouseMove(static_cast<UINT>(msg->wParam), p);
    return TRUE;
  }
  if (msg->message == WM_KEYDOWN || msg->message == WM_VEXO_FORWARD_KEYDOWN) {
    // A key that OnKeyDown does not handle returns 0 and so goes on to normal dispatch.
    return OnKeyDown(static_cast<UINT>(msg->wParam), static_cast<UINT>(msg->lParam)) != 0;
  }
  return CWnd::PreTranslateMessage(msg);
}

// Gives the pixel position of the focused row's top, or of its bottom with `through`. If list 0
// has 20-pixel titles and four 25-pixel rows it takes 140; row 2 of an equal list 1 then has its
// top at 230 and its bottom at 255. There must be at least one list, which OnKeyDown checks.
int MutilListWnd::focus_edge(bool through) const {
  int64_t edge = 0;
  const int cur = std::clamp(_curList, 0, static_cast<int>(_lists.size()) - 1);
  for (int i = 0; i < cur; ++i) {
    const List& list = *_lists[static_cast<size_t>(i)];
    edge += 2 * int64_t{list._heightTitle} + int64_t{vexo::windowbase::list_data_height(list)} * list._numRow;
  }
  const List& list = *_lists[static_cast<size_t>(cur)];
  const int focus = std::max(+list._rowFocus, 0);
  edge += 2 * int64_t{list._heightTitle} + int64_t{vexo::windowbase::list_data_height(list)} * (focus + (through ? 1 : 0));
  // For the first row the top moves up to the list's title, so scrolling up to it also shows the
  // title and header.
  if (!through && focus == 0) edge -= 2 * list._heightTitle;
  return static_cast<int>(std::clamp<int64_t>(edge, INT32_MIN, INT32_MAX));
}

void MutilListWnd::focus_up() {
  _curList = std::clamp(_curList, 0, static_cast<int>(_lists.size()) - 1);
  List& cur = *_lists[static_cast<size_t>(_curList)];
  if (cur._rowFocus > 0) {
    --cur._rowFocus;
  } else if (cur._rowFocus == 0 && _curList > 0) {
    // The old list's focus is cleared before the move, so two lists never show one. An empty
    // previous list gets -1, meaning no row.
    cur._rowFocus = -1;
    --_curList;
    List& previous = *_lists[static_cast<size_t>(_curList)];
    previous._rowFocus = previous._numRow - 1;
  }
  const int top = focus_edge(false);
  // Scrolls only when the focused row lies above the view.
  if (top < _vertOffset) _vertOffset = top;
}

void MutilListWnd::focus_down() {
  _curList = std::clamp(_curList, 0, static_cast<int>(_lists.size()) - 1);
  List& cur = *_lists[static_cast<size_t>(_curList)];
  if (_curList + 1 < static_cast<int>(_lists.size())) {
    // In any list but the last, stepping past the final row moves on to the next list; the last
    // list simply stops there.
    if (cur._rowFocus + 1 >= cur._numRow) {
      cur._rowFocus = -1;
      ++_curList;
      _lists[static_cast<size_t>(_curList)]->_rowFocus = 0;
    } else {
      ++cur._rowFocus;
    }
  } else if (cur._rowFocus < cur._numRow - 1) {
    ++cur._rowFocus;
  }
  const int bottom = focus_edge(true);
  // Scrolls just far enough to show the row's bottom: bottom 500 with a 300-pixel page and offset
  // 100 gives offset 200.
  if (bottom - _vertOffset > page_height()) _vertOffset = bottom - page_height();
}

int MutilListWnd::OnKeyDown(UINT key, UINT) {
  if (key < kKeyEnter || key > kKeyF5) return 0;
  const int page = page_height();
  switch (key) {
    case kKeyEnter:
    case kKeyF5: notify_post(WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(m_hWnd), 0); return 1;
    case kKeyPageUp: _vertOffset = std::max(_vertOffset - page, 0); break;
    // The outer limit handles content shorter than a page, where the total less the page is
    // negative.
    case kKeyPageDown: _vertOffset = std::max(std::min(_vertOffset + page, TotalHeight() - page), 0); break;
    case kKeyLeft:
    case kKeyRight:
      if (_hScroll.disabled) return 1;
      for (List* list : _lists) {
        // Lists move one column each within their own limits; one already at its end is skipped
        // and not laid out again.
        if (key == kKeyLeft && list->_colOffset >= 1) --list->_colOffset;
        else if (key == kKeyRight && int64_t{list->_colOffset} + list->_colFixedLeft + 1 < list->_numColumn) ++list->_colOffset;
        else continue;
        list->RecalcLayout();
      }
      Invalidate(FALSE);
      return 1;
    case kKeyUp:
    case kKeyDown:
      // focus_up and focus_down clamp _curList to the last index, which needs at least one list.
      if (_lists.empty()) return 1;
      if (key == kKeyUp) focus_up();
      else focus_down();
      _curRow = _lists[static_cast<size_t>(_curList)]->_rowFocus;
      break;
    case kKeyDelete: notify_post(WM_VEXO_LIST_DELETE_KEY, reinterpret_cast<WPARAM>(m_hWnd), 0); return 1;
    default: return 0;
  }
  // Reached by the paging and up or down keys alone; the other keys have returned before this
  // point.
  post_self_scroll();
  _rowsChanged = 1;
  Invalidate(FALSE);
  return 1;
}
