// vexoListWnd: the grid list window, a child window that shows a grid (list_grid.h) inside a
// module window of the terminal. This file holds its construction, creation and the operations
// that differ from the window-less grid (row growth in steps of 500, the focus row's page,
// redraws, the scroll bar style); its painting and input handlers build on it.
//
// Ownership: the object owns its window (a child made by List_Create), its rows, columns, own
// pens, fonts and bitmaps. It is embedded by its owner module and destroyed with it. Threads:
// the UI thread that owns the window, only.
#pragma once

#include <cstdint>

#include "platform/framework/wnd.h"
#include "shared/export.h"
#include "ui/windowbase/modules/list_grid.h"

class VEXO_EXPORT vexoListWnd : public CWnd, public vexoListGrid {
  DECLARE_DYNAMIC(vexoListWnd);

 public:
  vexoListWnd();
  ~vexoListWnd() override;

  // Sets the arrow cursor and creates the child window (the framework's default child class) with
  // `style` in `rect` of `parent`, with control id `id`. Nonzero on success.
  BOOL List_Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Grows the buffer for the reserve hint (raised to the next multiple of 500 above it) and adds
  // an empty row at display position `position` (0 … row count); every other row keeps its
  // entry. 1, or 0 when the position is out of range or memory is exhausted.
  int InsertItem(int position, int reserve);
  // Keeps rows 0 … id - 1 (id 0 deletes all); nothing for an id above the row count.
  void DeleteItemFromIndex(int id);
  // Focus row = row (-1 or past the end: the last row); the top row makes it the last fully
  // visible row (0 when it fits on the first page); redraw. 1.
  int SetCurIndex(int row);
  // Style 1 gives both scroll bars the light colour set; other values change nothing.
  void List_SetScrollbarStyle(int style);

  // --- Window fields ----------------------------------------------------------------------
  RECT drawRect = {};
  int32_t _lockInput = 0;
  int32_t _chooseLevel = -1, _chooseColumn = -1;
  int32_t _firstPaint = 1;
  int32_t _wheelSettle = 0;
  int32_t _rowsChanged = 0;
  HWND _hNotifyWnd = nullptr;
  int32_t _hScrollShown = 0, _vScrollShown = 0;
};
