// List: the window-less grid. The same columns, rows, items, sort and choose as the grid list
// window (list_grid.h), without a window: it takes no messages, starts no timer and paints
// nothing; its host (the multi-grid window) stacks several lists, paints them and feeds them its
// input. It has no virtual operations and is neither copied nor assigned.
//
// Differences from the grid list window: row growth takes the wanted count as it is
// (ReMallocRow); InsertItem recomputes the list's height inside its host; the background overload
// of SetItemText stores only a nonzero background; no redraws; the header frame is always the
// grid line colour; its tracker gets no room for lines, so it cannot be resized by dragging; it
// starts from its own shared default pens and fonts, which the vexoListWnd_Default_* functions
// never change.
//
// Ownership and threads: as the grid list window; the host's UI thread only.
#pragma once

#include <cstdint>

#include "shared/export.h"
#include "ui/windowbase/modules/list_grid.h"

class VEXO_EXPORT List : public vexoListGrid {
 public:
  List();
  ~List();
  List(const List&) = delete;
  List& operator=(const List&) = delete;

  // Creates nothing: sets the arrow cursor and returns 1; the arguments are ignored.
  int List_Create(DWORD style, const RECT& rect, HWND parent, UINT id);
  // ReMallocRow(reserve), then an empty row at display position `position` (0 … row count) and
  // height = _heightTitle x (_numLevel + 1) + _heightData x _numRow. 1, or 0 (nothing inserted)
  // when the position exceeds the row count or the buffer has no room.
  int InsertItem(int position, int reserve);
  // As the grid list window's, without a horizontal bar to leave room for.
  int SetCurIndex(int row);
  // Copies at most 19 characters of the text into _listTitle (a null text empties it).
  void SetListTitle(const WCHAR* text);

  using vexoListGrid::GetFixedRowHeight;
  using vexoListGrid::GetRowIndexByPoint;
  using vexoListGrid::ReClickParentNode;
  using vexoListGrid::ReCountFixedRowBottom;
  using vexoListGrid::ReCountRowOffset;
  using vexoListGrid::ReCountShowRow;
  using vexoListGrid::ReCountVertOffset;
  using vexoListGrid::ReleaseRow;
  using vexoListGrid::ReMallocRow;
  using vexoListGrid::ResetRowTopBottom;

  WCHAR _listTitle[20] = {};  // drawn by the host in the list's title band
  int32_t _drawTitleBk = 0;   // nonzero: the host paints _bmpTitle behind the header cells
};
