// vexoMinuteChart::RefreshChartView: the panes' value lines from the show buffers, the price
// scale around the reference price, the volume scale, and the labels of both.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/mathbase/format.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "ui/windowbase/minute/minute_chart.h"
#include "ui/windowbase/modules/uwp_env.h"

using namespace vexo::minute;

namespace {

// Turns the bars of the show buffers into pane lines, scales and labels in one pass that starts
// again from the buffers on each refresh. The shown instrument comes first and supplies the
// reference price R, the average line and the volume pane; overlays are aligned to its bars and
// later converted to its price scale by percentage change. The order matters: the price scale
// needs the range of every series, overlay values are converted once R is known, and labels are
// made from the finished scale. A result of 1 means the data is not ready, 0 that the call is
// finished.
constexpr int32_t kBarSize = static_cast<int32_t>(sizeof(tagMinuteDataBase));
constexpr int32_t kAuctionEndSeconds = 34259;  // 09:30:59

bool futures_reference(int32_t securityType) { return securityType >= 5 && securityType <= 12; }
bool open_interest_scale(int32_t securityType) { return securityType >= 5 && securityType <= 9; }

// Types 5 to 12 measure their change from pre_settle, the others from ref_price. Scale, overlays
// and percent labels all depend on this choice.
int32_t reference_of(const tagMinuteDataBase& bar, int32_t securityType) {
  return futures_reference(securityType) ? bar.pre_settle : bar.ref_price;
}

// One series of the price pane: its show buffer, its instrument's type and its running range.
struct Series {
  // Borrowed from m_mapShowData, so changes made to bars through it stay in the show buffer after
  // the refresh.
  tagMinuteDataBase* bars;
  int32_t securityType;
  int32_t line;      // price pane line of the series' price
  // high below low marks a range that has seen no price yet. The first widen sets both, so 10, 12
  // and 9 end as high 12 and low 9; without a price high stays 0, which the scale step tests for.
  double high = 0;   // M
  double low = 1;    // m
  int32_t reference = 0;

  void widen(double v) {
    if (high < low) {
      high = low = v;
    } else {
      high = std::max(high, v);
      low = std::min(low, v);
    }
  }
};

// Cuts the text to capacity - 1 characters and always terminates it; capacity must be at least 1.
void set_text(char16_t* out, size_t capacity, const char16_t* text) {
  size_t k = 0;
  for (; text[k] != 0 && k + 1 < capacity; ++k) out[k] = text[k];
  out[k] = 0;
}

void set_ascii(char16_t* out, size_t capacity, const char* text) {
  const size_t n = std::min(std::strlen(text), capacity - 1);
  for (size_t k = 0; k < n; ++k) out[k] = static_cast<char16_t>(text[k]);
  out[n] = 0;
}

}  // namespace

int32_t vexoMinuteChart::RefreshChartView(int32_t reload) {
  if (m_nPendingRequests > 0) return 1;
  const std::string key = KeyOf(*m_pStock);
  // An instrument not seen before gets the entry 0 from operator[] and so counts as not ready. The
  // day dialog does not wait for today's data.
  if (!m_bInDayDialog && m_mapTodayReady[key] == 0) return 1;
  if (m_pStock->list_index == 0xFFFF) return 0;
  SourceToShowData();
  // readPaintConfig finds anchors by searching the show buffer, so it comes after
  // SourceToShowData. Without reload the lines in memory stay and the file is not read.
  if (reload) readPaintConfig();
  if (m_mapShowData.empty()) return 1;
  auto shownBuffer = m_mapShowData.find(key);
  if (shownBuffer == m_mapShowData.end() || !shownBuffer->second) return 1;

  // A market outside the table gets 0 slots, which leads to the empty chart below instead of a
  // read past the table.
  const int32_t perDay = m_nMarket >= 0 && m_nMarket < kMarkets ? _marketMinutesPerDay[m_nMarket] : 0;
  const bool auction = m_nMarket == 0 || m_nMarket == 1;
  const int32_t lastDate = _dataQuote ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(m_nMarket)) : 0;
  int32_t bars;
  if (m_bInDayDialog && lastDate != m_nDayDate) {
    bars = perDay;
  } else {
    const int32_t today = GetNumByMinData(m_pStock);
    const int32_t days = std::max(m_nDays, 1);
    // With several days, markets 0 and 1 drop the 11 auction slots of each day. If perDay were
    // 250, 3 days with 100 bars today would give 2 * 239 + 89 = 567; max keeps today's share from
    // going negative during the auction.
    bars = days == 1 ? today
                     : auction ? (days - 1) * (perDay - kAuctionSlots) + std::max(today - kAuctionSlots, 0)
                               : (days - 1) * perDay + today;
  }

  // Series: the shown instrument, then each overlay aligned to it.
  std::vector<Series> series;
  series.push_back({shownBuffer->second, m_nSecType, 1});
  for (const tagOverlayEntry& entry : m_vecOverlay) {
    const std::string overlayKey(entry.key, strnlen(entry.key, sizeof entry.key));
    // A reference into the map, so a buffer allocated here is stored at once. It starts with all
    // bytes 0xFF, which reads as a close of -1, and the overlay joins the chart on a later
    // refresh.
    tagMinuteDataBase*& buffer = m_mapShowData[overlayKey];
    if (!buffer) {
      buffer = reinterpret_cast<tagMinuteDataBase*>(vexo_memory_malloc(kShowSlots * kBarSize, nullptr));
      if (buffer) std::memset(buffer, 0xFF, static_cast<size_t>(kShowSlots) * kBarSize);
      continue;
    }
    // Alignment goes through a temporary block because the overlay's own buffer is its input; the
    // result is copied back and the block released. If the allocation fails, the overlay is left
    // out of this refresh.
    auto* aligned = reinterpret_cast<tagMinuteDataBase*>(vexo_memory_malloc(kShowSlots * kBarSize, nullptr));
    if (!aligned) continue;
    AlignOverlayShowData_min(shownBuffer->second, buffer, aligned, std::min(std::max(m_nDays, 1) * kDaySlots, kShowSlots));
    if (futures_reference(m_nSecType) && (entry.stock.market() == 0 || entry.stock.market() == 1)) {
      for (int32_t i = 0; i < bars && i < kShowSlots; ++i) {
        // Under a shown instrument of type 5 to 12, a market 0 or 1 overlay loses its closes
        // before 09:30:59. A close of 0 does not widen the range and is not converted to the shown
        // scale.
        if (aligned[i].time < kAuctionEndSeconds) aligned[i].close = 0;
      }
    }
    std::memcpy(buffer, aligned, static_cast<size_t>(kShowSlots) * kBarSize);
    void* block = aligned;
    vexo_memory_release(block);
    series.push_back({buffer, entry.stock.security_type(), static_cast<int32_t>(series.size()) + 2});
  }

  int32_t n;
  if (m_bInDayDialog) {
    n = perDay;
  } else {
    // n counts the slots of the full time axis, bars only those filled so far; m_nSlots also
    // limits the anchor search in getoffsetbyDateTime.
    n = (m_nDays <= 1) ? perDay : (auction ? perDay - kAuctionSlots : perDay) * m_nDays;
    m_nSlots = n;
  }
  if (n < 1) {
    m_nDataCount = 0;
    DrawAllChart();
    return 0;
  }
  // The return above guarantees n >= 1, so the clamp bounds are in order and no later loop passes
  // the end of a show buffer.
  bars = std::clamp(bars, 0, std::min(n, kShowSlots));
  vexoChartBase& price = *m_pPricePane;
  vexoChartBase& volume = *m_pVolumePane;
  price.AllocLineValues(static_cast<int>(series.size()) + 2, n, 0, 0);
  volume.AllocLineValues(2, n, 0, 0);
  for (size_t s = 1; s < series.size(); ++s) price.m_drawTypes[series[s].line] = 20;

  double oiHigh = 0;
  double oiLow = 0;
  for (size_t s = 0; s < series.size(); ++s) {
    Series& se = series[s];
    const bool shown = s == 0;
    for (int32_t i = 0; i < bars; ++i) {
      tagMinuteDataBase& bar = se.bars[i];
      if (shown && i == 0) oiHigh = oiLow = bar.future.open_interest;
      // A bar without open interest takes over that of the bar before it. The value is written
      // into the buffer, so it carries on through a run of zeros.
      if (i > 0 && bar.future.open_interest == 0) bar.future.open_interest = se.bars[i - 1].future.open_interest;
      // The -1 of an unfilled bar becomes 0 in the buffer itself; a different negative close is
      // skipped and its line values stay as allocated.
      if (bar.close == -1) {
        bar.close = 0;
        bar.average = 0;
      }
      if (bar.close < 0) continue;
      if (bar.close != 0) {
        se.widen(bar.close);
        // The average is held at ten times the price unit, so 123456 counts as 12345 here.
        // Widening by it keeps the average line inside the scale.
        const int32_t average = bar.average / 10;
        if (shown && m_nSecType != 10 && average != 0) se.widen(average);
      }
      if (!shown) {
        price.m_lineValues[se.line][i] = bar.close;
        continue;
      }
      price.m_lineValues[1][i] = bar.close;
      // Where there is no average to show, the line follows the close instead of dropping to 0.
      price.m_lineValues[0][i] = (m_nSecType != 3 && m_nSecType != 10 && bar.average != 0) ? bar.average / 10.0 : bar.close;
      if (auction && bar.time <= kAuctionEndSeconds) price.m_lineValues[0][i] = price.m_lineValues[1][i];
      volume.m_lineValues[0][i] = static_cast<double>(bar.volume);
      if (m_nMarket >= 2 && m_nMarket <= 6) {
        oiHigh = std::max<double>(oiHigh, bar.future.open_interest);
        oiLow = std::min<double>(oiLow, bar.future.open_interest);
        volume.m_lineValues[1][i] = bar.future.open_interest;
      }
      const int32_t previous = i > 0 ? se.bars[i - 1].close : bar.close;
      // Marks the direction against the previous bar: closes 10, 12, 12, 11 give 0, 1, 0, -1.
      volume.m_barMarks[i] = i == 0 || bar.close == previous ? 0 : bar.close > previous ? 1 : -1;
    }
    if (shown) {
      volume.m_maxValue = 0;
      volume.m_keptValue1 = 0;
      price.CalcValueRange(0, bars, 0, 0, 0);
      price.CalcValueRange(1, bars, 0, 0, 0);
      volume.CalcValueRange(0, bars, 1, 0, 0);
      m_nDataCount = bars;
    } else {
      price.CalcValueRange(se.line, bars, 0, 0, 0);
    }
  }
  price.m_minValue = 0;
  volume.m_minValue = 0;

  // The price scale: symmetric around the reference, wide enough for every series' swing.
  const int32_t R = bars > 0 ? reference_of(series[0].bars[0], m_nSecType) : 0;
  const int32_t halfRows = (price.m_hGridCount + 1) / 2;
  double ratio = 0;
  for (Series& se : series) {
    for (int32_t i = 0; i < bars && se.reference == 0; ++i) se.reference = reference_of(se.bars[i], se.securityType);
    // The spread is at least halfRows price units, so a flat or empty series still opens the
    // scale.
    const double spread = se.high < 1 ? halfRows
                                      : std::max({std::fabs(se.high - se.reference), std::fabs(se.low - se.reference),
                                                  static_cast<double>(halfRows)});
    // Series are compared by relative swing. A spread of 30 on reference 1000 is 0.03 and 10 on
    // 200 is 0.05, so 0.05 wins; with the 0.001 margin half is 51 and the scale runs from 949 to
    // 1051.
    if (se.reference != 0) ratio = std::max(ratio, spread / se.reference);
  }
  ratio = m_nSecType == 3 ? std::max(ratio, 0.01) : ratio + 0.001;
  const int32_t half = static_cast<int32_t>(std::floor(R * ratio + 0.5));
  price.m_maxValue = R + half;
  price.m_minValue = R - half;
  price.m_baseValue = (price.m_maxValue + price.m_minValue) / 2;

  // Overlays in the shown scale; one without a reference has no place on it and is not drawn.
  for (size_t s = 1; s < series.size(); ++s) {
    const Series& se = series[s];
    double* values = price.m_lineValues[se.line];
    for (int32_t i = 0; i < bars; ++i) {
      if (se.reference == 0) {
        values[i] = price.m_lineValues[2][i];  // the unused line: invalid throughout
      } else if (values[i] != 0) {
        // Keeps the percentage change: with R 1000, an overlay at 210 on reference 200 is drawn at
        // 1050, both 5 percent up. Zeros are left alone, since they stand for no price.
        values[i] = R + static_cast<double>(R) * (values[i] - se.reference) / se.reference;
      }
    }
  }

  // Price labels.
  const int32_t rows = std::min(price.m_hGridCount + 1, vexoChartBase::kPriceLabelSlots - 1);
  const double step = (price.m_maxValue - price.m_minValue) / rows;
  for (int32_t k = 0; k <= rows; ++k) {
    tagPriceLabel& label = price.m_priceLabels[k];
    label = tagPriceLabel{};
    WCHAR text[32] = {};
    // The middle label takes R itself rather than a computed step, so it shows the exact reference
    // and 0.00%.
    if (k == rows / 2) {
      label.color = uwpEnv.color(5);
      label.value = R;
      FormatPrice(text, 32, R, m_pStock);
      set_text(label.left, 32, text);
      set_ascii(label.right, 16, R > 0 ? "0.00%" : "--");
      continue;
    }
    label.color = uwpEnv.color(k < rows / 2 ? 3 : 4);
    label.value = price.m_maxValue - k * step;
    // Price text and percentage both use this rounded value, so they agree. The percentage has no
    // sign; the label colour tells the upper half from the lower.
    const int64_t q = static_cast<int64_t>(label.value + 0.5);
    FormatPrice(text, 32, q, m_pStock);
    set_text(label.left, 32, text);
    if (R > 0) {
      char percent[16];
      std::snprintf(percent, sizeof percent, "%.02f%%", std::fabs(static_cast<double>(q - R)) * 100 / R);
      set_ascii(label.right, 16, percent);
    }
  }
  price.m_priceLabelCount = rows + 1;

  // Volume labels, and the open interest mapped onto the volume scale for futures.
  const int32_t vRows = std::min(volume.m_hGridCount, vexoChartBase::kPriceLabelSlots - 1);
  // One more step than grid lines, so the bottom of the scale gets no label: a maximum of 900 with
  // vRows 2 gives 900, 600 and 300.
  const double vStep = volume.m_maxValue / (vRows + 1);
  // Keeps the real open interest range, because the loop below overwrites the line with volume
  // scale values.
  volume.m_keptValue1 = oiHigh;
  volume.m_keptValue2 = oiLow;
  if (open_interest_scale(m_nSecType)) {
    // With open interest from 1000 to 1500 and a volume scale from 0 to 800, a value of 1250 lies
    // halfway and becomes 400.
    for (int32_t i = 0; i < bars; ++i) {
      double& v = volume.m_lineValues[1][i];
      // A flat open interest has no spread to scale: it sits in the middle of the volume scale.
      v = oiHigh > oiLow ? (v - oiLow) / (oiHigh - oiLow) * (volume.m_maxValue - volume.m_minValue) + volume.m_minValue
                         : (volume.m_maxValue + volume.m_minValue) / 2;
    }
  }
  const double oiStep = (oiHigh - oiLow) / (vRows + 1);
  for (int32_t k = 0; k <= vRows; ++k) {
    tagPriceLabel& label = volume.m_priceLabels[k];
    label = tagPriceLabel{};
    label.color = uwpEnv.color(6);
    label.value = volume.m_maxValue - k * vStep;
    WCHAR text[32] = {};
    vexoFormatString2(text, 32, static_cast<int64_t>(label.value));
    set_text(label.left, 32, text);
    // For types 5 to 9 the right label is replaced by open interest, stepped over its real range;
    // for the rest it repeats the volume.
    if (open_interest_scale(m_nSecType)) vexoFormatString2(text, 32, static_cast<int64_t>(oiHigh - k * oiStep));
    set_text(label.right, 16, text);
  }
  volume.m_priceLabelCount = vRows + 1;

  AddSign(series[0].bars, bars);
  DrawAllChart();
  return 0;
}
