// What the shell opens of the trading panels (terminal/panels). The panels library links the
// shell, so the shell reaches its windows through these hooks, which the program (and the tests
// of the panels) set once at start, before any window exists. A hook left null keeps the shell's
// own fallback: prompts go to the platform's message box (whose test hook then answers), the
// login dialog's proxy button only logs.
//
// Threads: set before other threads start; read from any thread.
#pragma once

#include <string>

#include "platform/types.h"

class FrameParts;
class duWindowManager;

struct PanelHooks {
  // Shows the terminal's prompt box: `text`, OK (and "取消" when `question`), on the locked
  // screen only when `showAlways`. Returns 1 for OK, 2 otherwise. Any thread may call it. `box`
  // (may be null): holds the box's modal dialog window while it shows, null before and after.
  int (*promptBox)(HWND owner, const std::u16string& text, bool question, bool showAlways, HWND* box) = nullptr;
  // Runs the proxy settings dialog modally over `owner`; returns its DoModal result.
  INT_PTR (*proxySettings)(HWND owner) = nullptr;
  // The main frame's parts (terminal/shell/frame_parts.h) for windows on `style`; a new object
  // the caller owns. Null: the program has no main frame and ends after the login.
  FrameParts* (*makeFrameParts)(duWindowManager* style) = nullptr;
};

// Replaces the hooks (all of them).
void SetPanelHooks(const PanelHooks& hooks);
const PanelHooks& GetPanelHooks();
