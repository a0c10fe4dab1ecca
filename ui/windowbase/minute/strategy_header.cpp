// vexoStrategyChart: the header texts above the plot of pane 0 and the time text of the
// cross-hair row.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "platform/text/text.h"
#include "platform/gdi/font.h"
#include "platform/user/user.h"
#include "shared/messages.h"
#include "ui/windowbase/minute/strategy_chart.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

// "%02d-%02d-%02d" of a date (year, month, day).
std::u16string date_text(int32_t date) {
  // Packed YYYYMMDD is split by division: 20240105 gives "2024-01-05". %02d is a minimum width, so
  // the year keeps all its digits, and date 0 gives "00-00-00".
  WCHAR text[32];
  vexo::swprintf(text, 32, u"%02d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
  return text;
}

// The time of a row by its kind: minute "%02d:%02d", tick "%02d:%02d:%02d.%1d00", else empty.
std::u16string time_text(const tagStrategyInfo& row) {
  WCHAR text[32] = {};
  // The time is HHMMSS plus a tenths digit, with no leading zero: 935127 divides into 9, 35, 12
  // and 7, giving "09:35" for a minute row and "09:35:12.700" for a tick.
  const int32_t t = row.time;
  if (row.kind == 1) {
    vexo::swprintf(text, 32, u"%02d:%02d", t / 100000, t / 1000 % 100);
  } else if (row.kind == 0) {
    vexo::swprintf(text, 32, u"%02d:%02d:%02d.%1d00", t / 100000, t / 1000 % 100, t / 10 % 100, t % 10);
  }
  return text;
}

}  // namespace

std::u16string vexoStrategyChart::row_date_text(const tagStrategyInfo& row) { return date_text(row.date); }
std::u16string vexoStrategyChart::row_time_text(const tagStrategyInfo& row) { return time_text(row); }

std::u16string vexoStrategyChart::FormatDecimals(double value, int decimals) {
  WCHAR text[400];
  if (decimals == 0) {
    // Casting a double outside the int range is undefined, and clamp passes NaN through, so both
    // are settled before the cast. The cast truncates: 12.9 gives "12".
    const double v = std::isnan(value) ? 0.0 : std::clamp(value, -2147483648.0, 2147483647.0);
    vexo::swprintf(text, 400, u"%d", static_cast<int>(v));
    return text;
  }
  // Prints ten decimals and cuts the text, so digits are dropped, not rounded: 12.3456 with 2
  // decimals gives "12.34". Counts outside 0 to 9 keep all ten, and text without a point, such as
  // infinity, stays whole. The buffer holds even the largest double, with its 309 integer digits.
  vexo::swprintf(text, 400, u"%.10f", value);
  std::u16string out = text;
  const size_t point = out.find(u'.');
  if (decimals >= 1 && decimals <= 9 && point != std::u16string::npos) out.resize(point + 1 + decimals);
  return out;
}

std::vector<std::pair<std::u16string, COLORREF>> vexoStrategyChart::HeaderTexts(const tagStrategyInfo& row) const {
  std::vector<std::pair<std::u16string, COLORREF>> out;
  const COLORREF text = uwpEnv.color(0);
  std::u16string when = date_text(row.date) + u" " + time_text(row);
  out.emplace_back(u"当前时间:" + when, text);
  if (m_fundPane >= 0 && m_fundPane < strategy::kPanes) {
    WCHAR fund[64];
    vexo::swprintf(fund, 64, u"账户资金:%.02f", +row.fund);
    out.emplace_back(fund, m_fundColor);
  }
  static const char16_t* const kCandle[] = {u"高：", u"开：", u"低：", u"收："};
  for (int v = 0; v < m_propCount; ++v) {
    const tagStrategyValueProp& prop = m_props[v];
    const int index = value_index(v);
    if (index < 0) continue;
    // Style 3 reads four consecutive values from index in the order of kCandle (high, open, low,
    // close), style 4 reads two (high, low), and other styles read one under the property's own
    // name.
    if (prop.style == 3) {
      for (int g = 0; g < 4; ++g) out.emplace_back(kCandle[g] + FormatDecimals(row.values[index + g], prop.decimals), +prop.colour);
    } else if (prop.style == 4) {
      out.emplace_back(u"高：" + FormatDecimals(row.values[index], prop.decimals), +prop.colour);
      out.emplace_back(u"低：" + FormatDecimals(row.values[index + 1], prop.decimals), +prop.colour);
    } else {
      // The name field may be full with no terminator; the extra zero byte ends it.
      char name[sizeof prop.name + 1] = {};
      std::memcpy(name, prop.name, sizeof prop.name);
      const std::u16string wide = vexo::gbk_to_u16(name, vexo::OnInvalid::replace).value_or(u"");
      out.emplace_back(wide + u":" + FormatDecimals(row.values[index], prop.decimals), +prop.colour);
    }
  }
  return out;
}

void vexoStrategyChart::draw_header(HDC dc, vexoChartBase* pane, bool arbitra) {
  // cross_row() gives -1 without a store or without rows, so m_store is not null past the check
  // below.
  const int32_t at = cross_row();
  if (!dc || !pane || at < 0) return;
  const tagStrategyInfo row = m_store->at(at);
  SetBkMode(dc, TRANSPARENT);
  int x = pane->m_marginLeft;
  std::vector<std::pair<std::u16string, COLORREF>> texts = HeaderTexts(row);
  if (arbitra) {
    for (auto& text : ArbitraTexts(row)) texts.push_back(std::move(text));
  }
  for (const auto& [text, colour] : texts) {
    SetTextColor(dc, colour);
    TextOutW(dc, x, 1, text.c_str(), static_cast<int>(text.size()));
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    x += size.cx + 6;
  }
  // Each header draw also posts a heap copy of the row to the host; once the post succeeds, the
  // receiver owns it.
  auto* copy = new (std::nothrow) tagStrategyInfo(row);
  // Without a host window, or when the post fails, nobody would free the copy.
  if (copy && (!m_notifyHwnd || !PostMessageW(m_notifyHwnd, WM_VEXO_STRATEGY_ROW, 1, reinterpret_cast<LPARAM>(copy)))) {
    delete copy;
  }
}

// Returns 0 without a cross-hair. A result of 1 can still leave text untouched, when there are no
// rows. The caller's buffer must hold the value and its terminator, 13 characters for a tick time.
int vexoStrategyChart::GetTimeFromIndex(WCHAR* text) {
  if (m_crossOffset < 0) return 0;
  const int32_t rows = m_store ? m_store->Length() : 0;
  if (rows < 1 || !text) return 1;
  int32_t at = m_firstShown + m_crossOffset;
  // A cross-hair in the empty space past the last row reads the last row.
  if (at >= rows || at < 0) at = rows - 1;
  const tagStrategyInfo row = m_store->at(at);
  const std::u16string value = row.kind == 2 ? date_text(row.date) : time_text(row);
  std::copy(value.begin(), value.end(), text);
  text[value.size()] = 0;
  return 1;
}
