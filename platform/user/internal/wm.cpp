// The window manager's state and its hooks into the window layer: what happens when a window
// is made, destroyed and unlinked, and when a thread is about to wait.
#include "platform/user/internal/wm.h"

#include <algorithm>

#include "platform/user/input.h"

namespace vexo::user {
namespace {

void window_created(Window& w) {
  auto st = std::make_shared<WindowState>();
  st->normal = w.rect;
  w.ui = std::move(st);  // the record is not yet seen by other threads' lookups of its state
}

// DestroyWindow begins: the window leaves the screen as a hidden one would, before WM_DESTROY.
void window_destroying(const std::shared_ptr<Window>& w) {
  bool was_visible;
  bool top_level;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    was_visible = visible_locked(*w);
    top_level = w->parent == nullptr;
  }
  if (!was_visible) return;
  if (!top_level) {
    // What the child covered shows its parent again.
    auto parent = window_record(w->parent);
    RECT r;
    {
      std::lock_guard<std::mutex> lock(window_mutex());
      w->style &= ~WS_VISIBLE;
      r = w->rect;
    }
    if (parent && !parent->dead) {
      gdi::RectList area(r);
      RECT pc;
      {
        std::lock_guard<std::mutex> lock(window_mutex());
        pc = client_rect_in_window(*parent);
      }
      area.offset(-pc.left, -pc.top);
      invalidate(parent, &area, true);
    }
    return;
  }
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    w->style &= ~WS_VISIBLE;
  }
  pass_activation_on(w->hwnd);
  publish_layout();
}

void window_unlinked(Window& w) {
  ThreadState& t = thread_state(*w.queue);
  input_window_gone(t, w.hwnd);
  if (t.caret.hwnd == w.hwnd) caret_window_gone(w.hwnd);
  release_painting(w);
  bool was_foreground;
  {
    Globals& g = globals();
    std::lock_guard<std::mutex> lock(g.mu);
    was_foreground = g.foreground == w.hwnd;
    if (was_foreground) g.foreground = nullptr;
    if (g.pointer_window == w.hwnd) g.pointer_window = nullptr;
  }
  if (w.parent == nullptr) publish_layout();
}

// The thread is about to wait: what its held DCs drew goes to the screen.
void thread_idle(ThreadQueue& q) {
  std::vector<std::pair<std::shared_ptr<Window>, RECT>> held;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    for (HWND h : q.windows) {
      auto w = window_record(h);
      if (!w || w->dead || !w->ui || w->ui->dcs.empty()) continue;
      auto top = top_level_of_locked(*w);
      if (!top) continue;
      RECT all{0, 0, top->rect.right - top->rect.left, top->rect.bottom - top->rect.top};
      held.emplace_back(std::move(top), all);
    }
  }
  for (const auto& [top, all] : held) present(top, all);
}

}  // namespace

Globals& globals() {
  static Globals* g = [] {
    auto* made = new Globals;  // used by threads during exit, never destroyed
    made->monitors.push_back(Monitor{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}});
    return made;
  }();
  return *g;
}

ThreadState& thread_state(ThreadQueue& q) {
  if (!q.ui) q.ui = std::make_shared<ThreadState>();
  return *q.ui;
}

ThreadState& thread_state() { return thread_state(*current_queue()); }

std::shared_ptr<Window> top_level_of_locked(const Window& w) {
  auto node = window_record(w.hwnd);
  while (node && node->parent) node = window_record(node->parent);
  return node;
}

std::shared_ptr<Window> top_level_of(const std::shared_ptr<Window>& w) {
  std::lock_guard<std::mutex> lock(window_mutex());
  return top_level_of_locked(*w);
}

bool visible_locked(const Window& w) {
  if (w.dead || !(w.style & WS_VISIBLE)) return false;
  HWND parent = w.parent;
  while (parent) {
    auto p = window_record(parent);
    if (!p || p->dead || !(p->style & WS_VISIBLE)) return false;
    parent = p->parent;
  }
  return true;
}

POINT surface_offset_locked(const Window& w) {
  POINT p{0, 0};
  if (!w.parent) return p;
  p = POINT{w.rect.left, w.rect.top};
  HWND parent = w.parent;
  while (parent) {
    auto pw = window_record(parent);
    if (!pw) break;
    RECT client = client_rect_in_window(*pw);
    p.x += client.left;
    p.y += client.top;
    if (!pw->parent) break;
    p.x += pw->rect.left;
    p.y += pw->rect.top;
    parent = pw->parent;
  }
  return p;
}

void install_hooks() {
  WindowManagerHooks& h = window_manager_hooks();
  h.created = window_created;
  h.destroying = window_destroying;
  h.unlinked = window_unlinked;
  h.idle = thread_idle;
  h.cook_input = cook_input_event;
  h.next_paint = next_paint_message;
  h.paint_pending = paint_pending_for;
  h.translate = translate_key;
}

namespace {
// The window layer calls into the window manager from the moment the library is loaded.
[[maybe_unused]] const bool hooks_installed = (install_hooks(), true);
}  // namespace

}  // namespace vexo::user
