// TrackPopupMenu: the menu's windows (class "#32768"), their layout and drawing, and the nested
// loop that turns the thread's pointer and key input into menu actions.
#include <algorithm>
#include <memory>

#include "platform/gdi/draw.h"
#include "platform/gdi/icon.h"
#include "platform/user/activation.h"
#include "platform/user/input.h"
#include "platform/user/internal/menu_items.h"
#include "platform/user/internal/paint_util.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/menu.h"
#include "platform/user/paint.h"
#include "platform/user/screen.h"

namespace vexo::user {
namespace {

constexpr LPCWSTR kMenuClass = u"#32768";
constexpr int kBorder = 3;          // outline plus padding around the items
constexpr int kGutter = 26;         // the check mark column
constexpr int kTextGap = 6;         // between the gutter and the text
constexpr int kArrowColumn = 22;    // right of the text: the pop-up arrow
constexpr int kAccelGap = 24;       // between the text and the part after a tab
constexpr int kSeparatorHeight = 7;
constexpr int kMinItemHeight = 22;
constexpr COLORREF kMenuOutline = RGB(151, 151, 151);
constexpr COLORREF kSeparatorLine = RGB(215, 215, 215);

struct ItemBox {
  MenuItemView item;
  RECT rect{};            // client coordinates
  std::u16string label;   // before a tab
  std::u16string accel;   // after it
};

// One open level of the menu: the root, or a pop-up menu opened from an item of the level above.
struct Level {
  HMENU menu = nullptr;
  HWND hwnd = nullptr;
  std::vector<ItemBox> items;
  SIZE size{};
  int hot = -1;           // highlighted item
};

struct Session {
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<Level> levels;
  bool end = false;
  UINT_PTR chosen = 0;
};

thread_local Session* t_session = nullptr;

bool selectable(const MenuItemView& it) { return !(it.flags & (MF_SEPARATOR | MF_GRAYED | MF_DISABLED)); }

Level* level_of(HWND hwnd) {
  if (!t_session) return nullptr;
  for (Level& l : t_session->levels) {
    if (l.hwnd == hwnd) return &l;
  }
  return nullptr;
}

// Lays the items out in the menu font: rows of text items and separators under each other.
void layout(Level* level, const std::vector<MenuItemView>& items) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, menu_font());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  const int row = std::max(kMinItemHeight, static_cast<int>(tm.tmHeight) + 8);
  int label_w = 0;
  int accel_w = 0;
  int y = kBorder;
  for (const MenuItemView& it : items) {
    ItemBox box{it, {}, it.text, {}};
    const size_t tab = it.text.find(u'\t');
    if (tab != std::u16string::npos) {
      box.label = it.text.substr(0, tab);
      box.accel = it.text.substr(tab + 1);
    }
    const int h = (it.flags & MF_SEPARATOR) ? kSeparatorHeight : row;
    if (!(it.flags & MF_SEPARATOR)) {
      RECT r{0, 0, 0, 0};
      DrawTextW(dc, box.label.c_str(), static_cast<int>(box.label.size()), &r, DT_CALCRECT | DT_SINGLELINE);
      label_w = std::max(label_w, static_cast<int>(r.right));
      if (!box.accel.empty()) {
        r = RECT{0, 0, 0, 0};
        DrawTextW(dc, box.accel.c_str(), static_cast<int>(box.accel.size()), &r, DT_CALCRECT | DT_SINGLELINE);
        accel_w = std::max(accel_w, static_cast<int>(r.right));
      }
    }
    box.rect = RECT{kBorder, y, 0, y + h};
    y += h;
    level->items.push_back(std::move(box));
  }
  SelectObject(dc, old);
  DeleteDC(dc);
  const int width = kBorder + kGutter + kTextGap + label_w + (accel_w ? kAccelGap + accel_w : 0) + kArrowColumn + kBorder;
  level->size = SIZE{std::max(width, 80), y + kBorder};
  for (ItemBox& box : level->items) box.rect.right = level->size.cx - kBorder;
}

void paint_item(HDC dc, const ItemBox& box, bool hot) {
  const RECT& r = box.rect;
  if (box.item.flags & MF_SEPARATOR) {
    const int y = r.top + (r.bottom - r.top) / 2;
    fill_rect(dc, RECT{r.left + kGutter, y, r.right - 2, y + 1}, kSeparatorLine);
    return;
  }
  const bool enabled = selectable(box.item);
  COLORREF text = enabled ? GetSysColor(COLOR_MENUTEXT) : GetSysColor(COLOR_GRAYTEXT);
  if (hot) {
    fill_rect(dc, r, GetSysColor(COLOR_HIGHLIGHT));
    if (enabled) text = GetSysColor(COLOR_HIGHLIGHTTEXT);
  }
  if (box.item.flags & MF_CHECKED) draw_check_mark(dc, RECT{r.left, r.top, r.left + kGutter, r.bottom}, text);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  RECT label{r.left + kGutter + kTextGap, r.top, r.right - kArrowColumn, r.bottom};
  DrawTextW(dc, box.label.c_str(), static_cast<int>(box.label.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
  if (!box.accel.empty()) {
    DrawTextW(dc, box.accel.c_str(), static_cast<int>(box.accel.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
  if (box.item.flags & MF_POPUP) draw_arrow_right(dc, RECT{r.right - kArrowColumn, r.top, r.right, r.bottom}, text);
}

void paint_level(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  if (const Level* level = level_of(hwnd)) {
    const RECT all{0, 0, level->size.cx, level->size.cy};
    fill_rect(dc, all, GetSysColor(COLOR_MENU));
    frame_rect(dc, all, kMenuOutline);
    HGDIOBJ old = SelectObject(dc, menu_font());
    for (size_t i = 0; i < level->items.size(); ++i) paint_item(dc, level->items[i], static_cast<int>(i) == level->hot);
    SelectObject(dc, old);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK menu_window_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_PAINT:
      paint_level(hwnd);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_CAPTURECHANGED:
      // Another window took the mouse: the menu cannot follow the pointer any more.
      if (t_session && !t_session->levels.empty() && t_session->levels[0].hwnd == hwnd &&
          reinterpret_cast<HWND>(l) != hwnd) {
        t_session->end = true;
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

bool register_menu_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = menu_window_proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kMenuClass;
    return RegisterClassW(&wc) != 0;
  }();
  return registered;
}

RECT monitor_rect_at(POINT p) {
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  GetMonitorInfoW(MonitorFromPoint(p, MONITOR_DEFAULTTONEAREST), &info);
  return info.rcMonitor;
}

// Where the root level goes: the point placed by the alignment flags, kept on its monitor (a
// menu that does not fit on one side of the point opens on the other).
POINT place_root(POINT at, SIZE size, UINT flags) {
  const RECT mon = monitor_rect_at(at);
  LONG x = at.x;
  LONG y = at.y;
  if (flags & TPM_RIGHTALIGN) x -= size.cx;
  else if (flags & TPM_CENTERALIGN) x -= size.cx / 2;
  if (flags & TPM_BOTTOMALIGN) y -= size.cy;
  else if (flags & TPM_VCENTERALIGN) y -= size.cy / 2;
  if (x + size.cx > mon.right) x = at.x - size.cx;
  if (y + size.cy > mon.bottom) y = at.y - size.cy;
  x = std::clamp<LONG>(x, mon.left, std::max<LONG>(mon.left, mon.right - size.cx));
  y = std::clamp<LONG>(y, mon.top, std::max<LONG>(mon.top, mon.bottom - size.cy));
  return POINT{x, y};
}

// Where a pop-up level goes: right of its item's level, level with the item; left of that level
// when it does not fit.
POINT place_sub(const RECT& parent_window, const RECT& item_screen, SIZE size) {
  const RECT mon = monitor_rect_at(POINT{item_screen.left, item_screen.top});
  LONG x = parent_window.right - kBorder;
  if (x + size.cx > mon.right) x = parent_window.left - size.cx + kBorder;
  LONG y = item_screen.top - kBorder;
  if (y + size.cy > mon.bottom) y = mon.bottom - size.cy;
  return POINT{std::max<LONG>(x, mon.left), std::max<LONG>(y, mon.top)};
}

// Opens a level for `menu`; false when it has no items or its window cannot be made.
bool open_level(Session& s, HMENU menu, POINT at, bool root) {
  std::optional<std::vector<MenuItemView>> items = menu_items(menu);
  if (!items || items->empty()) return false;
  Level level;
  level.menu = menu;
  layout(&level, *items);
  POINT pos = at;
  if (root) {
    pos = place_root(at, level.size, s.flags);
  } else {
    const Level& parent = s.levels.back();
    RECT pw;
    GetWindowRect(parent.hwnd, &pw);
    const RECT item = rect_offset(parent.items[static_cast<size_t>(parent.hot)].rect, pw.left, pw.top);
    pos = place_sub(pw, item, level.size);
  }
  level.hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, u"", WS_POPUP, pos.x, pos.y,
                               level.size.cx, level.size.cy, s.owner, nullptr, nullptr, nullptr);
  if (!level.hwnd) return false;
  s.levels.push_back(std::move(level));
  ShowWindow(s.levels.back().hwnd, SW_SHOWNOACTIVATE);
  return true;
}

// Closes the levels deeper than `keep` (index of the last level to keep).
void close_levels_after(Session& s, size_t keep) {
  while (s.levels.size() > keep + 1) {
    HWND h = s.levels.back().hwnd;
    s.levels.pop_back();
    DestroyWindow(h);
  }
}

void set_hot(Level& level, int index) {
  if (level.hot == index) return;
  level.hot = index;
  InvalidateRect(level.hwnd, nullptr, FALSE);
}

// Highlights an item of level `li` and opens its pop-up menu when it has one.
void hover(Session& s, size_t li, int index) {
  if (s.levels[li].hot == index && s.levels.size() > li + 1) return;  // its pop-up is open already
  close_levels_after(s, li);
  set_hot(s.levels[li], index);
  if (index < 0) return;
  const MenuItemView& it = s.levels[li].items[static_cast<size_t>(index)].item;
  if ((it.flags & MF_POPUP) && selectable(it)) open_level(s, it.sub, POINT{}, false);
}

// The deepest level whose window holds the screen point, and the item under it there (-1: none).
bool hit(const Session& s, POINT screen, size_t* li, int* index) {
  for (size_t i = s.levels.size(); i-- > 0;) {
    RECT wr;
    GetWindowRect(s.levels[i].hwnd, &wr);
    if (!rect_contains(wr, screen)) continue;
    *li = i;
    *index = -1;
    const POINT p{screen.x - wr.left, screen.y - wr.top};
    for (size_t k = 0; k < s.levels[i].items.size(); ++k) {
      if (rect_contains(s.levels[i].items[k].rect, p)) *index = static_cast<int>(k);
    }
    return true;
  }
  return false;
}

void choose(Session& s, const MenuItemView& it) {
  if ((it.flags & MF_POPUP) || !selectable(it)) return;
  s.chosen = it.id;
  s.end = true;
}

POINT message_screen_point(const MSG& m) {
  POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
  if (m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST && m.message != WM_MOUSEWHEEL) ClientToScreen(m.hwnd, &p);
  return p;
}

void on_pointer(Session& s, const MSG& m) {
  const POINT p = message_screen_point(m);
  size_t li = 0;
  int index = -1;
  const bool inside = hit(s, p, &li, &index);
  switch (m.message) {
    case WM_MOUSEMOVE:
      if (inside && index >= 0) {
        hover(s, li, index);
      } else if (inside) {
        close_levels_after(s, li);
        set_hot(s.levels[li], -1);
      }
      return;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
      if (!inside) s.end = true;  // a press anywhere else closes the menu, and is eaten
      return;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP: {
      const bool right_ok = (s.flags & TPM_RIGHTBUTTON) != 0;
      if (inside && index >= 0 && (m.message == WM_LBUTTONUP || right_ok)) {
        choose(s, s.levels[li].items[static_cast<size_t>(index)].item);
      }
      return;
    }
    default:
      return;
  }
}

// Moves the highlight of the deepest level by `step`, skipping separators.
void step_hot(Level& level, int step) {
  const int n = static_cast<int>(level.items.size());
  int i = level.hot;
  for (int tries = 0; tries < n; ++tries) {
    i = i < 0 ? (step > 0 ? 0 : n - 1) : (i + step + n) % n;
    if (!(level.items[static_cast<size_t>(i)].item.flags & MF_SEPARATOR)) {
      set_hot(level, i);
      return;
    }
  }
}

void on_key(Session& s, const MSG& m) {
  if (m.message != WM_KEYDOWN && m.message != WM_SYSKEYDOWN) return;
  Level& deep = s.levels.back();
  const ItemBox* hot = deep.hot >= 0 ? &deep.items[static_cast<size_t>(deep.hot)] : nullptr;
  switch (m.wParam) {
    case VK_ESCAPE:
    case VK_LEFT:
      if (s.levels.size() > 1) {
        close_levels_after(s, s.levels.size() - 2);
      } else if (m.wParam == VK_ESCAPE) {
        s.end = true;
      }
      return;
    case VK_UP:
      step_hot(deep, -1);
      return;
    case VK_DOWN:
      step_hot(deep, 1);
      return;
    case VK_RIGHT:
    case VK_RETURN:
      if (!hot) return;
      if (hot->item.flags & MF_POPUP) {
        if (selectable(hot->item) && open_level(s, hot->item.sub, POINT{}, false)) step_hot(s.levels.back(), 1);
      } else if (m.wParam == VK_RETURN) {
        choose(s, hot->item);
      }
      return;
    case VK_MENU:
    case VK_F10:
      s.end = true;
      return;
    default:
      return;
  }
}

bool is_pointer(UINT msg) {
  return (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || (msg >= WM_NCMOUSEMOVE && msg <= WM_NCMBUTTONDBLCLK);
}
bool is_key(UINT msg) { return msg >= WM_KEYFIRST && msg <= WM_KEYLAST; }

// True when the menu cannot go on: its owner or its window died, or another window was activated
// (by a handler the loop dispatched, or by the owner while it was told of the idle queue).
bool interrupted(const Session& s, HWND active_at_start) {
  return !IsWindow(s.owner) || !IsWindow(s.levels[0].hwnd) || GetForegroundWindow() != active_at_start;
}

// The nested loop: runs until the menu ends; returns false when it met WM_QUIT (*code set).
bool run_menu_loop(Session& s, HWND active_at_start, int* quit_code) {
  bool idle_told = false;
  while (!s.end && !interrupted(s, active_at_start)) {
    MSG m;
    if (!idle_told && !PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE)) {
      idle_told = true;
      SendMessageW(s.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(s.levels[0].hwnd));
      continue;
    }
    if (!GetMessageW(&m, nullptr, 0, 0)) {
      *quit_code = static_cast<int>(m.wParam);
      return false;
    }
    idle_told = false;
    if (is_pointer(m.message)) {
      on_pointer(s, m);
    } else if (is_key(m.message)) {
      on_key(s, m);
    } else {
      DispatchMessageW(&m);
    }
  }
  return true;
}

}  // namespace
}  // namespace vexo::user

extern "C" {

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  using namespace vexo::user;
  DWORD owner_thread = GetWindowThreadProcessId(owner, nullptr);
  if (t_session || !IsMenu(menu) || owner_thread == 0 || owner_thread != GetCurrentThreadId() ||
      !register_menu_class()) {
    return FALSE;
  }
  Session s;
  s.owner = owner;
  s.flags = flags;
  t_session = &s;
  if (!open_level(s, menu, POINT{x, y}, true)) {
    t_session = nullptr;
    return FALSE;
  }
  SetCapture(s.levels[0].hwnd);
  int quit_code = 0;
  const bool quit = !run_menu_loop(s, GetForegroundWindow(), &quit_code);
  if (GetCapture() == s.levels[0].hwnd) ReleaseCapture();
  close_levels_after(s, 0);
  HWND root = s.levels[0].hwnd;
  s.levels.clear();
  DestroyWindow(root);
  t_session = nullptr;
  if (quit) {
    PostQuitMessage(quit_code);
    s.chosen = 0;
  }
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(s.chosen);
  if (s.chosen) PostMessageW(owner, WM_COMMAND, s.chosen, 0);
  return TRUE;
}

BOOL EndMenu() {
  if (!vexo::user::t_session) return FALSE;
  vexo::user::t_session->end = true;
  return TRUE;
}

}  // extern "C"
