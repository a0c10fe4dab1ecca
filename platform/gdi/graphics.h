// The small drawing class that stands in for the GDI+ calls of the system: solid ARGB fills and
// outlines of rectangles, lines with dash styles, and pies, on a DC's bitmap, composed by
// premultiplied source-over (so they write real alpha, unlike the GDI calls of dc.h). Pictures
// are decoded and scaled by image.h; GdiplusStartup and GdiplusShutdown only hand out and take
// back a token.
//
// Geometry follows GDI+: pixel centres lie on whole coordinates, so a 1-pixel line from (0, 0)
// to (4, 0) covers pixels 0 to 4 of row 0, a rectangle outline (x, y, w, h) covers columns x to
// x + w, and a fill (x, y, w, h) covers columns x to x + w - 1. Angles are degrees clockwise on
// the screen from the positive x axis. A Graphics draws through the DC's viewport origin and
// clip, on the thread that uses the DC.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"
#include "shared/export.h"

struct GdiplusStartupInput {
  UINT GdiplusVersion = 1;
  void* DebugEventCallback = nullptr;
  BOOL SuppressBackgroundThread = FALSE;
  BOOL SuppressExternalCodecs = FALSE;
};
struct GdiplusStartupOutput;

extern "C" {

// Sets *token to a non-zero value and returns 0 (Ok); 2 (InvalidParameter) for a null token.
VEXO_EXPORT int GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                               GdiplusStartupOutput* output);
// Takes the token back (nothing else to release).
VEXO_EXPORT void GdiplusShutdown(ULONG_PTR token);

}  // extern "C"

namespace vexo {

using ARGB = uint32_t;  // alpha << 24 | red << 16 | green << 8 | blue, not premultiplied

// Dash styles of draw_line and draw_rectangle; dash and gap lengths are multiples of the pen
// width (dash 3 on 1 off, dot 1 on 1 off, dash-dot 3 1 1 1, dash-dot-dot 3 1 1 1 1 1), with flat
// ends. Any other value draws solid.
enum DashStyle : int { kDashSolid = 0, kDashDash = 1, kDashDot = 2, kDashDashDot = 3, kDashDashDotDot = 4 };

class VEXO_EXPORT Graphics {
 public:
  // Require: dc stays valid while the Graphics is used.
  explicit Graphics(HDC dc) : dc_(dc) {}
  Graphics(const Graphics&) = delete;
  Graphics& operator=(const Graphics&) = delete;

  // Smoothing: off (the default) fills whole pixels, on anti-aliases edges.
  void set_anti_alias(bool on) { anti_alias_ = on; }

  // Each returns false for a bad DC or a size or width that is not positive (nothing drawn).
  bool fill_rectangle(ARGB color, float x, float y, float w, float h);
  bool draw_rectangle(ARGB color, float pen_width, int dash_style, float x, float y, float w, float h);
  bool draw_line(ARGB color, float pen_width, int dash_style, float x1, float y1, float x2, float y2);
  // The pie of the ellipse inside (x, y, w, h) from start_deg sweeping sweep_deg (clockwise
  // when positive).
  bool fill_pie(ARGB color, float x, float y, float w, float h, float start_deg, float sweep_deg);

 private:
  HDC dc_;
  bool anti_alias_ = false;
};

}  // namespace vexo
