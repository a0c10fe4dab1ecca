// The registry of module window classes and the functions hosts call on it.
//
// A host registers a class name with a factory and a default size (uwpMyRegister); any window
// then created with CreateWindowExW and that class name is a module window: the library's
// module window procedure calls the newest factory registered under the name (compared without
// regard to case) and attaches the object it returns (module_wnd.h).
//
// Ownership: the registry owns its entries until the library unloads. The live-module list
// threads every module object that currently owns a window (through m_nextModule); the window
// procedure links and unlinks them.
//
// Threads: registration before windows are created, everything on the UI thread; no lock.
#pragma once

#include <cstdint>

#include "platform/window/window.h"
#include "shared/export.h"
#include "ui/windowbase/modules/module_wnd.h"

// Builds a module object for the class name it is given; null on failure.
using ModuleFactory = vexoModuleWnd* (*)(LPCWSTR className);

// One registered class, newest first.
struct ModuleClassEntry {
  WCHAR className[32];  // at most 31 characters and a terminator
  int32_t defaultWidth;
  int32_t defaultHeight;
  ModuleFactory factory;
  ModuleClassEntry* next;  // older entry
};

// Registers the window class `name` (no instance, arrow cursor, the module window procedure, no
// background brush, class style 0) unless GetClassInfoW already finds it, then pushes a new
// entry (a second registration of a name hides the older one). A name longer than 31 characters
// is cut to 31. 1, or 0 for a null name or when the entry cannot be allocated.
VEXO_EXPORT int uwpMyRegister(LPCWSTR name, ModuleFactory factory, LONG defaultWidth, LONG defaultHeight);

// Sets both outputs to 0, then to the size of the newest entry whose name equals `name` without
// regard to case.
VEXO_EXPORT void uwpGetDefaultWH(LPCWSTR name, LONG& width, LONG& height);

// Calls OnEnvReset of every live module, newest first.
VEXO_EXPORT void uwpResetAllModule();

// Follows GetParent from `hwnd` while it gives a window and returns the last window reached (the
// window itself when it has no parent).
VEXO_EXPORT HWND GetMainHWND(HWND hwnd);
