// Placing windows: SetWindowPos with WM_WINDOWPOSCHANGING / CHANGED, the z-order of top-level
// windows (bands, owners), what a change invalidates, and the size limits of WM_GETMINMAXINFO.
#include <algorithm>

#include "platform/user/activation.h"
#include "platform/user/frame.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/wm.h"
#include "platform/user/screen.h"
#include "platform/window/internal/nonclient.h"

namespace vexo::user {
namespace {

// The caller holds window_mutex(), as for the other _locked helpers. A handle without a record
// counts as not topmost.
bool topmost_locked(HWND h) {
  auto w = window_record(h);
  return w && (w->ex_style & WS_EX_TOPMOST);
}

HWND owner_locked(HWND h) {
  auto w = window_record(h);
  return w ? w->owner : nullptr;
}

// Follows the whole owner chain, so a window owned through another owned window counts too. A
// window is not its own owner here, because the walk starts one step up.
bool owned_by_locked(HWND h, HWND owner) {
  for (HWND o = owner_locked(h); o; o = owner_locked(o)) {
    if (o == owner) return true;
  }
  return false;
}

// Sets or clears WS_EX_TOPMOST on the window and the windows it owns. Require: window_mutex().
void set_topmost_locked(HWND hwnd, bool on) {
  for (HWND h : top_level_list()) {
    if (h != hwnd && !owned_by_locked(h, hwnd)) continue;
    if (auto w = window_record(h)) w->ex_style = on ? (w->ex_style | WS_EX_TOPMOST) : (w->ex_style & ~WS_EX_TOPMOST);
  }
}

// Index 0 is the top of the z-order and topmost windows come first, so the normal band starts at
// the first window without the style. With two topmost windows ahead of A and B that is 2; with
// nothing but topmost windows it is list.size().
size_t band_start_locked(const std::vector<HWND>& list, bool topmost) {
  if (topmost) return 0;
  return static_cast<size_t>(std::find_if(list.begin(), list.end(), [](HWND h) { return !topmost_locked(h); }) - list.begin());
}

// Gives list.size() when the handle is absent, so a result must be checked before it is used to
// erase.
size_t index_of(const std::vector<HWND>& list, HWND h) {
  return static_cast<size_t>(std::find(list.begin(), list.end(), h) - list.begin());
}

// Owned windows above their owners: an owned window found below its owner (in the same band)
// moves to just above it. Require: window_mutex() held.
void keep_owned_above_locked(std::vector<HWND>& list) {
  // One pass may not be enough. With B owned by A and C owned by B, the list A, C, B becomes B, A,
  // C in the first pass and C, B, A in the second. The bound on passes also ends the loop if
  // owners form a cycle.
  for (size_t pass = 0; pass < list.size(); ++pass) {
    bool moved = false;
    for (size_t i = 0; i < list.size(); ++i) {
      HWND owner = owner_locked(list[i]);
      if (!owner || topmost_locked(owner) != topmost_locked(list[i])) continue;
      size_t at = index_of(list, owner);
      // An owner that is not in the list has index list.size(), so its window stays put. As `at`
      // is below i, erasing at i leaves `at` valid for the insert.
      if (at < i) {
        HWND h = list[i];
        list.erase(list.begin() + static_cast<ptrdiff_t>(i));
        list.insert(list.begin() + static_cast<ptrdiff_t>(at), h);
        moved = true;
      }
    }
    if (!moved) return;
  }
}

// Re-orders a child among its siblings. Require: window_mutex() held.
bool restack_child_locked(Window& w, HWND insert_after) {
  auto parent = window_record(w.parent);
  if (!parent) return false;
  std::vector<HWND>& siblings = parent->children;
  const std::vector<HWND> before = siblings;
  auto it = std::find(siblings.begin(), siblings.end(), w.hwnd);
  if (it == siblings.end()) return false;
  // The child leaves the list before insert_after is looked up, so naming the child itself finds
  // nothing and puts it in front.
  siblings.erase(it);
  auto at = std::find(siblings.begin(), siblings.end(), insert_after);
  if (insert_after == HWND_BOTTOM) {
    siblings.push_back(w.hwnd);
  } else if (at != siblings.end()) {
    siblings.insert(at + 1, w.hwnd);
  } else {
    // HWND_TOP lands here, as does a handle that is not a sibling.
    siblings.insert(siblings.begin(), w.hwnd);
  }
  return siblings != before;
}

// The new rectangle of w by the WINDOWPOS (what SWP_NOMOVE / SWP_NOSIZE keep stays).
RECT placed_rect(const RECT& old, const WINDOWPOS& pos) {
  RECT r = old;
  // Shifts by the difference, so the size survives: a left edge going from 10 to 30 takes a right
  // edge of 110 to 130. The size step comes second because it measures from the moved corner;
  // negative sizes become 0.
  if (!(pos.flags & SWP_NOMOVE)) r = rect_offset(r, pos.x - old.left, pos.y - old.top);
  if (!(pos.flags & SWP_NOSIZE)) {
    r.right = r.left + std::max(pos.cx, 0);
    r.bottom = r.top + std::max(pos.cy, 0);
  }
  return r;
}

}  // namespace

// Takes window_mutex() itself, so the caller must not hold it. The result tells whether the order
// changed; a topmost style that changes without moving anything gives false.
bool restack_top_level(HWND hwnd, HWND insert_after, UINT flags) {
  std::lock_guard<std::mutex> lock(window_mutex());
  std::vector<HWND>& list = top_level_list();
  if (index_of(list, hwnd) == list.size()) return false;
  const std::vector<HWND> before = list;
  // The style changes while hwnd is still listed, since set_topmost_locked finds its windows
  // through the same list, and before the band limits are worked out from it.
  if (insert_after == HWND_TOPMOST) set_topmost_locked(hwnd, true);
  if (insert_after == HWND_NOTOPMOST || insert_after == HWND_BOTTOM) set_topmost_locked(hwnd, false);
  const bool topmost = topmost_locked(hwnd);
  list.erase(list.begin() + static_cast<ptrdiff_t>(index_of(list, hwnd)));
  const size_t band = band_start_locked(list, topmost);
  const size_t band_end = topmost ? band_start_locked(list, false) : list.size();
  size_t at;
  if (insert_after == HWND_BOTTOM) {
    at = band_end;
  } else if (insert_after == HWND_TOP || insert_after == HWND_TOPMOST || insert_after == HWND_NOTOPMOST) {
    at = band;
  } else {
    // Keeps the window inside its own band. A normal window placed after the first of two topmost
    // ones would get index 1 and is moved to 2. An unknown insert_after ends at the bottom of the
    // band.
    at = std::clamp(index_of(list, insert_after) + 1, band, band_end);
  }
  list.insert(list.begin() + static_cast<ptrdiff_t>(at), hwnd);
  if (!(flags & SWP_NOOWNERZORDER)) {
    // The windows it owns come right above it, its owners right below it (same band).
    std::vector<HWND> owned;
    for (HWND h : list) {
      if (owned_by_locked(h, hwnd) && topmost_locked(h) == topmost) owned.push_back(h);
    }
    // The owned windows keep their relative order. The index of hwnd is looked up again
    // afterwards, because these erasures may have shifted it.
    for (HWND h : owned) list.erase(list.begin() + static_cast<ptrdiff_t>(index_of(list, h)));
    list.insert(list.begin() + static_cast<ptrdiff_t>(index_of(list, hwnd)), owned.begin(), owned.end());
    HWND below = hwnd;
    for (HWND o = owner_locked(hwnd); o; o = owner_locked(o)) {
      // The chain stops at the first owner in the other band or outside the list; owners beyond it
      // keep their places.
      if (topmost_locked(o) != topmost || index_of(list, o) == list.size()) break;
      list.erase(list.begin() + static_cast<ptrdiff_t>(index_of(list, o)));
      list.insert(list.begin() + static_cast<ptrdiff_t>(index_of(list, below) + 1), o);
      below = o;
    }
  }
  // Runs even with SWP_NOOWNERZORDER, which skips only the regrouping above.
  keep_owned_above_locked(list);
  return list != before;
}

RECT work_area_of(HWND hwnd) {
  HMONITOR m = MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST);
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  if (!GetMonitorInfoW(m, &info)) return RECT{0, 0, 1920, 1040};
  return info.rcWork;
}

SizeLimits size_limits(HWND hwnd) {
  const RECT work = work_area_of(hwnd);
  int frame = 0;
  if (auto w = find_window(hwnd)) {
    std::lock_guard<std::mutex> lock(window_mutex());
    frame = frame_width(w->style, w->ex_style);
  }
  MINMAXINFO info{};
  // The maximised window is larger than the work area by the frame on each side and starts that
  // far outside it, so the frame falls off the edges. A frame of 8 on a 1920 by 1040 area gives
  // 1936 by 1056 at -8, -8.
  info.ptMaxSize = POINT{rect_width(work) + 2 * frame, rect_height(work) + 2 * frame};
  info.ptMaxPosition = POINT{-frame, -frame};
  info.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  info.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  // The values above are defaults that the window may overwrite in place. The mutex is free by
  // now, since the handler may call functions that lock it.
  SendMessageW(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
  return SizeLimits{info.ptMaxSize, info.ptMaxPosition, info.ptMinTrackSize, info.ptMaxTrackSize};
}


// With state_changed set, WM_WINDOWPOSCHANGED goes out even when the rectangle stays the same, and
// the client area is reported as moved and sized. The result is TRUE even if nothing changed.
BOOL place_window(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags, bool state_changed) {
  auto w = find_window(hwnd);
  if (!w || is_desktop(hwnd) || !state(*w)) return FALSE;
  WINDOWPOS pos{hwnd, insert_after, x, y, cx, cy, flags};
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    // Fills in the current values so that the handler of WM_WINDOWPOSCHANGING sees the real
    // rectangle, not arguments that the flags tell it to ignore.
    if (flags & SWP_NOMOVE) {
      pos.x = w->rect.left;
      pos.y = w->rect.top;
    }
    if (flags & SWP_NOSIZE) {
      pos.cx = rect_width(w->rect);
      pos.cy = rect_height(w->rect);
    }
  }
  if (!(flags & SWP_NOSENDCHANGING)) SendMessageW(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&pos));
  // The handler may have destroyed the window; w keeps the record readable for this check. The
  // flags are read again because the handler may edit them.
  if (w->dead) return FALSE;
  flags = pos.flags;
  const bool top_level = w->parent == nullptr;
  RECT old_rect, new_rect, old_client, new_client;
  bool was_visible;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    old_rect = w->rect;
    old_client = client_rect_in_window(*w);
    new_rect = placed_rect(old_rect, pos);
    w->rect = new_rect;
    new_client = client_rect_in_window(*w);
    // Taken before SWP_SHOWWINDOW is handled, so a window that appears in this call is invalidated
    // by the show, not below.
    was_visible = visible_locked(*w);
  }
  const bool moved = new_rect.left != old_rect.left || new_rect.top != old_rect.top;
  const bool sized = rect_width(new_rect) != rect_width(old_rect) ||
                     rect_height(new_rect) != rect_height(old_rect);
  bool restacked = false;
  if (!(flags & SWP_NOZORDER)) {
    if (top_level) {
      restacked = restack_top_level(hwnd, insert_after, flags);
    } else {
      std::lock_guard<std::mutex> lock(window_mutex());
      restacked = restack_child_locked(*w, insert_after);
    }
  }
  const bool client_changed = !rect_equal(old_client, new_client);
  const bool frame_changed = (flags & SWP_FRAMECHANGED) != 0;
  if (was_visible && (moved || sized || restacked || frame_changed)) {
    if (!top_level) {
      // The parent shows again where the child was; the child repaints where it is now.
      if (auto parent = find_window(w->parent)) {
        RECT pc;
        {
          std::lock_guard<std::mutex> lock(window_mutex());
          pc = client_rect_in_window(*parent);
        }
        gdi::RectList old_area(old_rect);
        old_area.offset(-pc.left, -pc.top);
        invalidate(parent, &old_area, true);
      }
      invalidate_tree(w, true);
    } else if (sized || frame_changed || client_changed) {
      // A top-level window that only moved or changed its z-order is not invalidated.
      invalidate_tree(w, true);
    }
    if (sized || frame_changed) SendMessageW(hwnd, WM_NCPAINT, 1, 0);
  }
  // Only shows the window and tells the show whether activation is wanted; the activation itself
  // waits until WM_WINDOWPOSCHANGED has been sent.
  if (flags & SWP_SHOWWINDOW) show_window(hwnd, SW_SHOWNA, !(flags & SWP_NOACTIVATE));
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  // The flags now report what happened, not what was asked: a move to the same place is passed on
  // as SWP_NOMOVE.
  if (!moved) pos.flags |= SWP_NOMOVE;
  if (!sized) pos.flags |= SWP_NOSIZE;
  // The client rectangles are relative to the window, so its origin is added. A frame change can
  // thus move the client area of a window that stays put: 100 + 8 becomes 100 + 0.
  const bool client_moved = new_rect.left + new_client.left != old_rect.left + old_client.left ||
                            new_rect.top + new_client.top != old_rect.top + old_client.top;
  const bool client_sized = rect_width(new_client) != rect_width(old_client) ||
                            rect_height(new_client) != rect_height(old_client);
  if (!client_moved && !state_changed) pos.flags |= SWP_NOCLIENTMOVE;
  if (!client_sized && !state_changed) pos.flags |= SWP_NOCLIENTSIZE;
  pos.x = new_rect.left;
  pos.y = new_rect.top;
  pos.cx = rect_width(new_rect);
  pos.cy = rect_height(new_rect);
  if (moved || sized || restacked || frame_changed || state_changed) {
    SendMessageW(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&pos));
  }
  // Any z-order request except HWND_BOTTOM asks for activation, even if the order stayed the same,
  // unless SWP_NOACTIVATE is set.
  const bool raised = !(flags & SWP_NOZORDER) && insert_after != HWND_BOTTOM;
  if (top_level && !(flags & SWP_NOACTIVATE) && (raised || (flags & SWP_SHOWWINDOW)) && IsWindowVisible(hwnd)) {
    activate(hwnd, WA_ACTIVE);
  }
  if (top_level && (moved || sized || restacked || state_changed)) publish_layout();
  return TRUE;
}

}  // namespace vexo::user

extern "C" {

BOOL SetWindowPos(HWND hwnd, HWND insert_after, int x, int y, int cx, int cy, UINT flags) {
  return vexo::user::place_window(hwnd, insert_after, x, y, cx, cy, flags, false);
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  // SWP_NOZORDER makes the null insert_after irrelevant; without it, null would mean HWND_TOP and
  // raise the window.
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // extern "C"
