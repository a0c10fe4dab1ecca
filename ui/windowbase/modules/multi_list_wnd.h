// MutilListWnd: a child window that shows several window-less grids (List) as one scrollable
// page: the lists stand one under another at the full client width, each with a title band, its
// header bands and its rows. The host paints them into one memory bitmap, scrolls the stack
// vertically by pixels and the columns of every list together horizontally, keeps one focus row
// across the lists, sorts a list when its header is clicked and reports clicks, double clicks and
// keys to _hNotifyWnd (set by the creator) with the grid list window's messages; a header click
// on a column without comparator goes to the parent window.
//
// Hit-testing uses the bands and row edges the last paint drew, so a click always lands on what
// is shown under the pointer. Scrolling and the arrow keys count one title band and one header
// band per list and every row at the list's data height (as the lists' own heights do).
//
// Ownership: the host owns the lists given to AddList (freed by its destructor, after its window
// is gone) and its two scroll bars. Threads: the UI thread that owns the window, only.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/framework/wnd.h"
#include "shared/export.h"
#include "ui/windowbase/modules/list_scrollbar.h"
#include "ui/windowbase/modules/list_windowless.h"

// Timer of the host's wheel settling.
inline constexpr UINT_PTR kMultiListWheelTimer = 401;

class VEXO_EXPORT MutilListWnd : public CWnd {
  DECLARE_DYNAMIC(MutilListWnd);

 public:
  MutilListWnd();
  ~MutilListWnd() override;

  // Appends a list made with new; the host takes ownership. A null list is ignored.
  void AddList(List* list);

  // The list, display position, column and header flag under a client point, from what the last
  // paint drew; the outputs keep the caller's values when the point lies below every list. `level`
  // (may be null) receives the header level of a header hit.
  void GetPointposition(POINT point, int* list, int* row, int* column, int* header, int* level = nullptr) const;

  // Draws one list from y (advanced over what is drawn) down to `page_bottom`; `first`: the list
  // the page starts with; `fill_rest`: stripe the empty area below it. True when its row loop
  // reached at least one display position.
  bool DrawListWnd(HDC dc, List& list, int* y, int page_bottom, bool first, bool fill_rest);
  // Draws the row at display position `position` of `list` from *y with the drawing counter,
  // advancing *y. 1 when the row was drawn.
  int OnDrawItem(HDC dc, List& list, int position, int* y, int counter);

  BOOL PreTranslateMessage(MSG* msg) override;
  // Keys: 1 when the key was used. The window's own key handler stays reachable beside it.
  using CWnd::OnKeyDown;
  int OnKeyDown(UINT key, UINT data);
  // WM_VEXO_LIST_SCROLLBAR: wParam 0 vertical (lParam the pixel offset), else horizontal (the
  // column offset). 0.
  LRESULT OnScrollbarMessage(WPARAM w, LPARAM l);
  // WM_VEXO_LIST_SCROLL_END and WM_VEXO_LIST_SCROLL_STEP: the drawn rows changed. 0.
  LRESULT OnListSubscribe(WPARAM w, LPARAM l);

  // The sum of the lists' heights (the scroll range).
  int TotalHeight() const;

  // --- Fields ------------------------------------------------------------------------------
  std::vector<List*> _lists;
  ListScrollBar _hScroll, _vScroll;
  RECT drawRect = {};
  int32_t width = 0, height = 0;
  HWND _hNotifyWnd = nullptr;
  int32_t _curList = 0, _curRow = -1, _curColumn = -1;
  int32_t _vertOffset = 0;
  int32_t _firstList = 0, _firstRow = 0;
  int32_t _startTitle = 1, _startHeader = 0;
  int32_t _hScrollShown = 0, _vScrollShown = 0;
  int32_t _wheelSettle = 0;
  int32_t _firstPaint = 1, _rowsChanged = 0;

 protected:
  int OnCreate(CREATESTRUCTW* cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnPaint() override;
  void OnTimer(UINT_PTR id) override;
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnMouseMove(UINT flags, POINT point) override;
  void OnLButtonDblClk(UINT flags, POINT point) override;
  void OnRButtonDown(UINT flags, POINT point) override;
  BOOL OnMouseWheel(UINT flags, short delta, POINT point) override;
  BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;

 private:
  // The bands one list had at the last paint (client y; top == bottom: not drawn).
  struct DrawnBands {
    int title_top = 0, title_bottom = 0;
    int header_top = 0, header_bottom = 0;
  };

  void paint_into(HDC dc);
  int page_height() const;
  int count_fitting_columns(const List& list, int room) const;
  void first_element_search();
  void header_click(List& list, int column);
  void focus_up();
  void focus_down();
  // Rows and bands above the focus row of _curList (through it with `through`), counted as the
  // keys count them.
  int focus_edge(bool through) const;
  void post_self_scroll();
  void notify_post(UINT msg, WPARAM w, LPARAM l) const;

  std::vector<DrawnBands> drawn_;
};
