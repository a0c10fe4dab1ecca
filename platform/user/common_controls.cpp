// Registration of the layer's window classes for dialogs and controls: "#32770", "Static",
// "Button", "Edit", "SysTreeView32" and "tooltips_class32".
#include "platform/gdi/icon.h"
#include "platform/user/class_info.h"
#include "platform/user/commctrl.h"
#include "platform/user/internal/control_state.h"
#include "platform/user/internal/dialog_internal.h"

namespace vexo::user {
namespace {

// Registers one class and reports whether the name is usable afterwards. `extra` is the bytes
// reserved per window, and `background` a system colour index, with 0 for no brush.
bool register_one(LPCWSTR name, WNDPROC proc, int extra, UINT style, LPCWSTR cursor, int background) {
  WNDCLASSW wc{};
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.cbWndExtra = extra;
  wc.hCursor = LoadCursorW(nullptr, cursor);
  // Windows takes a colour index plus one in place of a brush: index 5 is stored as 6, which keeps
  // 0 free for "none".
  wc.hbrBackground = background ? reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(background + 1)) : nullptr;
  wc.lpszClassName = name;
  WNDCLASSW existing{};
  // A name that is already registered counts as success, and the existing class stays as it is.
  return RegisterClassW(&wc) != 0 || GetClassInfoW(nullptr, name, &existing);
}

}  // namespace

bool register_standard_classes() {
  // A function-local static runs once, even with several threads calling. The && chain stops at
  // the first failure, and that result is kept for later calls.
  static const bool registered =
      register_one(WC_DIALOG, DefDlgProcW, DLGWINDOWEXTRA, CS_DBLCLKS, IDC_ARROW, COLOR_BTNFACE) &&
      register_one(u"Static", static_proc, kControlExtra, 0, IDC_ARROW, 0) &&
      register_one(u"Button", button_proc, kControlExtra, CS_DBLCLKS, IDC_ARROW, 0) &&
      register_one(u"Edit", edit_proc, kControlExtra, CS_DBLCLKS, IDC_IBEAM, 0);
  return registered;
}

}  // namespace vexo::user

extern "C" {

void InitCommonControls() {
  using namespace vexo::user;
  static const bool registered =
      register_standard_classes() &&
      register_one(WC_TREEVIEWW, tree_view_proc, kControlExtra, CS_DBLCLKS, IDC_ARROW, 0) &&
      register_one(TOOLTIPS_CLASSW, tooltip_proc, kControlExtra, 0, IDC_ARROW, 0);
  (void)registered;
}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // Checked first, so a refused call registers nothing.
  if (!init || init->dwSize != sizeof(INITCOMMONCONTROLSEX)) return FALSE;
  InitCommonControls();
  return TRUE;
}

}  // extern "C"
