// What the quote detail panel shows: the layout of each kind of instrument and every field of
// the visible layout, computed from a snapshot and the instrument's code-list record.
#include <cmath>
#include <cstring>

#include "base/mathbase/format.h"
#include "platform/text/text.h"
#include "shared/market_records.h"
#include "terminal/panels/chart_position_data_wnd.h"
#include "ui/guibase/controls/du_button.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

// Subscripted with the layout index PositionLayoutOf returns, so the order of entries must follow
// that function. Several indices share a group: 0 and 2 use the stock group, 4 and 5 the futures
// group.
constexpr const char16_t* kGroups[] = {u"layout_position_data_wnd_stock",    u"layout_position_data_wnd_exponent",
                                       u"layout_position_data_wnd_stock",    u"layout_position_data_wnd_fund",
                                       u"layout_position_data_wnd_futures",  u"layout_position_data_wnd_futures",
                                       u"layout_position_data_wnd_dorlamp"};

// An index outside the table falls back to the stock group. That covers the initial m_nLayout of
// -1, so the first SetLayout has a group to hide.
const char16_t* group_of(int32_t index) {
  return index >= 0 && index < static_cast<int32_t>(std::size(kGroups)) ? kGroups[index] : kGroups[0];
}

// The style of `value` against `reference` in size 14 or 22.
const char16_t* against(int64_t value, int64_t reference, int size = 14) {
  // Only 22 is tested; any other size gets the size 14 styles. Red means above the reference,
  // green below, the text style equal.
  if (size == 22) {
    return value > reference ? u"right_align_22_red_style"
           : value < reference ? u"right_align_22_green_style"
                               : u"right_align_22_text_style";
  }
  return value > reference ? u"right_align_14_red_style"
         : value < reference ? u"right_align_14_green_style"
                             : u"right_align_14_text_style";
}
// Counterpart of against() for values that are already differences or percentages, where the
// reference is zero.
const char16_t* by_sign(double value) {
  return value > 0 ? u"right_align_14_red_style" : value < 0 ? u"right_align_14_green_style" : u"right_align_14_text_style";
}
constexpr const char16_t* kText14 = u"right_align_14_text_style";
constexpr const char16_t* kText22 = u"right_align_22_text_style";

std::u16string count(int64_t value) {
  WCHAR buffer[64] = {};
  vexoFormatString2(buffer, 64, value);
  return buffer;
}

// The value is already in percent. Only a rise needs an explicit sign, since the format prints the
// minus itself and zero stays "0.00%".
std::u16string percent(double value) {
  return vexo::format(value > 0 ? u"+%.2f%%" : u"%.2f%%", value);
}

// Volumes in hands, rounded up: tens for bonds, hundreds otherwise.
int64_t hands(int64_t volume, int32_t type) {
  // 250 gives 3 hands for a stock (2 and a remainder) and 25 for a bond. Rounding up keeps a small
  // non-zero order from showing as 0.
  const int64_t unit = type == 2 ? 10 : 100;
  return volume / unit + (volume % unit != 0 ? 1 : 0);
}

bool in(int32_t type, int32_t low, int32_t high) { return type >= low && type <= high; }

}  // namespace

// On false, index and name are left untouched, so the caller must test the result before using
// them. The name is the suffix carried by the element names of that layout; types 5 to 10 share
// "futures" although type 10 has its own index.
bool PositionLayoutOf(int32_t type, int32_t& index, std::u16string& name) {
  switch (type) {
    case 0:
    case 2: index = 0; name = u"stock"; return true;
    case 1: index = 3; name = u"fund"; return true;
    case 3: index = 1; name = u"exponent"; return true;
    case 10: index = 5; name = u"futures"; return true;
    case 11: index = 6; name = u"dorlamp"; return true;
    default:
      if (in(type, 5, 9)) {
        index = 4;
        name = u"futures";
        return true;
      }
      return false;
  }
}

void CChartPositionDataWnd::SetLayout(int32_t index) {
  // Only the group visibility and m_nLayout change here. m_szLayout, which the element lookups
  // append, is not touched and has to be set to match separately.
  if (index == m_nLayout) return;
  duPlugin* old_group = Element(group_of(m_nLayout));
  duPlugin* new_group = Element(group_of(index));
  // Hide before show: when both indices map to one group (4 to 5, or the initial -1 to 0) the same
  // element is hidden and then shown again. The reverse order would leave it invisible.
  Plugin_SetVisible(old_group, 0);
  Plugin_SetVisible(new_group, 1);
  Redraw(old_group);
  Redraw(new_group);
  m_nLayout = index;
}

// Formats by the rules of the shown instrument. Prices of other instruments must go to FormatPrice
// with their own record, as UpdateIndexLine does.
std::u16string CChartPositionDataWnd::Price(int64_t price) const {
  WCHAR buffer[64] = {};
  FormatPrice(buffer, 64, price, m_pStock);
  return buffer;
}

// Needs a non-null m_pStock, which is dereferenced at once. The type comes from that record and
// the day's figures from the snapshot, so the two must belong to the same instrument.
void CChartPositionDataWnd::UpdateQuote(const tagMARKETDATABase& s, int32_t fromTick, int32_t addRow) {
  const bool halted = s.status == 1;
  const int32_t type = m_pStock->security_type();
  SetText(LayoutElement(u"static_position_data_wnd_name_"), m_pStock->wide_name());
  SetText(LayoutElement(u"static_position_data_wnd_spell_"), m_pStock->wide_code());
  UpdateDepth(s, type);
  UpdateDetail(s, type);
  // A row is added only when the snapshot is a tick and the caller asks for one; any other refresh
  // updates the figures without touching the trade list.
  if (!halted && fromTick && addRow) {
    if (s.volume_changed) AddTradeRow(s, type);
    if (type == 11 && s.reserved388[kDorlampTradeByte]) AddTradeRow(s, type);
  }
  Redraw(LayoutElement(u"layout_position_data_wnd_"));
}

// Only types 0 to 2 have the five-level elements. Types 5 to 10 get their single level of bid and
// ask in UpdateDetail.
void CChartPositionDataWnd::UpdateDepth(const tagMARKETDATABase& s, int32_t type) {
  if (!in(type, 0, 2)) return;
  for (const bool bid : {true, false}) {
    const char16_t* side = bid ? u"bid" : u"ask";
    for (int level = 1; level <= 5; ++level) {
      // For bid level 1 of the stock layout this looks up "static_bid_price_1_number_stock".
      duPlugin* price = Element(vexo::format(u"static_%s_price_%d_number_%s", side, level, m_szLayout));
      duPlugin* amount = Element(vexo::format(u"static_%s_price_%d_amount_%s", side, level, m_szLayout));
      // The unary plus makes a plain value of the record field, so the conditional yields a value
      // and not a reference into the record. Levels count from 1 in the names and from 0 in the
      // arrays.
      const int32_t p = bid ? +s.bid_price[level - 1] : +s.ask_price[level - 1];
      const int64_t v = bid ? +s.bid_volume[level - 1] : +s.ask_volume[level - 1];
      // A price of 0 marks an empty level. The style is reset too, or the dash would keep the
      // colour of the last price shown there.
      if (p == 0) {
        SetText(price, u"-");
        SetStyle(price, kText14);
      } else {
        SetText(price, Price(p));
        SetStyle(price, against(p, m_pStock->pre_close));
      }
      SetText(amount, v == 0 ? std::u16string(u"-") : vexo::format(u"%lld", static_cast<long long>(hands(v, type))));
    }
  }
}

namespace {

// The upper (or lower) limit of a stock, fund or bond: the code list's when the record has one,
// else the reference price x 1.1 (x 1.05 for ST names), or x 0.9 (x 0.95), cut.
int64_t stock_limit(const tagStockBaseIndex& instrument, bool upper) {
  // A listed limit of 0 means the record has none. Then a reference of 1003 gives 1103 as the
  // upper limit (1103.3 cut) and 902 as the lower (902.7 cut).
  const int32_t listed = upper ? +instrument.up_limit : +instrument.down_limit;
  if (listed != 0) return listed;
  // The name field may fill its array without a terminator, so its length is bounded first and the
  // string copy supplies the terminator strstr needs. "ST" matches anywhere in the name, in
  // capitals only.
  const bool st = std::strstr(std::string(instrument.name, strnlen(instrument.name, sizeof instrument.name)).c_str(),
                              "ST") != nullptr;
  const double factor = upper ? (st ? 1.05 : 1.1) : (st ? 0.95 : 0.9);
  return static_cast<int64_t>(instrument.pre_close * factor);
}

}  // namespace

void CChartPositionDataWnd::UpdateDetail(const tagMARKETDATABase& s, int32_t type) {
  // Any non-zero status shows dashes here, a wider test than the one UpdateQuote applies to trade
  // rows.
  const bool halted = s.status != 0;
  const bool futures = in(type, 5, 12);
  // The reference that colours the last, open and low prices: the snapshot's previous settlement
  // for types 5 to 12, the code list's previous close for the others.
  const int64_t R = futures ? +s.pre_settle : +m_pStock->pre_close;
  // Builds names such as "static_detail_part_open_price_num_stock". The suffix is m_szLayout, so
  // the lookups reach the visible fields only while it matches the shown group.
  auto el = [this](const char16_t* key) {
    return Element(std::u16string(u"static_detail_part_") + key + u"_num_" + m_szLayout);
  };
  // A null style keeps whatever style the element already has; it does not reset it.
  auto show = [this](duPlugin* p, const std::u16string& text, const char16_t* style) {
    SetText(p, text);
    if (style != nullptr) SetStyle(p, style);
  };
  const bool icon_kind = in(type, 0, 3) || type == 11;

  // Last price, its icon, and for the dorlamp kind bid 1 and ask 1 beside it.
  duPlugin* last = el(u"last_price");
  // The cast gives null for a missing element or one that is not a button, and kinds without an
  // icon skip the lookup. Each later use therefore tests icon.
  auto* icon = dynamic_cast<duButton*>(icon_kind ? LayoutElement(u"static_detail_part_last_price_icon_") : nullptr);
  // Halted shows a dash, while a last price of 0 without a halt shows a formatted zero. Neither
  // has a direction, so the icon is hidden.
  if (halted || s.last == 0) {
    show(last, halted ? std::u16string(u"-") : Price(0), kText22);
    if (icon != nullptr) Plugin_SetVisible(icon, 0);
  } else {
    show(last, Price(s.last), against(s.last, R, 22));
    if (icon != nullptr) {
      icon->SetIcon(s.last > R ? u"chart_control_increase" : s.last < R ? u"chart_control_lose" : u"chart_control_equal");
      Plugin_SetVisible(icon, 1);
      Redraw(icon);
    }
    if (type == 11) {
      duPlugin* bid = Element(u"static_detail_part_last_price_1");
      duPlugin* ask = Element(u"static_detail_part_last_price_2");
      const std::u16string bid_text = Price(s.bid_price[0]), ask_text = Price(s.ask_price[0]);
      show(bid, bid_text, against(s.bid_price[0], s.pre_settle, 22));
      const int32_t a = s.ask_price[0];
      // The ask is left-aligned beside the bid, so it needs its own styles; against() returns
      // right-aligned ones only.
      show(ask, ask_text, a > s.pre_settle   ? u"left_align_22_red_style"
                          : a < s.pre_settle ? u"left_align_22_green_style"
                                             : u"left_align_22_text_style");
      // Width follows the text at 13 per character, so "12.34" takes 65. Both widths must be set
      // before the row is resized and redrawn below.
      if (bid != nullptr) bid->SetWidth(13 * static_cast<int>(bid_text.size()));
      if (ask != nullptr) ask->SetWidth(13 * static_cast<int>(ask_text.size()));
      if (duPlugin* row = Element(u"layout_detail_part_last_price")) {
        Plugin_Resize(row, nullptr);
        Redraw(row);
      }
    }
  }
  Redraw(last);

  // Previous close (previous settlement for futures).
  if (icon_kind) {
    // Type 11 colours the previous close against the previous settlement; the other kinds keep the
    // element's style.
    show(el(u"pre_price"), Price(s.pre_close), type == 11 ? against(s.pre_close, s.pre_settle) : nullptr);
  } else if (in(type, 5, 10)) {
    show(el(u"pre_price"), Price(s.pre_settle), nullptr);
  }

  show(el(u"open_price"), halted ? u"-" : Price(s.open), halted ? kText14 : against(s.open, R));

  // Base of both the change and the percentage range. Outside types 5 to 12 it is the snapshot's
  // own previous close, not the code list's value held in R.
  const int64_t change_ref = futures ? +s.pre_settle : +s.pre_close;
  if (halted) {
    show(el(u"mixed"), u"-", kText14);
  } else if (s.last == 0) {
    show(el(u"mixed"), Price(0), kText14);
  } else {
    const int64_t change = s.last - change_ref;
    show(el(u"mixed"), (change > 0 ? u"+" : u"") + Price(change), by_sign(static_cast<double>(change)));
  }

  const int64_t high_ref = in(type, 5, 8) ? +s.pre_settle : +m_pStock->pre_close;
  show(el(u"high_price"), halted ? u"-" : Price(s.high), halted ? kText14 : against(s.high, high_ref));

  if (halted || s.pre_close == 0) {
    show(el(u"range"), u"-", kText14);
  } else if (s.last == 0) {
    show(el(u"range"), u"0.00%", kText14);
  } else {
    double p = 0;
    // The test above looks at pre_close, but the divisor may be the previous settlement, so it is
    // checked on its own. A last price of 1050 against 1000 gives 50 * 100 / 1000 = 5, shown as
    // "+5.00%".
    if (change_ref != 0) {
      const auto product = static_cast<int32_t>((s.last - change_ref) * 100);
      p = product / static_cast<double>(change_ref);
    }
    show(el(u"range"), percent(p), by_sign(p));
  }

  show(el(u"low_price"), halted ? u"-" : Price(s.low), halted ? kText14 : against(s.low, R));

  if (icon_kind) {
    // The day's span as a percentage of the previous close: high 1080, low 1020 and close 1000
    // give 6.00%. A zero close yields 0 and avoids the division.
    const double amplitude = s.pre_close != 0 ? (static_cast<double>(s.high) - s.low) * 100 / s.pre_close : 0;
    show(el(u"amplitude"), halted ? std::u16string(u"-") : vexo::format(u"%.2f%%", amplitude), nullptr);
  }

  // Average trade price of the day. Without a last price it is a dash; with a price but no volume
  // the previous close stands in.
  if (in(type, 0, 2) || type == 11) {
    duPlugin* fold = el(u"fold");
    if (s.last == 0) {
      show(fold, u"-", kText14);
    } else if (s.volume == 0) {
      show(fold, m_pStock->pre_close != 0 ? Price(m_pStock->pre_close) : u"-", kText14);
    } else {
      // A multiplier of 0 counts as 1, which keeps the division below defined.
      const int32_t unit = m_pStock->multiplier != 0 ? m_pStock->multiplier : 1;
      // The average is in whole price units and is scaled back to the integer form Price takes.
      // Amount 1050000 over volume 100000 with multiplier 1 is 10.5, which with two decimals
      // becomes 1050.
      const double a = static_cast<double>(s.amount) / static_cast<double>(s.volume) / unit;
      const double scale = std::pow(10.0, m_pStock->price_decimals());
      const double reference = m_pStock->pre_close / scale;
      // The colour compares the unrounded average while the text is cut, so 10.004 against a close
      // of 10 reads 10.00 in red.
      show(fold, Price(static_cast<int64_t>(a * scale)),
           a == 0 || a == reference ? kText14 : a > reference ? u"right_align_14_red_style" : u"right_align_14_green_style");
    }
  }

  if (in(type, 0, 3) || in(type, 5, 10)) {
    // Cut, not rounded up as in the depth rows: a stock volume of 250 shows 2 here. Futures
    // volumes are shown undivided.
    const int64_t total = type == 2 ? s.volume / 10 : futures ? +s.volume : s.volume / 100;
    show(el(u"total"), count(total), nullptr);
  }
  if (in(type, 5, 10)) {
    show(el(u"hand_now"), count(s.current_volume),
         s.side == 0 ? u"right_align_14_red_style" : s.side == 1 ? u"right_align_14_green_style" : kText14);
  }
  if (in(type, 0, 3)) show(el(u"money"), count(s.amount), nullptr);

  if (in(type, 0, 2) || in(type, 5, 10)) {
    for (bool upper : {true, false}) {
      duPlugin* limit = el(upper ? u"increase_stop" : u"decrease_stop");
      // Type 10 shows no limits, types 5 to 9 show the listed ones as they are, even 0, and types
      // 0 to 2 go through stock_limit with its computed fallback.
      if (type == 10) {
        show(limit, u"-", nullptr);
      } else if (in(type, 5, 9)) {
        show(limit, Price(upper ? +m_pStock->up_limit : +m_pStock->down_limit), nullptr);
      } else {
        show(limit, Price(stock_limit(*m_pStock, upper)), nullptr);
      }
    }
    auto side_volume = [&](int64_t v) { return type == 2 ? v / 10 : in(type, 5, 9) ? v : v / 100; };
    show(el(u"foreign"), halted ? u"-" : count(side_volume(s.outer_volume)), nullptr);
    show(el(u"disk"), halted ? u"-" : count(side_volume(s.inner_volume)), nullptr);
  }

  if (in(type, 5, 10)) {
    const int32_t interest = s.future.open_interest;
    show(el(u"position"), type == 10 ? std::u16string(u"-") : count(interest), nullptr);
    // A settlement of 0 means there is none to show yet.
    show(el(u"accounts"), s.settle == 0 ? std::u16string(u"-") : Price(s.settle), nullptr);
    auto amount = [this](const char16_t* name) {
      return Element(std::u16string(name) + m_szLayout);
    };
    // These names are lookup keys and must match the skin's element names letter for letter. Part
    // 1 holds the price and part 2 the volume of the first level.
    show(amount(u"static_amount_nuy_part_number_1_"), Price(s.bid_price[0]), against(s.bid_price[0], s.pre_settle, 22));
    show(amount(u"static_amount_sell_part_number_1_"), Price(s.ask_price[0]), against(s.ask_price[0], s.pre_settle, 22));
    show(amount(u"static_amount_buy_part_number_2_"), count(s.bid_volume[0]), nullptr);
    show(amount(u"static_amount_sell_part_number_2_"), count(s.ask_volume[0]), nullptr);
    // Widened before the subtraction so the difference of two 32-bit counts cannot overflow. The
    // previous figure comes from the code list, not the snapshot.
    show(el(u"position_diff"),
         type == 10 ? std::u16string(u"-") : count(static_cast<int64_t>(interest) - m_pStock->pre_open_interest),
         nullptr);
  }

  if (type == 1) {
    // For funds the snapshot's two settlement fields carry the net value figures.
    const int32_t values[2] = {s.pre_settle, s.settle};
    const char16_t* keys[2] = {u"net_value", u"pre_net_value"};
    for (int i = 0; i < 2; ++i) {
      if (halted) {
        show(el(keys[i]), u"-", kText14);
      } else if (values[i] == 0) {
        show(el(keys[i]), Price(0), kText14);
      } else {
        // Market 1 values are divided by 100 before being formatted and compared with the previous
        // close: 123456 becomes 1234.
        const int64_t v = m_pStock->market() == 1 ? values[i] / 100 : values[i];
        show(el(keys[i]), Price(v), against(v, m_pStock->pre_close));
      }
    }
  }

  if (in(type, 0, 2)) {
    int64_t bids = 0, asks = 0;
    for (int i = 0; i < 5; ++i) {
      bids += s.bid_volume[i];
      asks += s.ask_volume[i];
    }
    duPlugin* ratio = Element(std::u16string(u"static_entrust_ratio_num_") + m_szLayout);
    if (halted) {
      show(ratio, u"-", kText14);
    } else if (bids + asks == 0) {
      show(ratio, u"-", nullptr);
    } else {
      // Bids of 3000 against asks of 1000 give 2000 / 4000 * 100, shown as "+50.00%". The branch
      // above has already excluded a zero sum.
      const double r = static_cast<double>(bids - asks) / static_cast<double>(bids + asks) * 100;
      show(ratio, percent(r), by_sign(r));
    }
    // Cut toward zero, so a stock surplus of 50 shows 0 in the neutral colour. A halted instrument
    // shows 0 here, not a dash.
    const int64_t difference = halted ? 0 : (bids - asks) / (type == 2 ? 10 : 100);
    show(Element(std::u16string(u"static_entrust_differ_num_") + m_szLayout),
         vexo::format(u"%lld", static_cast<long long>(difference)), by_sign(static_cast<double>(difference)));
  }
}

// Fills the index layout by its fixed suffix and never reads m_szLayout, so the result does not
// depend on the layout being shown.
void CChartPositionDataWnd::ApplyIndexStatistics(int64_t bid, int64_t ask, int32_t rising, int32_t falling,
                                                 int32_t flat) {
  duPlugin* differ = Element(u"static_entrust_differ_num_exponent");
  // With no orders on either side there is no ratio to compute; the dash keeps the element's
  // previous style.
  if (bid + ask == 0) {
    SetText(differ, u"-");
  } else {
    const double r = static_cast<double>(bid - ask) / static_cast<double>(bid + ask) * 100;
    SetText(differ, percent(r));
    SetStyle(differ, by_sign(r));
  }
  duPlugin* ratio = Element(u"static_entrust_ratio_num_exponent");
  // In hundreds, cut toward zero: bid 50000 and ask 30000 give 200, and the percentage above is
  // 20000 / 80000, or "+25.00%".
  const int64_t difference = (bid - ask) / 100;
  SetText(ratio, vexo::format(u"%lld", static_cast<long long>(difference)));
  SetStyle(ratio, by_sign(static_cast<double>(difference)));
  const struct {
    const char16_t* name;
    int64_t value;
  } figures[] = {{u"static_entrust_buy_volume_num_exponent", bid / 100},
                 {u"static_entrust_sell_volume_num_exponent", ask / 100},
                 {u"static_increase_number_num_exponent", rising},
                 {u"static_flat_number_num_exponent", flat},
                 {u"static_decrease_number_num_exponent", falling}};
  for (const auto& figure : figures) {
    SetText(Element(figure.name), vexo::format(u"%lld", static_cast<long long>(figure.value)));
  }
  Redraw(Element(u"layout_position_data_wnd_exponent"));
}

void CChartPositionDataWnd::UpdateIndexLine(const tagMARKETDATABase& s, const tagStockBaseIndex& instrument) {
  for (const auto& [key, record] : m_indexList) {
    // The whole record is compared byte by byte, so the caller must pass an exact copy of the
    // listed one; a single differing field makes the line go without an update.
    if (std::memcmp(record, &instrument, sizeof instrument) != 0) continue;
    const int32_t line = key + 1;
    auto cell = [&](int column) {
      return Element(vexo::format(u"static_position_data_wnd_exponent_index_line_%d_%d", line, column));
    };
    WCHAR buffer[64] = {};
    SetText(cell(1), instrument.wide_name());
    FormatPrice(buffer, 64, s.last, &instrument);
    SetText(cell(2), buffer);
    WCHAR change[64] = {};
    // Widened first, so the subtraction is done in 64 bits.
    FormatPrice(change, 64, static_cast<int64_t>(s.last) - s.pre_close, &instrument);
    // The sign is decided from the code list's close but the change from the snapshot's, so the
    // two can disagree. Testing the first character prevents a "+-" prefix. An unchanged index
    // gets a plus, unlike the change field in UpdateDetail.
    const bool up = s.last >= instrument.pre_close && change[0] != u'-';
    SetText(cell(3), (up ? u"+" : u"") + std::u16string(change));
    const char16_t* style = against(s.last, instrument.pre_close);
    SetStyle(cell(2), style);
    SetStyle(cell(3), style);
    Redraw(Element(vexo::format(u"layout_position_data_wnd_exponent_index_list_%d", line)));
    // The first matching line ends the search; an instrument that is not in the list changes
    // nothing.
    return;
  }
}
