// The trading panels' side of the main frame's window (terminal/shell/frame_parts.h): the list
// views, the dialogs, the keyboard wizard, the calendar popup, the list refills and the order
// section's elements, for one frame.
//
// Ownership: MakeFrameParts gives the frame its parts object; the frame owns it. The keyboard
// wizard and the lock dialog are kept by the parts for the frame's life.
// Threads: the frame's (UI) thread only.
#pragma once

#include <memory>

#include "platform/types.h"
#include "terminal/shell/frame_parts.h"

class duWindowManager;

// The parts of a frame whose windows attach to `style` (null: the application's skin).
std::unique_ptr<FrameParts> MakeFrameParts(duWindowManager* style);

// What makes the quote detail panel "RightWnd" (a visible child of `parent` with id `id` that
// notifies its parent): set once at start by whoever builds the panel; null makes none.
void SetDetailPanelFactory(HWND (*factory)(HWND parent, UINT id));
