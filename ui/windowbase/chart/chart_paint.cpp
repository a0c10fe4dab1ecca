// vexoChartBase::DrawPane: the layers of a pane's picture, built in a memory bitmap that stays
// alive after the paint (the charts draw their cross-hair on it) and copied to the target in one
// transfer.
#include <algorithm>

#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "shared/messages.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"
#include "ui/windowbase/chart/internal/series_draw.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/library_start.h"

using vexo::chart::PaneGeometry;

namespace {

void fill(HDC dc, int l, int t, int r, int b, COLORREF color) {
  const RECT rect{l, t, r, b};
  vexoFillSolidRect(dc, &rect, color);
}

// The corners are stored as SetSelectRect received them, in any order, so they are sorted here
// into left, top, right and bottom.
void draw_select_rect(const vexoChartBase& pane, HDC dc) {
  vexo::chart::PenScope pen(dc, pane.m_selectPen);
  vexo::chart::outline(dc, std::min(pane.m_selectFrom.x, pane.m_selectTo.x), std::min(pane.m_selectFrom.y, pane.m_selectTo.y),
                       std::max(pane.m_selectFrom.x, pane.m_selectTo.x), std::max(pane.m_selectFrom.y, pane.m_selectTo.y));
}

// Only drawn candlesticks of an overlay can be picked: the regions that overlay slots from `from`
// on kept from an earlier paint go.
void drop_overlay_regions(vexoChartBase& pane, int from) {
  for (int k = std::max(from, 0); k < vexoChartBase::kMaxOverlays; ++k) {
    tagLineSlot& slot = pane.m_overlaySlots[k];
    // The handle is cleared after deletion, so a later paint cannot delete the same region twice.
    if (slot.hitRegion) DeleteObject(slot.hitRegion);
    slot.hitRegion = nullptr;
  }
}

}  // namespace

void vexoChartBase::DrawPane(HDC target) {
  // The previous paint's bitmap is released before the size check, so a pane shrunk to nothing
  // does not keep an outdated picture.
  release_memory_dc();
  if (m_width < 1 || m_height < 1) return;
  m_memDC = CreateCompatibleDC(target);
  // The bitmap must be compatible with the target: a new memory context holds a 1 by 1 monochrome
  // bitmap, and matching that would lose the colours.
  m_memBitmap = m_memDC ? CreateCompatibleBitmap(target, m_width, m_height) : nullptr;
  if (!m_memBitmap) {
    release_memory_dc();
    return;
  }
  // The replaced objects are kept in members because the bitmap stays selected after this method
  // returns.
  m_oldBitmap = SelectObject(m_memDC, m_memBitmap);
  if (HFONT font = SharedFonts.font(20)) m_oldFont = SelectObject(m_memDC, font);

  SetBkMode(m_memDC, TRANSPARENT);
  m_clientRect = {0, 0, m_width, m_height};
  fill(m_memDC, 0, 0, m_width, m_height, m_bkColor);
  const PaneGeometry g(*this);
  const int split = g.split;
  fill(m_memDC, m_marginLeft, m_marginTop, m_marginLeft + split, g.bottom - 1, m_splitColor);
  fill(m_memDC, m_marginLeft + split, m_marginTop, g.right - 1, g.bottom - 1, m_plotColor);
  // SendMessage returns only once the owner has handled it, so what the owner draws here lies
  // above the backgrounds and beneath the axes and series.
  if (m_ownerWnd) ::SendMessageW(m_ownerWnd, WM_VEXO_CHILD_PAINT_BEGIN, reinterpret_cast<WPARAM>(m_hWnd),
                                 reinterpret_cast<LPARAM>(m_memDC));

  // Must precede the series: draw_price_series draws close lines from the value arrays filled
  // here.
  if (m_paneKind == kCloseLinePane) vexo::chart::fill_close_lines(*this);
  DrawAxes(m_memDC);
  const int overlays = std::clamp(m_overlayCount, 0, kMaxOverlays);
  // A candle pane with 2 overlays drops the regions from slot 2 on; other pane kinds drop them
  // all.
  drop_overlay_regions(*this, m_paneKind == kCandlePane ? overlays : 0);
  // Overlays are drawn before the main instrument (-1), so the main series stays on top where they
  // cross.
  for (int k = 0; k < overlays; ++k) vexo::chart::draw_price_series(*this, m_memDC, k);
  if (m_paneKind == kCandlePane || m_paneKind == kOhlcPane || m_paneKind == kCloseLinePane) {
    vexo::chart::draw_price_series(*this, m_memDC, -1);
    vexo::chart::draw_last_close_line(*this, m_memDC);
  }
  const int lines = std::clamp(m_lineCount, 0, kMaxLines);
  // draw_value_line returns how many line slots to advance, so one call can cover several; it must
  // return at least 1 or the loop would not end.
  for (int i = 0; i < lines;) i += vexo::chart::draw_value_line(*this, m_memDC, i);
  DrawDrawingTools(m_memDC);
  if (m_showSignalPoints) draw_signal_points(m_memDC);
  if (m_showSelectRect) draw_select_rect(*this, m_memDC);
  DrawSignMarks(m_memDC);

  // The owner's last chance to draw over the finished layers before they are copied to the target.
  if (m_ownerWnd) ::SendMessageW(m_ownerWnd, WM_VEXO_CHILD_PAINT_END, reinterpret_cast<WPARAM>(m_hWnd),
                                 reinterpret_cast<LPARAM>(m_memDC));
  BitBlt(target, m_blitX, m_blitY, m_width, m_height, m_memDC, 0, 0, SRCCOPY);
}
