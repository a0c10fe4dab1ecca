// Building dialogs from templates: the dialog class, fonts and base units, placement, the
// controls, WM_INITDIALOG; and the functions that find and read a dialog's items.
#include <algorithm>
#include <map>

#include "platform/gdi/font.h"
#include "platform/user/activation.h"
#include "platform/user/controls.h"
#include "platform/user/frame.h"
#include "platform/user/internal/dialog_internal.h"
#include "platform/user/screen.h"
#include "platform/window/messagebox.h"

namespace vexo::user {
namespace {

struct Registry {
  std::mutex mu;
  // Records are shared pointers, so a caller of dialog_info can go on using one after dialog_gone
  // has erased its entry.
  std::map<HWND, std::shared_ptr<DialogInfo>> dialogs;
};

Registry& registry() {
  // The registry is allocated once and not destroyed, so it stays usable while other static
  // objects are torn down at exit.
  static auto* r = new Registry;
  return *r;
}

// The record create_dialog hands to the dialog's WM_NCCREATE on this thread.
thread_local std::shared_ptr<DialogInfo> t_pending;

// a * b / c rounded to the nearest integer, halves away from zero.
int mul_div(int a, int b, int c) {
  // The product is formed in 64 bits so that it cannot overflow. Division truncates towards zero,
  // hence half of c is added with the sign of p: 5 * 6 / 4 is 7.5 and gives 32 / 4 = 8, and -3 * 6
  // / 4 is -4.5 and gives -20 / 4 = -5.
  const long long p = static_cast<long long>(a) * b;
  return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

// The dialog base units of a font: the average width of the 52 letters, rounded as Windows
// rounds it, and the character height.
SIZE base_units_of(HFONT font) {
  static const char16_t kLetters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE extent{};
  GetTextExtentPoint32W(dc, kLetters, 52, &extent);
  TEXTMETRICW tm{};
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  DeleteDC(dc);
  // Dividing the width of 52 letters by 26 gives twice the average, so adding 1 before halving
  // rounds it: 312 pixels give 12 and then 6, 338 give 13 and then 7.
  return SIZE{(extent.cx / 26 + 1) / 2, tm.tmHeight};
}

// *own tells the caller whether the font was created here and needs a DeleteObject; the stock font
// does not.
HFONT template_font(const DialogTemplate& t, bool* own) {
  *own = (t.style & DS_SETFONT) != 0;
  if (!*own) return static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONTW lf{};
  // A negative height asks for the character height without internal leading. At 96 dots per inch,
  // 9 points give 9 * 96 / 72 = 12, passed as -12.
  lf.lfHeight = -mul_div(t.font_size, 96, 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  // The face is copied without a terminator; the zeroed structure supplies it as long as the face
  // is shorter than lfFaceName.
  std::copy(t.font_face.begin(), t.font_face.end(), lf.lfFaceName);
  return CreateFontIndirectW(&lf);
}

// The size is converted on its own and added to the rounded corner, so controls of equal size in
// units get equal pixel sizes wherever they lie. With a base width of 6, x = 1 and cx = 1 give
// left 2 and right 4, where converting the right edge itself would give 3.
RECT units_to_pixels(const SIZE& base, int x, int y, int cx, int cy) {
  const int left = mul_div(x, base.cx, 4);
  const int top = mul_div(y, base.cy, 8);
  return RECT{left, top, left + mul_div(cx, base.cx, 4), top + mul_div(cy, base.cy, 8)};
}

RECT work_area_near(HWND hwnd, POINT fallback) {
  HMONITOR m = hwnd ? MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST)
                    : MonitorFromPoint(fallback, MONITOR_DEFAULTTOPRIMARY);
  MONITORINFO info{sizeof(MONITORINFO), {}, {}, 0};
  GetMonitorInfoW(m, &info);
  return info.rcWork;
}

// The window rectangle of a top-level dialog whose client area is `client` (pixels, relative to
// the owner's client area): centred (DS_CENTER) or placed, then kept inside the work area.
RECT place_popup(const DialogTemplate& t, const RECT& client, DWORD style, DWORD ex_style, HWND owner) {
  // The frame starts as the client area at (0, 0) and grows outwards, so its left and top turn
  // zero or negative. Adding them to the wanted client position below yields the window's corner.
  RECT frame{0, 0, client.right - client.left, client.bottom - client.top};
  AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  const LONG w = frame.right - frame.left;
  const LONG h = frame.bottom - frame.top;
  POINT origin{0, 0};
  if (owner) ClientToScreen(owner, &origin);
  const RECT work = work_area_near(owner, origin);
  LONG x;
  LONG y;
  if (t.style & DS_CENTER) {
    x = work.left + (work.right - work.left - w) / 2;
    y = work.top + (work.bottom - work.top - h) / 2;
  } else {
    x = origin.x + client.left + frame.left;
    y = origin.y + client.top + frame.top;
  }
  // The far edge is applied first and the near edge last, so a dialog larger than the work area is
  // pinned to its left and top: with a work area of 0 to 800 and w = 1000, min gives at most -200
  // and max then gives 0.
  x = std::max(work.left, std::min(x, work.right - w));
  y = std::max(work.top, std::min(y, work.bottom - h));
  return RECT{x, y, x + w, y + h};
}

WORD default_button_id(const DialogTemplate& t) {
  for (const DialogItemTemplate& item : t.items) {
    // The length is compared first, since std::equal is given only one end and would read past a
    // shorter literal; setting bit 0x20 folds ASCII capitals, so "BUTTON" matches as well.
    if (item.class_name.size() == 6 && std::equal(item.class_name.begin(), item.class_name.end(), u"button",
                                                  [](char16_t a, char16_t b) { return (a | 0x20) == b; }) &&
        (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) {
      return item.id;
    }
  }
  return IDOK;
}

}  // namespace

std::shared_ptr<DialogInfo> dialog_info(HWND hwnd) {
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  auto it = r.dialogs.find(hwnd);
  return it == r.dialogs.end() ? nullptr : it->second;
}

// The dialog window's first and last messages: adopting the pending record, dropping it.
void dialog_created(HWND hwnd) {
  // A window of this class made directly with CreateWindowExW has no pending record, so
  // dialog_info answers null for it and callers must allow for that.
  if (!t_pending) return;
  Registry& r = registry();
  std::lock_guard<std::mutex> lock(r.mu);
  r.dialogs[hwnd] = std::move(t_pending);
}

// The record is taken out of the map under the lock, and the GDI call comes after the lock is
// released.
void dialog_gone(HWND hwnd) {
  std::shared_ptr<DialogInfo> info;
  {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mu);
    auto it = r.dialogs.find(hwnd);
    if (it == r.dialogs.end()) return;
    info = std::move(it->second);
    r.dialogs.erase(it);
  }
  if (info->own_font) DeleteObject(info->font);
}

// Climbs from a child window to the top-level window that holds it, because only such a window can
// own a popup. A null or dead handle ends as null.
HWND modal_owner(HWND owner) {
  while (owner && (GetWindowLongW(owner, GWL_STYLE) & WS_CHILD)) {
    HWND parent = GetParent(owner);
    if (!parent || parent == GetDesktopWindow()) break;
    owner = parent;
  }
  return IsWindow(owner) ? owner : nullptr;
}

// The dialog itself counts as inside. The walk stops at the first window without WS_CHILD, because
// GetParent returns the owner of a popup, and a popup owned by the dialog is not part of it.
bool in_dialog(HWND dialog, HWND hwnd) {
  for (HWND h = hwnd; h; h = GetParent(h)) {
    if (h == dialog) return true;
    if (!(GetWindowLongW(h, GWL_STYLE) & WS_CHILD)) return false;
  }
  return false;
}

HWND create_dialog(HINSTANCE instance, const DialogTemplate& t, HWND parent, DLGPROC proc, LPARAM param, bool show) {
  if (!check_dialog_template(t, nullptr) || !register_standard_classes()) return nullptr;
  auto info = std::make_shared<DialogInfo>();
  info->font = template_font(t, &info->own_font);
  if (!info->font) return nullptr;
  info->base = base_units_of(info->font);
  info->def_id = default_button_id(t);

  const bool child = (t.style & (WS_CHILD | DS_CONTROL)) != 0;
  // WS_VISIBLE is held back so that the dialog stays hidden until its controls exist and
  // WM_INITDIALOG has run; the end of this function shows it.
  const DWORD style = (t.style & ~WS_VISIBLE) | (child ? WS_CHILD : 0);
  const DWORD ex_style = t.ex_style | ((t.style & DS_MODALFRAME) ? WS_EX_DLGMODALFRAME : 0);
  const RECT client = units_to_pixels(info->base, t.x, t.y, t.cx, t.cy);
  RECT r;
  if (child) {
    r = client;
    AdjustWindowRectEx(&r, style, FALSE, ex_style);
  } else {
    parent = modal_owner(parent);
    r = place_popup(t, client, style, ex_style, parent);
  }
  HFONT font = info->font;
  const bool own_font = info->own_font;
  // CreateWindowExW sends WM_NCCREATE on this thread before it returns, and dialog_created then
  // moves this record into the registry. The reset afterwards matters when creation fails before
  // that message: a later dialog on the thread would otherwise adopt a stale record.
  t_pending = info;
  HWND dialog = CreateWindowExW(ex_style, WC_DIALOG, t.caption.c_str(), style, r.left, r.top, r.right - r.left,
                                r.bottom - r.top, parent, nullptr, instance, nullptr);
  t_pending.reset();
  if (!dialog) {
    if (own_font) DeleteObject(font);
    return nullptr;
  }
  // The procedure is attached only once the window exists, so the creation messages go straight to
  // the defaults and WM_SETFONT is the first message sent to it from here.
  SetWindowLongPtrW(dialog, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(proc));
  SendMessageW(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  for (const DialogItemTemplate& item : t.items) {
    const RECT ir = units_to_pixels(info->base, item.x, item.y, item.cx, item.cy);
    HWND control = CreateWindowExW(item.ex_style, item.class_name.c_str(), item.text.c_str(), item.style | WS_CHILD,
                                   ir.left, ir.top, ir.right - ir.left, ir.bottom - ir.top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance, nullptr);
    if (!control) {
      // Destroying the dialog takes the controls made so far with it, and its WM_NCDESTROY drops
      // the record through dialog_gone.
      DestroyWindow(dialog);
      return nullptr;
    }
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  }
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  // The control is remembered before WM_INITDIALOG, so a later activation can still give it the
  // focus when the procedure answers FALSE.
  info->focus = first;
  if (SendMessageW(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && first && IsWindow(first)) {
    dialog_set_focus(dialog, first);
  }
  // The procedure may have destroyed the dialog during WM_INITDIALOG, and the caller must then not
  // receive a dead handle.
  if (!IsWindow(dialog)) return nullptr;
  if (show && (t.style & WS_VISIBLE)) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

}  // namespace vexo::user

extern "C" {

HWND CreateDialogIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW templ, HWND parent, DLGPROC proc, LPARAM param) {
  if (!templ) return nullptr;
  return vexo::user::create_dialog(instance, *templ, parent, proc, param, true);
}

HWND CreateDialogParamW(HINSTANCE instance, LPCWSTR name, HWND parent, DLGPROC proc, LPARAM param) {
  std::optional<vexo::DialogTemplate> t = vexo::load_dialog_template(instance, name);
  return t ? vexo::user::create_dialog(instance, *t, parent, proc, param, true) : nullptr;
}

HWND GetDlgItem(HWND dialog, int id) {
  // Only direct children are searched, and the first match wins when an id occurs twice.
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    if (GetWindowLongPtrW(h, GWLP_ID) == id) return h;
  }
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) { return static_cast<int>(GetWindowLongPtrW(hwnd, GWLP_ID)); }

BOOL SetDlgItemTextW(HWND dialog, int id, LPCWSTR text) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SetWindowTextW(item, text) : FALSE;
}

UINT GetDlgItemTextW(HWND dialog, int id, LPWSTR buffer, int max_count) {
  // The buffer is emptied before the lookup, so a missing item leaves an empty string rather than
  // old contents.
  if (buffer && max_count > 0) buffer[0] = u'\0';
  HWND item = GetDlgItem(dialog, id);
  if (!item || !buffer || max_count <= 0) return 0;
  return static_cast<UINT>(SendMessageW(item, WM_GETTEXT, static_cast<WPARAM>(max_count), reinterpret_cast<LPARAM>(buffer)));
}

LRESULT SendDlgItemMessageW(HWND dialog, int id, UINT msg, WPARAM w, LPARAM l) {
  HWND item = GetDlgItem(dialog, id);
  return item ? SendMessageW(item, msg, w, l) : 0;
}

// Each edge is converted on its own, unlike units_to_pixels, so a rectangle away from the origin
// can come out a pixel different in size from a control of the same units.
BOOL MapDialogRect(HWND dialog, RECT* rect) {
  auto info = vexo::user::dialog_info(dialog);
  if (!info || !rect) return FALSE;
  *rect = RECT{vexo::user::mul_div(rect->left, info->base.cx, 4), vexo::user::mul_div(rect->top, info->base.cy, 8),
               vexo::user::mul_div(rect->right, info->base.cx, 4), vexo::user::mul_div(rect->bottom, info->base.cy, 8)};
  return TRUE;
}

LONG GetDialogBaseUnits() {
  static const SIZE base = vexo::user::base_units_of(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)));
  return static_cast<LONG>(MAKELONG(static_cast<WORD>(base.cx), static_cast<WORD>(base.cy)));
}

HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  std::vector<HWND> stops;
  for (HWND h = GetWindow(dialog, GW_CHILD); h; h = GetWindow(h, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongW(h, GWL_STYLE);
    if ((style & WS_TABSTOP) && (style & WS_VISIBLE) && !(style & WS_DISABLED)) stops.push_back(h);
  }
  if (stops.empty()) return nullptr;
  auto it = std::find(stops.begin(), stops.end(), control);
  // A control that is null, hidden, disabled or no tab stop is not in the list, so the walk starts
  // at the first stop, or at the last one when going backwards.
  if (it == stops.end()) return previous ? stops.back() : stops.front();
  const size_t i = static_cast<size_t>(it - stops.begin());
  const size_t n = stops.size();
  // Adding n before subtracting 1 keeps the unsigned index from wrapping below zero: from i = 0
  // with n = 3, the previous stop is (0 + 3 - 1) % 3 = 2.
  return stops[previous ? (i + n - 1) % n : (i + 1) % n];
}

}  // extern "C"
