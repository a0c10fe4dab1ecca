// The account figures of the main frame (cash, frozen money, market value, available funds, total
// assets, risk ratio), the top panel that shows them, the available quantity of the order
// section, and the merge of a new position list from the server into the current positions.
#include <cstring>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
#include "shared/record_io.h"
#include "terminal/shell/frame_bytes.h"
#include "terminal/shell/mainframe.h"

namespace {

// Rebuilds cash and frozen money by replaying today's orders over the money record, adds holdings
// priced at their latest quote, and pushes the results to the top panel. Recalc does the full
// pass, while RecalcMarketValue reuses the cash and frozen money it stored, so a Recalc has to
// come first. UpdateAvailableNum likewise depends on the funds left by that pass. A new position
// list goes through DiffPositions, which turns two snapshots into signed changes, and then
// ApplyPositionChanges, which adds them to m_positions and adjusts quote subscriptions.
// ResubscribePositions rebuilds the list of subscribed codes from those positions.
double average(double total, int32_t quantity) { return quantity != 0 ? total / quantity : 0.0; }

// Orders in these states are skipped by Recalc: they touch neither cash nor frozen money.
bool failed_status(int32_t status) { return status == 12 || status == 8 || status == 10; }
// Nothing more can fill in these states, so Recalc books the filled part only and freezes nothing.
bool finished_status(int32_t status) { return status == 5 || status == 6 || status == 9; }
// Still open but with fills: the fee on the filled part has been spent and must leave the frozen
// sum.
bool partial_status(int32_t status) { return status == 4 || status == 7; }

}  // namespace

// Market 1 with code 600000 gives "1_600000". The snapshot maps must use the same form, because
// ApplyPositionChanges compares their keys with this result.
std::string InstrumentKey(int32_t market, std::string_view code) {
  return std::to_string(market) + "_" + std::string(code);
}

// The pointer leads into m_positions, so adding or removing a position invalidates it. Null means
// the instrument is not held.
tagPositionRecord* CMainFrame::FindPosition(int32_t market, std::string_view code) {
  for (tagPositionRecord& position : m_positions) {
    if (position.market == market && vexo::text_field(position.code) == code) return &position;
  }
  return nullptr;
}

void CMainFrame::SetElement(const char16_t* element, const std::u16string& text) {
  if (elements_ == nullptr) return;
  elements_->SetText(element, text);
  elements_->Redraw(element);
}

void CMainFrame::RefillList(FrameList list) {
  if (panels_ != nullptr) panels_->RefillList(list, list == kListOrders && m_cancellableOnly != 0);
}

// Returns -1 for an empty code, otherwise 0, whatever becomes of the request. Operation 1
// subscribes and 0 unsubscribes.
int32_t CMainFrame::QuerySubscribeHQTick(const tagStockBaseIndex& instrument, uint8_t operation) {
  if (instrument.code[0] == 0) return -1;
  tagSubscribeItem item{};
  item.market = instrument.market();
  item.operation = operation;
  std::memcpy(item.code, instrument.code, sizeof(item.code));
  item.code[sizeof(item.code) - 1] = 0;
  item.custom = instrument.custom;
  // Window handles have only 32 significant bits on Windows, so the narrowing loses nothing.
  item.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
  vexo_subscribeHQTick(item);
  return 0;
}

// Removes the position and unsubscribes its instrument unless the order section shows it.
void CMainFrame::RemovePositionAt(size_t index) {
  // A copy, not a reference: the erase below shifts the vector, and the code is still needed for
  // the unsubscription.
  const tagPositionRecord position = m_positions[index];
  m_positions.erase(m_positions.begin() + static_cast<std::ptrdiff_t>(index));
  const std::string_view code = vexo::text_field(position.code);
  for (auto it = m_subscribedCodes.begin(); it != m_subscribedCodes.end(); ++it) {
    if (it->market() == position.market && vexo::text_field(it->code) == code) {
      m_subscribedCodes.erase(it);
      break;
    }
  }
  if (m_orderInstrument.market() == position.market && vexo::text_field(m_orderInstrument.code) == code) return;
  tagStockBaseIndex instrument{};
  // Only the market is filled into the key, which is all that QuerySubscribeHQTick takes from it.
  instrument.key = position.market;
  std::memcpy(instrument.code, position.code, sizeof(instrument.code));
  QuerySubscribeHQTick(instrument, 0);
}

void CMainFrame::RecalcAssets() { Recalc(true); }
void CMainFrame::RecalcMoney() { Recalc(false); }

// Starts afresh from the money record each time, so repeated calls do not add up. If the record
// cannot be read, all figures keep their previous values. With market_value false the last market
// value stays in use.
void CMainFrame::Recalc(bool market_value) {
  tagMoneyRecord money;
  if (!vexo::read_record(m_moneyRecord.data(), m_moneyRecord.data() + m_moneyRecord.size(), money)) return;
  double frozen = m_frozenBase;
  double cash = money.cash_balance + m_cashAddition1 + m_cashAddition2 - m_cashDeduction;
  for (const tagOrderRecord& order : m_todayOrders) {
    if (failed_status(order.status) || (order.side != 1 && order.side != 2)) continue;
    const char* code = order.code;
    const auto cost = [&](int32_t q, double p) {
      return panels_ != nullptr ? panels_->CalcTradeCost(order.side, order.market, code, q, p, m_accountInfo) : 0.0;
    };
    const double q = order.quantity, p = order.price, f = order.filled, a = order.average_price;
    if (order.side == 1) {
      if (finished_status(order.status)) {
        cash -= f * a + cost(order.filled, a);
      } else {
        // Any status neither failed nor finished counts as open. Buying 1000 at 10.00 with 400
        // filled at 9.90 takes 6000 + 3960 plus the fee on the full order from cash, and freezes
        // 6000 plus that fee. Total assets thus fall only by the 3960 and, once partly filled, the
        // fee on the fill.
        cash -= (q - f) * p + cost(order.quantity, p) + f * a;
        frozen += (q - f) * p + cost(order.quantity, p);
        if (partial_status(order.status)) frozen -= cost(order.filled, a);
      }
    } else {
      if (finished_status(order.status)) {
        cash += f * a - cost(order.filled, a);
      } else {
        // A sale brings in money only for what has filled. The fee for the whole order moves from
        // cash to frozen money, so it cannot be spent while the order is open.
        cash += f * a - cost(order.quantity, p);
        frozen += cost(order.quantity, p);
        if (partial_status(order.status)) frozen -= cost(order.filled, a);
      }
    }
  }
  if (market_value) {
    m_marketValue = 0;
    for (const tagPositionRecord& position : m_positions) m_marketValue += position.quantity * position.latest_price;
  }
  m_cash = cash;
  m_frozenMoney = frozen;
  // Reserved money reduces what can be spent but remains in cash, so total assets still include
  // it.
  m_availableFunds = cash - m_reservedMoney;
  m_totalAssets = cash + frozen + m_marketValue;
  // Zero market value with positions present means that they have not been valued yet. The panel
  // is then left alone, as its total would lack the holdings.
  if (market_value || m_marketValue != 0 || m_positions.empty()) UpdateTopPanel();
}

// The cheap path for a price tick: no orders are replayed, only the holdings are valued again.
void CMainFrame::RecalcMarketValue() {
  m_marketValue = 0;
  for (const tagPositionRecord& position : m_positions) m_marketValue += position.quantity * position.latest_price;
  m_totalAssets = m_cash + m_frozenMoney + m_marketValue;
  UpdateTopPanel();
}

void CMainFrame::UpdateTopPanel() {
  // While the order return version is behind its base, the whole panel and m_riskRatio keep their
  // last state.
  if (m_orderReturnBase > m_orderReturnVersion) return;
  const tagAccountInfo& a = m_accountInfo;
  SetElement(u"static_mainframe_top_panel_total_assets_num", vexo::format(u"%.2f", m_totalAssets));
  SetElement(u"static_mainframe_top_panel_stock_market_num", vexo::format(u"%.2f", m_marketValue));
  // Only the display stops at zero; m_availableFunds stays negative for other users.
  SetElement(u"static_mainframe_top_panel_available_money_num",
             m_availableFunds < 0 ? u"0.00" : vexo::format(u"%.2f", m_availableFunds));
  // Reserved money is shown as frozen, capped at total assets: 300 frozen plus 900 reserved with
  // assets of 1000 shows 1000.00.
  SetElement(u"static_mainframe_top_panel_forzen_money_num",
             vexo::format(u"%.2f", std::min(m_frozenMoney + m_reservedMoney, m_totalAssets)));
  SetElement(u"static_mainframe_top_panel_hedging_profit_loss_num",
             vexo::format(u"%d", static_cast<int32_t>(m_hedgingProfitLoss + 0.5)));
  SetElement(u"static_mainframe_top_panel_hedging_margin_num",
             vexo::format(u"%d", static_cast<int32_t>(m_hedgingMargin + 0.5)));
  // Limits are held in hundredths of the shown unit: 2550 appears as 25.5.
  SetElement(u"static_mainframe_top_panel_precent_num",
             vexo::format(u"%.1f/%.1f/%.1f", a.stock_limit[0] / 100.0, a.stock_limit[1] / 100.0, a.stock_limit[2] / 100.0));
  SetElement(u"static_mainframe_top_panel_total_precent_num",
             vexo::format(u"%.1f/%.1f/%.1f", a.total_limit[0] / 100.0, a.total_limit[1] / 100.0, a.total_limit[2] / 100.0));
  SetElement(u"static_mainframe_top_panel_endtime_num",
             vexo::format(u"%04d-%02d-%02d", a.end_date / 10000, a.end_date / 100 % 100, a.end_date % 100));

  const double t = m_totalAssets, r = m_riskBase;
  const double ra = a.risk_a, rb = a.risk_b, rc = a.risk_c;
  double ratio = 0;
  // Kinds 0 to 2 give 1 without a risk base, -1 for negative assets and 0 for a zero divisor. Kind
  // 2 with assets 120, risk_a 100 and risk_b 50 gives 0.4, provided risk_c is not zero. Kind 3 is
  // the share of assets above the base: 1000 against 800 gives 0.2. Kind 4 compares the assets
  // themselves with the two lines, which must then be amounts.
  switch (a.risk_kind) {
    case 0: ratio = r == 0 ? 1 : t < 0 ? -1 : (ra + rb != 0 ? t / (ra + rb) : 0); break;
    case 1: ratio = r == 0 ? 1 : t < 0 ? -1 : (ra != 0 ? t / ra : 0); break;
    case 2: ratio = r == 0 ? 1 : t < 0 ? -1 : rc == 0 ? 0 : (rb != 0 ? (t - ra) / rb : 0); break;
    case 3: ratio = t <= 0 ? (r == 0 ? 1 : -1) : (t - r) / t; break;
    case 4: ratio = t; break;
    default: break;
  }
  // Stored before the check for elements_, so the ratio is current even without a panel to paint.
  m_riskRatio = ratio;
  const char16_t* area = u"mainframe_top_area_normal_style";
  const char16_t* line = u"mainframe_top_panel_vert_sep_line_normal_style";
  // The loss line is tested first, so a ratio below both lines gets the loss style.
  if (ratio <= m_lossLine) {
    area = u"mainframe_top_area_loss_style";
    line = u"mainframe_top_panel_vert_sep_line_loss_style";
  } else if (ratio <= m_warnLine) {
    area = u"mainframe_top_area_warn_style";
    line = u"mainframe_top_panel_vert_sep_line_warn_style";
  }
  if (elements_ == nullptr) return;
  elements_->SetStyle(u"layout_mainframe_top_panel_back", area);
  elements_->SetStyle(u"static_mainframe_top_panel_vert_sep_line_4", line);
  elements_->Redraw(u"layout_mainframe_top_panel_back");
}

void CMainFrame::UpdateAvailableNum() {
  if (m_testRunning != 0 || elements_ == nullptr) return;
  if (m_orderSide == 0) {
    const std::u16string price_text = panels_ != nullptr ? panels_->BuyPriceText() : u"";
    // Empty or non-numeric text yields a price of 0.
    const double price = _wtof(price_text.c_str());
    int32_t count = panels_ != nullptr ? panels_->CalcAvailableBuyNum(m_availableFunds, price, m_orderInstrument) : 0;
    if (count < 0) count = 0;
    SetElement(u"static_order_section_area_buy_tabpage_available_buy_num", vexo::format(u"%d", count));
  } else if (m_orderSide == 1) {
    const tagPositionRecord* position =
        FindPosition(m_orderInstrument.market(), vexo::text_field(m_orderInstrument.code));
    SetElement(u"static_order_section_area_sell_tabpage_available_sell_num",
               position != nullptr ? vexo::format(u"%d", position->quantity - position->frozen) : u"0");
  }
}

// Leaves both snapshots unchanged and writes one entry per instrument that differs. Going from 500
// shares costing 5000 to 800 costing 8300 gives +300, +3300 and an average of 11.
void CMainFrame::DiffPositions() {
  m_positionChanges.clear();
  for (const auto& [key, old] : m_prevPositions) {
    auto found = m_newPositions.find(key);
    tagPositionRecord change = old;
    if (found != m_newPositions.end()) {
      const tagPositionRecord& now = found->second;
      // Compares whole records, so a difference in any field makes an entry, even one whose
      // quantity change is 0.
      if (std::memcmp(&now, &old, sizeof(old)) == 0) continue;
      std::memcpy(change.account_id, now.account_id, sizeof(change.account_id));
      change.byte29 = now.byte29;
      change.side = now.side;
      change.quantity = now.quantity - old.quantity;
      change.frozen = now.frozen - old.frozen;
      change.total_cost = now.total_cost - old.total_cost;
      change.cost_price = now.cost_price;
    } else {
      // An instrument gone from the new list is negated in full, so that applying the change takes
      // its shares away.
      change.quantity = -old.quantity;
      change.frozen = -old.frozen;
      change.total_cost = -old.total_cost;
    }
    change.average_cost = average(change.total_cost, change.quantity);
    m_positionChanges[key] = change;
  }
  for (const auto& [key, now] : m_newPositions) {
    if (m_prevPositions.count(key) == 0) m_positionChanges[key] = now;
  }
}

// Each change searches m_positions from the start, so a removal or addition by an earlier one
// cannot upset the index.
void CMainFrame::ApplyPositionChanges() {
  for (const auto& [key, change] : m_positionChanges) {
    size_t index = 0;
    while (index < m_positions.size() &&
           InstrumentKey(m_positions[index].market, vexo::text_field(m_positions[index].code)) != key) {
      ++index;
    }
    if (index < m_positions.size()) {
      tagPositionRecord& position = m_positions[index];
      position.quantity += change.quantity;
      position.total_cost += change.total_cost;
      position.average_cost = average(position.total_cost, position.quantity);
      // The removal also ends the quote subscription. The reference is dead afterwards, hence the
      // immediate continue.
      if (position.quantity <= 0) RemovePositionAt(index);
      continue;
    }
    if (change.quantity < 0) {
      // A position the frame never had cannot lose shares: report it, keep nothing negative.
      MessageBoxW(m_hWnd, u"调仓出错", u"系统提示", MB_OK);
      continue;
    }
    if (change.quantity == 0) continue;
    m_positions.push_back(change);
    tagStockBaseIndex instrument{};
    // Without a match in the quote cache the position is kept but gets no subscription.
    if (_dataQuote != nullptr && _dataQuote->GetIndexAnsi(change.market, change.code, instrument) == 1) {
      QuerySubscribeHQTick(instrument, 1);
    }
  }
}

void CMainFrame::ResubscribePositions() {
  std::vector<tagSubscribeItem> batch;
  const auto add = [&](const tagStockBaseIndex& instrument) {
    if (instrument.list_index == 0xFFFF) return;
    tagSubscribeItem item{};
    item.market = instrument.market();
    item.operation = 1;
    std::memcpy(item.code, instrument.code, sizeof(item.code));
    item.code[sizeof(item.code) - 1] = 0;
    item.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
    batch.push_back(item);
  };
  // The old codes must be queued before the list is cleared; afterwards it holds only instruments
  // of current positions.
  for (const tagStockBaseIndex& instrument : m_subscribedCodes) add(instrument);
  m_subscribedCodes.clear();
  for (const tagPositionRecord& position : m_positions) {
    tagStockBaseIndex instrument{};
    if (_dataQuote == nullptr || _dataQuote->GetIndexAnsi(position.market, position.code, instrument) != 1) continue;
    m_subscribedCodes.push_back(instrument);
    add(instrument);
  }
  // Everything goes out in one call, and an empty batch sends nothing.
  if (!batch.empty()) vexo_subscribeHQTick(batch.data(), static_cast<int>(batch.size()));
}
