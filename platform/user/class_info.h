// Class values of the window manager: reading a registered class and changing what windows of
// a class share (style, cursor, background brush, icons, procedure for new windows).
#pragma once

#include "platform/window/window.h"
#include "shared/export.h"

constexpr int GCLP_MENUNAME = -8;
constexpr int GCLP_HBRBACKGROUND = -10;
constexpr int GCLP_HCURSOR = -12;
constexpr int GCLP_HICON = -14;
constexpr int GCLP_HMODULE = -16;
constexpr int GCL_CBWNDEXTRA = -18;
constexpr int GCL_CBCLSEXTRA = -20;
constexpr int GCLP_WNDPROC = -24;
constexpr int GCL_STYLE = -26;
constexpr int GCW_ATOM = -32;
constexpr int GCLP_HICONSM = -34;

extern "C" {

// Copies a registered class (by name or MAKEINTATOM) into *wc; the name pointers stay valid
// while the class is registered. FALSE for an unknown class.
VEXO_EXPORT BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR class_name, WNDCLASSW* wc);
VEXO_EXPORT BOOL GetClassInfoExW(HINSTANCE instance, LPCWSTR class_name, WNDCLASSEXW* wc);
// A value of the window's class by GCL_*/GCLP_* index; Set returns the previous one and changes
// it for every window of the class (the procedure only for windows made later). 0 for a bad
// window or index (GCLP_MENUNAME is always 0; GCW_ATOM and the byte counts cannot be set).
VEXO_EXPORT ULONG_PTR GetClassLongPtrW(HWND hwnd, int index);
VEXO_EXPORT ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value);
VEXO_EXPORT DWORD GetClassLongW(HWND hwnd, int index);
VEXO_EXPORT DWORD SetClassLongW(HWND hwnd, int index, LONG value);

}  // extern "C"
