// The order section's code edit and its buy and sell buttons: the typed code becomes the
// section's instrument; a button builds the page's order, checks it, asks for confirmation and
// sends it.
#include <cmath>
#include <cstring>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "terminal/panels/dlg_entrust_confim.h"
#include "terminal/panels/order_desk.h"
#include "terminal/panels/order_section.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/prompt.h"

namespace {

// The element that takes the focus once a code is found, so that the edit loses it.
constexpr char16_t kFocusAway[] = u"btn_mainframe_status_bar_network_status";

bool all_zero(const tagStockBaseIndex& record) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(&record);
  for (size_t i = 0; i < sizeof(record); ++i) {
    if (bytes[i] != 0) return false;
  }
  return true;
}

// A price of `instrument` (units of 10^-decimals) in thousandths, rounded.
int32_t thousandths(int32_t price, const tagStockBaseIndex& instrument) {
  return static_cast<int32_t>(
      std::trunc(static_cast<double>(price) / vexo::price_divisor(instrument.price_decimals()) * 1000 + 0.5));
}

}  // namespace

int32_t CMainFrame::OnOrderCodeChanged() {
  if (m_orderSide != 0 && m_orderSide != 1) return 1;
  OrderSectionElements* e = m_orderElements;
  if (e == nullptr) return 0;
  const OrderPage& page = m_orderSide == 0 ? kBuyPage : kSellPage;
  const std::string code = vexo::u16_to_gbk(e->GetText(page.code)).value_or("");
  tagStockBaseIndex found{};
  const bool known = FindOrderInstrument(code.c_str(), found);

  if (m_orderInstrument.code[0] != 0) {
    bool kept = false;
    for (const tagStockBaseIndex& subscribed : m_subscribedCodes) {
      kept = kept || std::memcmp(&subscribed, &m_orderInstrument, sizeof(subscribed)) == 0;
    }
    if (!kept) QuerySubscribeHQTick(m_orderInstrument, 0);
  }
  if (!known) {
    if (!all_zero(m_orderInstrument)) {
      m_orderInstrument = {};
      ClearOrderSection(false);
    }
    return 0;
  }
  m_orderInstrument = found;
  QuerySubscribeHQTick(m_orderInstrument, 1);
  e->Focus(kFocusAway);
  // The chart view reads the record when the message arrives: it gets the frame's own copy, which
  // a later clear of the section leaves alone.
  HWND view = _panelFrame != nullptr ? _panelFrame->quoteView : nullptr;
  if (view != nullptr && ::IsWindow(view) && ::IsWindowVisible(view)) {
    m_shownInstrument = found;
    PostMessageW(view, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&m_shownInstrument), 0);
  }

  e->SetText(page.name, found.wide_name());
  if (m_orderSide == 1) {
    const std::string_view wanted = vexo::text_field(found.code);
    std::u16string available = u"0";
    for (const tagPositionRecord& position : m_positions) {
      if (position.market == found.market() && vexo::text_field(position.code) == wanted) {
        available = vexo::format(u"%d", position.quantity - position.frozen);
        break;
      }
    }
    e->SetText(page.available, available);
  }
  const uint8_t decimals = found.price_decimals();
  e->SetSpinDecimals(page.price, decimals, static_cast<double>(found.market_value6) / vexo::price_divisor(decimals));
  e->SetSpinStep(page.quantity, 100);
  // The texts written show at once: the name (and the number available to sell) with the spins.
  e->Redraw(page.name);
  if (m_orderSide == 1) e->Redraw(page.available);
  e->Redraw(page.quantity);
  return 0;
}

namespace {

// Builds, checks, confirms and sends the order of `page` (side 1 buy, 2 sell).
int32_t order_from_page(CMainFrame& frame, const OrderPage& page, uint8_t side) {
  const HWND owner = frame.m_hWnd;
  const tagStockBaseIndex& instrument = frame.m_orderInstrument;
  OrderSectionElements* e = frame.m_orderElements;
  if (instrument.code[0] == 0 || e == nullptr) {
    ShowPrompt(owner, u"无效股票");
    return 1;
  }
  OrderTicket ticket{};
  ticket.market = instrument.market();
  vexo::set_text_field(ticket.code, vexo::text_field(instrument.code));
  ticket.side = side;
  ticket.kind = side;
  const std::u16string price_text = e->GetText(page.price);
  ticket.price = ParseOrderPrice(price_text);
  ticket.quantity = ParseOrderQuantity(e->GetText(page.quantity));
  tagMARKETDATABase snapshot{};
  if (_dataQuote != nullptr) {
    _dataQuote->GetMarketSnapShotByIndex(instrument.market(), instrument.list_index, snapshot);
  }
  const int32_t last = snapshot.last;
  const int32_t pre_close = instrument.pre_close;
  ticket.reference = thousandths(last != 0 ? last : pre_close, instrument);

  char16_t message[50] = {};
  if (frame.CheckOrder(ticket, message) == 0) {
    ShowPrompt(owner, message);
    return 1;
  }
  double money = ticket.price / 1000.0 * ticket.quantity;
  if (side == 1) {
    money += CalcTradeCost(&frame.m_accountInfo, 1, ticket.market, ticket.code, ticket.quantity, ticket.price / 1000.0);
  }
  CDlgEntrustConfim dialog(nullptr, owner != nullptr ? &frame : nullptr);
  dialog.m_sellMode = side == 2 ? 1 : 0;
  CDlgEntrustConfim::SetField(dialog.m_account,
                              vexo::gbk_to_u16(vexo::text_field(frame.m_accountInfo.account_id)).value_or(u""));
  CDlgEntrustConfim::SetField(dialog.m_code, instrument.wide_code());
  CDlgEntrustConfim::SetField(dialog.m_price, price_text);
  CDlgEntrustConfim::SetField(dialog.m_quantity, vexo::format(u"%d", ticket.quantity));
  CDlgEntrustConfim::SetField(dialog.m_money, vexo::format(u"%.2f", money));
  if (dialog.DoModal() == IDOK) frame.SendOrder(ticket);
  return 0;
}

}  // namespace

int32_t CMainFrame::OnBtnBuy() { return order_from_page(*this, kBuyPage, 1); }
int32_t CMainFrame::OnBtnSell() { return order_from_page(*this, kSellPage, 2); }
