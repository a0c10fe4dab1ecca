// The screen effects that put a menu or a menu item on the screen: a picture of the rectangle's
// size is revealed step by step on the destination, sleeping on the platform clock between steps,
// and always ends as a plain copy of the whole picture.
#pragma once

#include "platform/gdi/dc.h"

namespace vexo::windowbase {

// Effect numbers: 0 (and 13 … 99, above 100) plain copy; 1 slide down; 2 slide right; 3, 4 open
// from the middle (rows, columns); 5, 6 bands (rows, columns); 7 grow from the top-left corner;
// 8 slide in diagonally; 9, 10 stretch (rows, columns); 11 random pixels; 12 cross-fade; 100 one
// of these chosen at random.
//
// Copies `source` (its pixels from (0, 0), of the rectangle's size) into `rect` of `destination`
// with `effect` in `steps` steps, sleeping duration / steps ms after each (duration / steps / 3
// for the cross-fade; no sleeping for random pixels). With an empty rectangle or no steps only the
// final copy is made.
void menu_effect(const RECT& rect, HDC destination, HDC source, int effect, int steps, int duration);

}  // namespace vexo::windowbase
