// Test support for code that runs on windows, messages and timers: run the calling thread's
// message loop until nothing is left to do, move a virtual clock forward delivering each timer
// at its due time, and queue input for a window's thread. For tests only; call from the thread
// whose queue is meant (the owner of the windows concerned).
#pragma once

#include <cstdint>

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

}  // namespace vexo::testing
