// The "Static" class: a text on the dialog face.
#include "platform/gdi/font.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/frame.h"
#include "platform/user/internal/control_state.h"
#include "platform/user/internal/paint_util.h"
#include "platform/user/paint.h"

namespace vexo::user {
namespace {

struct StaticState {
  HFONT font = nullptr;
};

void paint_static(HWND hwnd, const StaticState& s) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (!dc) return;
  RECT r;
  GetClientRect(hwnd, &r);
  fill_rect(dc, r, GetSysColor(COLOR_BTNFACE));
  const DWORD style = static_cast<DWORD>(GetWindowLongW(hwnd, GWL_STYLE));
  UINT format = DT_WORDBREAK;
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if ((style & 0x0F) == SS_CENTER) format |= DT_CENTER;
  if ((style & 0x0F) == SS_RIGHT) format |= DT_RIGHT;
  const int length = GetWindowTextLengthW(hwnd);
  std::u16string text(static_cast<size_t>(length) + 1, u'\0');
  GetWindowTextW(hwnd, text.data(), length + 1);
  HGDIOBJ old = SelectObject(dc, s.font ? s.font : default_control_font());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor((style & WS_DISABLED) ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
  DrawTextW(dc, text.c_str(), length, &r, format);
  SelectObject(dc, old);
  EndPaint(hwnd, &ps);
}

}  // namespace

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  StaticState* s = track_control_state<StaticState>(hwnd, msg);
  if (!s) return DefWindowProcW(hwnd, msg, w, l);
  if (LRESULT r = 0; simple_control_message(hwnd, msg, w, l, &s->font, &r)) return r;
  switch (msg) {
    case WM_PAINT:
      paint_static(hwnd, *s);
      return 0;
    case WM_NCHITTEST:
      return (GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (GetWindowLongW(hwnd, GWL_STYLE) & SS_NOTIFY) {
        SendMessageW(GetParent(hwnd), WM_COMMAND, MAKEWPARAM(static_cast<WORD>(GetDlgCtrlID(hwnd)), STN_CLICKED),
                     reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    default:
      return DefWindowProcW(hwnd, msg, w, l);
  }
}

}  // namespace vexo::user
