// The "SysTreeView32" class: items in a tree, one row each, with check boxes under
// TVS_CHECKBOXES, selection, expansion and a vertical scroll bar.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/gdi/font.h"
#include "platform/user/commctrl.h"
#include "platform/user/dialog.h"
#include "platform/user/input.h"
#include "platform/user/internal/control_state.h"
#include "platform/user/internal/paint_util.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/internal/scroll_bar.h"
#include "platform/user/paint.h"

namespace vexo::user {
namespace {

// Keeps items in a map by id, with parent and child ids forming the tree, and flattens the
// expanded part into a list of rows whenever it needs one. Row indices tie the rest together:
// first_row, the scroll bar, painting, hit testing and the keys all count in them. Most changes to
// the tree end in refresh(), which fits the scroll position to the new rows and asks for a
// repaint. A click selects on the press; the release notifies the parent and then may toggle the
// check box.
constexpr int kIndent = 19;
constexpr int kBox = 13;       // check box
constexpr int kGap = 3;        // between the box and the text, and the text's own padding
constexpr int kLeft = 2;
constexpr int kWheelRows = 3;
constexpr int kMinRow = 16;
constexpr COLORREF kBoxOutline = RGB(112, 112, 112);

// `state` holds the TVIS_ bits. Its state image index doubles as the check mark: 1 is unchecked, 2
// is checked.
struct Item {
  std::u16string text;
  LPARAM param = 0;
  UINT state = 0;
  uintptr_t parent = 0;             // 0: a root item
  std::vector<uintptr_t> children;  // in order
};

// Each id in `roots` or in a `children` list must have an entry in `items`, since the row code
// looks ids up with at(), which throws on a missing one. An id of 0 means no item.
struct TreeState {
  HFONT font = nullptr;
  std::map<uintptr_t, Item> items;
  std::vector<uintptr_t> roots;
  // Starts at 1 to keep 0 free, and is not reset when all items are deleted, so an old handle does
  // not come to name a new item.
  uintptr_t next_id = 1;
  uintptr_t selected = 0;
  uintptr_t pressed = 0;            // the item the left button went down on
  bool pressed_box = false;         // ... on its check box
  bool dragging_thumb = false;
  // Distance from the top of the thumb to the pointer when the drag began.
  int grip = 0;
  // Index into visible_rows() of the row at the top of the view.
  int first_row = 0;
  int row_height = 16;
  ScrollBar bar{true};
};

struct Row {
  uintptr_t id;
  int level;
};

// A handle is the id itself in pointer form, never an address to follow.
HTREEITEM handle(uintptr_t id) { return reinterpret_cast<HTREEITEM>(id); }
uintptr_t id_of(HTREEITEM h) { return reinterpret_cast<uintptr_t>(h); }

bool checkboxes(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & TVS_CHECKBOXES) != 0; }

Item* find(TreeState& s, HTREEITEM h) {
  auto it = s.items.find(id_of(h));
  return it == s.items.end() ? nullptr : &it->second;
}

// `parent` must be 0 or an existing id: operator[] would quietly create an empty item for an
// unknown one.
std::vector<uintptr_t>& siblings_of(TreeState& s, uintptr_t parent) {
  return parent ? s.items[parent].children : s.roots;
}

// Lists a parent before its children. With A expanded and holding B, followed by C, the rows are A
// at level 0, B at level 1 and C at level 0. A collapsed item hides its whole subtree, while the
// items inside keep their own expanded bits for later.
void collect_rows(const TreeState& s, const std::vector<uintptr_t>& ids, int level, std::vector<Row>* rows) {
  for (uintptr_t id : ids) {
    rows->push_back(Row{id, level});
    const Item& item = s.items.at(id);
    if (item.state & TVIS_EXPANDED) collect_rows(s, item.children, level + 1, rows);
  }
}

// Built afresh on each call; an index into it is good only until items are added, removed,
// expanded or collapsed.
std::vector<Row> visible_rows(const TreeState& s) {
  std::vector<Row> rows;
  collect_rows(s, s.roots, 0, &rows);
  return rows;
}

// Counts whole rows: a client height of 100 with rows of 16 gives 6. The minimum of 1 keeps
// scrolling workable in a tiny window.
int rows_in_view(HWND hwnd, const TreeState& s) {
  RECT r;
  GetClientRect(hwnd, &r);
  return std::max(1, rect_height(r) / s.row_height);
}

void update_bar(HWND hwnd, TreeState& s) {
  RECT client;
  GetClientRect(hwnd, &client);
  const int rows = static_cast<int>(visible_rows(s).size());
  const int view = rows_in_view(hwnd, s);
  s.bar.set_rect(rows > view ? RECT{client.right - ScrollBar::kThickness, client.top, client.right, client.bottom} : RECT{});
  // The range goes in before the position, and first_row then takes the position the bar settled
  // on, so both agree after rows have come or gone.
  s.bar.set_range(rows, view);
  s.bar.set_pos(s.first_row);
  s.first_row = s.bar.pos();
}

void refresh(HWND hwnd, TreeState& s) {
  update_bar(hwnd, s);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// Measures in a memory DC, because hit testing needs label widths outside painting.
int text_width(const TreeState& s, const std::u16string& text) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, s.font ? s.font : default_control_font());
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  DeleteDC(dc);
  return size.cx;
}

// The parts of a row at `row` (0 = the top of the view): its check box and its label.
struct RowRects {
  RECT box;
  RECT label;
};

// Painting and hit testing share this, so a click lands on what is drawn. With check boxes, level
// 1, view row 2, rows of 16 and text 40 wide: x is 2 + 19 = 21, the box spans 21 to 34 across and
// 33 to 46 down, and the label runs from 37 to 83.
RowRects row_rects(HWND hwnd, const TreeState& s, const Row& row, int view_row) {
  const int top = view_row * s.row_height;
  int x = kLeft + row.level * kIndent;
  RowRects r{};
  if (checkboxes(hwnd)) {
    const int y = top + (s.row_height - kBox) / 2;
    r.box = RECT{x, y, x + kBox, y + kBox};
    x += kBox + kGap;
  }
  const int w = text_width(s, s.items.at(row.id).text) + 2 * kGap;
  r.label = RECT{x, top, x + w, top + s.row_height};
  return r;
}

// Returns the row's item even for a point in the indent or to the right of the label; callers that
// care must look at `flags`.
uintptr_t hit_test(HWND hwnd, TreeState& s, POINT p, UINT* flags) {
  *flags = TVHT_NOWHERE;
  const std::vector<Row> rows = visible_rows(s);
  // Needed because integer division rounds towards zero: -5 / 16 is 0, which would hit the top
  // row.
  if (p.y < 0) return 0;
  const int view_row = p.y / s.row_height;
  const size_t index = static_cast<size_t>(s.first_row + view_row);
  if (index >= rows.size()) {
    *flags = TVHT_NOWHERE | TVHT_BELOW;
    return 0;
  }
  const RowRects r = row_rects(hwnd, s, rows[index], view_row);
  if (rect_contains(r.box, p)) {
    *flags = TVHT_ONITEMSTATEICON;
  } else if (rect_contains(r.label, p)) {
    *flags = TVHT_ONITEMLABEL;
  } else {
    *flags = p.x < r.label.left ? TVHT_ONITEMINDENT : TVHT_ONITEMRIGHT;
  }
  return rows[index].id;
}

// Scrolls as little as possible: with 6 rows in view from row 0, row 8 moves first_row to 3. An
// item hidden under a collapsed parent changes nothing. The caller must refresh afterwards.
void ensure_visible(HWND hwnd, TreeState& s, uintptr_t id) {
  const std::vector<Row> rows = visible_rows(s);
  auto it = std::find_if(rows.begin(), rows.end(), [id](const Row& r) { return r.id == id; });
  if (it == rows.end()) return;
  const int index = static_cast<int>(it - rows.begin());
  const int view = rows_in_view(hwnd, s);
  if (index < s.first_row) s.first_row = index;
  if (index >= s.first_row + view) s.first_row = index - view + 1;
}

// Keeps `selected` and the TVIS_SELECTED bits in step by clearing the old item's bit first. An
// unknown id or 0 leaves nothing selected.
void select(HWND hwnd, TreeState& s, uintptr_t id) {
  if (Item* old = find(s, handle(s.selected))) old->state &= ~TVIS_SELECTED;
  s.selected = s.items.count(id) ? id : 0;
  if (s.selected) {
    s.items[s.selected].state |= TVIS_SELECTED;
    // Must come before refresh(), which passes first_row on to the scroll bar.
    ensure_visible(hwnd, s, s.selected);
  }
  refresh(hwnd, s);
}

void toggle_check(HWND hwnd, TreeState& s, uintptr_t id) {
  Item* item = find(s, handle(id));
  if (!item || !checkboxes(hwnd)) return;
  // Anything but 2 becomes checked, including an item without a state image. The other bits stay:
  // 0x1020, expanded and unchecked, turns into 0x2020.
  const UINT image = (item->state & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2) ? 1 : 2;
  item->state = (item->state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(image);
  InvalidateRect(hwnd, nullptr, FALSE);
}

// The parent handles this before SendMessageW returns and may delete items or destroy the control;
// callers must not rely on their state afterwards without checking.
void notify(HWND hwnd, UINT code) {
  NMHDR nm{hwnd, static_cast<UINT_PTR>(GetDlgCtrlID(hwnd)), code};
  SendMessageW(GetParent(hwnd), WM_NOTIFY, nm.idFrom, reinterpret_cast<LPARAM>(&nm));
}

// Removes the subtree from the bottom up and drops the selection or press if it was on a removed
// item. It does not redraw; the caller refreshes once at the end.
void remove_item(TreeState& s, uintptr_t id) {
  auto it = s.items.find(id);
  if (it == s.items.end()) return;
  // Iterates over a copy, because each recursive call erases the child from the original list.
  for (uintptr_t child : std::vector<uintptr_t>(it->second.children)) remove_item(s, child);
  std::vector<uintptr_t>& list = siblings_of(s, it->second.parent);
  list.erase(std::remove(list.begin(), list.end(), id), list.end());
  if (s.selected == id) s.selected = 0;
  if (s.pressed == id) s.pressed = 0;
  s.items.erase(id);
}

LRESULT insert_item(HWND hwnd, TreeState& s, const TVINSERTSTRUCTW* ins) {
  if (!ins) return 0;
  const uintptr_t parent = (ins->hParent == TVI_ROOT || !ins->hParent) ? 0 : id_of(ins->hParent);
  // Checked before siblings_of(), which would otherwise create the missing parent.
  if (parent && !s.items.count(parent)) return 0;
  std::vector<uintptr_t>& list = siblings_of(s, parent);
  auto at = list.end();
  if (ins->hInsertAfter == TVI_FIRST) {
    at = list.begin();
  } else if (ins->hInsertAfter != TVI_LAST && ins->hInsertAfter != TVI_ROOT) {
    // The item to insert after must be a child of the same parent; if not, 0 is returned and
    // nothing is added.
    at = std::find(list.begin(), list.end(), id_of(ins->hInsertAfter));
    if (at == list.end()) return 0;
    ++at;
  }
  Item item;
  item.parent = parent;
  const TVITEMW& tv = ins->item;
  if ((tv.mask & TVIF_TEXT) && tv.pszText) item.text = tv.pszText;
  if (tv.mask & TVIF_PARAM) item.param = tv.lParam;
  // The selected bit is left out, since select() has to set it together with `selected`.
  if (tv.mask & TVIF_STATE) item.state = tv.state & tv.stateMask & ~TVIS_SELECTED;
  // Starts the item unchecked unless the caller gave it a state image.
  if (checkboxes(hwnd) && !(item.state & TVIS_STATEIMAGEMASK)) item.state |= INDEXTOSTATEIMAGEMASK(1);
  const uintptr_t id = s.next_id++;
  // `at` is still valid here because nothing has touched the list since it was found; keep it that
  // way when adding steps above.
  list.insert(at, id);
  s.items.emplace(id, std::move(item));
  refresh(hwnd, s);
  return reinterpret_cast<LRESULT>(handle(id));
}

LRESULT get_item(TreeState& s, TVITEMW* tv) {
  Item* item = tv ? find(s, tv->hItem) : nullptr;
  if (!item) return FALSE;
  if ((tv->mask & TVIF_TEXT) && tv->pszText && tv->cchTextMax > 0) {
    // Leaves room for the terminator: with cchTextMax 4, "Hello" is copied as "Hel".
    const size_t n = std::min(item->text.size(), static_cast<size_t>(tv->cchTextMax) - 1);
    std::copy_n(item->text.begin(), n, tv->pszText);
    tv->pszText[n] = u'\0';
  }
  if (tv->mask & TVIF_PARAM) tv->lParam = item->param;
  if (tv->mask & TVIF_STATE) tv->state = item->state & tv->stateMask;
  // Filled in whatever the mask says, with the real number of children.
  tv->cChildren = static_cast<int>(item->children.size());
  return TRUE;
}

LRESULT set_item(HWND hwnd, TreeState& s, const TVITEMW* tv) {
  Item* item = tv ? find(s, tv->hItem) : nullptr;
  if (!item) return FALSE;
  if ((tv->mask & TVIF_TEXT) && tv->pszText) item->text = tv->pszText;
  if (tv->mask & TVIF_PARAM) item->param = tv->lParam;
  // Only bits named in stateMask change. As these can include the expanded bit, the number of rows
  // may change too, hence the full refresh below.
  if (tv->mask & TVIF_STATE) item->state = (item->state & ~tv->stateMask) | (tv->state & tv->stateMask);
  refresh(hwnd, s);
  return TRUE;
}

LRESULT next_item(TreeState& s, UINT flag, HTREEITEM h) {
  Item* item = find(s, h);
  // Gives the sibling `step` places away, or 0 past either end or for an unknown handle.
  auto neighbour = [&](int step) -> uintptr_t {
    if (!item) return 0;
    const std::vector<uintptr_t>& list = siblings_of(s, item->parent);
    auto it = std::find(list.begin(), list.end(), id_of(h));
    const auto index = static_cast<long>(it - list.begin()) + step;
    return index >= 0 && index < static_cast<long>(list.size()) ? list[static_cast<size_t>(index)] : 0;
  };
  uintptr_t out = 0;
  switch (flag) {
    case TVGN_ROOT: out = s.roots.empty() ? 0 : s.roots.front(); break;
    case TVGN_NEXT: out = neighbour(1); break;
    case TVGN_PREVIOUS: out = neighbour(-1); break;
    case TVGN_PARENT: out = item ? item->parent : 0; break;
    case TVGN_CHILD:
      // A null handle or TVI_ROOT stands for the invisible parent of the root items.
      if (!h || h == TVI_ROOT) {
        out = s.roots.empty() ? 0 : s.roots.front();
      } else if (item && !item->children.empty()) {
        out = item->children.front();
      }
      break;
    case TVGN_CARET: out = s.selected; break;
    default: break;
  }
  return reinterpret_cast<LRESULT>(handle(out));
}

void paint_tree(HWND hwnd, TreeState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT client;
  GetClientRect(hwnd, &client);
  fill_rect(dc, client, GetSysColor(COLOR_WINDOW));
  HGDIOBJ old = SelectObject(dc, s.font ? s.font : default_control_font());
  SetBkMode(dc, TRANSPARENT);
  const bool focused = GetFocus() == hwnd;
  const bool show_always = (GetWindowLongW(hwnd, GWL_STYLE) & TVS_SHOWSELALWAYS) != 0;
  const std::vector<Row> rows = visible_rows(s);
  // One more than the whole rows, to draw the row cut off at the bottom edge: 7 for a height of
  // 100 and rows of 16.
  const int view = rows_in_view(hwnd, s) + 1;
  for (int v = 0; v < view && static_cast<size_t>(s.first_row + v) < rows.size(); ++v) {
    const Row& row = rows[static_cast<size_t>(s.first_row + v)];
    const Item& item = s.items.at(row.id);
    const RowRects r = row_rects(hwnd, s, row, v);
    if (checkboxes(hwnd)) {
      fill_rect(dc, r.box, GetSysColor(COLOR_WINDOW));
      frame_rect(dc, r.box, kBoxOutline);
      if ((item.state & TVIS_STATEIMAGEMASK) == INDEXTOSTATEIMAGEMASK(2)) {
        draw_check_mark(dc, r.box, GetSysColor(COLOR_WINDOWTEXT));
      }
    }
    COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
    // Without focus the selection is drawn only under TVS_SHOWSELALWAYS, and then in the button
    // face colour with normal text.
    if (row.id == s.selected && (focused || show_always)) {
      fill_rect(dc, r.label, GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
      if (focused) text = GetSysColor(COLOR_HIGHLIGHTTEXT);
    }
    SetTextColor(dc, text);
    RECT label{r.label.left + kGap, r.label.top, r.label.right, r.label.bottom};
    DrawTextW(dc, item.text.c_str(), static_cast<int>(item.text.size()), &label, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }
  SelectObject(dc, old);
  // Painted last, so that it covers labels long enough to reach beneath it.
  s.bar.paint(dc);
  EndPaint(hwnd, &ps);
}

// Callers may pass rows outside the range, such as first_row - 1 at the top. The comparison uses
// the position the bar reports back, so a scroll that moves nothing causes no repaint.
void scroll_to(HWND hwnd, TreeState& s, int row) {
  s.bar.set_pos(row);
  if (s.bar.pos() == s.first_row) return;
  s.first_row = s.bar.pos();
  InvalidateRect(hwnd, nullptr, FALSE);
}

void on_button_down(HWND hwnd, TreeState& s, POINT p) {
  SetFocus(hwnd);
  // Tested before the items, because the bar lies over the right end of the rows.
  const ScrollBar::Part part = s.bar.hit(p);
  if (part != ScrollBar::Part::kNone) {
    switch (part) {
      case ScrollBar::Part::kLineBack: scroll_to(hwnd, s, s.first_row - 1); break;
      case ScrollBar::Part::kLineForward: scroll_to(hwnd, s, s.first_row + 1); break;
      case ScrollBar::Part::kPageBack: scroll_to(hwnd, s, s.first_row - s.bar.page()); break;
      case ScrollBar::Part::kPageForward: scroll_to(hwnd, s, s.first_row + s.bar.page()); break;
      default:
        s.dragging_thumb = true;
        // thumb_offset() counts from below the bar's top arrow, hence kThickness. With the thumb's
        // top at y 40 and the pointer at 45, the grip is 5.
        s.grip = p.y - s.bar.rect().top - ScrollBar::kThickness - s.bar.thumb_offset();
        // Keeps the moves and the release coming while the pointer is outside the control.
        SetCapture(hwnd);
        break;
    }
    return;
  }
  UINT flags = 0;
  s.pressed = hit_test(hwnd, s, p, &flags);
  s.pressed_box = flags == TVHT_ONITEMSTATEICON;
  // TVHT_ONITEM covers the label and the check box, so a press in the indent or to the right
  // selects nothing, but is still remembered and reported as a click on release.
  if (s.pressed && (flags & TVHT_ONITEM)) select(hwnd, s, s.pressed);
}

void on_button_up(HWND hwnd, TreeState& s, POINT p) {
  if (s.dragging_thumb) {
    // Cleared first, since ReleaseCapture sends WM_CAPTURECHANGED back to this window.
    s.dragging_thumb = false;
    ReleaseCapture();
    return;
  }
  // Copied and cleared before the notification, whose handler may delete the item or run messages
  // that come back here.
  const uintptr_t pressed = s.pressed;
  const bool pressed_box = s.pressed_box;
  s.pressed = 0;
  if (!pressed) return;
  notify(hwnd, NM_CLICK);  // before the toggle: the parent sees the state the click found
  // If the parent destroyed the control, the state behind `s` must not be touched.
  if (!IsWindow(hwnd)) return;
  UINT flags = 0;
  // The release must hit the same item's check box again, so sliding off cancels the toggle. The
  // fresh hit test also covers an item the parent has just deleted or moved.
  if (pressed_box && hit_test(hwnd, s, p, &flags) == pressed && flags == TVHT_ONITEMSTATEICON) toggle_check(hwnd, s, pressed);
}

void on_key(HWND hwnd, TreeState& s, WPARAM key) {
  const std::vector<Row> rows = visible_rows(s);
  auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.id == s.selected; });
  // -1 when nothing is selected or the selection is hidden: Down then goes to the first row and Up
  // does nothing.
  const long index = it == rows.end() ? -1 : static_cast<long>(it - rows.begin());
  switch (key) {
    case VK_SPACE:
      toggle_check(hwnd, s, s.selected);
      return;
    case VK_UP:
      if (index > 0) select(hwnd, s, rows[static_cast<size_t>(index - 1)].id);
      return;
    case VK_DOWN:
      if (index + 1 < static_cast<long>(rows.size())) select(hwnd, s, rows[static_cast<size_t>(index + 1)].id);
      return;
    case VK_HOME:
      if (!rows.empty()) select(hwnd, s, rows.front().id);
      return;
    case VK_END:
      if (!rows.empty()) select(hwnd, s, rows.back().id);
      return;
    default:
      return;
  }
}

// Row height follows the font, with a minimum of 16: a text height of 11 gives 16, one of 16 gives
// 20. WM_CREATE calls this with null to set up the default font's height.
void set_font(HWND hwnd, TreeState& s, HFONT font) {
  s.font = font;
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, s.font ? s.font : default_control_font());
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  s.row_height = std::max<int>(kMinRow, tm.tmHeight + 4);
  refresh(hwnd, s);
}

}  // namespace

LRESULT CALLBACK tree_view_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  TreeState* s = track_control_state<TreeState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, w, l);
  // Decoded for every message, but a client point only for the button and move messages.
  const POINT p{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
  switch (msg) {
    case WM_CREATE:
      set_font(hwnd, *s, nullptr);
      return 0;
    case WM_PAINT:
      paint_tree(hwnd, *s);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_SIZE:
      refresh(hwnd, *s);
      return 0;
    case WM_SETFONT:
      set_font(hwnd, *s, reinterpret_cast<HFONT>(w));
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(s->font);
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      // The colour of the selected row depends on the focus.
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      // Makes a dialog pass the arrow keys to the tree instead of moving the focus with them.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_LBUTTONDOWN:
      on_button_down(hwnd, *s, p);
      return 0;
    case WM_LBUTTONUP:
      on_button_up(hwnd, *s, p);
      return 0;
    case WM_LBUTTONDBLCLK:
      // The second press of a double click arrives as this message instead of WM_LBUTTONDOWN, so
      // it has to do a press's work; the release after it can then toggle the check box again.
      on_button_down(hwnd, *s, p);
      notify(hwnd, NM_DBLCLK);
      return 0;
    case WM_MOUSEMOVE:
      // Undoes the grip calculation, so the thumb stays under the point where it was grabbed.
      if (s->dragging_thumb) scroll_to(hwnd, *s, s->bar.pos_for_thumb(p.y - s->bar.rect().top - ScrollBar::kThickness - s->grip));
      return 0;
    case WM_CAPTURECHANGED:
      // Another window has taken the mouse, so the release that would end the drag may not arrive
      // here.
      if (reinterpret_cast<HWND>(l) != hwnd) s->dragging_thumb = false;
      return 0;
    case WM_MOUSEWHEEL:
      // Multiplied before dividing, so small deltas count: 120 scrolls up 3 rows and 40 scrolls up
      // 1.
      scroll_to(hwnd, *s, s->first_row - GET_WHEEL_DELTA_WPARAM(w) * kWheelRows / WHEEL_DELTA);
      return 0;
    case WM_KEYDOWN:
      on_key(hwnd, *s, w);
      return 0;
    case TVM_INSERTITEMW:
      return insert_item(hwnd, *s, reinterpret_cast<const TVINSERTSTRUCTW*>(l));
    case TVM_DELETEITEM: {
      const auto h = reinterpret_cast<HTREEITEM>(l);
      if (!h || h == TVI_ROOT) {
        s->items.clear();
        s->roots.clear();
        s->selected = s->pressed = 0;
      } else if (!find(*s, h)) {
        return FALSE;
      } else {
        remove_item(*s, id_of(h));
      }
      refresh(hwnd, *s);
      return TRUE;
    }
    case TVM_GETNEXTITEM:
      return next_item(*s, static_cast<UINT>(w), reinterpret_cast<HTREEITEM>(l));
    case TVM_GETITEMW:
      return get_item(*s, reinterpret_cast<TVITEMW*>(l));
    case TVM_SETITEMW:
      return set_item(hwnd, *s, reinterpret_cast<const TVITEMW*>(l));
    case TVM_GETITEMSTATE: {
      Item* item = find(*s, reinterpret_cast<HTREEITEM>(w));
      return item ? static_cast<LRESULT>(item->state & static_cast<UINT>(l)) : 0;
    }
    case TVM_GETCOUNT:
      return static_cast<LRESULT>(s->items.size());
    case TVM_SELECTITEM:
      // A null item is allowed and clears the selection; an unknown handle is refused and leaves
      // it as it was.
      if (w != TVGN_CARET || (l && !find(*s, reinterpret_cast<HTREEITEM>(l)))) return FALSE;
      select(hwnd, *s, id_of(reinterpret_cast<HTREEITEM>(l)));
      return TRUE;
    case TVM_EXPAND: {
      Item* item = find(*s, reinterpret_cast<HTREEITEM>(l));
      if (!item) return FALSE;
      // Masks off extra flags passed along with the action. TVE_TOGGLE is the combination of
      // collapse and expand, so it serves as the mask as well.
      const UINT action = static_cast<UINT>(w) & TVE_TOGGLE;
      const bool open = action == TVE_TOGGLE ? !(item->state & TVIS_EXPANDED) : action == TVE_EXPAND;
      item->state = open ? (item->state | TVIS_EXPANDED) : (item->state & ~TVIS_EXPANDED);
      // Collapsing can leave first_row beyond the remaining rows; the refresh brings it back in
      // step with the bar.
      refresh(hwnd, *s);
      return TRUE;
    }
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(l);
      if (!info) return 0;
      info->hItem = handle(hit_test(hwnd, *s, info->pt, &info->flags));
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace vexo::user
