// The "Button" class: a push button in the classic raised look, the default one outlined.
#include "platform/gdi/font.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/input.h"
#include "platform/user/internal/control_state.h"
#include "platform/user/internal/paint_util.h"
#include "platform/user/internal/rect_util.h"
#include "platform/user/paint.h"

namespace vexo::user {
namespace {

struct ButtonState {
  HFONT font = nullptr;
  bool pushed = false;    // drawn pressed
  bool tracking = false;  // the left button went down on it and is still down
  bool space = false;     // Space went down while it had the focus
};

bool is_default(HWND hwnd) { return (GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON; }

void dotted_frame(HDC dc, const RECT& r, COLORREF color) {
  for (LONG x = r.left; x < r.right; x += 2) {
    fill_rect(dc, RECT{x, r.top, x + 1, r.top + 1}, color);
    fill_rect(dc, RECT{x, r.bottom - 1, x + 1, r.bottom}, color);
  }
  for (LONG y = r.top; y < r.bottom; y += 2) {
    fill_rect(dc, RECT{r.left, y, r.left + 1, y + 1}, color);
    fill_rect(dc, RECT{r.right - 1, y, r.right, y + 1}, color);
  }
}

void paint_button(HWND hwnd, const ButtonState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r;
  GetClientRect(hwnd, &r);
  RECT face = r;
  if (is_default(hwnd)) {
    frame_rect(dc, r, GetSysColor(COLOR_3DDKSHADOW));
    face = RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
  }
  draw_button_face(dc, face, s.pushed);
  const int length = GetWindowTextLengthW(hwnd);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  GetWindowTextW(hwnd, text.data(), length + 1);
  RECT label = s.pushed ? rect_offset(face, 1, 1) : face;
  HGDIOBJ old = SelectObject(dc, s.font ? s.font : default_control_font());
  SetBkMode(dc, TRANSPARENT);
  const bool enabled = IsWindowEnabled(hwnd);
  SetTextColor(dc, GetSysColor(enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
  DrawTextW(dc, text.c_str(), length, &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old);
  if (GetFocus() == hwnd) dotted_frame(dc, RECT{face.left + 3, face.top + 3, face.right - 3, face.bottom - 3}, RGB(0, 0, 0));
  EndPaint(hwnd, &ps);
}

void set_pushed(HWND hwnd, ButtonState* s, bool pushed) {
  if (s->pushed == pushed) return;
  s->pushed = pushed;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void click(HWND hwnd) {
  SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), BN_CLICKED),
               reinterpret_cast<LPARAM>(hwnd));
}

bool pointer_inside(HWND hwnd, LPARAM l) {
  RECT r;
  GetClientRect(hwnd, &r);
  return rect_contains(r, POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)});
}

}  // namespace

LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  ButtonState* s = track_control_state<ButtonState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, w, l);
  if (LRESULT r = 0; simple_control_message(hwnd, msg, w, l, &s->font, &r)) return r;
  switch (msg) {
    case WM_PAINT:
      paint_button(hwnd, *s);
      return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      if (msg == WM_KILLFOCUS) {
        s->space = false;
        set_pushed(hwnd, s, false);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_BUTTON | (is_default(hwnd) ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
    case BM_SETSTYLE: {
      const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
      SetWindowLongW(hwnd, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | (w & BS_TYPEMASK)));
      if (l) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case BM_GETSTATE:
      return (s->pushed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
      set_pushed(hwnd, s, w != 0);
      return 0;
    case BM_CLICK:
      click(hwnd);
      return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      SetFocus(hwnd);
      SetCapture(hwnd);
      s->tracking = true;
      set_pushed(hwnd, s, true);
      return 0;
    case WM_MOUSEMOVE:
      if (s->tracking) set_pushed(hwnd, s, pointer_inside(hwnd, l));
      return 0;
    case WM_LBUTTONUP:
      if (!s->tracking) return 0;
      s->tracking = false;
      set_pushed(hwnd, s, false);
      ReleaseCapture();
      if (pointer_inside(hwnd, l)) click(hwnd);
      return 0;
    case WM_CAPTURECHANGED:
      if (s->tracking && reinterpret_cast<HWND>(l) != hwnd) {
        s->tracking = false;
        set_pushed(hwnd, s, false);
      }
      return 0;
    case WM_KEYDOWN:
      if (w == VK_SPACE) {
        s->space = true;
        set_pushed(hwnd, s, true);
      }
      return 0;
    case WM_KEYUP:
      if (w == VK_SPACE && s->space) {
        s->space = false;
        set_pushed(hwnd, s, false);
        click(hwnd);
      }
      return 0;
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace vexo::user
