// The window procedures of the layer's control classes and where each keeps its state
// (internal): a control's C++ state lives at window value 0 (the class's first extra bytes),
// made at WM_NCCREATE and deleted at WM_NCDESTROY, so it dies with the window.
#pragma once

#include "platform/gdi/dc.h"
#include "platform/user/paint.h"
#include "platform/window/window.h"

namespace vexo::user {

LRESULT CALLBACK static_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
LRESULT CALLBACK button_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
LRESULT CALLBACK edit_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
LRESULT CALLBACK tree_view_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);
LRESULT CALLBACK tooltip_proc(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

// Extra bytes every control class asks for: one pointer.
constexpr int kControlExtra = static_cast<int>(sizeof(void*));

// The state of a control of class State, or null (before WM_NCCREATE, after WM_NCDESTROY).
template <class State>
State* control_state(HWND hwnd) {
  return reinterpret_cast<State*>(GetWindowLongPtrW(hwnd, 0));
}

// Makes the state at WM_NCCREATE and deletes it at WM_NCDESTROY; returns the state for any
// other message (null when there is none).
template <class State>
State* track_control_state(HWND hwnd, UINT msg) {
  if (msg == WM_NCCREATE) {
    auto* s = new State;
    SetWindowLongPtrW(hwnd, 0, reinterpret_cast<LONG_PTR>(s));
    return s;
  }
  State* s = control_state<State>(hwnd);
  if (msg == WM_NCDESTROY && s) {
    SetWindowLongPtrW(hwnd, 0, 0);
    delete s;
    return nullptr;
  }
  return s;
}

// What the static and the button answer alike: WM_ERASEBKGND (they paint all of themselves),
// WM_SETFONT / WM_GETFONT with `*font`, and WM_SETTEXT / WM_ENABLE repainting after the default.
// True, with the answer in *result, when `msg` is one of those.
inline bool simple_control_message(HWND hwnd, UINT msg, WPARAM w, LPARAM l, HFONT* font, LRESULT* result) {
  switch (msg) {
    case WM_ERASEBKGND:
      *result = 1;
      return true;
    case WM_SETFONT:
      *font = reinterpret_cast<HFONT>(w);
      if (l) InvalidateRect(hwnd, nullptr, FALSE);
      *result = 0;
      return true;
    case WM_GETFONT:
      *result = reinterpret_cast<LRESULT>(*font);
      return true;
    case WM_SETTEXT:
    case WM_ENABLE:
      *result = DefWindowProcW(hwnd, msg, w, l);
      InvalidateRect(hwnd, nullptr, FALSE);
      return true;
    default:
      return false;
  }
}

}  // namespace vexo::user
