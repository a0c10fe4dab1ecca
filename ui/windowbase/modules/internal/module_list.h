// The library's lists behind the module framework: the class registry and the live-module list,
// shared by the registry functions and the module window procedure. UI thread only.
#pragma once

#include "ui/windowbase/modules/module_registry.h"

namespace vexo::windowbase {

// The newest registry entry whose name equals `name` without regard to case, or null.
const ModuleClassEntry* find_module_class(LPCWSTR name);

// Pushes a module at the head of the live-module list / unlinks it (nothing when absent).
void link_module(vexoModuleWnd* module);
void unlink_module(vexoModuleWnd* module);
// True when `module` is on the live-module list.
bool is_live_module(const vexoModuleWnd* module);

// The one window procedure of every registered module class.
LRESULT module_window_proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// Copies width x height of `source` to `destination` at the same coordinates, leaving out the
// window rectangles of the window's visible children (in its client coordinates).
void copy_excluding_children(HWND hwnd, HDC destination, HDC source, int width, int height);

}  // namespace vexo::windowbase
