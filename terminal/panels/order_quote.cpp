// The quote block of the order section (five ask and five bid levels, newest price, change,
// limits, time), its clicks into the page's spins, and the clear of the section.
#include <cmath>
#include <cstdint>

#include "base/mathbase/format.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "terminal/panels/order_desk.h"
#include "terminal/panels/order_section.h"
#include "terminal/shell/mainframe.h"

namespace {

// Writes a market snapshot into the order section's elements and carries clicked values back into
// the spins of the buy or sell page. The element texts are the exchange medium: click handlers
// copy what is shown, and the change handlers parse the spins' texts to recompute the amount and
// the buyable number. Most handlers choose the page by m_orderSide (0 buy, 1 sell), and without
// m_orderElements nothing is shown. A text of "-" marks an empty quote field, which the click
// handlers refuse.
constexpr int kLevels = 5;
const std::u16string kLayout = u"layout_mainframe_order_section_area";

std::u16string ask_price(int level) { return vexo::format(u"btn_order_section_area_sell_info_sell_%d", level); }
std::u16string ask_volume(int level) { return vexo::format(u"static_order_section_area_sell_info_sell_num_%d", level); }
std::u16string ask_bar(int level) { return vexo::format(u"progress_order_section_area_sell_info_sell_%d", level); }
std::u16string bid_price(int level) { return vexo::format(u"btn_order_section_area_buy_info_buy_%d", level); }
std::u16string bid_volume(int level) { return vexo::format(u"static_order_section_area_buy_info_buy_num_%d", level); }
// The bar names of the buy block end in sell_%d, unlike its price names, so they cannot be derived
// from bid_price.
std::u16string bid_bar(int level) { return vexo::format(u"progress_order_section_area_buy_info_sell_%d", level); }

// Style of a price against the previous close: red above, green below, gray equal.
const char16_t* price_style(int32_t price, int32_t pre_close) {
  if (price > pre_close) return u"mainframe_order_section_area_up_down_num_btn_red_style";
  if (price < pre_close) return u"mainframe_order_section_area_up_down_num_btn_green_style";
  return u"mainframe_order_section_area_up_down_num_btn_gray_style";
}

// Hands of 100 shares, rounded up.
int64_t hands(int64_t volume) { return volume > 0 ? (volume + 99) / 100 : volume / 100; }

std::u16string price_text(int64_t price, const tagStockBaseIndex& instrument) {
  WCHAR buffer[64] = {};
  FormatPrice(buffer, 64, price, &instrument);
  return buffer;
}

}  // namespace

// Fills the whole block from one snapshot and redraws the layout once at the end. With keepPrice
// the page's price spin stays as it is; otherwise the newest price overwrites it.
void CMainFrame::UpdateOrderQuote(const tagMARKETDATABase& snapshot, bool keepPrice) {
  OrderSectionElements* e = m_orderElements;
  if (e == nullptr) return;
  const tagStockBaseIndex& instrument = m_orderInstrument;
  // Filled by the two level loops and read again for the bars, which can be scaled only once the
  // largest of all ten volumes is known.
  int64_t ask_hands[kLevels], bid_hands[kLevels];
  int64_t largest = 0;
  for (int level = kLevels; level >= 1; --level) {
    const int i = level - 1;
    e->SetText(ask_price(level), price_text(snapshot.ask_price[i], instrument));
    e->SetStyle(ask_price(level), price_style(snapshot.ask_price[i], snapshot.pre_close));
    ask_hands[i] = hands(snapshot.ask_volume[i]);
    e->SetText(ask_volume(level), vexo::format(u"%lld", static_cast<long long>(ask_hands[i])));
    largest = std::max(largest, ask_hands[i]);
  }
  e->SetText(u"static_order_section_area_newest_info_num", price_text(snapshot.last, instrument));
  e->SetStyle(u"static_order_section_area_newest_info_num", price_style(snapshot.last, snapshot.pre_close));

  const std::u16string change = u"static_order_section_area_increase_amount_num";
  // Computed in double, so a pre_close of 0 gives infinity or NaN, caught below, instead of an
  // integer division fault. A last of 1050 against 1000 gives 5.00%. The base is the instrument
  // record's pre_close, while the price styles compare with the snapshot's.
  const double ratio = (static_cast<double>(snapshot.last) - instrument.pre_close) / instrument.pre_close * 100;
  // Tested first, because a last of 0 would otherwise show as a fall of 100%.
  if (snapshot.last == 0) {
    e->SetText(change, u"0.00%");
    e->SetStyle(change, u"mainframe_black_12_right_text_style");
  } else if (!std::isfinite(ratio)) {
    e->SetText(change, u"-");
  } else {
    e->SetText(change, vexo::format(u"%.2f%%", ratio));
    e->SetStyle(change, ratio > 0   ? u"mainframe_red_12_right_text_style"
                        : ratio < 0 ? u"mainframe_blue_12_right_text_style"
                                    : u"mainframe_black_12_right_text_style");
  }
  for (int level = 1; level <= kLevels; ++level) {
    const int i = level - 1;
    e->SetText(bid_price(level), price_text(snapshot.bid_price[i], instrument));
    e->SetStyle(bid_price(level), price_style(snapshot.bid_price[i], snapshot.pre_close));
    bid_hands[i] = hands(snapshot.bid_volume[i]);
    e->SetText(bid_volume(level), vexo::format(u"%lld", static_cast<long long>(bid_hands[i])));
    largest = std::max(largest, bid_hands[i]);
  }
  // Guards the division. Asks and bids share one scale, so their bars are comparable: with a
  // largest level of 400 hands, 100 hands fill 25 percent.
  if (largest != 0) {
    for (int level = 1; level <= kLevels; ++level) {
      e->SetProgress(ask_bar(level), static_cast<int>(ask_hands[level - 1] * 100 / largest));
      e->SetProgress(bid_bar(level), static_cast<int>(bid_hands[level - 1] * 100 / largest));
    }
  }
  e->SetText(u"static_order_section_area_limit_up_num",
             instrument.up_limit != 0 ? price_text(instrument.up_limit, instrument) : u"-");
  e->SetText(u"static_order_section_area_limit_down_num",
             instrument.down_limit != 0 ? price_text(instrument.down_limit, instrument) : u"-");
  if (!keepPrice && (m_orderSide == 0 || m_orderSide == 1)) {
    e->SetText(m_orderSide == 0 ? kBuyPage.price : kSellPage.price, price_text(snapshot.last, instrument));
  }
  // The time counts tenths of a second since midnight: 342005 gives 34200 seconds, shown as
  // 09:30:00.
  const int32_t seconds = snapshot.time / 10;
  e->SetText(u"static_order_section_area_time",
             vexo::format(u"%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60));
  e->Redraw(kLayout);
}

// Gives up the section's instrument and blanks its elements. The instrument part runs even without
// elements, so the subscription and m_orderInstrument are dropped in that case too.
// OnOrderCodeChanged empties the instrument before it calls here, which skips the unsubscribing it
// has already done.
void CMainFrame::ClearOrderSection(bool clearCode) {
  if (m_orderInstrument.code[0] != 0) {
    bool kept = false;
    for (const tagStockBaseIndex& code : m_subscribedCodes) {
      // The whole record is compared, not just market and code. An instrument that
      // m_subscribedCodes also holds keeps its subscription, since others still rely on it.
      kept = kept || std::memcmp(&code, &m_orderInstrument, sizeof(code)) == 0;
    }
    if (!kept) QuerySubscribeHQTick(m_orderInstrument, 0);
    m_orderInstrument = {};
  }
  OrderSectionElements* e = m_orderElements;
  if (e == nullptr) return;
  for (int level = 1; level <= kLevels; ++level) {
    for (const std::u16string& element : {ask_price(level), ask_volume(level), bid_price(level), bid_volume(level)}) {
      e->SetText(element, u"-");
    }
    e->SetProgress(ask_bar(level), 0);
    e->SetProgress(bid_bar(level), 0);
  }
  for (const char16_t* element : {u"static_order_section_area_newest_info_num", u"static_order_section_area_increase_amount_num",
                                  u"static_order_section_area_limit_up_num", u"static_order_section_area_limit_down_num"}) {
    e->SetText(element, u"-");
  }
  if (m_orderSide == 0 || m_orderSide == 1) {
    const OrderPage& page = m_orderSide == 0 ? kBuyPage : kSellPage;
    // OnOrderCodeChanged passes false, so that a code still being typed is not wiped from the
    // edit.
    if (clearCode) e->SetText(page.code, u"");
    for (const char16_t* element : {page.name, page.price, page.available, page.quantity}) e->SetText(element, u"");
    e->SetText(page.amount, page.zero_amount);
  }
  e->SetText(u"static_order_section_area_time", u"");
  e->Redraw(kLayout);
}

void CMainFrame::OnQuotePriceClick(const std::u16string& element) {
  OrderSectionElements* e = m_orderElements;
  if (e == nullptr || (m_orderSide != 0 && m_orderSide != 1)) return;
  const std::u16string text = e->GetText(element);
  // "-" is what ClearOrderSection writes; copied into the spin, it would be no price.
  if (text == u"-") return;
  e->SetText(m_orderSide == 0 ? kBuyPage.price : kSellPage.price, text);
  e->Redraw(element);
}

void CMainFrame::OnQuoteVolumeClick(const std::u16string& element) {
  OrderSectionElements* e = m_orderElements;
  if (e == nullptr || (m_orderSide != 0 && m_orderSide != 1)) return;
  const std::u16string text = e->GetText(element);
  if (text == u"-") return;
  // The level shows hands, the spin takes shares: "12" becomes 1200. The product is 64-bit because
  // ParseOrderQuantity can return values up to the int32 limit, which times 100 would overflow.
  const int64_t shares = static_cast<int64_t>(ParseOrderQuantity(text)) * 100;
  e->SetText(m_orderSide == 0 ? kBuyPage.quantity : kSellPage.quantity,
             vexo::format(u"%lld", static_cast<long long>(shares)));
}

namespace {

// The quantity spin of `page` := the page's available number in whole hundreds, empty for 0.
void take_available(OrderSectionElements* e, const OrderPage& page) {
  if (e == nullptr) return;
  // The integer division drops the odd lot: 1234 becomes 1200, and 99 becomes 0, which leaves the
  // spin empty.
  const int32_t hundreds = ParseOrderQuantity(e->GetText(page.available)) / 100 * 100;
  e->SetText(page.quantity, hundreds != 0 ? vexo::format(u"%d", hundreds) : u"");
}

void reset_page(OrderSectionElements* e, const OrderPage& page) {
  if (e == nullptr) return;
  // Only these three texts are emptied; m_orderInstrument and the quote block are not touched
  // here.
  for (const char16_t* element : {page.code, page.available, page.quantity}) e->SetText(element, u"");
}

}  // namespace

// These four handlers name their page outright and do not consult m_orderSide.
void CMainFrame::OnAvailableBuyClick() { take_available(m_orderElements, kBuyPage); }
void CMainFrame::OnAvailableSellClick() { take_available(m_orderElements, kSellPage); }
void CMainFrame::OnBtnBuyReset() { reset_page(m_orderElements, kBuyPage); }
void CMainFrame::OnBtnSellReset() { reset_page(m_orderElements, kSellPage); }

namespace {

// The amount text of a page: above 10,000 in the short form of whole yuan, else with two decimals.
std::u16string amount_text(const char16_t* label, double amount) {
  // Exactly 10,000 still shows two decimals. Above it the fraction is cut off, not rounded:
  // 12345.67 is formatted from 12345.
  if (amount > 10000) {
    WCHAR buffer[64] = {};
    vexoFormatString2(buffer, 64, static_cast<int64_t>(amount));
    return vexo::format(u"%s%s元", label, buffer);
  }
  return vexo::format(u"%s%.2f元", label, amount);
}

}  // namespace

// Refreshes the amount, then the buyable number. The sell page stops after the amount, since its
// available number comes from the position and does not depend on the price.
void CMainFrame::OnOrderPriceChanged() {
  OnOrderNumChanged();
  OrderSectionElements* e = m_orderElements;
  if (e == nullptr || m_orderSide != 0) return;
  // The text goes through whole thousandths, so 12.345 becomes 12345 and then 12.345 again. An
  // unreadable text gives 0, which shows as 0 available.
  const double price = ParseOrderPrice(e->GetText(kBuyPage.price)) / 1000.0;
  int32_t available = price != 0 ? CalcAvailableBuyNum(m_availableFunds, price, m_orderInstrument) : 0;
  // The ratio limits can leave less than nothing, for example when the holding already exceeds its
  // share of the assets.
  if (available < 0) available = 0;
  e->SetText(kBuyPage.available, vexo::format(u"%d", available));
  e->Redraw(kBuyPage.available);
}

void CMainFrame::OnOrderNumChanged() {
  OrderSectionElements* e = m_orderElements;
  if (e == nullptr || (m_orderSide != 0 && m_orderSide != 1)) return;
  const OrderPage& page = m_orderSide == 0 ? kBuyPage : kSellPage;
  const double price = ParseOrderPrice(e->GetText(page.price)) / 1000.0;
  const int32_t quantity = ParseOrderQuantity(e->GetText(page.quantity));
  double amount = static_cast<double>(quantity) * price;
  // A buy shows the money needed, fees included; a sale shows quantity times price with no fees
  // taken off. With quantity 0 the fee is 0 as well, so an empty spin shows 0.00.
  if (m_orderSide == 0) {
    amount += CalcTradeCost(&m_accountInfo, 1, m_orderInstrument.market(), m_orderInstrument.code, quantity, price);
  }
  e->SetText(page.amount, amount_text(m_orderSide == 0 ? u"买入金额：" : u"卖出金额：", amount));
  e->Redraw(page.amount);
}
