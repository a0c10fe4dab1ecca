// The window class of the skin's popup menus, "zizevMenuClass", which every skin load registers
// (a second registration fails harmlessly).
#pragma once

namespace vexo::guibase {

void register_menu_window_class();

}  // namespace vexo::guibase
