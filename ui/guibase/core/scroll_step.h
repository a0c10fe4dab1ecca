// Keys that scroll by wheeling a scroll bar: a list that moves its selection by key turns its bar
// by a number of pixels through the bar's OnMouseWheel, in whole notches of 120 per bar step.
// Shared by the list controls; the bar is not owned.
#pragma once

#include "platform/types.h"
#include "shared/export.h"

class duScroll;

namespace vexo::guibase {

// The wheel delta that turns a bar of `step` pixels per notch by `pixels`: positive scrolls up
// (or left), negative down (or right). A step of 0 or below counts as 1, so it never divides by
// zero, and any non-zero amount turns at least one notch, so a row shorter than the step still
// scrolls into view. 0 pixels give 0. The delta saturates at the largest whole notch count.
VEXO_EXPORT int wheel_delta_for(int pixels, int step);

// Turns `bar` (live; may be null, then nothing happens) by `pixels` as above: OnMouseWheel with
// key state 0, the delta of wheel_delta_for and the key message's lParam as the point (signed
// low and high words). Nothing for 0 pixels.
VEXO_EXPORT void wheel_bar_by(duScroll* bar, int pixels, LPARAM point);

}  // namespace vexo::guibase
