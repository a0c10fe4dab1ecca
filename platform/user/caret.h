// The caret of the window manager: one per thread, a block inverted on its window's pixels that
// blinks on the platform clock (on and off every GetCaretBlinkTime, 530 ms). It is hidden while a
// window of its surface paints (between BeginPaint and EndPaint) and never drawn on a layered
// window (whose picture is the application's own). All functions act on the calling thread's
// caret; the window must belong to that thread.
#pragma once

#include "platform/gdi/dc.h"
#include "platform/window/window.h"
#include "shared/export.h"

extern "C" {

// Makes the caret for a window (replacing the thread's previous one): width x height of solid
// inversion, or the shape of `bitmap` (its pixels XOR the window's) when it is a bitmap other
// than (HBITMAP)1 (a grey caret: solid here). The caret starts hidden at (0, 0).
VEXO_EXPORT BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
// Removes the caret (erasing it).
VEXO_EXPORT BOOL DestroyCaret();
// Hides count up / down: the caret shows when ShowCaret has undone every HideCaret (CreateCaret
// counts as one HideCaret). hwnd null or the caret's window. FALSE without a caret.
VEXO_EXPORT BOOL ShowCaret(HWND hwnd);
VEXO_EXPORT BOOL HideCaret(HWND hwnd);
// Moves the caret (client coordinates); a shown caret is drawn at once and blinks anew.
VEXO_EXPORT BOOL SetCaretPos(int x, int y);
VEXO_EXPORT BOOL GetCaretPos(POINT* point);
// 530 ms.
VEXO_EXPORT UINT GetCaretBlinkTime();

}  // extern "C"
