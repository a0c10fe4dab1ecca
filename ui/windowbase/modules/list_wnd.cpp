// The grid list window: construction, creation and its own row operations.
#include "ui/windowbase/modules/list_wnd.h"

#include <algorithm>

#include "platform/user/input.h"
#include "ui/windowbase/modules/library_start.h"

IMPLEMENT_DYNAMIC(vexoListWnd, CWnd)

vexoListWnd::vexoListWnd() : vexoListGrid(Kind::kWindow) {}

vexoListWnd::~vexoListWnd() {
  // The window goes while the whole object still stands: its last messages reach a grid that
  // still has its rows.
  if (m_hWnd) DestroyWindow();
}

BOOL vexoListWnd::List_Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  SetCursor(SharedCursors.arrow);
  if (!Create(nullptr, nullptr, style, rect, parent, id)) return FALSE;
  grid_window_ = m_hWnd;
  _hScroll.owner = _vScroll.owner = m_hWnd;
  _tracker.owner = m_hWnd;
  return TRUE;
}

int vexoListWnd::InsertItem(int position, int reserve) {
  if (position < 0 || position > _numRow) return 0;
  const int64_t hint = (int64_t{std::max(reserve, 0)} / 500 + 1) * 500;
  ReMallocRow(static_cast<int>(std::min<int64_t>(hint, INT32_MAX)));
  return insert_row(position);
}

void vexoListWnd::DeleteItemFromIndex(int id) { delete_from(id); }

int vexoListWnd::SetCurIndex(int row) { return set_cur_index(row, _hScrollShown ? _hScroll.thickness : 0); }

void vexoListWnd::List_SetScrollbarStyle(int style) {
  if (style != 1) return;
  _hScroll.SetLightColors();
  _vScroll.SetLightColors();
}
