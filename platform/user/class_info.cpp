// Reading registered classes and the values their windows share.
#include "platform/user/class_info.h"

#include "platform/window/internal/window_internal.h"

namespace vexo {
namespace {

// The class of a live window, or nullptr. Require: window_mutex() held.
WindowClass* class_of_locked(HWND hwnd) {
  // A record can outlast its window, so a dead one is treated like an unknown handle.
  auto w = window_record(hwnd);
  return w && !w->dead ? w->cls : nullptr;
}

// A class value as a number, and back.
ULONG_PTR as_value(UINT v) { return v; }
// Takes the handle fields, which are pointers; the WNDPROC overloads below take precedence for the
// procedure.
template <class T>
ULONG_PTR as_value(T* v) { return reinterpret_cast<ULONG_PTR>(v); }
// Keeps the low 32 bits: 0x100000008 is stored as 8.
void assign(UINT* field, LONG_PTR v) { *field = static_cast<UINT>(v); }
template <class T>
void assign(T** field, LONG_PTR v) { *field = reinterpret_cast<T*>(v); }
void assign(WNDPROC* field, LONG_PTR v) { *field = reinterpret_cast<WNDPROC>(v); }
ULONG_PTR as_value(WNDPROC v) { return reinterpret_cast<ULONG_PTR>(v); }

// Reads (and with `set` replaces) a class value; *ok false for an index that has none.
ULONG_PTR exchange_class_value(WNDCLASSEXW& wc, ATOM atom, int index, LONG_PTR value, bool set, bool* ok) {
  *ok = true;
  // One generic body for every field type; overloads of as_value and assign do the conversion. The
  // old value is read before it is overwritten.
  auto swap = [&](auto& field) {
    const ULONG_PTR old = as_value(field);
    if (set) assign(&field, value);
    return old;
  };
  switch (index) {
    case GCL_STYLE: return swap(wc.style);
    case GCLP_HCURSOR: return swap(wc.hCursor);
    case GCLP_HBRBACKGROUND: return swap(wc.hbrBackground);
    case GCLP_HICON: return swap(wc.hIcon);
    case GCLP_HICONSM: return swap(wc.hIconSm);
    case GCLP_WNDPROC: return swap(wc.lpfnWndProc);
    case GCLP_HMODULE: return swap(wc.hInstance);
    // This and the next two are read-only: an attempt to set returns 0 and changes nothing.
    case GCL_CBWNDEXTRA: return set ? 0 : static_cast<ULONG_PTR>(wc.cbWndExtra);
    case GCL_CBCLSEXTRA: return set ? 0 : static_cast<ULONG_PTR>(wc.cbClsExtra);
    case GCW_ATOM: return set ? 0 : atom;
    case GCLP_MENUNAME: return 0;
    default:
      *ok = false;
      return 0;
  }
}

ULONG_PTR class_value(HWND hwnd, int index, LONG_PTR value, bool set) {
  // Held over both lookup and exchange, so the class stays valid and no other holder of the mutex
  // comes between reading the old value and storing the new.
  std::lock_guard<std::mutex> lock(window_mutex());
  WindowClass* c = class_of_locked(hwnd);
  if (c == nullptr) return 0;
  if (set && index == GCLP_WNDPROC && value == 0) return 0;  // a class always has a procedure
  bool ok;
  return exchange_class_value(c->wc, c->atom, index, value, set, &ok);
}

}  // namespace
}  // namespace vexo

extern "C" {

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR class_name, WNDCLASSEXW* wc) {
  if (wc == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(vexo::window_mutex());
  vexo::WindowClass* c = vexo::find_class(class_name);
  if (c == nullptr) return FALSE;
  *wc = c->wc;
  // Set after the copy, which would otherwise carry over whatever size the class was registered
  // with.
  wc->cbSize = sizeof(WNDCLASSEXW);
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE instance, LPCWSTR class_name, WNDCLASSW* wc) {
  WNDCLASSEXW ex;
  // GetClassInfoExW takes window_mutex() itself, so it must not be held here. The shorter record
  // drops cbSize and hIconSm.
  if (wc == nullptr || !GetClassInfoExW(instance, class_name, &ex)) return FALSE;
  *wc = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon,
                  ex.hCursor, ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

ULONG_PTR GetClassLongPtrW(HWND hwnd, int index) { return vexo::class_value(hwnd, index, 0, false); }

ULONG_PTR SetClassLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  return vexo::class_value(hwnd, index, value, true);
}

// Returns only the low 32 bits, so a 64-bit pointer or handle needs GetClassLongPtrW.
DWORD GetClassLongW(HWND hwnd, int index) { return static_cast<DWORD>(vexo::class_value(hwnd, index, 0, false)); }

DWORD SetClassLongW(HWND hwnd, int index, LONG value) {
  // The value is sign-extended to LONG_PTR: -1 arrives with all bits set, and a UINT field gets
  // 0xFFFFFFFF.
  return static_cast<DWORD>(vexo::class_value(hwnd, index, value, true));
}

}  // extern "C"
