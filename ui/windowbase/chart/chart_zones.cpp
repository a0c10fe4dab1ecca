// Draw type 24: per bar a vertical segment, a stroke back to an earlier bar and a translucent zone
// box, from the chart's zone records.
#include <algorithm>
#include <cstring>

#include "ui/windowbase/chart/internal/pane_geometry.h"
#include "ui/windowbase/chart/internal/series_draw.h"

namespace vexo::chart {
namespace {

constexpr COLORREF kSegmentColor = 0xD2D2D2;
constexpr COLORREF kStrokeColor = 0x6464C8;
constexpr COLORREF kZoneEdgeColor = 0x969696;
constexpr COLORREF kZoneColor = 0xC8C8C8;
constexpr BYTE kZoneAlpha = 63;

bool empty(const tagZoneRecord& record) {
  static const tagZoneRecord kZero{};
  return std::memcmp(&record, &kZero, sizeof record) == 0;
}

// Blends kZoneColor with constant alpha over (l, t, r, b) through a temporary DC and bitmap.
void blend_box(HDC dc, int l, int t, int r, int b) {
  const int w = r - l;
  const int h = b - t;
  if (w <= 0 || h <= 0) return;
  HDC box = CreateCompatibleDC(dc);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
  if (box && bitmap) {
    HGDIOBJ old = SelectObject(box, bitmap);
    const RECT all{0, 0, w, h};
    HBRUSH brush = CreateSolidBrush(kZoneColor);
    FillRect(box, &all, brush);
    DeleteObject(brush);
    AlphaBlend(dc, l, t, w, h, box, 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, kZoneAlpha, 0});
    SelectObject(box, old);
  }
  if (bitmap) DeleteObject(bitmap);
  if (box) DeleteDC(box);
}

}  // namespace

void draw_zones(vexoChartBase& pane, HDC dc) {
  const tagZoneRecord* records = pane.m_zoneRecords;
  if (!records) return;
  const PaneGeometry g(pane);
  const int n = std::max(0, pane._numData);
  auto y = [&](double v) { return pane.ValueToPixel(v, 0, 1); };
  HPEN segmentPen = CreatePen(PS_SOLID, 1, kSegmentColor);
  HPEN strokePen = CreatePen(PS_SOLID, 1, kStrokeColor);
  HPEN zonePen = CreatePen(PS_SOLID, 1, kZoneEdgeColor);
  double zoneEdge = -1e300;  // right edge of the last zone drawn in this paint
  for (int i = 0; i < n; ++i) {
    const tagZoneRecord& r = records[i];
    if (empty(r)) continue;
    const double x = g.centre(i);
    if (!(i + 1 < n && (records[i + 1].strokeFlags & 1))) {
      PenScope pen(dc, segmentPen);
      line(dc, to_pixel(x), y(r.segmentFrom), to_pixel(x), y(r.segmentTo));
    }
    int64_t far = r.strokeFar;
    const int64_t nearBack = r.strokeNear;
    if ((r.strokeFlags & 2) && far - nearBack >= 1 && nearBack >= 0 && nearBack < i) {
      double farValue = r.strokeFarValue;
      if (far > i) {
        // The stroke starts before bar 0: cut it there along its slope.
        const double slope = (r.strokeNearValue - r.strokeFarValue) / static_cast<double>(far - nearBack);
        farValue = r.strokeNearValue - (i - nearBack) * slope;
        far = i;
      }
      PenScope pen(dc, strokePen);
      line(dc, to_pixel(x - far * g.step), y(farValue), to_pixel(x - nearBack * g.step), y(r.strokeNearValue));
    }
    const int32_t zoneBack = r.zoneBack;  // a copy: the packed field has no alignment for std::min
    if ((r.zoneFlags & 1) && zoneBack > 0) {
      const int back = std::min(zoneBack, i);
      const double left = std::max(x - back * g.step, zoneEdge);
      const int yTop = y(r.zoneTop);
      const int yBottom = y(r.zoneBottom);
      {
        PenScope pen(dc, zonePen);
        line(dc, to_pixel(left), yTop, to_pixel(x), yTop);
        line(dc, to_pixel(left), yBottom, to_pixel(x), yBottom);
      }
      blend_box(dc, to_pixel(left), std::min(yTop, yBottom), to_pixel(x), std::max(yTop, yBottom));
      zoneEdge = x;
    }
  }
  DeleteObject(segmentPen);
  DeleteObject(strokePen);
  DeleteObject(zonePen);
}

}  // namespace vexo::chart
