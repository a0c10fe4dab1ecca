// The caret: one per thread, an inverted block on its window's surface, blinking on a system
// timer of the platform clock, hidden while its surface paints.
#include "platform/user/caret.h"

#include "platform/gdi/draw.h"
#include "platform/kernel/clock.h"
#include "platform/user/frame.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/wm.h"

namespace vexo::user {
namespace {

// Time between two toggles, so a full on-and-off cycle takes 1060 ms.
constexpr UINT kCaretBlinkMs = 530;
constexpr UINT_PTR kCaretTimerId = kSystemTimerIdBase + 1;
// A marker value, not a GDI handle, so CreateCaret must compare against it before asking for
// bitmap data.
HBITMAP const kGreyCaret = reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(1));

// Tells whether the caret may be shown, not whether its pixels are inverted now; `drawn` tracks
// that and changes with the blink phase.
bool visible(const Caret& c) { return c.hwnd && c.hide_count == 0; }

// Inverts the caret's pixels (drawing or erasing it) and shows the change.
void toggle(Caret& c) {
  auto w = find_window(c.hwnd);
  if (!w) return;
  HDC dc = surface_dc(w, true, nullptr);
  // Leaving before `drawn` flips keeps the flag true to the pixels.
  if (!dc) return;
  bool drawn_shape = false;
  if (c.shape) {
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, c.shape);
    if (old) {
      // XOR with the shape: its black pixels leave the window unchanged, its white ones invert it.
      drawn_shape = BitBlt(dc, c.pos.x, c.pos.y, c.width, c.height, mem, 0, 0, SRCINVERT) != FALSE;
      // Deselected before the DC goes, so the next toggle can select the shape again.
      SelectObject(mem, old);
    }
    DeleteDC(mem);
  }
  // The solid block serves a caret without a shape and also one whose shape could not be selected
  // or copied.
  if (!drawn_shape) PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
  release_surface_dc(*w, dc);
  // Drawing and erasing are the same XOR (0x30 becomes 0xCF, then 0x30 again), so position, size
  // and shape must not change while this is true.
  c.drawn = !c.drawn;
  RECT shown;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    POINT off = surface_offset_locked(*w);
    RECT client = client_rect_in_window(*w);
    // From client to surface coordinates: a 1 x 16 caret at (5, 7), with offset (20, 30) and
    // client origin (2, 2), gives (27, 39, 28, 55).
    shown = rect_offset(RECT{c.pos.x, c.pos.y, c.pos.x + c.width, c.pos.y + c.height}, off.x + client.left,
                        off.y + client.top);
  }
  present(top_level_of(w), shown);
}

void blink(HWND hwnd, UINT, UINT_PTR, DWORD) {
  Caret& c = thread_state().caret;
  // Ticks during a paint hold are skipped while the timer keeps running.
  if (c.hwnd != hwnd || !visible(c) || c.paint_hold > 0) return;
  toggle(c);
}

void start_blinking(const Caret& c) {
  auto w = find_window(c.hwnd);
  if (!w) return;
  // First due a full interval from now: set at tick 2000, it fires at 2530.
  Timer t{c.hwnd, kCaretTimerId, kCaretBlinkMs, clock().tick_ms() + kCaretBlinkMs, blink, WM_SYSTIMER,
          kCaretTimerId, reinterpret_cast<LPARAM>(&blink), false};
  {
    std::lock_guard<std::mutex> lock(w->queue->mu);
    set_system_timer(*w->queue, t);
  }
  // Called once the queue's mutex is released, so the woken thread need not wait for it here.
  w->queue->wake_up();
}

void stop_blinking(const Caret& c) {
  auto w = find_window(c.hwnd);
  if (!w) return;
  std::lock_guard<std::mutex> lock(w->queue->mu);
  kill_system_timer(*w->queue, c.hwnd, kCaretTimerId);
}

// Draws a shown caret now and starts its blinking from the "on" phase.
void show_now(Caret& c) {
  // Toggling a drawn caret would erase it. Under a paint hold only the timer starts, and
  // caret_paint_end draws later.
  if (!c.drawn && c.paint_hold == 0) toggle(c);
  start_blinking(c);
}

void erase(Caret& c) {
  if (c.drawn) toggle(c);
}

// The caret may sit in a child window, so the top-level windows are compared.
bool is_caret_of_top(const Caret& c, HWND top) {
  auto w = find_window(c.hwnd);
  return w && top_level_of(w)->hwnd == top;
}

}  // namespace

void caret_paint_begin(HWND top) {
  Caret& c = thread_state().caret;
  if (!c.hwnd || !is_caret_of_top(c, top)) return;
  // Paints can nest, and only the step from 0 to 1 erases. This must precede the painting, since
  // inverting fresh pixels would leave a mark.
  if (c.paint_hold++ == 0) erase(c);
}

void caret_paint_end(HWND top) {
  Caret& c = thread_state().caret;
  // The zero check ignores an end whose begin did not count, as when the caret was made in
  // between.
  if (!c.hwnd || c.paint_hold == 0 || !is_caret_of_top(c, top)) return;
  if (--c.paint_hold == 0 && visible(c)) show_now(c);
}

void caret_window_gone(HWND hwnd) {
  Caret& c = thread_state().caret;
  if (c.hwnd == hwnd) c = Caret{};
}

}  // namespace vexo::user

extern "C" {

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height) {
  auto w = vexo::find_window(hwnd);
  if (!w || w->thread_id != GetCurrentThreadId()) return FALSE;
  // Runs after the checks, so a failed call leaves the previous caret in place.
  DestroyCaret();
  vexo::user::Caret c;
  c.hwnd = hwnd;
  BITMAP info{};
  if (bitmap && bitmap != vexo::user::kGreyCaret && GetObjectW(bitmap, sizeof info, &info)) {
    // The handle itself is kept and selected at each toggle, so the bitmap must outlive the caret.
    // Its size overrides the arguments.
    c.shape = bitmap;
    width = info.bmWidth;
    height = info.bmHeight;
  }
  c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
  c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
  vexo::user::thread_state().caret = c;
  return TRUE;
}

BOOL DestroyCaret() {
  vexo::user::Caret& c = vexo::user::thread_state().caret;
  if (!c.hwnd) return FALSE;
  // Erasing needs the old position and size, and stopping needs the window, so both come before
  // the reset.
  vexo::user::erase(c);
  vexo::user::stop_blinking(c);
  c = vexo::user::Caret{};
  return TRUE;
}

BOOL ShowCaret(HWND hwnd) {
  vexo::user::Caret& c = vexo::user::thread_state().caret;
  if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
  // Surplus calls do not accumulate: at 0 the count stays 0. From 2, the first call leaves the
  // caret hidden and the second shows it.
  if (c.hide_count > 0 && --c.hide_count == 0) vexo::user::show_now(c);
  return TRUE;
}

BOOL HideCaret(HWND hwnd) {
  vexo::user::Caret& c = vexo::user::thread_state().caret;
  if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
  if (c.hide_count++ == 0) {
    vexo::user::erase(c);
    vexo::user::stop_blinking(c);
  }
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  vexo::user::Caret& c = vexo::user::thread_state().caret;
  if (!c.hwnd) return FALSE;
  // Must use the old position; after the move the XOR would hit other pixels.
  vexo::user::erase(c);
  c.pos = POINT{x, y};
  if (vexo::user::visible(c)) vexo::user::show_now(c);
  return TRUE;
}

BOOL GetCaretPos(POINT* point) {
  const vexo::user::Caret& c = vexo::user::thread_state().caret;
  if (!c.hwnd || point == nullptr) return FALSE;
  *point = c.pos;
  return TRUE;
}

UINT GetCaretBlinkTime() { return vexo::user::kCaretBlinkMs; }

}  // extern "C"
