// The 13 signal icons shared by every pane of the process, counted by the live panes of a host of
// application type 1 or 2 and loaded by the first of them from "wskin//signalIcon" (type 1) or
// "fskin//signalIcon" (type 2), relative to the current folder.
//
// Threads: panes are made and destroyed on the UI thread; painting reads the icons there too.
#pragma once

#include "platform/gdi/icon.h"

namespace vexo::chart {

inline constexpr int kSignalIcons = 13;
inline constexpr int kSignalIconSize = 12;

// A pane's share: the first pane of a type 1 or 2 host loads the icons, every later one counts up.
void acquire_signal_icons();
// Gives the share back; the last pane of such a host destroys the icons.
void release_signal_icons();
// Icon 0 .. 12, null when missing or out of range.
HICON signal_icon(int index);

}  // namespace vexo::chart
