// Pointer and keyboard input of the window manager.
//
// Routing (input comes from the display, platform/user/display_port.h, or the tests'
// vexo::testing::inject_* functions, and becomes messages when the window's thread retrieves
// it, after its posted messages):
// - Pointer: to the thread's capture holder, else to the window under the point (z-order from
//   the top, owned windows above their owners, topmost windows first; hidden and minimised
//   windows, points outside a window region and disabled child windows let it through to what
//   is below; windows of the thread that answer WM_NCHITTEST with HTTRANSPARENT too; a disabled
//   top-level window gets only WM_SETCURSOR with HTERROR). Before each message WM_NCHITTEST and
//   WM_SETCURSOR (not under capture). A press in an inactive top-level window first sends
//   WM_MOUSEACTIVATE: MA_ACTIVATE activates it (WA_CLICKACTIVE), MA_NOACTIVATE leaves the active
//   window as it is, the *ANDEAT answers drop the press. Client messages carry signed client
//   coordinates (negative left of and above the client area, as under capture); non-client ones
//   (WM_NC*) the hit code and screen coordinates. A second press of the same button on the same
//   window within GetDoubleClickTime (500 ms on the platform clock) and SM_CXDOUBLECLK pixels is
//   a double click (WM_xBUTTONDBLCLK) when the class has CS_DBLCLKS (always in the non-client
//   area). The wheel goes to the focus window with screen coordinates.
// - Keys: to the focus window of the thread of the active window (to the active window itself
//   as WM_SYSKEY* when nothing has the focus); Alt held or F10 make WM_SYSKEYDOWN/UP. lParam: bits
//   0-15 repeat count (1), 16-23 scan code, 29 Alt held, 30 the key was down before, 31 released.
//   Text arrives as WM_CHAR only (TranslateMessage, or typed without a key); WM_UNICHAR is never
//   sent and DefWindowProcW answers it FALSE.
// - GetKeyState is the thread's key state as of the last input message it retrieved;
//   GetAsyncKeyState the state of the input as it arrives.
#pragma once

#include "platform/window/window.h"
#include "shared/export.h"

// Virtual keys.
constexpr UINT VK_LBUTTON = 0x01;
constexpr UINT VK_RBUTTON = 0x02;
constexpr UINT VK_MBUTTON = 0x04;
constexpr UINT VK_BACK = 0x08;
constexpr UINT VK_TAB = 0x09;
constexpr UINT VK_RETURN = 0x0D;
constexpr UINT VK_SHIFT = 0x10;
constexpr UINT VK_CONTROL = 0x11;
constexpr UINT VK_MENU = 0x12;
constexpr UINT VK_PAUSE = 0x13;
constexpr UINT VK_CAPITAL = 0x14;
constexpr UINT VK_ESCAPE = 0x1B;
constexpr UINT VK_SPACE = 0x20;
constexpr UINT VK_PRIOR = 0x21;
constexpr UINT VK_NEXT = 0x22;
constexpr UINT VK_END = 0x23;
constexpr UINT VK_HOME = 0x24;
constexpr UINT VK_LEFT = 0x25;
constexpr UINT VK_UP = 0x26;
constexpr UINT VK_RIGHT = 0x27;
constexpr UINT VK_DOWN = 0x28;
constexpr UINT VK_INSERT = 0x2D;
constexpr UINT VK_DELETE = 0x2E;
// '0'..'9' and 'A'..'Z' are their ASCII codes.
constexpr UINT VK_NUMPAD0 = 0x60;
constexpr UINT VK_NUMPAD9 = 0x69;
constexpr UINT VK_MULTIPLY = 0x6A;
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_SUBTRACT = 0x6D;
constexpr UINT VK_DECIMAL = 0x6E;
constexpr UINT VK_DIVIDE = 0x6F;
constexpr UINT VK_F1 = 0x70;
constexpr UINT VK_F4 = 0x73;
constexpr UINT VK_F5 = 0x74;
constexpr UINT VK_F10 = 0x79;
constexpr UINT VK_F12 = 0x7B;
constexpr UINT VK_NUMLOCK = 0x90;
constexpr UINT VK_OEM_1 = 0xBA;       // ;:
constexpr UINT VK_OEM_PLUS = 0xBB;
constexpr UINT VK_OEM_COMMA = 0xBC;
constexpr UINT VK_OEM_MINUS = 0xBD;
constexpr UINT VK_OEM_PERIOD = 0xBE;
constexpr UINT VK_OEM_2 = 0xBF;       // /?
constexpr UINT VK_OEM_3 = 0xC0;       // `~
constexpr UINT VK_OEM_4 = 0xDB;       // [{
constexpr UINT VK_OEM_5 = 0xDC;       // \|
constexpr UINT VK_OEM_6 = 0xDD;       // ]}
constexpr UINT VK_OEM_7 = 0xDE;       // '"

// Key flags of mouse messages (wParam).
constexpr WPARAM MK_LBUTTON = 0x0001;
constexpr WPARAM MK_RBUTTON = 0x0002;
constexpr WPARAM MK_SHIFT = 0x0004;
constexpr WPARAM MK_CONTROL = 0x0008;
constexpr WPARAM MK_MBUTTON = 0x0010;

constexpr int WHEEL_DELTA = 120;
inline short GET_WHEEL_DELTA_WPARAM(WPARAM w) { return static_cast<short>(HIWORD(w)); }
inline WORD GET_KEYSTATE_WPARAM(WPARAM w) { return LOWORD(w); }

// WM_MOUSEACTIVATE answers.
constexpr LRESULT MA_ACTIVATE = 1;
constexpr LRESULT MA_ACTIVATEANDEAT = 2;
constexpr LRESULT MA_NOACTIVATE = 3;
constexpr LRESULT MA_NOACTIVATEANDEAT = 4;

// WM_UNICHAR's "no character" query.
constexpr WPARAM UNICODE_NOCHAR = 0xFFFF;

// TrackMouseEvent.
constexpr DWORD TME_HOVER = 0x00000001;
constexpr DWORD TME_LEAVE = 0x00000002;
constexpr DWORD TME_QUERY = 0x40000000;
constexpr DWORD TME_CANCEL = 0x80000000;
constexpr DWORD HOVER_DEFAULT = 0xFFFFFFFF;  // 400 ms

struct TRACKMOUSEEVENT {
  DWORD cbSize;
  DWORD dwFlags;
  HWND hwndTrack;
  DWORD dwHoverTime;  // ms on the platform clock
};

extern "C" {

// Asks for WM_MOUSEHOVER (TME_HOVER: once the pointer has rested dwHoverTime ms within
// SM_CXMOUSEHOVER pixels over the client area; wParam MK_* flags, lParam client coordinates) and
// WM_MOUSELEAVE (TME_LEAVE: when it leaves the client area), each once; a new call restarts the
// hover time. TME_CANCEL ends the tracking given, TME_QUERY fills the record with what is
// tracked. For windows of the calling thread only; TME_LEAVE while the pointer is not over the
// window posts WM_MOUSELEAVE at once.
VEXO_EXPORT BOOL TrackMouseEvent(TRACKMOUSEEVENT* tme);
// The pointer shape (a cursor handle, shown by the display); returns the previous one.
VEXO_EXPORT HCURSOR SetCursor(HCURSOR cursor);
VEXO_EXPORT HCURSOR GetCursor();
// The pointer position in screen coordinates.
VEXO_EXPORT BOOL GetCursorPos(POINT* point);
// The deepest visible, enabled window under the screen point (see routing above), nullptr for
// none. Windows of the calling thread are asked with WM_NCHITTEST for HTTRANSPARENT.
VEXO_EXPORT HWND WindowFromPoint(POINT point);
// The key's state for the calling thread as of its last input message: bit 15 (negative) down,
// bit 0 toggled (Caps Lock).
VEXO_EXPORT SHORT GetKeyState(int vk);
// The key's state as the input arrives (bit 15 down).
VEXO_EXPORT SHORT GetAsyncKeyState(int vk);
// 500 ms.
VEXO_EXPORT UINT GetDoubleClickTime();

}  // extern "C"
