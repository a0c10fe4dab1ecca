// The grid lists' column- and row-edge resize tracker.
#include "ui/windowbase/modules/list_size_tracker.h"

#include <algorithm>
#include <new>

#include "platform/gdi/draw.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/library_start.h"

// Follows the pointer over a list of registered edges through three states: idle, hovering and
// dragging. Reset sizes the array and must come before lines are added, since StoreLine ignores
// slots beyond the capacity. OnMouseMove sets hovering and hotLine, OnLButtonDown starts a drag
// only from that state, and OnLButtonUp ends it and posts the result. DrawTrackLine does both
// drawing and erasing, with trackStart and trackEnd remembering what is on the screen.
ListSizeTracker::ListSizeTracker() { Reset(nullptr, 0); }

ListSizeTracker::~ListSizeTracker() { delete[] lines; }

void ListSizeTracker::Reset(HWND new_owner, int wanted) {
  // A drag under way ends cleanly: its line leaves the screen and the capture goes back.
  if (dragging) {
    // Must run before the owner, hotLine and lineCount are cleared below, because DrawTrackLine
    // returns early without them.
    if (trackStart.x != 0 || trackStart.y != 0) DrawTrackLine(trackEnd, 0);
    if (owner && GetCapture() == owner) ReleaseCapture();
  }
  owner = new_owner;
  hovering = dragging = 0;
  lineCount = 0;
  hotLine = 0;
  trackStart = trackEnd = POINT{0, 0};
  if (wanted > capacity) {
    // Rounds up to a multiple of 16 in 64 bits: 16 stays 16, 17 becomes 32. More than 1 << 24
    // slots counts as a failed allocation.
    const int64_t slots = (int64_t{wanted} + 15) / 16 * 16;
    auto* fresh = slots <= (1 << 24) ? new (std::nothrow) SplitLine[static_cast<size_t>(slots)] : nullptr;
    if (!fresh) return;
    delete[] lines;
    lines = fresh;
    capacity = static_cast<int32_t>(slots);
  }
  if (lines) std::fill(lines, lines + capacity, SplitLine{});
}

void ListSizeTracker::AddColumnLine(int id, int x, int top, int bottom) {
  StoreLine(id, lineCount, 0, x, top, x, bottom);
}

void ListSizeTracker::AddRowLine(int id, int left, int right, int y) { StoreLine(id, lineCount, 1, left, y, right, y); }

void ListSizeTracker::StoreLine(int id, int slot, int kind, int x1, int y1, int x2, int y2) {
  if (slot < 0 || slot >= capacity || !lines) return;
  lines[slot] = SplitLine{kind, id, x1, y1, x2, y2};
  // Writing past the count also takes in the slots between. Zeroed ones are harmless to HitTest,
  // as their empty y span holds no point.
  lineCount = std::max(lineCount, slot + 1);
}

// A vertical line at x = 100 is hit from 97 to 102. Where zones overlap, the lowest slot wins.
int ListSizeTracker::HitTest(POINT p) const {
  for (int i = 0; i < lineCount && i < capacity; ++i) {
    const SplitLine& l = lines[i];
    const bool hit = l.kind == 0 ? (p.x >= l.x1 - 3 && p.x < l.x2 + 3 && p.y >= l.y1 && p.y < l.y2)
                                 : (p.x >= l.x1 && p.x < l.x2 && p.y >= l.y1 - 3 && p.y < l.y2 + 3);
    if (hit) return i;
  }
  return -1;
}

void ListSizeTracker::set_cursor() const {
  if (hotLine < 0 || hotLine >= lineCount) return;
  SetCursor(lines[hotLine].kind == 0 ? SharedCursors.sizeWE : SharedCursors.sizeNS);
}

// Outside a drag, 1 is returned only when hovering starts or ends; moving along or between edges
// returns 0.
int ListSizeTracker::OnMouseMove(POINT point) {
  if (dragging) {
    DrawTrackLine(point, 1);
    set_cursor();
    return 1;
  }
  const int hit = HitTest(point);
  if (hovering) {
    if (hit < 0) {
      hovering = 0;
      return 1;
    }
    hotLine = hit;
    set_cursor();
    return 0;
  }
  if (hit < 0) return 0;
  hovering = 1;
  hotLine = hit;
  set_cursor();
  return 1;
}

int ListSizeTracker::OnLButtonDown(POINT point) {
  if (!hovering) return 0;
  // Marks that no line is on the screen, so the first DrawTrackLine does not try to erase one.
  trackStart = trackEnd = POINT{0, 0};
  dragging = 1;
  if (owner) SetCapture(owner);
  DrawTrackLine(point, 1);
  set_cursor();
  return 1;
}

int ListSizeTracker::OnLButtonUp(POINT point) {
  if (!dragging) return 0;
  // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED to the owner before it returns.
  dragging = 0;
  if (owner && GetCapture() == owner) ReleaseCapture();
  DrawTrackLine(point, 0);
  if (hotLine >= 0 && hotLine < lineCount && owner) {
    const SplitLine& l = lines[hotLine];
    PostMessageW(owner, WM_VEXO_LIST_TRACE, static_cast<WPARAM>(l.id),
                 static_cast<LPARAM>(l.kind == 0 ? point.x : point.y));
  }
  // The next move has to hit-test afresh before another drag can start.
  hovering = 0;
  return 1;
}

void ListSizeTracker::DrawTrackLine(POINT point, int draw) {
  if (!owner || hotLine < 0 || hotLine >= lineCount) return;
  HDC dc = GetDC(owner);
  if (!dc) return;
  // In this mode drawing the same line twice restores the pixels. The old line must therefore be
  // redrawn from the stored ends before they are overwritten.
  const int old_mode = SetROP2(dc, R2_NOTXORPEN);
  if (trackStart.x != 0 || trackStart.y != 0) {
    MoveToEx(dc, trackStart.x, trackStart.y, nullptr);
    LineTo(dc, trackEnd.x, trackEnd.y);
  }
  const SplitLine& l = lines[hotLine];
  if (l.kind == 0) {
    trackStart = POINT{point.x, l.y1};
    trackEnd = POINT{point.x, l.y2};
  } else {
    trackStart = POINT{l.x1, point.y};
    trackEnd = POINT{l.x2, point.y};
  }
  if (draw) {
    MoveToEx(dc, trackStart.x, trackStart.y, nullptr);
    LineTo(dc, trackEnd.x, trackEnd.y);
  } else {
    trackStart = trackEnd = POINT{0, 0};  // nothing on the screen now
  }
  SetROP2(dc, old_mode);
  ReleaseDC(owner, dc);
}
