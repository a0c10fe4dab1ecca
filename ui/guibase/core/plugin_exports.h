// The element exports of the skin engine (the Plugin_* family and DrawByStyle) and the element
// services the element classes use (focus, state, timers, capture, message hooks). Every
// function first checks that the element is live; a dead element, a null pointer or an element
// whose window has no control manager gets no effect and the neutral result (0 or null). None
// of them repaints unless its name says so: callers repaint with Plugin_Redraw.
//
// Only the thread that owns the element's window calls them.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"
#include "platform/types.h"
#include "shared/export.h"

class duPlugin;

extern "C" {

// 1 when the pointer is a live element (any pointer may be asked).
VEXO_EXPORT int Plugin_IsValid(duPlugin* plugin);
// 1 when the element and every ancestor have their own visible flag.
VEXO_EXPORT int Plugin_IsVisible(duPlugin* plugin);
// Zeroes *rect, then copies the element's rectangle (client coordinates) into it; 1.
VEXO_EXPORT int Plugin_GetRect(duPlugin* plugin, RECT* rect);
// The element's rectangle cut by each ancestor's (all zero when nothing is left); 1; 0 for a
// null rectangle.
VEXO_EXPORT int Plugin_GetVisibleRect(duPlugin* plugin, RECT* rect);
// With `flag` the element's OnRedraw first; then its visible rectangle is repainted with what
// lies below and above it. 1 when something was shown.
VEXO_EXPORT int Plugin_Redraw(duPlugin* plugin, int flag);
// Places the element again (Resize) inside `parent_rect` (its parent's when null); when its
// rectangle changed the parent is told (OnChildSize) and the result is 1, else 0.
VEXO_EXPORT int Plugin_Resize(duPlugin* plugin, const RECT* parent_rect);
// Shows or hides the element: windows hosted in its subtree follow, the parent (OnChildShow) and
// the host (DUM_SHOWCONTROL) are told, and focus, hover and capture leave elements no longer
// visible. 1 when the flag changed.
VEXO_EXPORT int Plugin_SetVisible(duPlugin* plugin, int visible);
// Enables or disables the element (a disabled one gets no mouse, key or wheel events): the
// previous flag, 0 when unchanged.
VEXO_EXPORT int Plugin_SetDisable(duPlugin* plugin, int disable);
// Moves the element under `new_parent` of the same window, after its child named
// `sibling_name` (as first child without one, or when no live element has that name); the
// result is the old parent. Null, with nothing changed, for a new parent inside the element's
// own subtree, of another window, or a named sibling that is not a child of the new parent.
// Layers, rectangles and painting stay as they were.
VEXO_EXPORT duPlugin* Plugin_SetParent(duPlugin* plugin, duPlugin* new_parent, LPCWSTR sibling_name);
// Deletes the element and its subtree (never the window's root element); 0.
VEXO_EXPORT int Plugin_Delete(duPlugin* plugin);
// A new element made from the source's skin element (its skin attributes and children, not its
// run-time changes), every name of the copy followed by `index` in decimal, linked under
// `parent` after `after` (a child of `parent`; first child when null). Null when the name the
// source's name and the index make is taken in the window, or `after` is not a live child of
// `parent`.
VEXO_EXPORT duPlugin* Plugin_Clone(duPlugin* source, duPlugin* parent, duPlugin* after, int index);
// The host's 64-bit free value.
VEXO_EXPORT int64_t Plugin_GetParam64(duPlugin* plugin);
VEXO_EXPORT int Plugin_SetParam64(duPlugin* plugin, int64_t value);
// The position in the Tab order (0 or less: none). Set stores a negative order as 0 and
// returns what it stored.
VEXO_EXPORT int Plugin_GetTabOrder(duPlugin* plugin);
VEXO_EXPORT int Plugin_SetTabOrder(duPlugin* plugin, int order);
// The style group `style` of the element's skin draws itself on `dc` over `rect` in `state`
// with the text and alpha; 1, or 0 for a dead element, a null argument or no such group.
VEXO_EXPORT int DrawByStyle(duPlugin* plugin, LPCWSTR style, HDC dc, const RECT* rect, UINT state,
                            LPCWSTR text, int alpha);

// --- Element services ---

// The control manager's focus change (flag 1 take, 0 give up).
VEXO_EXPORT int Plugin_SetFocus(duPlugin* plugin, int flag);
VEXO_EXPORT int Plugin_GetState(duPlugin* plugin);
VEXO_EXPORT int Plugin_SetState(duPlugin* plugin, int state);
// A window timer of the element's window owned by the element; 0 when the id is in use.
VEXO_EXPORT int Plugin_SetTimer(duPlugin* plugin, UINT_PTR id, UINT elapse_ms);
// Stops the timer of the id, whichever element owns it; 0 when the id is not in use.
VEXO_EXPORT int Plugin_KillTimer(duPlugin* plugin, UINT_PTR id);
// Mouse capture for the element's window with the element as capture element; the previous
// live capture element (told by OnCaptureChanged), or null.
VEXO_EXPORT duPlugin* Plugin_SetCapture(duPlugin* plugin);
// Releases the capture; the element is told (OnCaptureChanged(null)); 1.
VEXO_EXPORT int Plugin_ReleaseCapture(duPlugin* plugin);
// The capture element of the element's window, or null.
VEXO_EXPORT duPlugin* Plugin_GetCapture(duPlugin* plugin);
// Adds the element to its window's hook set (every window message reaches its OnWindowMessage
// while it is enabled): 1 when added. UnHook: the number of entries removed.
VEXO_EXPORT int Plugin_HookWindowMessage(duPlugin* plugin);
VEXO_EXPORT int Plugin_UnHookWindowMessage(duPlugin* plugin);

}  // extern "C"
