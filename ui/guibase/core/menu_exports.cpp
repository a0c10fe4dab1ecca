// The popup menu exports: a root menu shown from a window template, and the closing of the open
// one.
#include <memory>

#include "ui/guibase/core/du_menu.h"
#include "ui/guibase/core/du_res_base.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/internal/menu_tracking.h"
#include "ui/guibase/core/internal/menu_window_class.h"

int Plugin_TrackPopupMenu(HWND owner, duWindowManager* manager, LPCWSTR window_name, LPCWSTR menu_name, int x, int y,
                          UINT flags) {
  if (manager == nullptr || window_name == nullptr || menu_name == nullptr) return 0;
  auto params = std::make_unique<vexo::guibase::MenuWindowParams>();
  params->owner = owner;
  params->window_manager = manager;
  duCopyName(params->window_name, 256, window_name);
  duCopyName(params->menu_name, 256, menu_name);
  return vexo::guibase::track_popup_menu(std::move(params), x, y, flags, true);
}

int Plugin_EndMenu() {
  const HWND root = vexo::guibase::root_popup();
  if (root == nullptr || !IsWindow(root)) return 0;
  if (duMenu* menu = vexo::guibase::menu_of_window(root)) {
    vexo::guibase::close_menu_chain(menu);
  } else {
    DestroyWindow(root);
  }
  return 1;
}
