// Window surfaces: the picture of each top-level window, what of it a window may draw on, the
// DCs handed out on it, and how pictures and the layout reach the display.
#include <algorithm>
#include <cstring>

#include "platform/gdi/internal/gdi_objects.h"
#include "platform/gdi/internal/surface_dc.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/wm.h"

namespace vexo::user {
namespace {

// The pixels a window and its region cover on the surface. Require: window_mutex() held.
gdi::RectList window_cover_locked(const Window& w) {
  POINT off = surface_offset_locked(w);
  RECT r{off.x, off.y, off.x + rect_width(w.rect), off.y + rect_height(w.rect)};
  gdi::RectList cover(r);
  const WindowState* st = state(w);
  if (st && st->has_region) {
    // The stored region is relative to the window's own corner. A copy is moved by the surface
    // offset so that it lines up with cover, and the window's state stays as it is.
    gdi::RectList region = st->region;
    region.offset(off.x, off.y);
    cover = gdi::RectList::combine(cover, region, RGN_AND);
  }
  return cover;
}

// Takes away the visible children of w. Require: window_mutex() held.
void subtract_children_locked(const Window& w, gdi::RectList* area) {
  // One level is enough: drawable_area_locked cuts a grandchild to its parent's cover, and that
  // cover is taken away here.
  for (HWND h : w.children) {
    auto c = window_record(h);
    if (!c || c->dead || !(c->style & WS_VISIBLE)) continue;
    *area = gdi::RectList::combine(*area, window_cover_locked(*c), RGN_DIFF);
  }
}

// A region handle for the window layer's surface DCs (the caller deletes it).
HRGN region_handle(const gdi::RectList& rects) {
  // The rectangles are copied, so the region does not change when the caller's list does.
  auto r = std::make_shared<gdi::Region>();
  r->rects = rects;
  return static_cast<HRGN>(gdi::insert(std::move(r)));
}

std::shared_ptr<gdi::Bitmap> surface_bitmap(HBITMAP h) { return gdi::lookup_as<gdi::Bitmap>(h); }

}  // namespace

// The area comes back in surface coordinates and is empty for a window that shows nothing. It
// starts from the window's own rectangle or client area and only shrinks on the way up through the
// ancestors. A top-level window has no parent to walk to, and other top-level windows are not
// taken away, since each has a surface of its own.
gdi::RectList drawable_area_locked(const Window& w, bool client) {
  if (!visible_locked(w)) return gdi::RectList();
  auto top = top_level_of_locked(w);
  // A layered window shows only the pictures of UpdateLayeredWindow; nothing else draws on it.
  if (!top || (top->ex_style & WS_EX_LAYERED) || (top->style & WS_MINIMIZE)) return gdi::RectList();
  POINT off = surface_offset_locked(w);
  RECT base = client ? client_rect_in_window(w) : RECT{0, 0, rect_width(w.rect), rect_height(w.rect)};
  // The base is in window coordinates until this shift. A child at surface offset (10, 20) with a
  // client area of {2, 2, 98, 48} starts from {12, 22, 108, 68}.
  gdi::RectList area = gdi::RectList::combine(gdi::RectList(rect_offset(base, off.x, off.y)), window_cover_locked(w), RGN_AND);
  // Ancestors' client areas and regions, and the siblings above each window on the way up.
  auto node = window_record(w.hwnd);
  while (node && node->parent) {
    auto parent = window_record(node->parent);
    if (!parent) break;
    POINT poff = surface_offset_locked(*parent);
    gdi::RectList pclient(rect_offset(client_rect_in_window(*parent), poff.x, poff.y));
    area = gdi::RectList::combine(area, pclient, RGN_AND);
    area = gdi::RectList::combine(area, window_cover_locked(*parent), RGN_AND);
    // The style of the window at this level decides, not that of w. Siblings listed before it lie
    // above it, so the loop stops on reaching the window itself.
    if (node->style & WS_CLIPSIBLINGS) {
      for (HWND h : parent->children) {
        if (h == node->hwnd) break;
        auto sibling = window_record(h);
        if (!sibling || sibling->dead || !(sibling->style & WS_VISIBLE)) continue;
        area = gdi::RectList::combine(area, window_cover_locked(*sibling), RGN_DIFF);
      }
    }
    node = parent;
  }
  if (w.style & WS_CLIPCHILDREN) subtract_children_locked(w, &area);
  return area;
}

// Returns a bitmap of exactly the window's size, making a new one when the size has changed. The
// result is null for a dead window or one with no width or height. The function takes
// window_mutex() itself, so a caller must not hold it.
HBITMAP ensure_surface(const std::shared_ptr<Window>& top) {
  int width, height;
  HBITMAP old;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    WindowState* st = state(*top);
    if (!st || top->dead) return nullptr;
    width = rect_width(top->rect);
    height = rect_height(top->rect);
    old = st->surface;
  }
  auto old_bitmap = surface_bitmap(old);
  if (old_bitmap && old_bitmap->pixels().width == width && old_bitmap->pixels().height == height) return old;
  HBITMAP made = nullptr;
  // With no width or height nothing is made: the stored handle becomes null and the old picture is
  // dropped.
  if (width > 0 && height > 0) {
    made = CreateCompatibleBitmap(nullptr, width, height);
    auto nb = surface_bitmap(made);
    if (nb && old_bitmap) {  // keep what still fits
      const gdi::PixelBuffer& from = old_bitmap->pixels();
      const gdi::PixelBuffer& to = nb->pixels();
      const int rows = std::min(from.height, to.height);
      const size_t bytes = static_cast<size_t>(std::min(from.width, to.width)) * 4;
      // Rows are copied one by one because the two buffers may differ in stride. Going from
      // 200x100 to 150x120 copies 100 rows of 150 * 4 = 600 bytes, anchored at the top left.
      for (int y = 0; y < rows; ++y) std::memcpy(to.row(y), from.row(y), bytes);
    }
  }
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    // The new handle is stored before the old one is deleted, so the window's state does not name
    // a deleted bitmap.
    if (WindowState* st = state(*top)) st->surface = made;
  }
  if (old) DeleteObject(old);  // DCs still drawing on it keep its pixels alive
  return made;
}

// Gives a DC to the window's own thread and null to another one. The clip is in surface
// coordinates, like the area it is intersected with.
HDC surface_dc(const std::shared_ptr<Window>& w, bool client, const gdi::RectList* clip) {
  if (w->thread_id != GetCurrentThreadId()) return nullptr;
  auto top = top_level_of(w);
  if (!top) return nullptr;
  // This must come before the lock below, because ensure_surface locks the same non-recursive
  // mutex.
  HBITMAP surface = ensure_surface(top);
  gdi::RectList area;
  POINT origin;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    area = drawable_area_locked(*w, client);
    if (clip) area = gdi::RectList::combine(area, *clip, RGN_AND);
    origin = surface_offset_locked(*w);
    // A client DC has its origin at the client corner: offset (10, 20) and client corner (2, 3)
    // give (12, 23).
    if (client) {
      RECT c = client_rect_in_window(*w);
      origin.x += c.left;
      origin.y += c.top;
    }
  }
  HDC dc;
  if (surface) {
    HRGN visible = region_handle(area);
    dc = gdi::create_surface_dc(surface, origin, visible);
    DeleteObject(visible);
  } else {
    dc = CreateCompatibleDC(nullptr);  // a window of no size: the DC draws on nothing shown
  }
  if (!dc) return nullptr;
  std::lock_guard<std::mutex> lock(window_mutex());
  // The list is what release_surface_dc checks a handle against and what release_painting empties.
  if (WindowState* st = state(*w)) st->dcs.push_back(dc);
  return dc;
}

bool release_surface_dc(Window& w, HDC dc) {
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    WindowState* st = state(w);
    if (!st) return false;
    auto it = std::find(st->dcs.begin(), st->dcs.end(), dc);
    if (it == st->dcs.end()) return false;
    // The entry goes under the lock before the DC is deleted, so a second release of the same
    // handle finds nothing and returns false.
    st->dcs.erase(it);
  }
  DeleteDC(dc);
  return true;
}

void present(const std::shared_ptr<Window>& top, const RECT& rect) {
  DisplayPort* port;
  {
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.mu);
    // The port is copied out and this lock dropped before window_mutex() is taken, so the two are
    // not nested.
    port = g.port;
  }
  if (!port) return;
  HBITMAP surface;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    const WindowState* st = state(*top);
    if (!st || top->dead || !visible_locked(*top) || (top->style & WS_MINIMIZE)) return;
    surface = st->surface;
  }
  // The shared_ptr keeps the pixels alive during the port's call, even if the handle is deleted
  // meanwhile.
  auto bitmap = surface_bitmap(surface);
  if (!bitmap) return;
  const gdi::PixelBuffer& p = bitmap->pixels();
  // On a 200x100 surface, {-5, 10, 300, 50} becomes {0, 10, 200, 50}. The port gets the whole
  // buffer, with r naming the part to show.
  RECT r = rect_intersect(rect, RECT{0, 0, p.width, p.height});
  if (rect_empty(r)) return;
  port->present(top->hwnd, SurfacePixels{p.row(0), p.width, p.height, p.stride}, r);
}

void publish_layout() {
  DisplayPort* port;
  {
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.mu);
    port = g.port;
  }
  if (!port) return;
  std::vector<TopLevelView> views;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    const std::vector<HWND>& list = top_level_list();
    // The views go out in the reverse of the list's order, from its last window to its first.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
      auto w = window_record(*it);
      if (!w || w->dead || !(w->style & WS_VISIBLE) || (w->style & WS_MINIMIZE) || rect_empty(w->rect)) continue;
      const WindowState* st = state(*w);
      if (!st) continue;
      TopLevelView v;
      v.hwnd = w->hwnd;
      v.rect = w->rect;
      if (w->ex_style & WS_EX_LAYERED) {
        if (!st->layered_image) continue;  // a layered window shows nothing before its first picture
        v.per_pixel_alpha = st->per_pixel_alpha;
        v.alpha = st->alpha;
      }
      v.shown_without_activation = st->shown_without_activation;
      v.has_region = st->has_region;
      if (st->has_region) v.region = st->region.rects();
      views.push_back(std::move(v));
    }
  }
  // The port gets a finished copy after the lock is released, and is called even when no window
  // qualifies.
  port->layout_changed(views);
}

void release_painting(Window& w) {
  std::vector<HDC> dcs;
  HBITMAP surface;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    WindowState* st = state(w);
    if (!st) return;
    // Swapping the list out under the lock makes a later release_surface_dc return false instead
    // of deleting a DC twice. A second call here finds an empty list and a null surface.
    dcs.swap(st->dcs);
    surface = st->surface;
    st->surface = nullptr;
  }
  for (HDC dc : dcs) DeleteDC(dc);
  if (surface) DeleteObject(surface);
}

}  // namespace vexo::user
