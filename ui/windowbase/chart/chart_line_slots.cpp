// vexoChartBase: the hit points and hit regions of the value lines and overlays, the selection
// dots of a picked line, and the click and hover tests that pick lines.
#include <algorithm>
#include <new>
#include <vector>

#include "base/calculation/vexo_calc_primitives.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/region.h"
#include "platform/user/input.h"
#include "shared/messages.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/internal/overlay_hits.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"
#include "ui/windowbase/modules/library_start.h"

using vexo::chart::PaneGeometry;
using vexo::chart::to_pixel;

namespace {

tagLineSlot* slot_of(vexoChartBase& pane, int index, bool overlay) {
  if (overlay) return index >= 0 && index < vexoChartBase::kMaxOverlays ? &pane.m_overlaySlots[index] : nullptr;
  return index >= 0 && index < vexoChartBase::kMaxLines ? &pane.m_lineSlots[index] : nullptr;
}

// Makes room for `count` points, keeping none of the old ones; false when there is none.
bool reserve_points(tagLineSlot& slot, int64_t count) {
  if (count <= slot.hitCapacity) return true;
  if (count > INT32_MAX) return false;
  POINT* points = new (std::nothrow) POINT[static_cast<size_t>(count)]();
  if (!points) return false;
  delete[] slot.hitPoints;
  slot.hitPoints = points;
  slot.hitCapacity = static_cast<int32_t>(count);
  return true;
}

void set_cursor(HCURSOR cursor) {
  if (cursor) SetCursor(cursor);
}

// The union of the regions, which it deletes: joined in pairs, so that each joining works on
// regions of about equal size and a line of n bars costs n log n, not n squared, rectangles.
// An empty region when there are none.
HRGN union_of(std::vector<HRGN>& regions) {
  if (regions.empty()) return CreateRectRgn(0, 0, 0, 0);
  for (size_t step = 1; step < regions.size(); step *= 2) {
    for (size_t i = 0; i + step < regions.size(); i += 2 * step) {
      CombineRgn(regions[i], regions[i], regions[i + step], RGN_OR);
      DeleteObject(regions[i + step]);
    }
  }
  return regions[0];
}

// The selection dots of a picked line over its `stored` points: with step = bars / 10, point j
// (j < bars - 11) is dotted when j mod step is 1, or, with `withLast`, when it is the last stored
// point; at most 11 qualify, and a point on the pane's bottom row or below is not drawn.
void draw_selection_dots(const vexoChartBase& pane, HDC dc, const POINT* points, int stored, int bars, bool withLast) {
  if (!dc) return;
  const int step = bars / 10;
  HGDIOBJ oldPen = pane.m_toolPenWide ? SelectObject(dc, pane.m_toolPenWide) : nullptr;
  int dots = 0;
  for (int j = 0; j < bars - 11 && j < stored && dots < 11; ++j) {
    if (!((step != 0 && j % step == 1) || (withLast && j == stored - 1))) continue;
    ++dots;
    if (points[j].y >= pane.m_height - 1) continue;
    vexo::chart::line(dc, points[j].x, points[j].y, points[j].x, points[j].y);
  }
  if (oldPen) SelectObject(dc, oldPen);
}

bool in_region(const tagLineSlot& slot, POINT pt) {
  return slot.hitRegion && slot.shown && PtInRegion(slot.hitRegion, pt.x, pt.y);
}

}  // namespace

int vexoChartBase::AllocLineSlot(int index, bool overlay) {
  tagLineSlot* slot = slot_of(*this, index, overlay);
  if (!slot) return 0;
  delete[] slot->hitPoints;
  slot->hitPoints = nullptr;
  slot->hitCapacity = 0;
  if (m_dataCount <= 0) return 1;
  return reserve_points(*slot, static_cast<int64_t>(m_dataCount) * (overlay ? 2 : 12)) ? 1 : 0;
}

void vexoChartBase::SetLineHitTest(int index, int value, bool overlay) {
  if (tagLineSlot* slot = slot_of(*this, index, overlay)) slot->hitTest = value;
}

void vexoChartBase::ResetLineSlot(int index, bool overlay) {
  if (tagLineSlot* slot = slot_of(*this, index, overlay)) slot->selected = 0;
}

void vexoChartBase::BuildLinePoints(int index, HDC dc, const double* values, int percentMode) {
  tagLineSlot* slot = slot_of(*this, index, false);
  if (!slot || !slot->hitPoints || !values) return;
  if (slot->hitRegion) DeleteObject(slot->hitRegion);
  slot->hitRegion = nullptr;
  const PaneGeometry g(*this);
  const int n = vexo::chart::drawable_values(*this);
  int first = 0;
  while (first < n && vexoCalc_invalid(values[first])) ++first;
  if (first >= n) return;
  const int mode = m_slotMode ? 0 : percentMode;
  auto x_of = [&](int i) {
    if (m_slotMode) return to_pixel(g.centre(i));
    const double divisor = m_dataCount > 1 ? m_dataCount - 1 : 1;
    return to_pixel(m_marginLeft + m_barWidth + (g.width - m_barWidth) * i / divisor);
  };
  // One point a bar from the first valid one: the buffer grows when the bars outnumber it.
  if (!reserve_points(*slot, std::max(2, n - first))) return;
  POINT* points = slot->hitPoints;
  points[0] = POINT{x_of(first), ValueToPixel(values[first], mode, 1)};
  if (first == n - 1) {
    points[1] = POINT{points[0].x + 5, points[0].y + 5};
    slot->hitRegion = MakeHitBand(points[0], points[1]);
    return;
  }
  std::vector<HRGN> bands;
  bands.reserve(static_cast<size_t>(n - first));
  int stored = 1;
  for (int i = first + 1; i < n; ++i, ++stored) {
    points[stored] = POINT{x_of(i), ValueToPixel(values[i], mode, 1)};
    if (HRGN band = MakeHitBand(points[stored - 1], points[stored])) bands.push_back(band);
  }
  slot->hitRegion = union_of(bands);
  if (slot->selected) draw_selection_dots(*this, dc, points, stored, _numData, true);
}

int vexoChartBase::SelectLineAt(POINT pt) {
  const WPARAM self = reinterpret_cast<WPARAM>(m_hWnd);
  int before = -1;
  for (int i = 0; i < kMaxLines; ++i) {
    if (!m_lineSlots[i].hitPoints) continue;
    if (m_lineSlots[i].selected && before < 0) before = i;
    m_lineSlots[i].selected = 0;
  }
  for (int i = 0; i < kMaxLines; ++i) {
    if (!in_region(m_lineSlots[i], pt)) continue;
    m_lineSlots[i].selected = 1;
    set_cursor(SharedCursors.hand);
    if (m_hWnd) Invalidate(FALSE);
    if (i != before) notify(WM_VEXO_PANE_LINE_HOVER, self, i);
    return 1;
  }
  if (before >= 0) notify(WM_VEXO_PANE_LINE_HOVER, self, -1);

  int overlayBefore = -1;
  for (int k = 0; k < kMaxOverlays; ++k) {
    if (m_overlaySlots[k].selected && overlayBefore < 0) overlayBefore = k;
    m_overlaySlots[k].selected = 0;
  }
  for (int k = 0; k < kMaxOverlays; ++k) {
    if (!in_region(m_overlaySlots[k], pt)) continue;
    m_overlaySlots[k].selected = 1;
    set_cursor(SharedCursors.hand);
    if (m_hWnd) Invalidate(FALSE);
    if (k != overlayBefore) notify(WM_VEXO_PANE_LINE2_HOVER, self, k);
    return 1;
  }
  if (overlayBefore >= 0) notify(WM_VEXO_PANE_LINE2_HOVER, self, -1);
  return 0;
}

int vexoChartBase::HoverLineAt(POINT pt) {
  for (const tagLineSlot& slot : m_lineSlots) {
    if (in_region(slot, pt)) {
      set_cursor(SharedCursors.hand);
      return 1;
    }
  }
  for (const tagLineSlot& slot : m_overlaySlots) {
    if (in_region(slot, pt)) {
      set_cursor(SharedCursors.hand);
      return 1;
    }
  }
  set_cursor(SharedCursors.arrow);
  return 0;
}

namespace vexo::chart {

OverlayHits::OverlayHits(vexoChartBase& pane, int slot, int bars)
    : pane_(pane), slot_(slot_of(pane, slot, true)), bars_(bars) {
  if (!slot_) return;
  if (slot_->hitRegion) DeleteObject(slot_->hitRegion);
  slot_->hitRegion = nullptr;
  if (!slot_->hitTest || !slot_->shown || !reserve_points(*slot_, std::max(2, bars))) {
    slot_ = nullptr;
    return;
  }
  bodies_.reserve(static_cast<size_t>(std::max(0, bars)));
}

OverlayHits::~OverlayHits() {
  for (HRGN body : bodies_) DeleteObject(body);
}

void OverlayHits::add(int centre, int yHigh, int yLow, const RECT& body) {
  if (!slot_ || stored_ >= slot_->hitCapacity) return;
  slot_->hitPoints[stored_++] = POINT{centre, static_cast<int>((static_cast<int64_t>(yHigh) + yLow) / 2)};
  if (HRGN region = CreateRectRgn(body.left, body.top, body.right + 1, body.bottom + 1)) bodies_.push_back(region);
}

void OverlayHits::finish(HDC dc) {
  if (!slot_) return;
  slot_->hitRegion = union_of(bodies_);
  bodies_.clear();
  if (slot_->selected) draw_selection_dots(pane_, dc, slot_->hitPoints, stored_, bars_, false);
  slot_ = nullptr;
}

}  // namespace vexo::chart
