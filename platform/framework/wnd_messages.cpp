// CWnd::OnWndMsg: each message to its handler, and the handlers' default of running the
// window's previous procedure.
#include "platform/framework/wnd.h"
#include "platform/user/input.h"

namespace {

POINT point_of(LPARAM l) { return POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)}; }

UINT repeat_of(LPARAM l) { return static_cast<UINT>(l & 0xFFFF); }

UINT key_flags_of(LPARAM l) { return static_cast<UINT>((static_cast<uintptr_t>(l) >> 16) & 0xFFFF); }

}  // namespace

BOOL CWnd::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  *result = 0;
  switch (msg) {
    case WM_CREATE: *result = OnCreate(reinterpret_cast<CREATESTRUCTW*>(l)); return TRUE;
    case WM_DESTROY: OnDestroy(); return TRUE;
    case WM_CLOSE: OnClose(); return TRUE;
    case WM_PAINT: OnPaint(); return TRUE;
    case WM_ERASEBKGND: *result = OnEraseBkgnd(reinterpret_cast<HDC>(w)); return TRUE;
    case WM_SIZE: OnSize(static_cast<UINT>(w), LOWORD(static_cast<uintptr_t>(l)), HIWORD(static_cast<uintptr_t>(l))); return TRUE;
    case WM_SHOWWINDOW: OnShowWindow(static_cast<BOOL>(w), static_cast<UINT>(l)); return TRUE;
    case WM_TIMER: OnTimer(w); return TRUE;
    case WM_SETFOCUS: OnSetFocus(FromHandle(reinterpret_cast<HWND>(w))); return TRUE;
    case WM_KILLFOCUS: OnKillFocus(FromHandle(reinterpret_cast<HWND>(w))); return TRUE;
    case WM_KEYDOWN: OnKeyDown(static_cast<UINT>(w), repeat_of(l), key_flags_of(l)); return TRUE;
    case WM_KEYUP: OnKeyUp(static_cast<UINT>(w), repeat_of(l), key_flags_of(l)); return TRUE;
    case WM_CHAR: OnChar(static_cast<UINT>(w), repeat_of(l), key_flags_of(l)); return TRUE;
    case WM_MOUSEMOVE: OnMouseMove(static_cast<UINT>(w), point_of(l)); return TRUE;
    case WM_LBUTTONDOWN: OnLButtonDown(static_cast<UINT>(w), point_of(l)); return TRUE;
    case WM_LBUTTONUP: OnLButtonUp(static_cast<UINT>(w), point_of(l)); return TRUE;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(static_cast<UINT>(w), point_of(l)); return TRUE;
    case WM_RBUTTONDOWN: OnRButtonDown(static_cast<UINT>(w), point_of(l)); return TRUE;
    case WM_RBUTTONUP: OnRButtonUp(static_cast<UINT>(w), point_of(l)); return TRUE;
    case WM_MOUSEWHEEL:
      *result = OnMouseWheel(GET_KEYSTATE_WPARAM(w), GET_WHEEL_DELTA_WPARAM(w), point_of(l));
      return TRUE;
    case WM_COMMAND:
      return OnCommand(w, l);
    case WM_NOTIFY:
      return OnNotify(w, l, result);
    default:
      return FALSE;
  }
}

int CWnd::OnCreate(CREATESTRUCTW*) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(HDC) { return static_cast<BOOL>(Default()); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, POINT) { Default(); }
void CWnd::OnLButtonDown(UINT, POINT) { Default(); }
void CWnd::OnLButtonUp(UINT, POINT) { Default(); }
void CWnd::OnLButtonDblClk(UINT, POINT) { Default(); }
void CWnd::OnRButtonDown(UINT, POINT) { Default(); }
void CWnd::OnRButtonUp(UINT, POINT) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, POINT) { return static_cast<BOOL>(Default()); }
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
