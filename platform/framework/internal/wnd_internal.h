// What the framework's classes share beyond wnd.h (internal to libvexoplatform): tying the next
// window the calling thread makes to an object, their window classes, and the filter the framework's loops offer
// each message to.
#pragma once

#include "platform/framework/wnd.h"

namespace vexo::framework {

// Ties the next window the calling thread makes to `wnd` and gives it the framework's
// procedure, before its first message. The returned guard clears the request if no window came.
class TieNextWindow {
 public:
  explicit TieNextWindow(CWnd* wnd);
  ~TieNextWindow();
  TieNextWindow(const TieNextWindow&) = delete;
  TieNextWindow& operator=(const TieNextWindow&) = delete;
};

// Registers a window class of the framework (the default procedure, arrow cursor, COLOR_WINDOW
// background) with `style`; returns `name`. Callers register each name once.
LPCWSTR register_framework_class(LPCWSTR name, UINT style);

// The application's PreTranslateMessage when the calling thread is the application's, else
// CWnd::WalkPreTranslateTree: what the framework's loops (CWinApp::Run, CDialog::DoModal) offer
// each message to before translating and dispatching it.
BOOL pre_translate(MSG* msg);

// Called by the tie of the application's main window when it has gone: the application forgets
// it and the thread's loop is asked to end (WM_QUIT).
void main_window_gone(CWnd* wnd);

}  // namespace vexo::framework
