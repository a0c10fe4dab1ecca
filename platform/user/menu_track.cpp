// TrackPopupMenu and EndMenu: the menu windows the layer draws, their placement and the modal
// loop that owns the pointer while a menu is open.
#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/gdi/icon.h"
#include "platform/user/internal/menu_objects.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/user.h"

namespace vexo::user {
namespace {

constexpr char16_t kMenuClass[] = u"#32768";
constexpr int kBorder = 1;
constexpr int kItemPadding = 8;     // added to the font's height
constexpr int kSeparatorHeight = 7;
constexpr int kTextLeft = 24;       // room for the check mark
constexpr int kTextRightGap = 24;   // room for the pop-up arrow
constexpr int kMinWidth = 80;
constexpr int kMarkSize = 6;        // check mark square
constexpr int kArrowHeight = 7;     // pop-up arrow triangle

// One open menu window: the items as they were when it opened, their rectangles (client
// coordinates) and the highlighted one.
struct Level {
  HMENU menu = nullptr;
  std::vector<MenuItemData> items;
  std::vector<RECT> rects;
  HWND hwnd = nullptr;
  int hot = -1;
};

struct Tracking {
  HWND owner = nullptr;
  UINT flags = 0;
  std::vector<std::unique_ptr<Level>> levels;  // the root first, then each open pop-up
  bool done = false;
  UINT_PTR chosen = 0;
  bool has_choice = false;
};

thread_local Tracking* t_tracking = nullptr;

Level* level_of(HWND hwnd) { return reinterpret_cast<Level*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)); }

HFONT menu_font() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

// A triangle pointing right, its tip at the middle of the right edge of `r`.
void draw_arrow(HDC dc, const RECT& r, COLORREF colour) {
  const int mid = (r.top + r.bottom) / 2;
  const int left = r.right - kTextRightGap / 2 - kArrowHeight / 4;
  for (int i = 0; i <= kArrowHeight / 2; ++i) {
    const int half = kArrowHeight / 2 - i;
    fill(dc, RECT{left + i, mid - half, left + i + 1, mid + half + 1}, colour);
  }
}

void draw_item(HDC dc, const MenuItemData& item, const RECT& r, bool hot) {
  if (item.separator()) {
    const int y = (r.top + r.bottom) / 2;
    fill(dc, RECT{r.left + 2, y, r.right - 2, y + 1}, GetSysColor(COLOR_3DSHADOW));
    return;
  }
  const bool greyed = (item.flags & MF_GRAYED) != 0;
  if (hot) fill(dc, r, GetSysColor(COLOR_HIGHLIGHT));
  const COLORREF text = greyed ? GetSysColor(COLOR_GRAYTEXT)
                               : GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  if ((item.flags & MF_CHECKED) != 0) {
    const int x = r.left + (kTextLeft - kMarkSize) / 2;
    const int y = (r.top + r.bottom - kMarkSize) / 2;
    fill(dc, RECT{x, y, x + kMarkSize, y + kMarkSize}, text);
  }
  SetTextColor(dc, text);
  RECT text_rect{r.left + kTextLeft, r.top, r.right - kTextRightGap, r.bottom};
  DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &text_rect, DT_SINGLELINE | DT_VCENTER);
  if (item.popup()) draw_arrow(dc, r, text);
}

void paint(HWND hwnd) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT client;
  GetClientRect(hwnd, &client);
  fill(dc, client, GetSysColor(COLOR_3DSHADOW));
  fill(dc, RECT{kBorder, kBorder, client.right - kBorder, client.bottom - kBorder}, GetSysColor(COLOR_WINDOW));
  if (Level* level = level_of(hwnd)) {
    HGDIOBJ old_font = SelectObject(dc, menu_font());
    SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < level->items.size(); ++i) {
      draw_item(dc, level->items[i], level->rects[i], static_cast<int>(i) == level->hot);
    }
    SelectObject(dc, old_font);
  }
  EndPaint(hwnd, &ps);
}

LRESULT CALLBACK menu_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT:
      paint(hwnd);
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

bool register_menu_class() {
  static const bool registered = [] {
    WNDCLASSW wc{};
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = menu_proc;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = kMenuClass;
    return RegisterClassW(&wc) != 0;
  }();
  return registered;
}

// Lays the items out in one column; returns the window size.
SIZE lay_out(Level& level) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old_font = SelectObject(dc, menu_font());
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  const int item_height = metrics.tmHeight + kItemPadding;
  int text_width = 0;
  for (const MenuItemData& item : level.items) {
    SIZE size{};
    if (!item.separator()) GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
    text_width = std::max<int>(text_width, size.cx);
  }
  SelectObject(dc, old_font);
  DeleteDC(dc);
  const int width = std::max(kMinWidth, text_width + kTextLeft + kTextRightGap) + 2 * kBorder;
  int y = kBorder;
  level.rects.clear();
  for (const MenuItemData& item : level.items) {
    const int height = item.separator() ? kSeparatorHeight : item_height;
    level.rects.push_back(RECT{kBorder, y, width - kBorder, y + height});
    y += height;
  }
  return SIZE{width, y + kBorder};
}

// Where a menu of `size` goes for the anchor: at it when it fits on the anchor's monitor, else
// moved left (a pop-up: to the left of its parent window `beside`) and up as far as needed.
POINT place(POINT anchor, SIZE size, const RECT* beside) {
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  GetMonitorInfoW(MonitorFromPoint(anchor, MONITOR_DEFAULTTONEAREST), &info);
  const RECT& m = info.rcWork;
  POINT at = anchor;
  if (at.x + size.cx > m.right) at.x = beside != nullptr ? beside->left - size.cx : m.right - size.cx;
  if (at.y + size.cy > m.bottom) at.y = beside != nullptr ? m.bottom - size.cy : anchor.y - size.cy;
  at.x = std::max(at.x, m.left);
  at.y = std::max(at.y, m.top);
  return at;
}

// Opens a menu window for `menu` at the anchor; false when the menu is dead or the window cannot
// be made.
bool open_level(Tracking& t, HMENU menu, POINT anchor, const RECT* beside) {
  std::optional<std::vector<MenuItemData>> items = menu_items(menu);
  if (!items || !register_menu_class()) return false;
  auto level = std::make_unique<Level>();
  level->menu = menu;
  level->items = std::move(*items);
  const SIZE size = lay_out(*level);
  const POINT at = place(anchor, size, beside);
  level->hwnd = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kMenuClass, u"", WS_POPUP, at.x, at.y, size.cx,
                                size.cy, t.owner, nullptr, nullptr, nullptr);
  if (level->hwnd == nullptr) return false;
  SetWindowLongPtrW(level->hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(level.get()));
  ShowWindow(level->hwnd, SW_SHOWNOACTIVATE);
  t.levels.push_back(std::move(level));
  return true;
}

// Closes the pop-ups above level `keep` (an index; -1 closes the root too).
void close_levels_above(Tracking& t, int keep) {
  while (static_cast<int>(t.levels.size()) > keep + 1) {
    std::unique_ptr<Level> level = std::move(t.levels.back());
    t.levels.pop_back();
    if (IsWindow(level->hwnd)) {
      SetWindowLongPtrW(level->hwnd, GWLP_USERDATA, 0);
      DestroyWindow(level->hwnd);
    }
  }
}

void set_hot(Level& level, int hot) {
  if (level.hot == hot) return;
  level.hot = hot;
  InvalidateRect(level.hwnd, nullptr, FALSE);
}

// The level and item under a screen point, deepest level first; false when no menu window holds
// it (the item is -1 over a menu's border).
bool hit(const Tracking& t, POINT screen, int* level_index, int* item) {
  for (int i = static_cast<int>(t.levels.size()) - 1; i >= 0; --i) {
    const Level& level = *t.levels[i];
    RECT window;
    if (!GetWindowRect(level.hwnd, &window) || !rect_contains(window, screen)) continue;
    *level_index = i;
    *item = -1;
    const POINT client{screen.x - window.left, screen.y - window.top};
    for (size_t k = 0; k < level.rects.size(); ++k) {
      if (rect_contains(level.rects[k], client)) *item = static_cast<int>(k);
    }
    return true;
  }
  return false;
}

// The pointer moved onto the item of a level: highlight it, close deeper pop-ups and open the
// item's pop-up beside it.
void hover(Tracking& t, int level_index, int item) {
  Level& level = *t.levels[level_index];
  const bool same = level.hot == item;
  const bool opened = static_cast<int>(t.levels.size()) > level_index + 1;
  if (same && (opened || item < 0 || !level.items[item].popup())) return;
  close_levels_above(t, level_index);
  const bool highlight = item >= 0 && !level.items[item].separator();
  set_hot(level, highlight ? item : -1);
  if (!highlight || !level.items[item].popup() || !level.items[item].selectable()) return;
  RECT window;
  GetWindowRect(level.hwnd, &window);
  const POINT anchor{window.right, window.top + level.rects[item].top - kBorder};
  open_level(t, level.items[item].popup_menu(), anchor, &window);
}

void choose(Tracking& t, const MenuItemData& item) {
  t.done = true;
  t.has_choice = true;
  t.chosen = item.id;
}

bool chooses(const Tracking& t, UINT msg) {
  if (msg == WM_LBUTTONUP) return true;
  return msg == WM_RBUTTONUP && (t.flags & TPM_RIGHTBUTTON) != 0;
}

bool is_press(UINT msg) {
  return msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN || msg == WM_LBUTTONDBLCLK ||
         msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
}

void pointer(Tracking& t, const MSG& msg) {
  int level_index = -1;
  int item = -1;
  const bool inside = hit(t, msg.pt, &level_index, &item);
  if (msg.message == WM_MOUSEMOVE) {
    if (inside) {
      hover(t, level_index, item);
    } else {
      Level& deepest = *t.levels.back();
      if (deepest.hot >= 0 && !deepest.items[deepest.hot].popup()) set_hot(deepest, -1);
    }
  } else if (is_press(msg.message) && !inside) {
    t.done = true;
  } else if (chooses(t, msg.message) && inside && item >= 0) {
    const MenuItemData& entry = t.levels[level_index]->items[item];
    if (entry.selectable() && !entry.popup()) choose(t, entry);
  }
}

// Up and Down: the next selectable item of the deepest menu, round the end.
void step_hot(Tracking& t, int direction) {
  Level& level = *t.levels.back();
  const int count = static_cast<int>(level.items.size());
  int at = level.hot;
  for (int tries = 0; tries < count; ++tries) {
    at = at < 0 ? (direction > 0 ? 0 : count - 1) : (at + direction + count) % count;
    if (level.items[at].selectable()) {
      set_hot(level, at);
      return;
    }
  }
}

void key(Tracking& t, WPARAM vk) {
  Level& level = *t.levels.back();
  if (vk == VK_ESCAPE) {
    t.done = true;
  } else if (vk == VK_RETURN && level.hot >= 0) {
    const MenuItemData& entry = level.items[level.hot];
    if (entry.selectable() && !entry.popup()) choose(t, entry);
  } else if (vk == VK_DOWN || vk == VK_UP) {
    step_hot(t, vk == VK_DOWN ? 1 : -1);
  }
}

// Takes the pointer and key messages of the loop; true when the message was taken.
bool filter(Tracking& t, const MSG& msg) {
  if (msg.message >= WM_MOUSEFIRST && msg.message <= WM_MOUSELAST) {
    if (msg.message != WM_MOUSEWHEEL) pointer(t, msg);
    return true;
  }
  if (msg.message >= WM_NCMOUSEMOVE && msg.message <= WM_NCMBUTTONDBLCLK) return true;
  if (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) {
    key(t, msg.wParam);
    return true;
  }
  return msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP || msg.message == WM_CHAR;
}

// The loop; false when it ended on WM_QUIT (its code in *quit_code).
bool run_loop(Tracking& t, HWND active, int* quit_code) {
  auto open = [&] {
    return !t.done && IsWindow(t.owner) && IsWindow(t.levels.front()->hwnd) && GetActiveWindow() == active;
  };
  while (open()) {
    MSG msg;
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
      SendMessageW(t.owner, WM_ENTERIDLE, MSGF_MENU, reinterpret_cast<LPARAM>(t.levels.back()->hwnd));
      if (!open()) break;
    }
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      *quit_code = static_cast<int>(msg.wParam);
      return false;
    }
    if (!filter(t, msg)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

}  // namespace
}  // namespace vexo::user

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  using vexo::user::t_tracking;
  if (t_tracking != nullptr || !IsMenu(menu) || !IsWindow(owner) ||
      GetWindowThreadProcessId(owner, nullptr) != GetCurrentThreadId()) {
    return FALSE;
  }
  vexo::user::Tracking t;
  t.owner = owner;
  t.flags = flags;
  if (!vexo::user::open_level(t, menu, POINT{x, y}, nullptr)) return FALSE;
  t_tracking = &t;
  SetCapture(t.levels.front()->hwnd);
  int quit_code = 0;
  const bool quit = !vexo::user::run_loop(t, GetActiveWindow(), &quit_code);
  if (GetCapture() == t.levels.front()->hwnd) ReleaseCapture();
  vexo::user::close_levels_above(t, -1);
  t_tracking = nullptr;
  if (quit) PostQuitMessage(quit_code);
  if ((flags & TPM_RETURNCMD) != 0) return t.has_choice ? static_cast<BOOL>(t.chosen) : 0;
  if (t.has_choice) PostMessageW(owner, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(t.chosen), 0), 0);
  return TRUE;
}

BOOL EndMenu() {
  if (vexo::user::t_tracking == nullptr) return FALSE;
  vexo::user::t_tracking->done = true;
  return TRUE;
}
