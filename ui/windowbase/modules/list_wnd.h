// vexoListWnd: the grid list window, a child window that shows a grid (list_grid.h) inside a
// module window of the terminal. This file holds its construction, creation, the operations that
// differ from the window-less grid (row growth in steps of 500, the focus row's page, redraws, the
// scroll bar style) and its message handlers: size, paint (list_wnd_paint.cpp), mouse, wheel,
// keys, timers and the messages of its scroll bars and resize tracker (list_wnd_input.cpp), the
// header click, the value filter and the choose commands (list_wnd_header.cpp).
//
// Notifications go to _hNotifyWnd (only when it is set); a header click on a column without a
// comparator goes to the parent window as WM_VEXO_LIST_HEADER_CLICK.
//
// Ownership: the object owns its window (a child made by List_Create), its rows, columns, own
// pens, fonts and bitmaps. It is embedded by its owner module and destroyed with it. Threads:
// the UI thread that owns the window, only.
#pragma once

#include <cstdint>

#include "platform/framework/wnd.h"
#include "shared/export.h"
#include "ui/windowbase/modules/list_grid.h"

// Timer of the wheel settling (every 100 ms while a wheel burst settles).
inline constexpr UINT_PTR kListWheelTimer = 400;
// First of the ten choose commands (WM_COMMAND 2000 … 2009).
inline constexpr UINT kListChooseCommand = 2000;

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

  // Mouse moves over the enabled horizontal bar, WM_KEYDOWN and WM_VEXO_FORWARD_KEYDOWN of this
  // window go to the list's own handling; TRUE when it took them.
  BOOL PreTranslateMessage(MSG* msg) override;
  // The key handling: TRUE for every key it knows (and every key while _lockInput is set).
  BOOL OnListKeyDown(UINT key);
  // WM_VEXO_LIST_SCROLL_END and WM_VEXO_LIST_SCROLL_STEP: the drawn rows changed; redraw. 0.
  LRESULT OnListSubscribe(WPARAM w, LPARAM l);
  LRESULT OnScrollLButtonDown(WPARAM w, LPARAM l) { return OnListSubscribe(w, l); }
  // A click on the header cell of (bottom level, column): sort by it, or report it to the parent,
  // and put the arrow into its title.
  void OnHeaderClick(int column);
  // Offers the distinct texts of the column in the value filter dialog at `screen`; hides the
  // normal rows whose text is none of the chosen values when it ends with OK and a choice.
  void OnValueFilter(int column, POINT screen);

  // --- Window fields ----------------------------------------------------------------------
  RECT drawRect = {};
  int32_t _lockInput = 0;
  int32_t _chooseLevel = -1, _chooseColumn = -1;
  int32_t _firstPaint = 1;
  int32_t _wheelSettle = 0;
  int32_t _rowsChanged = 0;
  HWND _hNotifyWnd = nullptr;
  int32_t _hScrollShown = 0, _vScrollShown = 0;

 protected:
  BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnPaint() override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnRButtonDown(UINT flags, POINT point) override;
  BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
  BOOL OnCommand(WPARAM w, LPARAM l) override;

 private:
  // Draws the whole window into `dc` (client size); the paint's steps 1 … 11.
  void paint_into(HDC dc);
  void normalise_top_row();
  int draw_rows(HDC dc, int header_width, int* counter);
  void draw_bars(HDC dc);
  LRESULT on_trace(WPARAM id, LPARAM at);
  LRESULT on_scrollbar(WPARAM horizontal, LPARAM position);
  // The display position and column under a point of the data area (strictly inside the drawn
  // edges); -1 each when none.
  void hit_row(POINT point, int* position, int* column) const;
  // The bottom-level header column under a point of the header; -1 when none.
  int hit_header(POINT point, int* level) const;
  void notify_post(UINT msg, WPARAM w, LPARAM l) const;
  void choose_command(int index);
  void key_page_up();
  void key_page_down();
  void key_up();
  void key_down();
  void moved();
};
