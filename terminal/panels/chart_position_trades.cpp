// The quote detail panel's trade list: one row per trade, cloned from the layout's template line,
// at most the newest 100 by running number, scrolled so the newest row is in view.
#include <vector>

#include "base/mathbase/format.h"
#include "platform/text/text.h"
#include "terminal/panels/chart_position_data_wnd.h"
#include "ui/guibase/controls/du_button.h"
#include "ui/guibase/controls/du_list_box_ex.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/du_scroll.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

constexpr const char16_t* kRed = u"right_align_14_red_style";
constexpr const char16_t* kGreen = u"right_align_14_green_style";
constexpr const char16_t* kText = u"right_align_14_text_style";
constexpr const char16_t* kGray = u"position_data_wnd_exponent_text_style_gray";

// The trade's nature byte indexes this table directly, so the order of the entries must stay as it
// is.
constexpr const char16_t* kNatures[8] = {u"多开", u"空开", u"双开", u"多换", u"空平", u"多平", u"双平", u"空换"};

// The style of a trade's direction (1 sell green, 0 buy red, 2 text); null keeps the style.
const char16_t* direction_style(uint8_t side) {
  return side == 1 ? kGreen : side == 0 ? kRed : side == 2 ? kText : nullptr;
}

// A row with fewer cells passes null here, so AddTradeRow can address cells by position without
// checking first.
void put(duPlugin* cell, const std::u16string& text, const char16_t* style) {
  if (cell == nullptr) return;
  cell->SetText(text.c_str());
  if (style != nullptr) cell->SetStyle(style);
}

// The cast gives null both for a missing cell and for one that is not a button; either is skipped.
void put_icon(duPlugin* cell, const char16_t* icon) {
  if (auto* button = dynamic_cast<duButton*>(cell)) button->SetIcon(icon);
}

}  // namespace

const char16_t* TradeNatureText(uint8_t nature) { return nature < 8 ? kNatures[nature] : u"—"; }

void CChartPositionDataWnd::AddTradeRow(const tagMARKETDATABase& s, int32_t type) {
  // Volume change or the trade byte alone is enough for a row, which is why the branches below
  // still handle a zero volume.
  if (type == 3 || (s.volume_changed == 0 && s.reserved388[kDorlampTradeByte] == 0)) return;
  duPlugin* list = LayoutElement(u"listboxex_bottom_info_part_");
  duPlugin* line = Element(std::u16string(u"layout_position_data_wnd_fund_data_realtime_info_line_") + m_szLayout + u"_");
  if (list == nullptr || line == nullptr) return;
  duPlugin* row = Plugin_Clone(line, list, list->GetLastChild(), m_nTradeRowSeq);
  if (row == nullptr) return;
  Plugin_SetVisible(row, 1);
  m_tradeRows[m_nTradeRowSeq] = row;
  // Eviction looks up one exact number: with 100 rows kept, adding row 100 deletes row 0 and
  // leaves 1 to 100. This works because the numbers have no gaps.
  auto old = m_tradeRows.find(m_nTradeRowSeq - kPositionTradeRows);
  if (old != m_tradeRows.end()) {
    Plugin_Delete(old->second);
    m_tradeRows.erase(old);
  }

  std::vector<duPlugin*> cells;
  for (duPlugin* cell = row->GetFirstChild(); cell != nullptr; cell = cell->GetNextSibling()) cells.push_back(cell);
  auto cell = [&](size_t i) { return i < cells.size() ? cells[i] : nullptr; };

  // The time counts tenths of a second: 341234 becomes 34123 seconds, shown as 09:28:43.
  const int32_t t = s.time / 10;
  put(cell(0), vexo::format(u"%02d:%02d:%02d", t / 3600, t % 3600 / 60, t % 60), nullptr);
  // Types 5 to 12 are coloured against the previous settlement, the others against the previous
  // close.
  const int64_t reference = type >= 5 && type <= 12 ? +s.pre_settle : +s.pre_close;
  put(cell(1), Price(s.last), s.last > reference ? kRed : s.last < reference ? kGreen : kText);

  if (type >= 0 && type <= 2) {
    if (s.volume_changed == 0) {
      put(cell(2), u"0", kText);
      put_icon(cell(3), u"position_wnd_white_icon");
    } else {
      // Volume is shown in lots of 10 for type 2 and 100 otherwise, with a started lot counted
      // whole: 250 at 100 gives 3, and 50 gives 1.
      const int64_t unit = type == 2 ? 10 : 100;
      const int64_t hands = s.current_volume / unit + (s.current_volume % unit != 0 ? 1 : 0);
      put(cell(2), vexo::format(u"%lld", static_cast<long long>(hands)), direction_style(s.side));
      put_icon(cell(3), s.side == 1   ? u"position_wnd_green_icon"
                        : s.side == 0 ? u"position_wnd_red_icon"
                                      : u"position_wnd_white_icon");
    }
  } else if (type == 11) {
    if (s.reserved388[kDorlampTradeByte] == 0) {
      put(cell(2), u"0", kText);
      put_icon(cell(3), u"");
    } else {
      // The subtracted field is used as a price here: 5100 against 5000 shows 100 in red with the
      // red icon.
      const int64_t d = static_cast<int64_t>(s.last) - s.future.open_interest;
      put(cell(2), Price(d), d < 0 ? kGreen : d > 0 ? kRed : kText);
      put_icon(cell(3), d < 0 ? u"position_wnd_green_icon" : d > 0 ? u"position_wnd_red_icon" : u"position_wnd_white_icon");
    }
  } else if (type >= 5 && type <= 10) {
    if (s.volume_changed == 0) {
      put(cell(2), u"0", kText);
      put(cell(3), u"0", nullptr);
      put(cell(4), u"—", kGray);
    } else {
      // Volume and nature share the direction's style, while the open interest change keeps the
      // template's. The volume is not divided into lots for these types.
      const char16_t* style = direction_style(s.side);
      put(cell(2), vexo::format(u"%lld", static_cast<long long>(s.current_volume)), style);
      put(cell(3), vexo::format(u"%d", s.open_interest_change), nullptr);
      put(cell(4), TradeNatureText(s.nature), style);
    }
  }
  // The number advances only once a row exists; the early returns above leave it unchanged, so the
  // next trade reuses it.
  ++m_nTradeRowSeq;
  ScrollTradeListToEnd();
}

void CChartPositionDataWnd::ScrollTradeListToEnd() {
  auto* list = dynamic_cast<duListBoxEx*>(LayoutElement(u"listboxex_bottom_info_part_"));
  auto* bar = dynamic_cast<duScroll*>(Element(std::u16string(u"scroll_") + m_szLayout + u"_bottom_info_part"));
  if (bar == nullptr) return;
  // The layout is refreshed before the maximum is read so that it can take in the new row, and
  // again after the bar has moved so that the list follows it.
  if (list != nullptr) list->RefreshLayout();
  bar->SetPos(bar->GetMaxPos());
  if (list != nullptr) {
    list->RefreshLayout();
    Redraw(list);
  }
}

void CChartPositionDataWnd::ClearTradeRows() {
  // The map holds plain pointers, so the rows are deleted before it is cleared. The running number
  // is not reset here.
  for (auto& [seq, row] : m_tradeRows) Plugin_Delete(row);
  m_tradeRows.clear();
  if (auto* list = dynamic_cast<duListBoxEx*>(LayoutElement(u"listboxex_bottom_info_part_"))) list->RefreshLayout();
}
