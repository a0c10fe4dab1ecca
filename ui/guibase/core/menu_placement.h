// Where a popup menu window goes on its monitor: the anchor point moved so the window stays on
// the monitor, then, when it would cover the exclusion rectangle (the parent menu's window for a
// sub-menu), the first side of that rectangle where it fits. A pure function of its inputs.
#pragma once

#include "platform/types.h"

// Placement flags.
inline constexpr UINT DU_MENU_PUSH_HORZ = 0x4;       // against the monitor's edge instead of flipping
inline constexpr UINT DU_MENU_LEFT_FIRST = 0x8;      // try left of the exclusion before right of it
inline constexpr UINT DU_MENU_PUSH_VERT = 0x10;      // vertical counterpart of DU_MENU_PUSH_HORZ
inline constexpr UINT DU_MENU_ABOVE_FIRST = 0x20;    // try above the exclusion before below it
inline constexpr UINT DU_MENU_VERT_FIRST = 0x40;     // try above and below before right and left

// The top-left corner of a window of size w x h anchored at (x, y) on the monitor rectangle
// `monitor`, kept off `exclusion` (a screen rectangle, or null):
//   1. beyond the right edge it opens to the left of the anchor (with DU_MENU_PUSH_HORZ, or when
//      that leaves the monitor, it is pushed against the right edge); left of the monitor it
//      moves right by its width (with DU_MENU_PUSH_HORZ, or when that does not fit, to the left
//      edge); the same vertically;
//   2. when the window then meets the exclusion (cut to the monitor), the first of right of it,
//      left of it, below it, above it (in the order the flags give) where the window fits on the
//      monitor without meeting it; none fitting keeps step 1's place.
// Sums are computed in 64 bits and clamped.
POINT PlacePopupMenu(int x, int y, int w, int h, const RECT& monitor, const RECT* exclusion, UINT flags);
