// The window manager of the platform layer in one include: painting, layered windows and window
// regions (paint.h), frames and system commands (frame.h), pointer and keyboard input
// (input.h), activation (activation.h), the caret (caret.h), the screen (screen.h), class values
// (class_info.h), dialogs and their templates (dialog.h, dialog_template.h), the standard and
// common controls (controls.h, commctrl.h), menus (menu.h) and the clipboard (clipboard.h); the
// windows, messages and timers underneath are platform/window/window.h, the display's side
// platform/user/display_port.h.
//
// What DefWindowProcW does beyond text, WM_CLOSE and WM_WINDOWPOSCHANGED:
//   WM_PAINT            BeginPaint / EndPaint (validates)
//   WM_ERASEBKGND       fills the area with the class brush (a brush, or COLOR_x + 1); 1 when
//                       there is one, else 0
//   WM_NCPAINT          draws the frame (frame.h)
//   WM_NCACTIVATE       redraws the frame active or inactive; TRUE
//   WM_NCHITTEST        the hit code of the frame: HTCLIENT, HTCAPTION, HTCLOSE, HTMINBUTTON,
//                       HTMAXBUTTON, HTLEFT ... HTBOTTOMRIGHT (WS_THICKFRAME, not maximised;
//                       corners 16 pixels along each edge), HTBORDER, HTNOWHERE; HTCAPTION when
//                       minimised
//   WM_SETCURSOR        asks the parent first (TRUE from it ends there); for its own hit codes:
//                       HTCLIENT the class cursor, the borders the sizing cursors, else the arrow
//   WM_MOUSEACTIVATE    the parent's answer when it gives one, else MA_ACTIVATE
//   WM_ACTIVATE         active and not minimised: the focus to the window that had it (activation.h)
//   WM_MOUSEWHEEL       to the parent
//   WM_NCLBUTTONDOWN    HTCAPTION: SC_MOVE; borders: SC_SIZE + edge; caption boxes: pressed until
//                       the button comes up, then SC_CLOSE, SC_MAXIMIZE/SC_RESTORE or SC_MINIMIZE
//                       when still over the box
//   WM_NCLBUTTONDBLCLK  HTCAPTION of a WS_MAXIMIZEBOX window: SC_MAXIMIZE or SC_RESTORE; elsewhere
//                       as WM_NCLBUTTONDOWN (a quick second press on a box or border)
//   WM_SYSKEYDOWN       Alt+F4: SC_CLOSE
//   WM_SYSCOMMAND       SC_MOVE and SC_SIZE run the modal move/size loop (frame.h); SC_MINIMIZE,
//                       SC_MAXIMIZE, SC_RESTORE show the window so; SC_CLOSE sends WM_CLOSE
//   WM_UNICHAR          FALSE (text comes as WM_CHAR)
//   WM_SETICON          (window_icons.h) keeps lParam as the window's big (wParam ICON_BIG) or small (ICON_SMALL)
//                       icon, null removing it; the icon it replaced (null when there was none)
//   WM_GETICON          the big or small icon, null when none is set; ICON_SMALL2 the small one,
//                       else the big one. The window never destroys its icons: their owner does
//   WM_QUERYDRAGICON    null (the pointer keeps its cursor while a minimised window is dragged)
//
// The move/size loop (SC_MOVE, SC_SIZE + WMSZ_* edge; a maximised window does not move or size):
// WM_ENTERSIZEMOVE, WM_GETMINMAXINFO, the mouse captured; each pointer move places the window
// by the pointer's offset from where the loop began (lParam's screen point when the command's
// low four bits are set, else the pointer's position), sizes clamped to the track sizes,
// through SetWindowPos (WM_WINDOWPOSCHANGING / CHANGED); the loop ends when the left button
// comes up, Enter is pressed, Escape is pressed (back to the starting rectangle), the capture
// is lost or the window dies; then WM_EXITSIZEMOVE. Other messages are dispatched meanwhile.
#pragma once

#include "platform/user/activation.h"
#include "platform/user/caret.h"
#include "platform/user/class_info.h"
#include "platform/user/clipboard.h"
#include "platform/user/commctrl.h"
#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "platform/user/frame.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/paint.h"
#include "platform/user/screen.h"
#include "platform/window/window.h"
