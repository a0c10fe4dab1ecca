// The label box the charts draw on their axes at the cursor: a rectangle of the module window's
// brush and pen with one line of text centred in it in the cursor label colour (uwpEnv word 54).
// Used by the history chart's price and time boxes and the minute chart's read-outs.
#pragma once

#include <string>

#include "platform/gdi/dc.h"

namespace vexo::chart {

// Draws the box into dc and selects back the brush and pen; leaves the DC's text colour set and
// its background mode transparent.
void draw_cursor_label(HDC dc, HBRUSH brush, HPEN pen, RECT box, const std::u16string& text);

}  // namespace vexo::chart
