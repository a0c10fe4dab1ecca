// The main frame as the trading panels see it: the frame's state (terminal/shell/frame_state.h)
// and two readers of it.
#pragma once

#include "terminal/shell/frame_state.h"

// Whether the frame exists and its screen is locked.
bool PanelFrameLocked();

// _localDate, or the clock's local date while it is 0.
int32_t PanelLocalDate();
