// vexoChartBase::DrawAxes: grid, time labels, price labels, last-value tags and the frame.
#include <algorithm>
#include <cstdio>
#include <string>

#include "base/calculation/vexo_calc_primitives.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"
#include "ui/windowbase/chart/internal/series_draw.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/uwp_env.h"

using vexo::chart::PaneGeometry;
using vexo::chart::PenScope;
using vexo::chart::to_pixel;

namespace {

constexpr COLORREF kTagTextColor = 0x70CFF9;

// Whether the grid and the time labels stand at bar slots rather than proportional positions.
bool slot_positions(const vexoChartBase& pane) {
  if (pane.m_slotMode) return true;
  const int lines = std::clamp(pane.m_lineCount, 0, vexoChartBase::kMaxLines);
  for (int i = 0; i < lines; ++i) {
    if (pane.m_drawTypes[i] == 4 || pane.m_drawTypes[i] == 5) return true;
  }
  return false;
}

// x of index n: the slot centre C(n - 1), or W * n / N proportionally.
int index_x(const PaneGeometry& g, bool slots, int n) {
  if (slots) return to_pixel(g.centre(n - 1));
  return vexo::chart::clamp_int(g.left + vexo::chart::scaled(g.width, n, g.positions));
}

void draw_vertical_grid(const vexoChartBase& pane, HDC dc, const PaneGeometry& g, bool slots) {
  if (!pane.m_gridByIndex) {
    if (pane.m_vGridCount <= 0) return;
    const int x0 = g.left + g.split + 1;
    {
      PenScope frame(dc, pane.m_framePen);
      vexo::chart::line(dc, x0, pane.m_marginTop, x0, g.bottom - 1);
    }
    const int rest = g.width - g.split;
    for (int j = 1; j <= pane.m_vGridCount; ++j) {
      const int x = vexo::chart::clamp_int(x0 + vexo::chart::scaled(rest, j, pane.m_vGridCount + 1LL));
      vexo::chart::line(dc, x, pane.m_marginTop, x, g.bottom - 1);
    }
    return;
  }
  const int solid = std::clamp(pane.m_solidGridCount, 0, vexoChartBase::kGridIndexSlots);
  for (int j = 0; j < solid; ++j) {
    const int x = vexo::chart::clamp_int(g.left + vexo::chart::scaled(g.width, pane.m_gridIndex[j], g.positions));
    PenScope frame(dc, pane.m_framePen);
    vexo::chart::line(dc, x, pane.m_marginTop + 1, x, g.bottom - 1);
  }
  for (int j = solid; j < vexoChartBase::kGridIndexSlots && pane.m_gridIndex[j] != 0; ++j) {
    const int x = index_x(g, slots, pane.m_gridIndex[j]);
    vexo::chart::line(dc, x, pane.m_marginTop + 1, x, g.bottom - 1);
  }
}

void draw_horizontal_grid(const vexoChartBase& pane, HDC dc, const PaneGeometry& g) {
  if (pane.m_hGridCount <= 0) return;
  const int64_t step = g.height / (static_cast<int64_t>(pane.m_hGridCount) + 1);
  const int middle = static_cast<int>((static_cast<int64_t>(pane.m_hGridCount) + 1) / 2);
  for (int j = 1; j <= pane.m_hGridCount; ++j) {
    const int y = vexo::chart::clamp_int(g.top + j * step);
    PenScope bold(dc, pane.m_midLineBold && j == middle ? pane.m_midLinePen : nullptr);
    vexo::chart::line(dc, g.left, y, g.right - 1, y);
  }
}

size_t text_length(const char16_t* text, size_t capacity) {
  size_t n = 0;
  while (n < capacity && text[n]) ++n;
  return n;
}

// Where a label's text stands across its box: centred or from the left, cut at the box's edges
// as DrawTextW cuts it.
struct TextSpan {
  int left;
  int right;
};

TextSpan text_span(HDC dc, const char16_t* text, int length, const RECT& box, UINT align) {
  SIZE size{};
  GetTextExtentPoint32W(dc, text, length, &size);
  const int left = align == DT_LEFT ? box.left : (box.left + box.right - size.cx) / 2;
  return {std::max(left, static_cast<int>(box.left)), std::min(left + size.cx, static_cast<int>(box.right))};
}

// Horizontal labels closer than this to the last one drawn are left out, so no two texts run
// into each other where slots crowd (the call auction's minutes before the open).
constexpr int kLabelGap = 4;

void draw_time_labels(const vexoChartBase& pane, HDC dc, const PaneGeometry& g, bool slots) {
  const int count = std::clamp(pane.m_timeLabelCount, 0, vexoChartBase::kTimeLabelSlots);
  HGDIOBJ oldFont = nullptr;
  if (HFONT font = pane.m_verticalTimeLabels ? pane.m_fontVertical : SharedFonts.font(18)) {
    oldFont = SelectObject(dc, font);
  }
  bool drawn = false;
  TextSpan last{0, 0};
  for (int i = 0; i < count; ++i) {
    const tagTimeLabel& label = pane.m_timeLabels[i];
    const int length = static_cast<int>(text_length(label.text, std::size(label.text)));
    const int x = index_x(g, slots, label.index);
    SetTextColor(dc, label.color);
    if (pane.m_verticalTimeLabels) {
      TextOutW(dc, slots ? x + 8 : x, g.bottom + 2, label.text, length);
      continue;
    }
    RECT box{x - 30, slots ? g.bottom + 2 : g.bottom, length > 9 ? x + 40 : x + 30, pane.m_height};
    UINT align = DT_CENTER;
    if (pane.m_marginBottom >= 61) {
      box.left += 20;
      box.right -= 20;
    } else if (pane.m_clipTimeLabels) {
      if (box.left < 0) {
        box.right += 2 - box.left;
        box.left = 2;
        align = DT_LEFT;
      } else if (box.right > g.right) {
        box.left -= box.right - (pane.m_width - 2);
        box.right = pane.m_width - 2;
        align = DT_LEFT;
      }
    }
    const TextSpan span = text_span(dc, label.text, length, box, align);
    if (drawn && span.left < last.right + kLabelGap && span.right > last.left - kLabelGap) continue;
    DrawTextW(dc, label.text, length, &box, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    drawn = true;
    last = span;
  }
  if (oldFont) SelectObject(dc, oldFont);
}

void draw_price_label(const vexoChartBase& pane, HDC dc, const tagPriceLabel& label, int top, COLORREF color) {
  SetTextColor(dc, color);
  const UINT format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX;
  const int left = static_cast<int>(text_length(label.left, std::size(label.left)));
  if (pane.m_marginLeft > 10 && left > 0) {
    RECT box{2, top, pane.m_marginLeft - 3, top + 14};
    DrawTextW(dc, label.left, left, &box, format | DT_RIGHT);
  }
  const int right = static_cast<int>(text_length(label.right, std::size(label.right)));
  if (pane.m_marginRight > 10 && right > 0) {
    RECT box{pane.m_width - pane.m_marginRight + 3, top, pane.m_width - 3, top + 14};
    DrawTextW(dc, label.right, right, &box, format | DT_LEFT);
  }
}

void draw_price_labels(const vexoChartBase& pane, HDC dc, const PaneGeometry& g) {
  HGDIOBJ oldFont = nullptr;
  if (HFONT font = SharedFonts.font(18)) oldFont = SelectObject(dc, font);
  const int count = std::min(pane.m_priceLabelCount, vexoChartBase::kPriceLabelSlots);
  if (pane.m_priceLabelCount < 1 && pane.m_priceLabelRows >= 1) {
    const int rows = std::min(pane.m_priceLabelRows, vexoChartBase::kPriceLabelSlots);
    for (int j = 0; j < rows; ++j) {
      // One row stands at the plot top; more rows spread down to the plot bottom.
      const int top = j == pane.m_priceLabelRows - 1 && j > 0
                          ? g.bottom - 13
                          : vexo::chart::clamp_int(g.top + vexo::chart::scaled(g.height - 2, j, pane.m_priceLabelRows - 1LL) - 9);
      draw_price_label(pane, dc, pane.m_priceLabels[j], top, pane.m_priceLabels[j].color);
    }
  } else if (count >= 1 && pane.m_minValue != pane.m_maxValue) {
    for (int j = 0; j < count; ++j) {
      const tagPriceLabel& label = pane.m_priceLabels[j];
      if (!(label.value >= pane.m_minValue && label.value <= pane.m_maxValue)) continue;
      const int y = pane.ValueToPixel(label.value, 0, 1);
      const int top = j == 0 ? y : j == pane.m_priceLabelCount - 1 ? y - 12 : y - 7;
      draw_price_label(pane, dc, label, top, label.color);
    }
  } else if (count >= 1 && pane._numData > 0) {
    const int top = (pane.m_height - pane.m_marginTop - pane.m_marginBottom) / 2 - 12;
    draw_price_label(pane, dc, pane.m_priceLabels[0], top, uwpEnv.chartTextColor);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

// The tag of a last value: a box in the right margin at the value's y with `shown` written in it
// by the pane's decimals; nothing for a negative value.
void draw_tag(const vexoChartBase& pane, HDC dc, double value, double shown) {
  if (!(shown >= 0)) return;
  char text[64];
  switch (pane.m_priceDecimals) {
    case 0: std::snprintf(text, sizeof text, "%d", to_pixel(shown)); break;
    case 1: std::snprintf(text, sizeof text, "%.1f", shown); break;
    case 3: std::snprintf(text, sizeof text, "%.3f", shown); break;
    default: std::snprintf(text, sizeof text, "%.2f", shown); break;
  }
  const std::u16string wide(text, text + std::char_traits<char>::length(text));
  const int y = pane.ValueToPixel(value, 0, 1);
  PenScope pen(dc, pane.m_tagPen);
  HGDIOBJ oldBrush = pane.m_tagBrush ? SelectObject(dc, pane.m_tagBrush) : nullptr;
  Rectangle(dc, pane.m_width - pane.m_marginRight, y - 10, pane.m_width - 1, y + 10);
  if (oldBrush) SelectObject(dc, oldBrush);
  RECT box{pane.m_width - pane.m_marginRight, y - 10, pane.m_width - 1, y + 10};
  SetTextColor(dc, kTagTextColor);
  DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void draw_tags(vexoChartBase& pane, HDC dc) {
  HGDIOBJ oldFont = nullptr;
  if (HFONT font = SharedFonts.font(18)) oldFont = SelectObject(dc, font);
  const int n = vexo::chart::drawable_values(pane);
  const int lines = std::clamp(pane.m_lineCount, 0, vexoChartBase::kMaxLines);
  for (int i = 0; i < lines; ++i) {
    const int type = pane.m_drawTypes[i];
    if ((type != 0 && type != 20) || !pane.m_lineSlots[i].lastMarker || !pane.m_lineValues[i] || n < 1) continue;
    const double last = pane.m_lineValues[i][n - 1];
    // Line values are prices already: the tag shows the value the line is drawn at.
    if (!vexoCalc_invalid(last)) draw_tag(pane, dc, last, last);
  }
  if (pane.m_paneKind == vexoChartBase::kCandlePane || pane.m_paneKind == vexoChartBase::kOhlcPane ||
      pane.m_paneKind == vexoChartBase::kCloseLinePane) {
    const int bars = vexo::chart::series_bars(pane, -1);
    vexo::chart::BarPrices bar;
    if (bars > 0 && vexo::chart::series_bar(pane, -1, bars - 1, &bar)) draw_tag(pane, dc, bar.close, bar.close);
  }
  if (oldFont) SelectObject(dc, oldFont);
}

}  // namespace

void vexoChartBase::DrawAxes(HDC dc) {
  const PaneGeometry g(*this);
  const bool slots = slot_positions(*this);
  if (m_fillLine) {
    if (m_paneKind == kCloseLinePane) {
      if (m_lineCount >= 0 && m_lineCount < kMaxLines) DrawAreaFill(dc, m_lineValues[m_lineCount], 0);
    } else if (m_fillLineIndex >= 0 && m_fillLineIndex < m_lineCount && m_fillLineIndex < kMaxLines) {
      DrawAreaFill(dc, m_lineValues[m_fillLineIndex], 0);
    }
  }
  {
    PenScope grid(dc, m_gridPen);
    draw_vertical_grid(*this, dc, g, slots);
    draw_horizontal_grid(*this, dc, g);
  }
  draw_time_labels(*this, dc, g, slots);
  draw_price_labels(*this, dc, g);
  draw_tags(*this, dc);
  PenScope frame(dc, m_framePen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, m_marginLeft, m_marginTop, g.right - 1, g.bottom);
  SelectObject(dc, oldBrush);
}
