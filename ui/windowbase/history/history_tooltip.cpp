// vexoHistoryChart::add_tooltip: the main pane's bar tooltip for the cursor bar - one tool over
// the bar's high-low span with its date, name, prices, volume and amount, and one for each
// overlay's bar at the same position, drawn on the main instrument's scale.
#include <cmath>
#include <cstring>
#include <string>

#include "base/mathbase/format.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/history/history_texts.h"

using namespace vexo::history;

namespace {

// Removing the tool id this many times clears every duplicate a previous call left.
constexpr int kToolRemovals = 10;
// A bar whose high equals its low is drawn from this multiple of the price.
constexpr double kFlatBarStretch = 1.002;
// Characters of an overlay's 8-bit name shown in a daily tooltip.
constexpr std::size_t kOverlayNameChars = 19;

// The fields of one bar a tooltip shows, whichever record it came from.
struct TipBar {
  int32_t date;
  int32_t time;  // tenths of a second since midnight; -1 for a daily bar
  int64_t open, high, low, close, volume, amount;
};

TipBar tip_bar(const tagHistoryData& b) {
  return {static_cast<int32_t>(b.date), -1, b.open, b.high, b.low, b.close, b.volume, b.amount};
}

TipBar tip_bar(const tagMinuteDataBase& b) {
  return {b.trade_date, b.time, b.open, b.high, b.low, b.close, b.volume, b.amount};
}

std::u16string widen(const std::string& text) { return vexo::utf8_to_u16(text).value_or(std::u16string()); }

// The tooltip's text: date (and time), the name when given, prices with `instrument`'s decimals,
// volume and amount, each item after " \r\n ".
std::u16string tip_text(const TipBar& bar, const std::u16string* name, const tagStockBaseIndex& instrument) {
  char head[64];
  if (bar.time < 0) {
    std::snprintf(head, sizeof head, " 日期: %d-%d-%d", bar.date / 10000, bar.date % 10000 / 100, bar.date % 100);
  } else {
    std::snprintf(head, sizeof head, " %d-%d-%d %02d:%02d", bar.date / 10000, bar.date % 10000 / 100, bar.date % 100,
                  bar.time / 36000, bar.time / 600 % 60);
  }
  std::u16string text = widen(head);
  if (name != nullptr) text += u" \r\n " + *name;
  text += u" \r\n 开盘: " + price_text(bar.open, instrument);
  text += u" \r\n 最高: " + price_text(bar.high, instrument);
  text += u" \r\n 最低: " + price_text(bar.low, instrument);
  text += u" \r\n 收盘: " + price_text(bar.close, instrument);
  text += u" \r\n 总量: " + count_text(bar.volume);
  text += u" \r\n 总额: " + count_text(bar.amount);
  return text;
}

template <typename Bar>
bool all_zero(const Bar& bar) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&bar);
  for (std::size_t i = 0; i < sizeof bar; ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

}  // namespace

RECT vexoHistoryChart::bar_tool_rect(double high, double low) const {
  const vexoChartBase& main = m_panes[0];
  const double power = price_power();
  const double xd = main.m_marginLeft + main.m_barSpacing + m_cursorIndex * (main.m_barSpacing + main.m_barWidth);
  RECT r{};
  r.left = static_cast<LONG>(std::trunc(xd));
  r.right = r.left + static_cast<LONG>(std::trunc(main.m_barWidth));
  r.top = main.ValueToPixel((high == low ? high * kFlatBarStretch : high) / power, 0, 1);
  r.bottom = main.ValueToPixel(low / power, 0, 1);
  return r;
}

template <typename Bar>
void vexoHistoryChart::add_overlay_tools(const std::map<std::string, Bar*>& overlays, const Bar* main, int32_t c,
                                         std::vector<tagBarTool>& tools) const {
  const bool minute = m_minuteMode != 0;
  for (const auto& [key, bars] : overlays) {
    if (bars == nullptr) continue;
    const Bar& bar = bars[c];
    if (minute ? all_zero(bar) : tip_bar(bar).date == 0) continue;
    int32_t k = m_firstShown;
    while (k < m_showCount && all_zero(bars[k])) ++k;
    if (k >= m_showCount) continue;
    const double base = static_cast<double>(main[m_firstShown].close);
    const double own = static_cast<double>(bars[k].close);
    // An overlay without a base price has no place on the main scale.
    if (own == 0) continue;
    const auto aligned = [&](double v) { return base + (v - own) * 1.0 / own * base; };
    const TipBar tip = tip_bar(bar);
    const RECT rect = bar_tool_rect(aligned(static_cast<double>(tip.high)), aligned(static_cast<double>(tip.low)));
    const auto entry = m_overlayIndex.find(findInMap(key));
    const tagStockBaseIndex* record = entry != m_overlayIndex.end() ? &entry->second.instrument : nullptr;
    std::u16string name;
    if (record != nullptr) {
      if (minute) {
        name = record->wide_name();
      } else {
        const std::string narrow(vexo::text_field(record->name));
        name = vexo::gbk_to_u16(narrow.substr(0, kOverlayNameChars)).value_or(std::u16string());
      }
    }
    const tagStockBaseIndex& decimals = minute && record != nullptr ? *record : *m_stock;
    tools.push_back({tip_text(tip, record != nullptr ? &name : nullptr, decimals), rect});
  }
}

std::vector<vexoHistoryChart::tagBarTool> vexoHistoryChart::BarTools(bool* beyond) const {
  std::vector<tagBarTool> tools;
  if (beyond != nullptr) *beyond = false;
  const vexoChartBase& pane = m_panes[0];
  if (m_cursorIndex < 0 || m_firstShown < 0 || pane.m_paneKind != vexoChartBase::kCandlePane) return tools;
  const int32_t c = m_firstShown + m_cursorIndex;
  const double xd = pane.m_marginLeft + pane.m_barSpacing + m_cursorIndex * (pane.m_barSpacing + pane.m_barWidth);
  const double usable = (m_width - pane.m_marginLeft - pane.m_marginRight) - pane.m_barSpacing - pane.m_barWidth / 2;
  // Beyond the usable width, or a cursor bar the shown series does not hold: no tooltip.
  if (usable < xd || c >= m_showCount) {
    if (beyond != nullptr) *beyond = true;
    return tools;
  }
  const std::u16string name = m_stock->wide_name();
  if (m_minuteMode != 0 && m_minShow != nullptr) {
    add_overlay_tools(m_overlayMinShow, m_minShow, c, tools);
    const TipBar bar = tip_bar(m_minShow[c]);
    tools.push_back({tip_text(bar, &name, *m_stock), bar_tool_rect(static_cast<double>(bar.high), static_cast<double>(bar.low))});
  } else if (m_minuteMode == 0 && m_dayShow != nullptr) {
    add_overlay_tools(m_overlayDayShow, m_dayShow, c, tools);
    const TipBar bar = tip_bar(m_dayShow[c]);
    tools.push_back({tip_text(bar, &name, *m_stock), bar_tool_rect(static_cast<double>(bar.high), static_cast<double>(bar.low))});
  }
  return tools;
}

void vexoHistoryChart::add_tooltip() {
  vexoChartBase& pane = m_panes[0];
  if (m_cursorIndex < 0 || m_firstShown < 0 || pane.GetSafeHwnd() == nullptr ||
      pane.m_barToolTip.GetSafeHwnd() == nullptr) {
    return;
  }
  pane.m_barToolTip.Activate(FALSE);
  pane.m_barToolTip.DelTools(&pane, kBarToolId, kToolRemovals);
  bool beyond = false;
  for (const tagBarTool& tool : BarTools(&beyond)) {
    pane.m_barToolTip.AddTool(&pane, tool.text.c_str(), &tool.rect, kBarToolId);
  }
  if (!beyond) pane.m_barToolTip.Activate(TRUE);
}
