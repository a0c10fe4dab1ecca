// The non-client metrics of the window layer: how much of a window's rectangle its frame and
// caption take, by its styles. GetClientRect and the coordinate conversions use them here; the
// window manager (platform/user) draws and hit-tests the frame with the same numbers and reports
// them through GetSystemMetrics and AdjustWindowRectEx. Pure functions, no locks.
#pragma once

#include "platform/types.h"

namespace vexo {

constexpr int kBorderWidth = 1;      // WS_BORDER alone (SM_CXBORDER)
constexpr int kFixedFrameWidth = 3;  // WS_DLGFRAME, WS_CAPTION, WS_EX_DLGMODALFRAME (SM_CXFIXEDFRAME)
constexpr int kSizeFrameWidth = 4;   // WS_THICKFRAME (SM_CXSIZEFRAME)
constexpr int kClientEdgeWidth = 2;  // WS_EX_CLIENTEDGE, inside the frame (SM_CXEDGE)
constexpr int kCaptionHeight = 22;   // WS_CAPTION, below the frame's top edge (SM_CYCAPTION)

// The width of the frame the styles give (its outer line included; no client edge).
int frame_width(DWORD style, DWORD ex_style);

// The widths of the non-client parts on each side: left, top (frame, caption, client edge),
// right, bottom.
RECT nonclient_insets(DWORD style, DWORD ex_style);

}  // namespace vexo
