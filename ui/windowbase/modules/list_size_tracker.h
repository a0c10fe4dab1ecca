// ListSizeTracker: the column- and row-edge resize tracker of a grid list.
//
// The grid registers the edges it laid out as split lines; the tracker hit-tests the pointer
// against them (±3 pixels), shows the sizing cursors, draws an inverting (R2_NOTXORPEN) track line
// while a drag is under way, holds the mouse capture for the owner during the drag, and on release
// posts WM_VEXO_LIST_TRACE (wParam = the line's id, lParam = the pointer's x for a vertical line or
// y for a horizontal one) to the owner. It changes no size itself.
//
// A tracker that was never given room for lines (the window-less grid's) stores none and takes
// no mouse event. Ownership: the tracker owns its line array. Threads: the owner window's UI
// thread only.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

struct HDC__;

class VEXO_EXPORT ListSizeTracker {
 public:
  struct SplitLine {
    int32_t kind;  // 0 vertical (a column's right edge), 1 horizontal (a row's bottom edge)
    int32_t id;    // posted back as wParam
    int32_t x1, y1, x2, y2;
    bool operator==(const SplitLine&) const = default;
  };

  ListSizeTracker();
  ~ListSizeTracker();
  ListSizeTracker(const ListSizeTracker&) = delete;
  ListSizeTracker& operator=(const ListSizeTracker&) = delete;

  // Sets the owner and clears the lines, the hot line and the flags. A drag under way is ended
  // first: its track line is erased and the capture released. Grows the array to the smallest
  // multiple of 16 not below `wanted` when that exceeds the capacity (on failure the old array
  // and capacity stay); every slot is zeroed. The array never shrinks.
  void Reset(HWND owner, int wanted);

  // Append a split line at the slot the line count gives.
  void AddColumnLine(int id, int x, int top, int bottom);
  void AddRowLine(int id, int left, int right, int y);
  // Writes a line at `slot`; ignored at or beyond the capacity. The line count becomes at least
  // slot + 1.
  void StoreLine(int id, int slot, int kind, int x1, int y1, int x2, int y2);

  // Offered every left press, move and release of the owner (client coordinates); 1 when the
  // tracker took the event.
  int OnLButtonDown(POINT point);
  int OnMouseMove(POINT point);
  int OnLButtonUp(POINT point);

  // Erases the track line on the owner's client area and, with `draw`, draws the one for point.
  void DrawTrackLine(POINT point, int draw);

  // The slot of the first line whose hit zone holds the point; -1 when none.
  int HitTest(POINT point) const;

  // --- Fields (the grid reads and writes them) ---------------------------------------------
  int32_t lineCount = 0;       // lines stored, from slot 0
  int32_t hotLine = 0;         // line under the pointer or being dragged
  int32_t capacity = 0;        // slots allocated
  int32_t fixedLineCount = 0;  // the grid's own count of its layout lines; not read here
  HWND owner = nullptr;
  SplitLine* lines = nullptr;  // owned; capacity slots
  int32_t dragging = 0;
  int32_t hovering = 0;
  POINT trackStart = {0, 0};  // the line on the screen; (0, 0) start = none
  POINT trackEnd = {0, 0};

 private:
  void set_cursor() const;
};
