// Window classes, creation, destruction, the window tree and finding windows in this process.
#include <algorithm>
#include <list>

#include "platform/window/internal/nonclient.h"
#include "platform/window/internal/window_internal.h"

namespace vexo {
namespace {

// What window_mutex() guards across windows: the classes and the top-level order. Child windows
// aren't in top_level; their order is in the parent's own children list.
struct Registry {
  std::list<WindowClass> classes;  // stable addresses: windows point at their class
  ATOM next_atom = 0xC000;
  std::vector<HWND> top_level;     // z-order, first = top
};

// Takes no lock itself; hold window_mutex() while using what it returns.
Registry& registry() {
  static Registry* r = new Registry;  // used by threads during exit, never destroyed
  return *r;
}

bool is_atom(LPCWSTR name) { return reinterpret_cast<uintptr_t>(name) < 0x10000; }

}  // namespace

// Require: window_mutex() held. The pointer stays valid while the class is registered, and
// UnregisterClassW refuses to remove a class that still has windows.
WindowClass* find_class(LPCWSTR name) {
  if (name == nullptr) return nullptr;
  if (is_atom(name)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
    for (WindowClass& c : registry().classes) {
      if (c.atom == atom) return &c;
    }
    return nullptr;
  }
  std::u16string folded = fold_case(name);
  for (WindowClass& c : registry().classes) {
    // Both sides are folded for the comparison, so "Edit" finds "EDIT", while the stored name
    // keeps the spelling it was registered with.
    if (fold_case(c.name) == folded) return &c;
  }
  return nullptr;
}

namespace {

// Takes window_mutex() itself, so it must not be called with it held. Returns 0 for a missing
// procedure, an empty or atom name, extra bytes outside 0 to 40000, or a name already registered
// in any case.
ATOM register_class(const WNDCLASSEXW& wc) {
  if (wc.lpfnWndProc == nullptr || wc.lpszClassName == nullptr || is_atom(wc.lpszClassName) ||
      wc.lpszClassName[0] == 0 || wc.cbWndExtra < 0 || wc.cbWndExtra > 40000) {
    return 0;
  }
  std::lock_guard<std::mutex> lock(window_mutex());
  if (find_class(wc.lpszClassName)) return 0;
  Registry& r = registry();
  // Atoms count up from 0xC000 and are not reused after a class is removed, so registration ends
  // after 0xFFFE.
  if (r.next_atom == 0xFFFF) return 0;
  WindowClass& c = r.classes.emplace_back();
  c.atom = r.next_atom++;
  c.name = wc.lpszClassName;
  c.wc = wc;
  // The caller's name may go away after the call, so the stored structure points at the class's
  // own copy. That copy doesn't move, because list nodes stay where they are.
  c.wc.lpszClassName = c.name.c_str();
  c.wc.lpszMenuName = nullptr;
  return c.atom;
}

// Keeps the order of the remaining handles, which matters because top_level is the z-order. A
// handle that isn't in the list changes nothing.
void erase_hwnd(std::vector<HWND>& list, HWND h) { list.erase(std::remove(list.begin(), list.end(), h), list.end()); }

// Takes a window out of the tree, the table and its thread's list; its timers, focus and
// capture end, and the window manager lets go of what it held for it. Runs on the owner
// thread, or while the owner thread ends.
void unlink_window(const std::shared_ptr<Window>& w, bool owner_thread) {
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    // From here find_window no longer returns the window and call_window no longer calls its
    // procedure, even for code that still holds the shared_ptr.
    w->dead = true;
    if (w->parent) {
      if (auto p = std::dynamic_pointer_cast<Window>(handle_lookup(w->parent))) erase_hwnd(p->children, w->hwnd);
    } else {
      erase_hwnd(registry().top_level, w->hwnd);
    }
    erase_hwnd(w->queue->windows, w->hwnd);
    // Gives back the count taken at creation; at zero the class can be unregistered.
    if (w->cls) --w->cls->windows;
  }
  {
    // The queue's own lock is taken after window_mutex() is released, so the two are not nested
    // here.
    std::lock_guard<std::mutex> lock(w->queue->mu);
    kill_timers_of(*w->queue, w->hwnd);
  }
  if (owner_thread) {
    if (w->queue->focus == w->hwnd) w->queue->focus = nullptr;
    HWND held = w->hwnd;
    // Clears the capture just if this window still holds it. A failed compare_exchange writes the
    // current holder into its first argument, hence the local copy.
    w->queue->capture.compare_exchange_strong(held, nullptr);
  }
  // The hook runs with no lock held and before the handle leaves the table.
  if (window_manager_hooks().unlinked) window_manager_hooks().unlinked(*w);
  handle_remove(w->hwnd);
}

bool is_topmost(HWND h) {
  auto w = window_record(h);
  return w && (w->ex_style & WS_EX_TOPMOST);
}

// Puts a new top-level window at the top of its band. Require: window_mutex() held.
void insert_top_level(HWND hwnd, bool topmost) {
  std::vector<HWND>& list = registry().top_level;
  auto at = list.begin();
  // A normal window goes below the topmost ones and above the other normal ones: adding C to [T1,
  // T2, A, B] gives [T1, T2, C, A, B]. A topmost window goes to the very front.
  if (!topmost) at = std::find_if(list.begin(), list.end(), [](HWND h) { return !is_topmost(h); });
  list.insert(at, hwnd);
}

LRESULT CALLBACK desktop_proc(HWND, UINT, WPARAM, LPARAM) { return 0; }

struct Desktop {
  HWND hwnd = nullptr;
  std::shared_ptr<Window> window;
};

// The first call registers a class and takes window_mutex(), so it must not happen with that mutex
// held. The desktop is left out of top_level, so enumeration and searches don't report it.
Desktop& desktop() {
  static Desktop* d = [] {
    auto* made = new Desktop;  // lives until the process ends
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = desktop_proc;
    wc.lpszClassName = u"#32769";
    ATOM atom = register_class(wc);
    auto w = std::make_shared<Window>();
    w->queue = std::make_shared<ThreadQueue>(0);
    w->queue->alive = false;  // nothing is ever posted to it
    w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    w->proc = desktop_proc;
    // A starting size, until set_desktop_rect replaces it.
    w->rect = RECT{0, 0, 1920, 1080};
    w->hwnd = static_cast<HWND>(handle_insert(w));
    std::lock_guard<std::mutex> lock(window_mutex());
    w->cls = find_class(MAKEINTATOM(atom));
    if (w->cls) ++w->cls->windows;
    made->hwnd = w->hwnd;
    made->window = std::move(w);
    return made;
  }();
  return *d;
}

// Made while the library loads, so that no caller ever makes it first under window_mutex().
const bool desktop_made = desktop().hwnd != nullptr;

// Copies the handles under the lock and then looks them up one by one. Callers can therefore run
// window procedures that change the children while looping, and the shared_ptrs keep the records
// alive.
std::vector<std::shared_ptr<Window>> live_children(const std::shared_ptr<Window>& w) {
  std::vector<HWND> handles;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    handles = w->children;
  }
  std::vector<std::shared_ptr<Window>> out;
  for (HWND h : handles) {
    if (auto c = find_window(h)) out.push_back(std::move(c));
  }
  return out;
}

// WM_DESTROY to the window, then to its descendants top-down.
void send_destroy(const std::shared_ptr<Window>& w) {
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    // Makes a second DestroyWindow from inside a handler return FALSE instead of starting over.
    w->destroying = true;
    w->style &= ~WS_VISIBLE;
  }
  call_window(w, WM_DESTROY, 0, 0);
  // The children are listed after the window's own WM_DESTROY, so those its handler has already
  // destroyed are not visited again.
  for (auto& c : live_children(w)) send_destroy(c);
}

// WM_NCDESTROY to the descendants bottom-up, then to the window, each followed by its unlink.
void send_nc_destroy(const std::shared_ptr<Window>& w) {
  for (auto& c : live_children(w)) send_nc_destroy(c);
  // A handler run for a descendant may already have brought this window to its end.
  if (w->dead) return;
  call_window(w, WM_NCDESTROY, 0, 0);
  // Must follow WM_NCDESTROY: once unlinked the window is dead, and call_window would drop the
  // message.
  unlink_window(w, true);
}

// Returns a copy, because destroying the owned windows changes the top-level list being searched.
std::vector<HWND> owned_by(HWND owner) {
  std::lock_guard<std::mutex> lock(window_mutex());
  std::vector<HWND> out;
  for (HWND h : registry().top_level) {
    auto w = std::dynamic_pointer_cast<Window>(handle_lookup(h));
    if (w && w->owner == owner) out.push_back(h);
  }
  return out;
}

}  // namespace

// Not recursive. Window procedures and hooks are called with it released, since they may call
// functions that lock it again.
std::mutex& window_mutex() {
  static std::mutex* mu = new std::mutex;  // used by threads during exit, never destroyed
  return *mu;
}

// Changes just a to z, so accented letters in different case stay different. The length never
// changes.
std::u16string fold_case(std::u16string_view s) {
  std::u16string out(s);
  for (char16_t& c : out) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return out;
}

// The live list, not a copy: hold window_mutex() for as long as the reference is used.
std::vector<HWND>& top_level_list() { return registry().top_level; }

HWND desktop_window() { return desktop().hwnd; }

bool is_desktop(HWND h) { return h != nullptr && h == desktop().hwnd; }

void set_desktop_rect(const RECT& r) {
  // The desktop is made before the lock is taken: making it takes the lock itself. A display
  // installed while the libraries load (a program started with $DISPLAY set) gets here before
  // this file's own load-time step has made it.
  Desktop& d = desktop();
  std::lock_guard<std::mutex> lock(window_mutex());
  d.window->rect = r;
}

// Adds up the positions of the parents and their frame insets. A child at (10, 10) in a parent at
// (100, 100) with insets of 4 left and 24 top starts at (114, 134). Expects window_mutex() to be
// held, as do the two functions built on it below.
POINT window_screen_origin(const Window& w) {
  POINT p{w.rect.left, w.rect.top};
  HWND parent = w.parent;
  while (parent) {
    auto pw = window_record(parent);
    // If a parent is gone, the sum reached so far is the answer.
    if (!pw) break;
    RECT insets = nonclient_insets(pw->style, pw->ex_style);
    p.x += pw->rect.left + insets.left;
    p.y += pw->rect.top + insets.top;
    parent = pw->parent;
  }
  return p;
}

RECT client_rect_in_window(const Window& w) {
  if (w.style & WS_MINIMIZE) return RECT{0, 0, 0, 0};
  RECT insets = nonclient_insets(w.style, w.ex_style);
  const LONG width = w.rect.right - w.rect.left, height = w.rect.bottom - w.rect.top;
  RECT r{insets.left, insets.top, width - insets.right, height - insets.bottom};
  // A window smaller than its frame gets an empty client area, not a negative one. With height 20
  // and insets of 24 and 4, bottom would be -8 + 24 - 4 + 4 = 16, above top at 24, so it is raised
  // to 24.
  if (r.right < r.left) r.right = r.left;
  if (r.bottom < r.top) r.bottom = r.top;
  return r;
}

POINT client_screen_origin(const Window& w) {
  POINT p = window_screen_origin(w);
  RECT client = client_rect_in_window(w);
  return POINT{p.x + client.left, p.y + client.top};
}

WindowManagerHooks& window_manager_hooks() {
  static WindowManagerHooks hooks;
  return hooks;
}

// A window that is being created or has been unlinked counts as not found. Doesn't take
// window_mutex(). The returned shared_ptr keeps the record alive but not the window, which may die
// at any later message.
std::shared_ptr<Window> find_window(HWND hwnd) {
  auto w = std::dynamic_pointer_cast<Window>(handle_lookup(hwnd));
  if (!w || w->dead) return nullptr;
  return w;
}

LRESULT call_window(const std::shared_ptr<Window>& w, UINT msg, WPARAM wp, LPARAM lp) {
  WNDPROC proc;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    if (w->dead) return 0;
    // Copied under the lock and called after it is released, because the procedure may call back
    // into functions that lock. It runs on the calling thread; nothing here switches to the
    // window's own.
    proc = w->proc;
  }
  return proc ? proc(w->hwnd, msg, wp, lp) : 0;
}

namespace {

struct CreationHookSlot {
  CreationHook hook = nullptr;
  void* context = nullptr;
};
// One slot per thread, so a hook sees just the windows its own thread creates.
thread_local CreationHookSlot t_creation_hook;

}  // namespace

void set_creation_hook(CreationHook hook, void* context) { t_creation_hook = CreationHookSlot{hook, context}; }

namespace {

// Hands a new window to the thread's creation hook, once.
void run_creation_hook(HWND hwnd) {
  const CreationHookSlot slot = t_creation_hook;
  // Emptied before the hook runs, so a window created from inside the hook doesn't trigger it
  // again.
  t_creation_hook = CreationHookSlot{};
  if (slot.hook) slot.hook(hwnd, slot.context);
}

}  // namespace

// The thread's windows die with it, without messages (their procedures cannot run any more).
void end_thread_windows(ThreadQueue& q) {
  std::vector<HWND> handles;
  {
    std::lock_guard<std::mutex> lock(window_mutex());
    // Copied because unlink_window removes entries from q.windows as the loop runs.
    handles = q.windows;
  }
  for (HWND h : handles) {
    if (auto w = find_window(h)) unlink_window(w, false);
  }
}

// A null argument matches anything, so two nulls give the topmost window. Names and titles are
// compared in folded case, and the first match in z-order wins. Takes window_mutex() itself.
HWND find_local_window(const std::u16string* class_name, const std::u16string* window_name) {
  std::u16string cls = class_name ? fold_case(*class_name) : std::u16string();
  std::u16string title = window_name ? fold_case(*window_name) : std::u16string();
  std::lock_guard<std::mutex> lock(window_mutex());
  for (HWND h : registry().top_level) {
    auto w = std::dynamic_pointer_cast<Window>(handle_lookup(h));
    if (!w || w->dead) continue;
    if (class_name && fold_case(w->cls->name) != cls) continue;
    if (window_name && fold_case(w->text) != title) continue;
    return h;
  }
  return nullptr;
}

}  // namespace vexo

using vexo::Window;

extern "C" {

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (wc == nullptr) return 0;
  WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra,
                 wc->hInstance, wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName,
                 wc->lpszClassName, nullptr};
  return vexo::register_class(ex);
}

ATOM RegisterClassExW(const WNDCLASSEXW* wc) { return wc ? vexo::register_class(*wc) : 0; }

BOOL UnregisterClassW(LPCWSTR class_name, HINSTANCE) {
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  vexo::WindowClass* c = vexo::find_class(class_name);
  // Windows point at their class, so it can't go while some exist. The lock is held through the
  // removal, so no window can be created on the class in between.
  if (c == nullptr || c->windows > 0) return FALSE;
  vexo::registry().classes.remove_if([c](const vexo::WindowClass& x) { return &x == c; });
  return TRUE;
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int max_count) {
  auto w = vexo::find_window(hwnd);
  if (!w || buffer == nullptr || max_count <= 0) return 0;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  const std::u16string& name = w->cls->name;
  // Cuts the name to fit, terminator included: "Button" with max_count 4 gives "But" and returns
  // 3.
  int n = std::min(static_cast<int>(name.size()), max_count - 1);
  std::copy_n(name.begin(), n, buffer);
  buffer[n] = 0;
  return n;
}

// Builds the record, makes it visible to lookups in one locked step, then sends WM_NCCREATE,
// WM_CREATE, WM_SIZE and WM_MOVE before showing it. The handlers may destroy the window at several
// points, so `dead` is checked again before the handle is returned.
HWND CreateWindowExW(DWORD ex_style, LPCWSTR class_name, LPCWSTR window_name, DWORD style, int x,
                     int y, int width, int height, HWND parent, HMENU menu, HINSTANCE instance,
                     LPVOID param) {
  if (vexo::is_desktop(parent)) {
    if (!(style & WS_CHILD)) return nullptr;
    parent = nullptr;  // a top-level window; GetParent gives the desktop back from its style
  } else if ((style & WS_CHILD) && parent == nullptr) {
    return nullptr;
  }
  // False for a WS_CHILD window whose parent was the desktop, as that parent has just been
  // cleared. Such a window joins the top-level list.
  const bool child = (style & WS_CHILD) != 0 && parent != nullptr;
  std::shared_ptr<Window> parent_window;
  if (parent) {
    // An owner may belong to another thread (a modal box of a worker owned by a UI window); a
    // parent, whose procedure paints and takes its children's notices, may not.
    parent_window = vexo::find_window(parent);
    if (!parent_window || (child && parent_window->thread_id != GetCurrentThreadId())) return nullptr;
  }
  // A default x also sets y, whatever was passed for it; a default width does the same for height.
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) {
    width = 640;
    height = 480;
  }

  auto w = std::make_shared<Window>();
  w->thread_id = GetCurrentThreadId();
  w->queue = vexo::current_queue();
  // WS_VISIBLE is held back until the creation messages have succeeded; ShowWindow is called for
  // it at the end.
  w->style = style & ~WS_VISIBLE;
  w->ex_style = ex_style;
  w->instance = instance;
  w->text = window_name ? window_name : u"";
  w->rect = RECT{x, y, x + std::max(width, 0), y + std::max(height, 0)};
  if (child) {
    w->parent = parent;
    // For a child the menu argument carries its id, the value GWLP_ID reads.
    w->id = reinterpret_cast<LONG_PTR>(menu);
  } else {
    w->owner = parent;
  }
  w->dead = true;  // unseen by lookups until its fields are filled in
  HWND hwnd = static_cast<HWND>(vexo::handle_insert(w));
  if (hwnd == nullptr) return nullptr;
  w->hwnd = hwnd;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    w->cls = vexo::find_class(class_name);
    // The parent was looked up without this lock and may have died since. Checking it, counting
    // the class and joining the lists in one locked step leaves no gap for the class or parent to
    // vanish.
    if (w->cls != nullptr && !(parent_window && parent_window->dead)) {
      w->dead = false;
      ++w->cls->windows;
      w->proc = w->cls->wc.lpfnWndProc;
      w->extra.assign(static_cast<size_t>(w->cls->wc.cbWndExtra), 0);
      if (child) {
        // Children join at the end of their parent's list, whereas new top-level windows go to the
        // top of their band.
        parent_window->children.push_back(hwnd);
      } else {
        vexo::insert_top_level(hwnd, (ex_style & WS_EX_TOPMOST) != 0);
      }
      w->queue->windows.push_back(hwnd);
    }
  }
  // Still dead means the class is unknown or the parent is gone. The window has joined no list
  // yet, so removing the handle undoes it.
  if (w->dead) {
    vexo::handle_remove(hwnd);
    return nullptr;
  }
  if (vexo::window_manager_hooks().created) vexo::window_manager_hooks().created(*w);
  vexo::run_creation_hook(hwnd);

  CREATESTRUCTW cs{param, instance, menu, parent, height, width, y, x, static_cast<LONG>(style),
                   window_name, class_name, ex_style};
  // A zero answer refuses the window. It then gets WM_NCDESTROY but no WM_DESTROY, unless a
  // handler has already destroyed it.
  if (!vexo::call_window(w, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (!w->dead) {
      vexo::call_window(w, WM_NCDESTROY, 0, 0);
      vexo::unlink_window(w, true);
    }
    return nullptr;
  }
  if (vexo::call_window(w, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    // After WM_CREATE has run, a refusal takes the full destruction path, WM_DESTROY included.
    DestroyWindow(hwnd);
    return nullptr;
  }
  if (w->dead) return nullptr;  // destroyed by its own creation handlers
  RECT client;
  POINT origin;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    client = vexo::client_rect_in_window(*w);
    // Relative to the parent's client area for a child, so this is not client_screen_origin.
    origin = POINT{w->rect.left + client.left, w->rect.top + client.top};
  }
  vexo::call_window(w, WM_SIZE, SIZE_RESTORED,
                    MAKELPARAM(static_cast<WORD>(client.right - client.left), static_cast<WORD>(client.bottom - client.top)));
  vexo::call_window(w, WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(origin.x), static_cast<WORD>(origin.y)));
  if (style & WS_VISIBLE) ShowWindow(hwnd, SW_SHOW);
  if (!child) vexo::ipc_ensure_listening();
  return w->dead ? nullptr : hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!w || w->thread_id != GetCurrentThreadId()) return FALSE;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    if (w->destroying) return FALSE;
  }
  // Owned windows go first, through their own full destruction, while their owner is still intact.
  for (HWND owned : vexo::owned_by(hwnd)) DestroyWindow(owned);
  if (vexo::window_manager_hooks().destroying) vexo::window_manager_hooks().destroying(w);
  vexo::send_destroy(w);
  // Two passes, so the whole tree sees WM_DESTROY before any part of it is unlinked. For parent P
  // and child C the order is WM_DESTROY to P, then C, then WM_NCDESTROY to C, then P.
  vexo::send_nc_destroy(w);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) {
  if (vexo::is_remote_window(hwnd)) {
    DWORD pid = 0;
    return vexo::remote_window_process(hwnd, &pid) ? TRUE : FALSE;
  }
  return vexo::find_window(hwnd) ? TRUE : FALSE;
}

HWND GetParent(HWND hwnd) {
  auto w = vexo::find_window(hwnd);
  if (!w || vexo::is_desktop(hwnd)) return nullptr;
  // Fetched before locking, because making the desktop takes window_mutex() itself.
  const HWND desktop = vexo::desktop_window();
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  if (w->parent) return w->parent;
  // WS_CHILD with no parent recorded marks a window created with the desktop as its parent.
  if (w->style & WS_CHILD) return desktop;
  return w->owner;
}

HWND GetDesktopWindow() { return vexo::desktop_window(); }

HWND GetWindow(HWND hwnd, UINT cmd) {
  auto w = vexo::find_window(hwnd);
  if (!w) return nullptr;
  const bool desktop = vexo::is_desktop(hwnd);
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  if (desktop) {
    const std::vector<HWND>& top = vexo::registry().top_level;
    // The desktop has no children list of its own; the top-level windows serve as its children.
    return cmd == GW_CHILD && !top.empty() ? top.front() : nullptr;
  }
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  const std::vector<HWND>* siblings = &vexo::registry().top_level;
  if (w->parent) {
    auto p = std::dynamic_pointer_cast<Window>(vexo::handle_lookup(w->parent));
    if (!p) return nullptr;
    siblings = &p->children;
  }
  // Steps through the sibling list. For B in [A, B, C], first and previous give A, last and next
  // give C; going past either end gives nullptr.
  auto it = std::find(siblings->begin(), siblings->end(), hwnd);
  if (it == siblings->end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST:
      return siblings->front();
    case GW_HWNDLAST:
      return siblings->back();
    case GW_HWNDNEXT:
      return it + 1 == siblings->end() ? nullptr : *(it + 1);
    case GW_HWNDPREV:
      return it == siblings->begin() ? nullptr : *(it - 1);
    default:
      return nullptr;
  }
}

DWORD GetWindowThreadProcessId(HWND hwnd, DWORD* process_id) {
  DWORD pid = 0;
  if (vexo::remote_window_process(hwnd, &pid)) {
    if (process_id) *process_id = pid;
    // A window of another process yields its process id but 0 as thread id, so a 0 result alone
    // doesn't mean the window is bad.
    return 0;
  }
  auto w = vexo::find_window(hwnd);
  if (!w) return 0;
  if (process_id) *process_id = GetCurrentProcessId();
  return w->thread_id;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM l) {
  if (proc == nullptr) return FALSE;
  std::vector<HWND> handles;
  {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    // The callback runs without the lock and may create or destroy windows. Those destroyed before
    // their turn are skipped, and new ones are not visited.
    handles = vexo::registry().top_level;
  }
  for (HWND h : handles) {
    if (vexo::find_window(h) && !proc(h, l)) return FALSE;
  }
  return TRUE;
}

HWND FindWindowW(LPCWSTR class_name, LPCWSTR window_name) {
  std::u16string cls, title;
  if (class_name && vexo::is_atom(class_name)) {
    std::lock_guard<std::mutex> lock(vexo::window_mutex());
    vexo::WindowClass* c = vexo::find_class(class_name);
    if (c == nullptr) return nullptr;  // atoms name classes of this process only
    // The search compares names, so an atom is turned into its class's name first. The lock ends
    // with this block because find_local_window takes it again.
    cls = c->name;
  } else if (class_name) {
    cls = class_name;
  }
  if (window_name) title = window_name;
  // Null means "match anything", while an empty title matches just windows without text.
  const std::u16string* cls_ptr = class_name ? &cls : nullptr;
  const std::u16string* title_ptr = window_name ? &title : nullptr;
  if (HWND h = vexo::find_local_window(cls_ptr, title_ptr)) return h;
  // Other processes are asked just when this one has no match.
  return vexo::ipc_find_window(class_name ? cls.c_str() : nullptr, window_name);
}

}  // extern "C"
