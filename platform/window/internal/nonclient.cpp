// Non-client metrics by style.
#include "platform/window/internal/nonclient.h"

#include "platform/window/window.h"

namespace vexo {

// WS_CAPTION contains the WS_BORDER and WS_DLGFRAME bits, so WS_DLGFRAME is tested first;
// otherwise a captioned window would get the 1-pixel border.
int frame_width(DWORD style, DWORD ex_style) {
  if (style & WS_THICKFRAME) return kSizeFrameWidth;
  if ((style & WS_DLGFRAME) || (ex_style & WS_EX_DLGMODALFRAME)) return kFixedFrameWidth;
  if (style & WS_BORDER) return kBorderWidth;
  return 0;
}

RECT nonclient_insets(DWORD style, DWORD ex_style) {
  int side = frame_width(style, ex_style);
  if (ex_style & WS_EX_CLIENTEDGE) side += kClientEdgeWidth;
  int top = side;
  // Both bits must be set. WS_CAPTION with WS_EX_CLIENTEDGE gives side 3 + 2 = 5 and top 27.
  if ((style & WS_CAPTION) == WS_CAPTION) top += kCaptionHeight;
  return RECT{side, top, side, side};
}

}  // namespace vexo
