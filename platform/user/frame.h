// Non-client frames of the window manager: the fixed metrics (GetSystemMetrics), the frame a
// style gives (AdjustWindowRectEx), the hit codes of WM_NCHITTEST, the system commands of
// WM_SYSCOMMAND and the size limits of WM_GETMINMAXINFO.
//
// A window with WS_CAPTION, WS_DLGFRAME, WS_BORDER, WS_THICKFRAME or WS_EX_CLIENTEDGE gets a
// frame drawn by the window manager (DefWindowProcW's WM_NCPAINT) from these metrics and the
// colours below; the client area lies inside it. Layout in window coordinates, for a window W x H
// with frame width f (kSizeFrameWidth 4 with WS_THICKFRAME, else 3 with WS_DLGFRAME / WS_CAPTION
// / WS_EX_DLGMODALFRAME, else 1 with WS_BORDER) and, with WS_CAPTION, a caption band of
// kCaptionHeight (22) rows:
//
//   row/column 0 and W-1 / H-1 ...... the outline (kFrameOutline)
//   the next f-1 pixels inward ....... the frame fill (kFrameActive / kFrameInactive)
//   rows f .. f+21, columns f .. W-f-1 the caption band (kCaptionActive / kCaptionInactive)
//   inside the band from the right, 2 pixels in and 2 below its top, each 20 x 18 with a
//   2-pixel gap: the close box (WS_SYSMENU), then the maximise box (WS_MAXIMIZEBOX) and the
//   minimise box (WS_MINIMIZEBOX); each a kButtonFace box outlined in kFrameOutline with its
//   glyph in the caption text colour; with WS_SYSMENU and an icon (WM_SETICON: the small one,
//   else the big one) the icon 16 x 16 at 4 pixels into the band, 3 below its top, and the
//   title 4 pixels after it; else the title text starts 4 pixels into the band
//   WS_EX_CLIENTEDGE: two sunken lines around the client area (COLOR_3DSHADOW and
//   kEdgeDarkShadow above and left, COLOR_3DHILIGHT and kEdgeLight below and right)
#pragma once

#include "platform/gdi/dc.h"
#include "platform/window/window.h"
#include "shared/export.h"

// GetSystemMetrics indices.
constexpr int SM_CXSCREEN = 0;
constexpr int SM_CYSCREEN = 1;
constexpr int SM_CXVSCROLL = 2;
constexpr int SM_CYHSCROLL = 3;
constexpr int SM_CYCAPTION = 4;
constexpr int SM_CXBORDER = 5;
constexpr int SM_CYBORDER = 6;
constexpr int SM_CXDLGFRAME = 7;
constexpr int SM_CYDLGFRAME = 8;
constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;
constexpr int SM_CXFULLSCREEN = 16;
constexpr int SM_CYFULLSCREEN = 17;
constexpr int SM_CXMIN = 28;
constexpr int SM_CYMIN = 29;
constexpr int SM_CXSIZE = 30;
constexpr int SM_CYSIZE = 31;
constexpr int SM_CXFRAME = 32;
constexpr int SM_CYFRAME = 33;
constexpr int SM_CXMINTRACK = 34;
constexpr int SM_CYMINTRACK = 35;
constexpr int SM_CXDOUBLECLK = 36;
constexpr int SM_CYDOUBLECLK = 37;
constexpr int SM_CXFIXEDFRAME = SM_CXDLGFRAME;
constexpr int SM_CYFIXEDFRAME = SM_CYDLGFRAME;
constexpr int SM_CXSIZEFRAME = SM_CXFRAME;
constexpr int SM_CYSIZEFRAME = SM_CYFRAME;
constexpr int SM_CXEDGE = 45;
constexpr int SM_CYEDGE = 46;
constexpr int SM_CXSMICON = 49;
constexpr int SM_CYSMICON = 50;
constexpr int SM_CXMINIMIZED = 57;
constexpr int SM_CYMINIMIZED = 58;
constexpr int SM_CXMAXTRACK = 59;
constexpr int SM_CYMAXTRACK = 60;
constexpr int SM_CXMAXIMIZED = 61;
constexpr int SM_CYMAXIMIZED = 62;
constexpr int SM_CXDRAG = 68;
constexpr int SM_CYDRAG = 69;
constexpr int SM_CXVIRTUALSCREEN = 78;
constexpr int SM_CYVIRTUALSCREEN = 79;
constexpr int SM_XVIRTUALSCREEN = 76;
constexpr int SM_YVIRTUALSCREEN = 77;
constexpr int SM_CMONITORS = 80;
constexpr int SM_CXMOUSEHOVER = 0x2000;  // not a Windows index: the hover rectangle (4 x 4)
constexpr int SM_CYMOUSEHOVER = 0x2001;

// Hit codes (WM_NCHITTEST results).
constexpr LRESULT HTERROR = -2;
constexpr LRESULT HTTRANSPARENT = -1;
constexpr LRESULT HTNOWHERE = 0;
constexpr LRESULT HTCLIENT = 1;
constexpr LRESULT HTCAPTION = 2;
constexpr LRESULT HTSYSMENU = 3;
constexpr LRESULT HTMINBUTTON = 8;
constexpr LRESULT HTMAXBUTTON = 9;
constexpr LRESULT HTLEFT = 10;
constexpr LRESULT HTRIGHT = 11;
constexpr LRESULT HTTOP = 12;
constexpr LRESULT HTTOPLEFT = 13;
constexpr LRESULT HTTOPRIGHT = 14;
constexpr LRESULT HTBOTTOM = 15;
constexpr LRESULT HTBOTTOMLEFT = 16;
constexpr LRESULT HTBOTTOMRIGHT = 17;
constexpr LRESULT HTBORDER = 18;
constexpr LRESULT HTCLOSE = 20;

// System commands (WM_SYSCOMMAND wParam; the low four bits are the system's own).
constexpr WPARAM SC_SIZE = 0xF000;     // + WMSZ_* edge
constexpr WPARAM SC_MOVE = 0xF010;     // low bits non-zero: started by the mouse at lParam
constexpr WPARAM SC_MINIMIZE = 0xF020;
constexpr WPARAM SC_MAXIMIZE = 0xF030;
constexpr WPARAM SC_CLOSE = 0xF060;
constexpr WPARAM SC_RESTORE = 0xF120;

// Edges of SC_SIZE.
constexpr WPARAM WMSZ_LEFT = 1;
constexpr WPARAM WMSZ_RIGHT = 2;
constexpr WPARAM WMSZ_TOP = 3;
constexpr WPARAM WMSZ_TOPLEFT = 4;
constexpr WPARAM WMSZ_TOPRIGHT = 5;
constexpr WPARAM WMSZ_BOTTOM = 6;
constexpr WPARAM WMSZ_BOTTOMLEFT = 7;
constexpr WPARAM WMSZ_BOTTOMRIGHT = 8;

// WM_GETMINMAXINFO's lParam, filled with the defaults before it is sent: the maximised size and
// position (relative to the work area's top-left: the work area plus the frame, which hangs
// outside it), and the smallest and largest size a move-size loop allows.
struct MINMAXINFO {
  POINT ptReserved;
  POINT ptMaxSize;
  POINT ptMaxPosition;
  POINT ptMinTrackSize;
  POINT ptMaxTrackSize;
};

// The frame colours (see the top of this file). The other colours come from GetSysColor.
constexpr COLORREF kFrameOutline = RGB(100, 100, 100);
constexpr COLORREF kFrameActive = RGB(180, 180, 180);
constexpr COLORREF kFrameInactive = RGB(244, 247, 252);
constexpr COLORREF kCaptionActive = RGB(153, 180, 209);
constexpr COLORREF kCaptionInactive = RGB(191, 205, 219);
constexpr COLORREF kCaptionTextActive = RGB(0, 0, 0);
constexpr COLORREF kCaptionTextInactive = RGB(67, 78, 84);
constexpr COLORREF kButtonFace = RGB(240, 240, 240);
constexpr COLORREF kEdgeDarkShadow = RGB(105, 105, 105);
constexpr COLORREF kEdgeLight = RGB(227, 227, 227);

extern "C" {

// The metrics above, the screen's size (the primary monitor; the virtual screen covers all),
// SM_CXDOUBLECLK 4, SM_CXSIZE 20 x SM_CYSIZE 18 (caption boxes), SM_CXMINTRACK 136 x 39,
// SM_CXMINIMIZED 160 x 28, SM_CXVSCROLL 17, SM_CXICON 32, SM_CXSMICON 16, SM_CXCURSOR 32,
// SM_CXDRAG 4, SM_CMONITORS; 0 for another index.
VEXO_EXPORT int GetSystemMetrics(int index);
// Grows a client rectangle to the window rectangle of those styles (menu must be FALSE).
VEXO_EXPORT BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD ex_style);
VEXO_EXPORT BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu);

}  // extern "C"
