// The history chart's captions: the header row of the main pane (instrument, period, the cursor
// bar's date, prices, volume, amount and change), the caption row of each pane (formula name,
// parameters and line values at the cursor bar), the overlay names, and the two boxes that follow
// the cursor on the price and time axes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "base/calculation/vexo_calc_formula.h"
#include "base/calculation/vexo_calc_primitives.h"
#include "base/mathbase/format.h"
#include "platform/gdi/draw.h"
#include "platform/gdi/font.h"
#include "platform/text/text.h"
#include "platform/user/paint.h"
#include "shared/record_io.h"
#include "ui/windowbase/chart/internal/cursor_label.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/history/history_texts.h"
#include "ui/windowbase/minute/price_color.h"
#include "ui/windowbase/modules/draw_routines.h"
#include "ui/windowbase/modules/library_start.h"
#include "ui/windowbase/modules/uwp_env.h"

using namespace vexo::history;

namespace {

// Indexed by m_periodIndex, the same index InitHistoryChart uses on PeriodTable, so the order here
// has to follow that table row for row.
constexpr const char* kPeriodNames[kPeriodRows] = {"日线",     "周线",     "月线",     "季线",     "年线",     "",
                                                   "一分钟",   "三分钟",   "五分钟",   "十五分钟", "三十分钟", "六十分钟",
                                                   "",         "二小时",   "三小时",   "四小时"};
// uwpEnv colour words.
constexpr int kChartText = 0;
constexpr int kCodeText = 1;
constexpr int kNameText = 2;
constexpr int kUpColor = 3;
constexpr int kDownColor = 4;
constexpr int kVolumeText = 6;
constexpr int kAmountText = 7;
// Caption line i takes word 32 + i, so the third line (i = 2) uses word 34. A formula line in the
// rise/fall style, and the line after it, take kUpColor and kDownColor instead.
constexpr int kFirstCaptionLine = 32;
// The fund market, whose header shows the net value alone.
constexpr uint8_t kFundMarket = 99;
// A line of this draw style is drawn rising; the line after it falling.
constexpr int32_t kUpDownStyle = 3;
// The main pane's pen slot of overlay 0.
constexpr int kFirstOverlaySlot = 56;
// Width of the time box and its offset when it flips to the left of the cursor.
constexpr int kTimeBoxWidth = 75;
// Larger than kTimeBoxWidth, so a flipped box spans 80 pixels and ends exactly at the cursor's x.
constexpr int kTimeBoxFlip = 80;

// Text that fails to convert becomes an empty string, so callers draw nothing for it rather than
// handle an error.
std::u16string widen(const std::string& utf8) { return vexo::utf8_to_u16(utf8).value_or(std::u16string()); }

// 8-bit text in the system code page (GBK) as wide text.
std::u16string gbk_text(const std::string& text) {
  // Unlike widen, bytes that do not decode are replaced rather than losing the whole name, because
  // these names come from outside indicators.
  return vexo::gbk_to_u16(text, vexo::OnInvalid::replace).value_or(std::u16string());
}

// Arguments go straight to snprintf, so a %s needs a narrow UTF-8 pointer and a %d an int-sized
// value. A std::string or an int64_t must be converted by the caller first.
std::u16string format(const char* fmt, auto... args) {
  char text[160];
  // The size limit cuts a longer result to 159 bytes plus the terminator.
  std::snprintf(text, sizeof text, fmt, args...);
  return widen(text);
}

std::u16string value_text(double value) {
  WCHAR buffer[64] = {};
  vexoFormatString3(buffer, 64, value);
  return buffer;
}

// "%.02f%%" of the change from ref to close; "--" without a reference.
std::u16string change_text(int64_t close, int64_t ref) {
  if (ref == 0) return u"--";
  // Both prices carry the same integer scale, so it cancels out and no price_power is needed:
  // close 1050 against ref 1000 gives 50 * 100 / 1000 = "5.00%".
  return format("%.02f%%", static_cast<double>(close - ref) * 100.0 / static_cast<double>(ref));
}

template <std::size_t N>
std::u16string wide_field(const char16_t (&field)[N]) {
  // Stops at the first zero or at N, so a name that fills its field without a terminator is still
  // read within bounds.
  std::size_t n = 0;
  while (n < N && field[n] != 0) ++n;
  return std::u16string(field, n);
}

// The label of a line whose name is a format with one integer ("MA%d"): the name with every
// conversion but the first %d written out literally, so the name can never read a missing value.
std::u16string format_label(const std::u16string& name, int32_t value) {
  std::u16string out;
  bool used = false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] != u'%') {
      out.push_back(name[i]);
      continue;
    }
    // "%%" collapses to one percent sign. The bound check on i + 1 lets a lone percent sign at the
    // end of the name fall through to the last branch.
    if (i + 1 < name.size() && name[i + 1] == u'%') {
      out.push_back(u'%');
      ++i;
    } else if (!used && i + 1 < name.size() && name[i + 1] == u'd') {
      // The first %d alone takes the value: "MA%d" with 5 gives "MA5", while "A%d%d" with 5 gives
      // "A5%d".
      out += widen(std::to_string(value));
      used = true;
      ++i;
    } else {
      out.push_back(u'%');
    }
  }
  return out;
}

// Draws items left to right on one row.
void draw_row(HDC dc, int x, int y, const std::vector<vexoHistoryChart::tagCaptionItem>& items) {
  for (const vexoHistoryChart::tagCaptionItem& item : items) {
    SetTextColor(dc, item.color);
    TextOutW(dc, x, y, item.text.c_str(), static_cast<int>(item.text.size()));
    // Measured with the font currently selected into dc, so the caller has to select the caption
    // font before drawing a row. An empty item advances x by its gap alone.
    SIZE size{};
    GetTextExtentPoint32W(dc, item.text.c_str(), static_cast<int>(item.text.size()), &size);
    x += size.cx + item.gap;
  }
}

}  // namespace

// Picks the bar the header describes, as an index into the shown bars. With the cursor off the
// chart or past the data it falls back to the last bar: first shown 100, cursor 20 and 110 bars
// give 120, which becomes 109. With no bars the result is -1, so callers test the range before
// indexing.
int32_t vexoHistoryChart::caption_bar() const {
  const int32_t c = m_firstShown + m_cursorIndex;
  if (m_cursorIndex < 0 || c >= m_showCount) return m_showCount - 1;
  return c;
}

// Builds the header as coloured pieces that draw_row later lays out. Code, name and period come
// first and need just an instrument; the date, prices and change follow once caption_bar yields a
// valid bar in the array of the current mode.
std::vector<vexoHistoryChart::tagCaptionItem> vexoHistoryChart::HeaderItems() const {
  std::vector<tagCaptionItem> items;
  if (m_stock == nullptr) return items;
  const auto color = [](int word) { return uwpEnv.color(word); };
  items.push_back({m_stock->wide_code(), color(kCodeText), 4});
  items.push_back({m_stock->wide_name(), color(kNameText), 0});
  // The clamp keeps an index outside the table from reading past the names.
  const char* period = kPeriodNames[std::clamp(m_periodIndex, 0, kPeriodRows - 1)];
  const int32_t type = m_stock->security_type();
  std::u16string periodText;
  // These two types show the bare period. For the others the suffix tells which price adjustment
  // is in force: mode 1 forward, mode 2 backward, any other value unadjusted.
  if (type == 10 || type == 11) {
    periodText = format("(%s)", period);
  } else {
    periodText = format(m_fuquanMode == 1 ? "(%s-前复权)" : m_fuquanMode == 2 ? "(%s-后复权)" : "(%s-除权)", period);
  }
  items.push_back({periodText, color(kChartText), 4});
  const int32_t c = caption_bar();
  const bool minute = m_minuteMode != 0;
  // Returning the items gathered so far keeps the instrument and period visible while there are no
  // bars to describe.
  if (c < 0 || c >= m_showCount || (minute ? m_minShow == nullptr : m_dayShow == nullptr)) return items;
  int64_t open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0, ref = 0, changeRef = 0;
  if (minute) {
    const tagMinuteDataBase& bar = m_minShow[c];
    const int32_t d = bar.trade_date;
    // The date is packed as yyyymmdd, and the time counts tenths of a second since midnight, 36000
    // to the hour and 600 to the minute. 20240315 with 342000 gives "2024-3-15 09:30".
    items.push_back({format("%d-%d-%d %02d:%02d", d / 10000, d % 10000 / 100, d % 100, bar.time / 36000,
                            bar.time / 600 % 60),
                     color(kChartText), 6});
    open = bar.open, high = bar.high, low = bar.low, close = bar.close, volume = bar.volume, amount = bar.amount;
    // A minute bar is coloured against the previous bar's close. The first bar has no predecessor,
    // so its colours compare with its own close and its change is measured from its open.
    ref = m_minShow[c > 0 ? c - 1 : c].close;
    changeRef = c > 0 ? ref : open;
    if (m_stock->market() == kFundMarket) ref = bar.ref_price;
  } else {
    const tagHistoryData& bar = m_dayShow[c];
    const auto d = static_cast<int32_t>(bar.date);
    items.push_back({format("%d-%d-%d", d / 10000, d % 10000 / 100, d % 100), color(kChartText), 6});
    open = bar.open, high = bar.high, low = bar.low, close = bar.close, volume = bar.volume, amount = bar.amount;
    ref = bar.pre_close;
    // Types 5 to 8 and 10 measure the change from the previous settlement price, the rest from the
    // previous close. The colours use pre_close for both groups, so the two references can differ.
    changeRef = (type >= 5 && type <= 8) || type == 10 ? bar.pre_settle : bar.pre_close;
  }
  // A fund has one meaningful price, its net value, so the row ends here without the open, high,
  // low, volume and amount pairs.
  if (m_stock->market() == kFundMarket) {
    const COLORREF c0 = vexoGetPriceColor(close, ref);
    items.push_back({u"基金净值:", c0, 2});
    items.push_back({price_text(close, *m_stock), c0, 6});
    return items;
  }
  // Label and value are separate items in one colour: a gap of 2 holds them together and a gap of
  // 6 sets them apart from the next pair.
  const auto pair = [&](const char16_t* label, const std::u16string& value, COLORREF c0) {
    items.push_back({label, c0, 2});
    items.push_back({value, c0, 6});
  };
  pair(u"开:", price_text(open, *m_stock), vexoGetPriceColor(open, ref));
  pair(u"高:", price_text(high, *m_stock), vexoGetPriceColor(high, ref));
  pair(u"低:", price_text(low, *m_stock), vexoGetPriceColor(low, ref));
  pair(u"收:", price_text(close, *m_stock), vexoGetPriceColor(close, ref));
  pair(u"量:", count_text(volume), color(kVolumeText));
  pair(u"额:", count_text(amount), color(kAmountText));
  pair(u"涨幅:", change_text(close, changeRef), vexoGetPriceColor(close, ref));
  return items;
}

std::vector<vexoHistoryChart::tagCaptionItem> vexoHistoryChart::CaptionItems(int paneIndex) const {
  std::vector<tagCaptionItem> items;
  if (paneIndex < 0 || paneIndex >= kPaneCount) return items;
  const vexoChartBase& pane = m_panes[paneIndex];
  // This index counts from the first visible bar, as the pane's line buffers do, whereas
  // caption_bar counts from the start of the shown data. A cursor outside the pane's data selects
  // its last value.
  int32_t l = m_cursorIndex;
  if (l < 0 || l >= pane._numData) l = pane._numData - 1;
  if (l < 0) return items;
  // Null stands for "no value here": a line number out of range, a buffer not allocated, an index
  // beyond the capacity, or a point the formula marks invalid. Both builders below then print the
  // label without a number.
  const auto line_value = [&](int line) -> const double* {
    if (line < 0 || line >= vexoChartBase::kMaxLines || pane.m_lineValues[line] == nullptr || l >= pane.m_capacity) {
      return nullptr;
    }
    const double* v = &pane.m_lineValues[line][l];
    return vexoCalc_invalid(*v) ? nullptr : v;
  };
  const tagVexoCalcFormula* formula = m_paneFormula[paneIndex];
  // A pane counts as outside when set_pane_formula found no built-in formula of that name. The
  // null test covers a pane whose flag and formula pointer disagree.
  if (m_paneFormulaName[paneIndex].isOutside != 0 || formula == nullptr) {
    outside_caption_items(paneIndex, line_value, items);
  } else {
    formula_caption_items(*formula, line_value, items);
  }
  // The main pane alone lists overlays. The k-th entry in map order takes the colour of pen slot
  // 56 + k, so the drawing code has to walk the overlays in the same order for names and lines to
  // match.
  if (paneIndex == 0) {
    int k = 0;
    for (const auto& [key, entry] : m_overlayIndex) {
      const std::string name(vexo::text_field(entry.instrument.name));
      items.push_back({u"[" + vexo::gbk_to_u16(name).value_or(std::u16string()) + u"]",
                       pane.GetLineColor(kFirstOverlaySlot + k++), 6});
    }
  }
  return items;
}

void vexoHistoryChart::outside_caption_items(int paneIndex, const std::function<const double*(int)>& line_value,
                                             std::vector<tagCaptionItem>& items) const {
  // The declared lines come from the engine's thread: a copy is taken under the bridge's lock.
  const std::string name(vexo::text_field(m_paneFormulaName[paneIndex].name));
  OutsideIndicator record;
  {
    // The method is const but entering a critical section modifies it, hence the cast. The lock
    // spans just the lookup and the copy; text conversion and colour lookup run after it is
    // released.
    vexo::CriticalSectionLock lock(const_cast<CRITICAL_SECTION&>(m_bridgeLock));
    const auto found = m_indicators.find(name);
    // An indicator the chart does not hold has neither name nor values.
    if (found == m_indicators.end()) return;
    record = found->second;
  }
  items.push_back({gbk_text(name), uwpEnv.color(kChartText), 2});
  // The minimum is taken while the count is still unsigned, so an oversized propCount is capped at
  // kMaxOutsideLines instead of turning negative in the conversion to int.
  const auto lines = static_cast<int>(std::min<uint32_t>(record.propCount, kMaxOutsideLines));
  for (int i = 0; i < lines; ++i) {
    std::u16string label = gbk_text(std::string(vexo::text_field(record.props[i].name))) + u":";
    // Outside values get two fixed decimals, while built-in formulas go through value_text.
    if (const double* v = line_value(i)) label += format("%.2f", *v);
    items.push_back({label, uwpEnv.color(kFirstCaptionLine + i), 6});
  }
}

void vexoHistoryChart::formula_caption_items(const tagVexoCalcFormula& entry,
                                             const std::function<const double*(int)>& line_value,
                                             std::vector<tagCaptionItem>& items) const {
  const tagVexoCalcFormula* formula = &entry;
  bool formatted = false;
  const int32_t lines = std::clamp(formula->line_count, 0, kVexoCalcMaxLines);
  // One line name with a percent sign is enough to switch the whole row: the parameters then
  // appear inside the labels, as in "MA5:" and "MA10:", and the formula name with its list, as in
  // "(12,26,9)", is left out.
  for (int i = 0; i < lines; ++i) formatted |= wide_field(formula->lines[i].name).find(u'%') != std::u16string::npos;
  const int32_t params = std::clamp(formula->param_count, 0, kVexoCalcMaxParams);
  if (!formatted) {
    items.push_back({wide_field(formula->name), uwpEnv.color(kChartText), 2});
    if (params > 0) {
      std::string list = "(";
      for (int k = 0; k < params; ++k) list += (k > 0 ? "," : "") + std::to_string(formula->params[k].value);
      items.push_back({widen(list + ")"), uwpEnv.color(kChartText), 2});
    }
  }
  // Counts labels holding a percent sign, not lines, so a plain or unnamed line between two such
  // labels does not use up a parameter.
  int j = 0;
  for (int i = 0; i < lines; ++i) {
    const std::u16string name = wide_field(formula->lines[i].name);
    // An unnamed line is skipped but i still advances, so the lines after it keep their own
    // colours and values.
    if (name.empty()) continue;
    std::u16string label;
    if (name.find(u'%') != std::u16string::npos) {
      // When the labels outnumber the parameters, the remaining ones show 0 rather than reading
      // past the declared parameters.
      label = format_label(name, j < params ? formula->params[j].value : 0) + u":";
      ++j;
    } else {
      label = name + u":";
    }
    if (const double* v = line_value(i)) label += value_text(*v);
    COLORREF c0 = uwpEnv.color(kFirstCaptionLine + i);
    if (formula->lines[i].style == kUpDownStyle) {
      c0 = uwpEnv.color(kUpColor);
    } else if (i > 0 && formula->lines[i - 1].style == kUpDownStyle) {
      c0 = uwpEnv.color(kDownColor);
    }
    items.push_back({label, c0, 6});
  }
}

std::u16string vexoHistoryChart::TimeBoxText() const {
  const int32_t bar = m_firstShown + m_cursorIndex;
  // No fallback to the last bar here, unlike caption_bar: without a bar under the cursor the text
  // is empty, and DrawFormulaInfo then draws no time box.
  if (m_cursorIndex < 0 || bar < 0 || bar >= m_showCount) return {};
  if (m_minuteMode != 0) {
    if (m_minShow == nullptr) return {};
    const tagMinuteDataBase& b = m_minShow[bar];
    // Month, day and time without the year, to fit the narrow box: 20240315 with 342000 gives
    // "3-15 09:30".
    return format("%d-%d %02d:%02d", b.trade_date % 10000 / 100, b.trade_date % 100, b.time / 36000, b.time / 600 % 60);
  }
  if (m_dayShow == nullptr) return {};
  const auto d = static_cast<int32_t>(m_dayShow[bar].date);
  return format("%d-%02d-%02d", d / 10000, d % 10000 / 100, d % 100);
}

void vexoHistoryChart::draw_price_box(HDC dc, const vexoChartBase& pane, POINT p, bool main) {
  // Right and bottom edges are exclusive. A cursor in the margins has no value on the price scale,
  // so no label is drawn.
  const bool inside = p.x >= pane.m_marginLeft && p.y >= pane.m_marginTop && p.x < pane.m_width - pane.m_marginRight &&
                      p.y < pane.m_height - pane.m_marginBottom;
  if (!inside) return;
  const double v = pane.PixelToValue(p.y, 0.0, 0.0);
  std::u16string text;
  if (!main) {
    text = value_text(v);
  } else if (m_overlayIndex.empty()) {
    // Back to the integer price unit that price_text expects, dropping the fraction: with a
    // price_power of 100, 12.349 becomes 1234.
    text = price_text(static_cast<int64_t>(std::trunc(v * price_power())), *m_stock);
  } else {
    // With overlays the main pane's label is a percentage from the first visible bar's close: a
    // base of 10 and a cursor value of 10.5 give "5.00%". A missing or zero base shows 0 and
    // avoids the division.
    const double b = m_firstShown >= 0 && m_firstShown < m_showCount
                         ? (m_minuteMode != 0 ? m_minShow[m_firstShown].close : m_dayShow[m_firstShown].close) / price_power()
                         : 0.0;
    text = format("%.02f%%", b == 0 ? 0.0 : (v - b) / b * 100);
  }
  // The label fills the right margin and is 20 pixels high, centred on the cursor's y.
  vexo::chart::draw_cursor_label(dc, m_moduleBrush, m_modulePen,
                                 {pane.m_width - pane.m_marginRight, p.y - 10, pane.m_width - 1, p.y + 10}, text);
}

void vexoHistoryChart::DrawFormulaInfo(HDC dc, vexoChartBase* pane, const tagVexoCalcFormula*, int isMainPane,
                                       POINT& point, int paneIndex) {
  if (dc == nullptr || pane == nullptr || m_stock == nullptr || paneIndex < 0 || paneIndex >= kPaneCount) return;
  if (m_firstShown < 0 || m_showCount <= 0) return;
  if (m_minuteMode != 0 ? m_minSrcCount == 0 : m_daySrcCount == 0) return;
  // A copy, because the key-cursor branch moves y and the caller's stored crosshair point must
  // stay as it is.
  POINT p = point;
  const int32_t c = caption_bar();
  if (m_keyCursor != 0 && isMainPane != 0 && c >= 0 && c < m_showCount) {
    const int32_t close = m_minuteMode != 0 ? m_minShow[c].close : m_dayShow[c].close;
    // When the cursor is moved by keys, y comes from the bar's close instead of the point passed
    // in, so the price label reads that close.
    p.y = pane->ValueToPixel(static_cast<double>(close) / price_power(), 0, 1);
  }
  if (isMainPane != 0) {
    if (c >= 0 && c < m_showCount) draw_price_box(dc, *pane, p, true);
    draw_row(dc, pane->m_marginLeft, 5, HeaderItems());
  } else if (c >= 0 && c < m_showCount) {
    draw_price_box(dc, *pane, p, false);
  }
  // Placed after the header on purpose: the main pane still names its instrument while it has no
  // computed data. What follows depends on pane values or bar geometry.
  if (pane->_numData <= 0) return;
  draw_row(dc, pane->m_marginLeft + 1, pane->m_marginTop + 1, CaptionItems(paneIndex));
  // Centre of the cursor's bar: left margin 2, spacing 2, width 6 and cursor index 10 give 2 + 2 +
  // 3 + 80 = 87.
  const int32_t x = static_cast<int32_t>(pane->m_marginLeft + pane->m_barSpacing + pane->m_barWidth / 2 +
                                         m_cursorIndex * (pane->m_barWidth + pane->m_barSpacing));
  const std::u16string time = TimeBoxText();
  // Just the bottom pane is given a 16 pixel lower margin by create_panes and OnSize, so this test
  // confines the time box to it.
  if (pane->m_marginBottom > 10 && x >= 1 && !time.empty()) {
    // In a pane 500 wide, x = 450 would end at 525, so the box moves to the left and covers 370 to
    // 450.
    const bool flip = x + kTimeBoxWidth > pane->m_width;
    const RECT box{flip ? x - kTimeBoxFlip : x, pane->m_height - pane->m_marginBottom, flip ? x : x + kTimeBoxWidth,
                   pane->m_height};
    vexo::chart::draw_cursor_label(dc, m_moduleBrush, m_modulePen, box, time);
  }
}

// Redraws the text around each plot without recomputing the chart. A pane is composed on a scratch
// bitmap, then the caption, price axis and time axis strips are copied into its memory DC. The
// rest of the plot is not copied, so the bars already drawn there stay.
void vexoHistoryChart::DrawAllFormulaInfo() {
  for (int i = 0; i < m_paneCount && i < kPaneCount; ++i) {
    vexoChartBase& pane = m_panes[i];
    if (pane.m_memDC == nullptr || pane.m_width < 1 || pane.m_height < 1) continue;
    HDC scratch = CreateCompatibleDC(pane.m_memDC);
    HBITMAP bitmap = CreateCompatibleBitmap(pane.m_memDC, pane.m_width, pane.m_height);
    HGDIOBJ oldBitmap = SelectObject(scratch, bitmap);
    SetBkMode(scratch, TRANSPARENT);
    const RECT all{0, 0, pane.m_width, pane.m_height};
    vexoFillSolidRect(scratch, &all, pane.m_bkColor);
    const RECT plot{pane.m_marginLeft, pane.m_marginTop, pane.m_width - pane.m_marginRight - 1,
                    pane.m_height - pane.m_marginBottom - 1};
    vexoFillSolidRect(scratch, &plot, pane.m_plotColor);
    // oldFont stays null when the shared font is missing, and the restore below is then skipped.
    HGDIOBJ oldFont = SharedFonts.font(18) != nullptr ? SelectObject(scratch, SharedFonts.font(18)) : nullptr;
    // Axes go first so that the cursor's boxes cover the axis labels beneath them.
    pane.DrawAxes(scratch);
    DrawFormulaInfo(scratch, &pane, m_paneFormula[i], i == 0, m_crossPoint[i], i);
    const int right = pane.m_width - pane.m_marginRight - 1;
    // The top strip: header margin plus caption row. Copying it whole also wipes the previous
    // caption, since the scratch bitmap starts from the background colours.
    BitBlt(pane.m_memDC, pane.m_marginLeft, 0, right, pane.m_marginTop + pane.m_captionHeight, scratch,
           pane.m_marginLeft, 0, SRCCOPY);
    BitBlt(pane.m_memDC, right, 1, pane.m_width, pane.m_height - 1, scratch, right, 1, SRCCOPY);
    // The time axis strip. A pane without a lower margin starts this copy at its own height,
    // outside the bitmap, so nothing changes there.
    BitBlt(pane.m_memDC, pane.m_marginLeft, pane.m_height - pane.m_marginBottom, pane.m_width, pane.m_height - 1, scratch,
           pane.m_marginLeft, pane.m_height - pane.m_marginBottom, SRCCOPY);
    if (oldFont != nullptr) SelectObject(scratch, oldFont);
    // The bitmap has to leave the DC before DeleteObject, because GDI does not delete a bitmap
    // that is still selected.
    SelectObject(scratch, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(scratch);
  }
}
