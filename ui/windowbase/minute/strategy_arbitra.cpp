// vexoStrategyChart: the header of the live view, which follows the strategy row under the
// cross-hair with the value each overlaid instrument had at that time, and the formula values of
// an overlaid custom code in the header band of the panes its lines draw in.
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/mathbase/format.h"
#include "platform/gdi/font.h"
#include "platform/text/text.h"
#include "platform/user/user.h"
#include "ui/windowbase/minute/strategy_chart.h"
#include "ui/windowbase/minute/strategy_overlay_nodes.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

constexpr int kFormulaLines = 10;
constexpr int kFormulaTextColor = 2;
constexpr int kFormulaTextGap = 6;

// Runs visit(node) for each node the headers read, in key order: the nodes handed to the chart,
// else those of the chart's data feed (under the feed's lock).
void visit_overlay_nodes(vexoStrategyChart& chart, const std::function<void(const strategy::OverlayNode&)>& visit) {
  if (chart.m_overlayNodes) {
    chart.m_overlayNodes->Visit(visit);
    return;
  }
  strategy::FeedOverlayNodes<StrategyDataFeed> view(chart.m_feed);
  view.Visit(visit);
}

}  // namespace

std::vector<std::pair<std::u16string, COLORREF>> vexoStrategyChart::ArbitraTexts(const tagStrategyInfo& row) {
  std::vector<std::pair<std::u16string, COLORREF>> out;
  const int32_t frequency = m_frequency;
  const int64_t target = strategy::overlay_key(row.date, row.time, frequency);
  int k = 0;
  visit_overlay_nodes(*this, [&](const strategy::OverlayNode& node) {
    // Each instrument keeps its colour whether or not it has a value to show.
    const COLORREF colour = strategy::line_color(k++);
    const tagStockBaseIndex& item = node.Item();
    const std::u16string name = item.wide_name();
    if (item.custom) {
      const int32_t count = node.FormulaCount();
      if (count <= 0) return;
      m_overlayPos = strategy::AlignOverlay(count, m_overlayPos, target, [&](int32_t i) {
        const tagCustomFormulaValue v = node.FormulaAt(i);
        return strategy::overlay_key(v.nDate, v.nTime, frequency);
      });
      const tagCustomFormulaValue v = node.FormulaAt(m_overlayPos);
      out.emplace_back(vexo::format(u"   %s:  %d  %d ", name.c_str(), +v.nDate, +v.nTime), colour);
      return;
    }
    const int32_t count = node.OverlayCount();
    if (count <= 0) return;
    m_overlayPos = strategy::AlignOverlay(count, m_overlayPos, target, [&](int32_t i) {
      const strategy::OverlayPoint p = node.OverlayAt(i);
      return strategy::overlay_key(p.date, p.time, frequency);
    });
    const strategy::OverlayPoint p = node.OverlayAt(m_overlayPos);
    WCHAR price[64] = {};
    FormatPrice(price, 64, p.price, &item);
    out.emplace_back(vexo::format(u"   %s:  %d  %d  %s", name.c_str(), p.date, p.time, price), colour);
  });
  return out;
}

std::vector<std::u16string> vexoStrategyChart::FormulaValueTexts(int paneIndex) {
  std::vector<std::u16string> out;
  bool seen = false, have = false;
  tagCustomFormulaValue point{};
  visit_overlay_nodes(*this, [&](const strategy::OverlayNode& node) {
    if (seen || !node.Item().custom) return;
    seen = true;  // the first custom code only
    if (m_overlayPos >= 0 && m_overlayPos < node.FormulaCount()) {
      point = node.FormulaAt(m_overlayPos);
      have = true;
    }
  });
  if (!have) return out;
  for (int i = 0; i < kFormulaLines; ++i) {
    if (m_formulaName[i][0] == 0 || m_formulaPane[i] != paneIndex) continue;
    // A formula that cannot be computed at that point shows its label alone.
    if (std::bit_cast<uint64_t>(point.dValue[i]) == vexo::kInvalidBits) {
      out.push_back(vexo::format(u"data%d: ", i));
    } else {
      out.push_back(vexo::format(u"data%d: %.2f", i, point.dValue[i]));
    }
  }
  return out;
}

void vexoStrategyChart::draw_formula_values(HDC dc, vexoChartBase* pane, int paneIndex) {
  if (!dc || !pane) return;
  const std::vector<std::u16string> texts = FormulaValueTexts(paneIndex);
  if (texts.empty()) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, uwpEnv.color(kFormulaTextColor));
  int x = pane->m_marginLeft + 1;
  for (const std::u16string& text : texts) {
    TextOutW(dc, x, pane->m_marginTop + 1, text.c_str(), static_cast<int>(text.size()));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    x += size.cx + kFormulaTextGap;
  }
}

long vexoStrategyChart::DrawArbitraInfo(HDC dc) {
  if (m_initialMoney == 0.0) return 0;
  if (!dc) return 1;
  vexoChartBase* pane = &m_panes[0];
  draw_price_boxes(dc, pane, m_cursorPoints[0], 0);
  draw_header(dc, pane, true);
  return 1;
}
