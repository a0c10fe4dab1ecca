// The icon messages of a window (values as on Windows). A window keeps a big and a small icon
// that its owner gives it with WM_SETICON; the window shows them (the caption draws the small
// one, else the big one, frame.h) but never destroys them: whoever loaded an icon destroys it
// after the window no longer uses it. DefWindowProcW answers all three (user.h).
#pragma once

#include "platform/window/window.h"

constexpr UINT WM_QUERYDRAGICON = 0x0037;  // the icon to drag a minimised window by; null: the cursor
constexpr UINT WM_GETICON = 0x007F;        // wParam which icon; the icon, or null
constexpr UINT WM_SETICON = 0x0080;        // wParam which icon, lParam the icon; the icon replaced

// WM_SETICON / WM_GETICON wParam.
constexpr WPARAM ICON_SMALL = 0;
constexpr WPARAM ICON_BIG = 1;
constexpr WPARAM ICON_SMALL2 = 2;  // WM_GETICON only: the small icon, else the big one
