#include "ui/guibase/core/internal/menu_window_class.h"

#include "platform/window/window.h"

namespace vexo::guibase {

namespace {

// The popup menus that live in these windows come with the menu elements (issue 28); until then
// their windows behave as plain windows.
LRESULT menu_window_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l) { return DefWindowProcW(hwnd, msg, w, l); }

}  // namespace

void register_menu_window_class() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = menu_window_proc;
  wc.lpszClassName = u"zizevMenuClass";
  RegisterClassW(&wc);
}

}  // namespace vexo::guibase
