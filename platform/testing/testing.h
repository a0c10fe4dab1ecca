// Test support for code that runs on windows, messages and timers: run the calling thread's
// message loop until nothing is left to do, move a virtual clock forward delivering each timer
// at its due time, queue input for a window's thread, set the screen, inject pointer and key
// input as the display would, and read or save what the headless display shows. For tests only;
// the loop functions act on the calling thread's queue (call them from the thread that owns the
// windows concerned); the others may be called from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/display/display.h"
#include "platform/kernel/clock.h"
#include "platform/window/window.h"
#include "shared/export.h"

namespace vexo::testing {

// Dispatches the calling thread's messages (sent, posted, input, due timers) until none is left
// at the current time. A WM_QUIT is put back and ends the run. Returns how many were dispatched.
VEXO_EXPORT int run_until_idle();

// Advances `clock` (which must be the installed clock) by ms in steps: to each due time of the
// calling thread's timers in turn, running the loop until idle at each step, then to the end.
// A 100 ms timer therefore fires 10 times per 1000 ms. Returns how many messages were dispatched.
VEXO_EXPORT int advance_and_run(VirtualClock& clock, uint64_t ms);

// Queues an input message (mouse, keyboard) for the window's thread; it is retrieved after the
// posted messages, as real input is. FALSE for a dead window.
VEXO_EXPORT BOOL queue_input(HWND hwnd, UINT msg, WPARAM w, LPARAM l);

// Makes the screen one monitor of width x height whose work area leaves `taskbar` rows free at
// the bottom, and installs a fresh headless display (nothing shown yet). False for sizes that are
// not positive.
VEXO_EXPORT bool set_screen(int width, int height, int taskbar = 40);

// Pointer input as the display would feed it (platform/user/display_port.h): the pointer first
// moves to (x, y) (screen coordinates) when it is elsewhere, then the event happens there.
enum class Mouse { kMove, kLeftDown, kLeftUp, kRightDown, kRightUp, kMiddleDown, kMiddleUp, kWheel };
VEXO_EXPORT void inject_mouse(Mouse event, int x, int y, int wheel_delta = 0);
// A left click (down and up) at (x, y).
VEXO_EXPORT void inject_click(int x, int y);
// A key going down (typing `text`, which TranslateMessage turns into WM_CHAR) or up.
VEXO_EXPORT void inject_key_down(UINT vk, std::u16string_view text = {});
VEXO_EXPORT void inject_key_up(UINT vk);
// A key press: down, typing `text`, then up.
VEXO_EXPORT void inject_key(UINT vk, std::u16string_view text = {});
// Text typed without keys (an input method): WM_CHAR for each UTF-16 unit.
VEXO_EXPORT void inject_text(std::u16string_view text);
// Lets go of every button and key the input still holds down (a press a test injected without
// its release), where the pointer is: the input's state and a thread's key state outlive a
// test's windows, and the next test's messages would carry the held button. A thread's key state
// follows only the input its windows retrieve, so call it while the windows that took the press
// still stand, then run the loop.
VEXO_EXPORT void release_pressed_input();

// Modal dialogs: `hook` is called with each modal dialog's window (DialogBoxParamW and its
// Indirect form, CDialog::DoModal, a MessageBoxW shown as a window) on the dialog's thread once it
// is shown and painted, before its loop runs, so that a test can type into it (inject_*), click
// it or end it. Input injected there reaches the dialog when its loop runs. An empty function
// removes the hook.
VEXO_EXPORT void set_dialog_hook(std::function<void(HWND dialog)> hook);

// What the installed display shows: a top-level window's picture (see display.h) and the whole
// screen. An empty picture when the display has none.
VEXO_EXPORT display::Picture window_image(HWND hwnd);
VEXO_EXPORT display::Picture screen_image();
// Saves window_image as an RGBA PNG (colours un-premultiplied). False when there is no picture
// or the file cannot be written.
VEXO_EXPORT bool save_window_png(HWND hwnd, std::u16string_view path);
// Saves screen_image as an RGB PNG.
VEXO_EXPORT bool save_screen_png(std::u16string_view path);

// The dialog base units of "MS Shell Dlg" 8 points, measured with the GDI: the width of the 52
// letters rounded as (w / 26 + 1) / 2, and the font's height. Dialog templates are laid out in
// these units.
VEXO_EXPORT SIZE shell_dlg_base_units();

}  // namespace vexo::testing
