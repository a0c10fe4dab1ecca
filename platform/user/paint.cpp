// Update regions, WM_PAINT, BeginPaint / EndPaint and the DCs of GetDC.
#include "platform/user/paint.h"

#include "platform/gdi/internal/gdi_objects.h"
#include "platform/gdi/internal/surface_dc.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/input.h"
#include "platform/user/internal/wm.h"

namespace vexo::user {
namespace {

// The client area's rectangle at (0, 0). Require: window_mutex() held.
RECT client_box_locked(const Window& w) {
  // Only the size is kept; the offset of the client area inside the window is dropped.
  RECT c = client_rect_in_window(w);
  return RECT{0, 0, rect_width(c), rect_height(c)};
}

// Adds `add` (client coordinates, within the client area) to w's update region and follows it
// into the children it covers. Require: window_mutex() held.
void invalidate_locked(Window& w, const gdi::RectList& add, bool erase) {
  WindowState* st = state(w);
  if (!st || add.empty()) return;
  st->update = gdi::RectList::combine(st->update, add, RGN_OR);
  // The erase request is sticky: a later invalidation without erase does not cancel an earlier one
  // that asked for it.
  st->erase = st->erase || erase;
  // A WS_CLIPCHILDREN parent does not paint over its children, so they need no repaint on its
  // account.
  if (w.style & WS_CLIPCHILDREN) return;
  for (HWND h : w.children) {
    auto c = window_record(h);
    if (!c || c->dead || !(c->style & WS_VISIBLE)) continue;
    RECT cc = client_rect_in_window(*c);
    // The child's client area in w's client coordinates.
    RECT in_parent = rect_offset(cc, c->rect.left, c->rect.top);
    // Example: a borderless 100 x 100 child at (50, 20) and an added area of (0, 0, 60, 60)
    // overlap in (50, 20, 60, 60), which becomes (0, 0, 10, 40) in the child's own coordinates.
    gdi::RectList part = gdi::RectList::combine(add, gdi::RectList(in_parent), RGN_AND);
    if (part.empty()) continue;
    part.offset(-in_parent.left, -in_parent.top);
    invalidate_locked(*c, part, erase);
  }
}

// Every window of the subtree whole. Require: window_mutex() held.
void invalidate_tree_locked(Window& w, bool erase) {
  // Unlike invalidate_locked this goes on into the children even under WS_CLIPCHILDREN, and a
  // window without state does not stop the descent.
  if (WindowState* st = state(w)) {
    st->update = gdi::RectList(client_box_locked(w));
    st->erase = st->erase || erase;
  }
  for (HWND h : w.children) {
    auto c = window_record(h);
    if (c && !c->dead && (c->style & WS_VISIBLE)) invalidate_tree_locked(*c, erase);
  }
}

// The first window of the subtree (itself first, then its children from the top) that needs
// painting and that the filter takes. Require: window_mutex() held.
HWND needs_paint_locked(const Window& w, const MessageFilter* f) {
  // A window the filter refuses does not end the search; its children are still tried. A null
  // filter accepts any window.
  const WindowState* st = state(w);
  if (st && !st->update.empty() && (!f || f->matches(w.hwnd, WM_PAINT))) return w.hwnd;
  for (HWND h : w.children) {
    auto c = window_record(h);
    if (!c || c->dead || !(c->style & WS_VISIBLE)) continue;
    if (HWND found = needs_paint_locked(*c, f)) return found;
  }
  return nullptr;
}

// The first window of the thread that needs painting, top-level windows from the top.
HWND find_paint(ThreadQueue& q, const MessageFilter* f) {
  std::lock_guard<std::mutex> lock(window_mutex());
  for (HWND h : top_level_list()) {
    auto w = window_record(h);
    // Each thread is offered only top-level windows bound to its own queue. A minimized or hidden
    // one is skipped with its whole subtree, and its update region stays as it is.
    if (!w || w->dead || w->queue.get() != &q || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE)) continue;
    if (HWND found = needs_paint_locked(*w, f)) return found;
  }
  return nullptr;
}

// Returns the window only if it exists, belongs to the calling thread and has a WindowState;
// otherwise null. Callers read state(*w) on the strength of this check.
std::shared_ptr<Window> owned_window(HWND hwnd) {
  auto w = find_window(hwnd);
  if (!w || w->thread_id != GetCurrentThreadId() || !state(*w)) return nullptr;
  return w;
}

// No value means the handle is not a region, which is different from a valid region that is empty.
// The rectangles are copied out.
std::optional<gdi::RectList> region_rects(HRGN region) {
  auto r = gdi::lookup_as<gdi::Region>(region);
  if (!r) return std::nullopt;
  return r->rects;
}

// Runs WM_ERASEBKGND now for an update region that asks for it (GetUpdateRect/Rgn with erase).
void erase_now(const std::shared_ptr<Window>& w) {
  gdi::RectList update;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    WindowState* st = state(*w);
    if (!st || !st->erase || st->update.empty()) return;
    // Cleared before the message goes out, so the next BeginPaint does not erase again. The update
    // region itself stays, and WM_PAINT is still due.
    st->erase = false;
    update = st->update;
    POINT off = surface_offset_locked(*w);
    RECT c = client_rect_in_window(*w);
    // From client to surface coordinates: the window's place on the surface plus the client area's
    // offset within the window.
    update.offset(off.x + c.left, off.y + c.top);
  }
  HDC dc = surface_dc(w, true, &update);
  if (!dc) return;
  // Sent with window_mutex() released, since the handler may call functions here that lock it, and
  // a std::mutex cannot be locked twice by one thread.
  SendMessageW(w->hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  release_surface_dc(*w, dc);
}

// The windows of the subtree that need painting, parents first. Require: window_mutex() held.
void collect_paint_locked(const Window& w, std::vector<HWND>* out) {
  // Unlike needs_paint_locked this gathers every match, so UpdateWindow can walk the list after
  // dropping the lock.
  const WindowState* st = state(w);
  if (st && !st->update.empty()) out->push_back(w.hwnd);
  for (HWND h : w.children) {
    auto c = window_record(h);
    if (c && !c->dead && (c->style & WS_VISIBLE)) collect_paint_locked(*c, out);
  }
}

}  // namespace

// `area` is in client coordinates and is cut to the client area; null means all of it. A window
// that is not visible records nothing. The queue is woken after the lock is released, so that its
// thread can find the new paint work.
void invalidate(const std::shared_ptr<Window>& w, const gdi::RectList* area, bool erase) {
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    if (!state(*w) || !visible_locked(*w)) return;
    gdi::RectList box(client_box_locked(*w));
    invalidate_locked(*w, area ? gdi::RectList::combine(*area, box, RGN_AND) : box, erase);
  }
  w->queue->wake_up();
}

// Same rules as invalidate, but each visible descendant is marked whole instead of only where an
// area covers it.
void invalidate_tree(const std::shared_ptr<Window>& w, bool erase) {
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    if (!state(*w) || !visible_locked(*w)) return;
    invalidate_tree_locked(*w, erase);
  }
  w->queue->wake_up();
}

// Affects this window only, not its children. The erase request lasts while anything remains:
// taking (0, 0, 100, 50) from (0, 0, 100, 100) leaves the lower half and its erase flag, and a
// null area clears both.
void validate(Window& w, const gdi::RectList* area) {
  std::lock_guard<std::mutex> lock(window_mutex());
  WindowState* st = state(w);
  if (!st) return;
  st->update = area ? gdi::RectList::combine(st->update, *area, RGN_DIFF) : gdi::RectList();
  if (st->update.empty()) st->erase = false;
}

// WM_PAINT is made up on demand from the update regions and not stored in the queue. Fetching it
// leaves the region alone, so it comes back until BeginPaint or a validation empties that region.
bool next_paint_message(ThreadQueue& q, const MessageFilter& f, MSG* out) {
  HWND h = find_paint(q, &f);
  if (!h) return false;
  *out = MSG{h, WM_PAINT, 0, 0, GetTickCount(), {0, 0}};
  GetCursorPos(&out->pt);
  return true;
}

// Without a filter, so it can report work that next_paint_message, with its filter, would pass
// over.
bool paint_pending_for(ThreadQueue& q) { return find_paint(q, nullptr) != nullptr; }

}  // namespace vexo::user

using vexo::user::owned_window;

extern "C" {

// With a null window, `rect` and `erase` are ignored: every top-level window and its visible
// descendants are marked whole, with erase.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  if (hwnd == nullptr) {
    std::vector<HWND> tops;
    {
      // Copy the list under the lock, then work from the copy, because invalidate_tree takes the
      // same mutex. A window gone in the meantime is skipped by the lookup.
      std::lock_guard<std::mutex> lock(vexo::window_mutex());
      tops = vexo::top_level_list();
    }
    for (HWND h : tops) {
      if (auto w = vexo::find_window(h)) vexo::user::invalidate_tree(w, true);
    }
    return TRUE;
  }
  auto w = vexo::find_window(hwnd);
  if (!w || !vexo::user::state(*w)) return FALSE;
  if (rect) {
    vexo::gdi::RectList area(*rect);
    vexo::user::invalidate(w, &area, erase != FALSE);
  } else {
    vexo::user::invalidate(w, nullptr, erase != FALSE);
  }
  return TRUE;
}

// A null region means the whole client area, while a handle that is not a region fails.
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  auto w = vexo::find_window(hwnd);
  if (!w || !vexo::user::state(*w)) return FALSE;
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  auto rects = vexo::user::region_rects(region);
  if (!rects) return FALSE;
  vexo::user::invalidate(w, &*rects, erase != FALSE);
  return TRUE;
}

// A window without state still gives TRUE, as there is nothing to validate.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  auto w = vexo::find_window(hwnd);
  if (!w) return FALSE;
  if (rect) {
    vexo::gdi::RectList area(*rect);
    vexo::user::validate(*w, &area);
  } else {
    vexo::user::validate(*w, nullptr);
  }
  return TRUE;
}

// Follows InvalidateRgn in its treatment of null and bad region handles.
BOOL ValidateRgn(HWND hwnd, HRGN region) {
  auto w = vexo::find_window(hwnd);
  if (!w) return FALSE;
  if (!region) return ValidateRect(hwnd, nullptr);
  auto rects = vexo::user::region_rects(region);
  if (!rects) return FALSE;
  vexo::user::validate(*w, &*rects);
  return TRUE;
}

// The erase must come before the lock, as erase_now takes it too. The result tells whether
// anything needs painting, and `rect` may be null for callers that want only that.
BOOL GetUpdateRect(HWND hwnd, RECT* rect, BOOL erase) {
  auto w = owned_window(hwnd);
  if (!w) return FALSE;
  if (erase) vexo::user::erase_now(w);
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  const vexo::gdi::RectList& update = vexo::user::state(*w)->update;
  if (rect) *rect = update.bounds();
  return update.empty() ? FALSE : TRUE;
}

// Replaces the target region's contents with a copy of the update region in client coordinates,
// and returns its kind. The update region is not validated by this.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
  auto w = owned_window(hwnd);
  auto target = vexo::gdi::lookup_as<vexo::gdi::Region>(region);
  if (!w || !target) return ERROR;
  if (erase) vexo::user::erase_now(w);
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  target->rects = vexo::user::state(*w)->update;
  return target->rects.kind();
}

// Paints now, without going through the queue. The due windows are collected first, parents before
// children, and called with the lock released so that their handlers can use the functions here.
BOOL UpdateWindow(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!w || w->thread_id != GetCurrentThreadId()) return FALSE;
  std::vector<HWND> due;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    if (!vexo::user::visible_locked(*w)) return TRUE;
    vexo::user::collect_paint_locked(*w, &due);
  }
  for (HWND h : due) {
    auto target = vexo::find_window(h);
    if (!target) continue;
    bool still;
    {
      std::lock_guard<std::mutex> lock(vexo::window_mutex());
      // An earlier handler in this loop may have validated this window, so look again before
      // calling it.
      still = !vexo::user::state(*target)->update.empty();
    }
    if (still) vexo::call_window(target, WM_PAINT, 0, 0);
  }
  return TRUE;
}

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* ps) {
  auto w = owned_window(hwnd);
  if (!w || ps == nullptr) return nullptr;
  auto top = vexo::user::top_level_of(w);
  vexo::gdi::RectList update;
  bool erase;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    vexo::user::WindowState* st = vexo::user::state(*w);
    // The region is taken before any painting. An area invalidated while the handler draws
    // therefore goes into a fresh region and brings another WM_PAINT instead of being lost at
    // EndPaint.
    update = std::move(st->update);
    st->update = vexo::gdi::RectList();
    erase = st->erase;
    st->erase = false;
  }
  // Must be matched by caret_paint_end: on the failure path below, or in EndPaint.
  vexo::user::caret_paint_begin(top->hwnd);
  // Two copies are needed: `clip` moves to surface coordinates for the DC, while `update` stays in
  // client coordinates for rcPaint.
  vexo::gdi::RectList clip = update;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    POINT off = vexo::user::surface_offset_locked(*w);
    RECT c = vexo::client_rect_in_window(*w);
    clip.offset(off.x + c.left, off.y + c.top);
  }
  HDC dc = vexo::user::surface_dc(w, true, &clip);
  if (!dc) {
    vexo::user::caret_paint_end(top->hwnd);
    return nullptr;
  }
  *ps = PAINTSTRUCT{};
  ps->hdc = dc;
  ps->rcPaint = update.bounds();
  // fErase tells the painter that the background is still to be erased, so it is TRUE when the
  // handler returned 0. If no erase was asked for, it keeps the FALSE of the reset above.
  if (erase) ps->fErase = SendMessageW(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  auto w = owned_window(hwnd);
  // The DC is released first; if that fails, nothing is presented.
  if (!w || ps == nullptr || !vexo::user::release_surface_dc(*w, ps->hdc)) return FALSE;
  auto top = vexo::user::top_level_of(w);
  RECT painted;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    POINT off = vexo::user::surface_offset_locked(*w);
    RECT c = vexo::client_rect_in_window(*w);
    painted = vexo::user::rect_offset(ps->rcPaint, off.x + c.left, off.y + c.top);
  }
  // Only the bounds of the painted area are shown, and the caret is handled after that, closing
  // what BeginPaint opened.
  vexo::user::present(top, painted);
  vexo::user::caret_paint_end(top->hwnd);
  return TRUE;
}

HDC GetDC(HWND hwnd) {
  if (hwnd == nullptr) {
    vexo::DisplayPort* port;
    {
      vexo::user::Globals& g = vexo::user::globals();
      std::lock_guard<std::mutex> lock(g.mu);
      // The lock covers just reading the pointer; the port is called after it is released.
      port = g.port;
    }
    POINT origin{0, 0};
    HBITMAP screen = port ? port->screen_bitmap(&origin) : nullptr;
    // If there is no port or it has no screen bitmap, the caller gets a memory DC, so measuring
    // text and the like still works.
    return screen ? vexo::gdi::create_surface_dc(screen, origin, nullptr) : CreateCompatibleDC(nullptr);
  }
  auto w = owned_window(hwnd);
  return w ? vexo::user::surface_dc(w, true, nullptr) : nullptr;
}

HDC GetWindowDC(HWND hwnd) {
  if (hwnd == nullptr) return GetDC(nullptr);
  auto w = owned_window(hwnd);
  // False selects the whole window, frame included, where GetDC passes true for the client area.
  return w ? vexo::user::surface_dc(w, false, nullptr) : nullptr;
}

int ReleaseDC(HWND hwnd, HDC dc) {
  // A screen DC is created anew by each GetDC(nullptr), so releasing it means deleting it.
  if (hwnd == nullptr) return DeleteDC(dc) ? 1 : 0;
  auto w = owned_window(hwnd);
  if (!w || !vexo::user::release_surface_dc(*w, dc)) return 0;
  auto top = vexo::user::top_level_of(w);
  RECT shown;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    POINT off = vexo::user::surface_offset_locked(*w);
    // The whole window and not just the client area, because the DC may have come from
    // GetWindowDC. No record of what was drawn exists here, unlike rcPaint in EndPaint.
    shown = RECT{off.x, off.y, off.x + vexo::user::rect_width(w->rect), off.y + vexo::user::rect_height(w->rect)};
  }
  vexo::user::present(top, shown);
  return 1;
}

}  // extern "C"
