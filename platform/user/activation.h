// Activation of the window manager: one active top-level window in the process, which gets the
// keyboard input (through its thread's focus window) and the WA_ACTIVE look of its frame.
//
// Activating window B while A is active: A gets WM_NCACTIVATE(FALSE) and WM_ACTIVATE(WA_INACTIVE,
// lParam B); B comes to the top of its band (with its owned windows above it and its owner
// below them), then gets WM_NCACTIVATE(TRUE) and WM_ACTIVATE(WA_ACTIVE or WA_CLICKACTIVE, lParam
// A); DefWindowProcW's WM_ACTIVATE gives the focus back to the window of B that had it when B was
// last deactivated (else to B). A window that is hidden, minimised or destroyed while active
// passes the activation to its owner, else to the next visible, enabled, not minimised top-level
// window in z-order, else to nobody. A child window activates its top-level window.
// SW_SHOWNOACTIVATE, SW_SHOWNA and SWP_NOACTIVATE show or move without activating.
#pragma once

#include "platform/window/window.h"
#include "shared/export.h"

// WM_ACTIVATE's low word.
constexpr WORD WA_INACTIVE = 0;
constexpr WORD WA_ACTIVE = 1;
constexpr WORD WA_CLICKACTIVE = 2;

extern "C" {

// The active window when it belongs to the calling thread, else nullptr.
VEXO_EXPORT HWND GetActiveWindow();
// Activates the top-level window of a window of the calling thread (nullptr: deactivates the
// active one). Returns the previously active window, nullptr on failure.
VEXO_EXPORT HWND SetActiveWindow(HWND hwnd);
// The active window, whatever its thread.
VEXO_EXPORT HWND GetForegroundWindow();
// Activates the top-level window of any window of the process. FALSE for a dead window.
VEXO_EXPORT BOOL SetForegroundWindow(HWND hwnd);

}  // extern "C"
