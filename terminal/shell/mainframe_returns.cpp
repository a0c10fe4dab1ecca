// Order returns applied by the main frame: each WM_VEXO_ORDER_RETURN names a slot of the cache's
// order-return ring; the return changes today's orders, today's trades, the positions and the
// money figures.
//
// Body of a return (from byte 49 of the record), by kind:
//   1 order placed     0 local ref, 4 time, 12 status, 33 server id, 37 order number (21),
//                      58 market, 59 code (16), 75 side, 76 second status, 77 quantity,
//                      81 price (double), 105 time, 167 failure flag, 168 failure record (56),
//                      224 side and byte before it (u16), 226 failure reason
//   2 status changed   as 1, status at 76, 89 filled quantity, 93 average fill price
//   3 trade            0 server id, 4 trade number (21), 25 market, 26 code (16), 41 byte,
//                      42 side, 43 quantity, 47 price x 1000, 51 time
//   4 cancel result    12 status, 33 server id, 167 failure flag, 226 failure reason
//   5 money change     52 operation, 56 amount (u32), 60 date, 64 sequence
// Failure record: market at 20, code at 24, quantity at 44, price (double) at 48.
//
// A re-login re-subscribes order returns and the server replays the whole day: a return whose
// version is not above the last one applied was applied before and is skipped, so trades,
// positions and cash are never counted twice.
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/return_data.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "terminal/shell/frame_bytes.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/prompt.h"

namespace {

// Both body readers check their offsets against this size, so a wrong offset cannot read outside
// the record.
constexpr size_t kBodyBytes = sizeof(tagRedisTradeManagerReturn::body);

// Copies through memcpy because many fields sit at odd offsets (33, 37, 81), where a typed pointer
// would be misaligned. A field that would cross the end of the body gives a zero value.
template <class T>
T body_value(const tagRedisTradeManagerReturn& r, size_t offset) {
  T value{};
  if (offset + sizeof(T) <= kBodyBytes) std::memcpy(&value, r.body + offset, sizeof(T));
  return value;
}

// A text of the body: up to its NUL, at most `field` bytes, never past the record's image.
std::string_view body_text(const tagRedisTradeManagerReturn& r, size_t offset, size_t field) {
  // Must come before the subtraction below, which is unsigned and would wrap for an offset past
  // the end.
  if (offset >= kBodyBytes) return {};
  // Callers that want the rest of the body pass kBodyBytes as the field; for the failure reason at
  // 226 this leaves kBodyBytes - 226 bytes.
  const size_t room = std::min(field, kBodyBytes - offset);
  const char* begin = reinterpret_cast<const char*>(r.body + offset);
  const void* nul = std::memchr(begin, 0, room);
  // The view points into r and has no NUL of its own, so it must not outlive the record.
  return std::string_view(begin, nul != nullptr ? static_cast<const char*>(nul) - begin : room);
}

// The filled quantity matters for status 6 alone: with 0 filled the order reads as cancelled, with
// 300 filled as partly filled and then cancelled. An unlisted status such as 11 gives null.
const char16_t* status_name(int32_t status, int32_t filled) {
  switch (status) {
    case 0: case 1: case 2: case 255: return u"未报";
    case 3: return u"未成交";
    case 4: return u"部分成交";
    case 5: return u"全部成交";
    case 6: return filled < 1 ? u"已撤单" : u"部成已撤";
    case 7: return u"待撤";
    case 8: return u"废单";
    case 9: return u"撤废";
    case 10: return u"委托被拒绝";
    case 12: return u"委托失败";
    case 13: return u"撤单失败";
    default: return nullptr;
  }
}

// Reads order.filled to choose the text, so a caller that changes the filled quantity must store
// it first. A status without a name is still stored, but the previous text stays.
void set_status(tagOrderRecord& order, int32_t status) {
  order.status = status;
  if (const char16_t* name = status_name(status, order.filled)) {
    vexo::set_text_field(order.status_text, vexo::shell::gbk_text(name));
  }
}

void set_code(char (&field)[15], std::string_view code) { vexo::set_text_field(field, code); }

// The order's time from the body: at 105, else at 4; neither keeps the old text.
void set_time(tagOrderRecord& order, const tagRedisTradeManagerReturn& r) {
  // The time is an hhmmss number: 93015 splits into 9, 30 and 15 and is written as 09:30:15.
  int32_t time = body_value<int32_t>(r, 105);
  if (time == 0) time = body_value<int32_t>(r, 4);
  if (time == 0) return;
  vexo::set_text_field(order.time_text,
                       vexo::format_a("%02d:%02d:%02d", time / 10000, time / 100 % 100, time % 100));
}

// Market, side, byte before it, quantity, price and code from the failure record.
void take_failure_record(tagOrderRecord& order, const tagRedisTradeManagerReturn& r) {
  // Offsets inside the failure record are added to this base: price lies at 168 + 48 = 216 and
  // ends at 224, where the side word begins.
  constexpr size_t kFailure = 168;
  order.market = body_value<uint8_t>(r, kFailure + 20);
  set_code(order.code, body_text(r, kFailure + 24, 20));
  order.quantity = body_value<int32_t>(r, kFailure + 44);
  order.price = body_value<double>(r, kFailure + 48);
  // The low byte is the side and the high byte goes to byte29: 0x0102 gives side 2 and byte29 1.
  const uint16_t side_word = body_value<uint16_t>(r, 224);
  order.side = static_cast<uint8_t>(side_word & 0xFF);
  order.byte29 = static_cast<uint8_t>(side_word >> 8);
}

// The market is compared as well as the code, since the same code can exist in two markets.
bool same_instrument(const tagStockBaseIndex& instrument, int32_t market, std::string_view code) {
  return instrument.market() == market && vexo::text_field(instrument.code) == code;
}

}  // namespace

// Takes the return in two steps, slot to index and index to a local copy, and the handlers work on
// that copy. A slot that cannot be read is logged and changes nothing.
LRESULT CMainFrame::OnOrderReturn(WPARAM, LPARAM slot_param) {
  const auto slot = static_cast<uint32_t>(slot_param);
  tagItemIndex2 index{};
  tagRedisTradeManagerReturn r{};
  if (_dataReturn == nullptr || !_dataReturn->getOrderReturnItemPointerByIndex(slot, index) ||
      !_dataReturn->getOrderReturnFromCache(index, r)) {
    write_log(u"get order return error:%d", static_cast<int>(slot));
    return 0;
  }
  m_orderReturnVersion = r.version;
  // Returns below the base still change the records, but the handlers then leave the lists alone;
  // from the base on, the lists follow each return.
  const bool current = m_orderReturnVersion >= m_orderReturnBase;
  if (current) {
    // Runs before the version test below, so a replayed return that is then skipped still
    // refreshes the three lists.
    RefillList(kListOrders);
    if (panels_ != nullptr) panels_->HandOrdersToTradeView();
    RefillList(kListTrades);
    RefillList(kListPositions);
  }
  if (r.version <= m_appliedReturnVersion) return 0;
  // Recorded before the handler runs: a return counts as applied even when its handler finds no
  // matching order or its kind is unknown.
  m_appliedReturnVersion = r.version;
  // The return that reaches the base exactly recomputes the assets from what the earlier ones
  // left, before its own change is applied.
  if (m_orderReturnVersion == m_orderReturnBase) RecalcAssets();
  switch (r.kind) {
    case 1: ApplyOrderPlaced(r, current); break;
    case 2: ApplyOrderChanged(r, current); break;
    case 3: ApplyTrade(r, current); break;
    case 4: ApplyCancelResult(r, current); break;
    case 5: ApplyMoneyChange(r); break;
    default: break;
  }
  return 0;
}

// Finds the order by its local reference, or builds a new one in a local record that joins the
// table near the end. This is where an order gets the server id by which ApplyOrderChanged and
// ApplyCancelResult find it later.
void CMainFrame::ApplyOrderPlaced(const tagRedisTradeManagerReturn& r, bool current) {
  const int32_t reference = body_value<int32_t>(r, 0);
  tagOrderRecord* order = nullptr;
  // There is no break, so if several orders carry the same reference the last one is used.
  for (tagOrderRecord& candidate : m_todayOrders) {
    if (candidate.local_ref == reference) order = &candidate;
  }
  tagOrderRecord fresh{};
  const bool is_new = order == nullptr;
  // The pointer leads to the local record for a new order and into m_todayOrders otherwise. The
  // push_back below happens in the first case only, so it cannot leave this pointer dangling.
  if (is_new) order = &fresh;
  order->price = body_value<double>(r, 81);
  vexo::set_text_field(order->order_number, body_text(r, 37, 21));
  order->server_id = body_value<int32_t>(r, 33);
  set_time(*order, r);
  order->quantity = body_value<int32_t>(r, 77);
  order->side = body_value<uint8_t>(r, 75);
  order->local_ref = reference;
  std::memcpy(order->account_id, r.account, sizeof(order->account_id));
  // The copy fills the whole field, so the last byte is forced to NUL to keep later text
  // comparisons inside it.
  order->account_id[sizeof(order->account_id) - 1] = 0;
  set_status(*order, body_value<uint8_t>(r, 12));
  // An order already in the table keeps its own market and code, unless the failure record below
  // replaces them.
  if (is_new) {
    order->market = body_value<uint8_t>(r, 58);
    set_code(order->code, body_text(r, 59, 16));
  }
  const uint8_t second = body_value<uint8_t>(r, 76);
  // The status byte alone is not enough: the failure flag must be set too, or the failure record
  // is not read. The second status is tested here but not stored.
  const bool failed = (order->status == 12 || second == 8 || second == 10) && body_value<uint8_t>(r, 167) != 0;
  if (failed) {
    take_failure_record(*order, r);
    // Built in a separate string because the field that supplies the beginning is also the one
    // written at the end.
    std::string text(vexo::text_field(order->status_text));
    text += body_text(r, 226, kBodyBytes);
    vexo::set_text_field(order->status_text, text);
    // A failed sell gives its quantity back, but a new order that arrives already failed never
    // added to frozen and so has nothing to return. Market, code and quantity are those of the
    // failure record by now.
    if (order->side == 2 && !is_new) {
      if (tagPositionRecord* position = FindPosition(order->market, vexo::text_field(order->code))) {
        position->frozen -= order->quantity;
      }
    }
  } else if (is_new && order->side == 2) {
    // A new sell of 200 raises frozen by 200 at once; ApplyTrade lowers it as the order fills, and
    // ApplyOrderChanged releases what is cancelled or rejected.
    if (tagPositionRecord* position = FindPosition(order->market, vexo::text_field(order->code))) {
      position->frozen += order->quantity;
    }
  }
  const bool shown = same_instrument(m_orderInstrument, order->market, vexo::text_field(order->code));
  if (is_new) m_todayOrders.push_back(fresh);
  // Comes after the frozen quantity and the order table are up to date, and runs whether or not
  // the lists are being refreshed.
  if (shown) UpdateAvailableNum();
  if (current) {
    RefillList(kListOrders);
    if (panels_ != nullptr) panels_->HandOrdersToTradeView();
    RecalcMoney();
  }
}

// Updates an order that ApplyOrderPlaced has already entered, so the placed return must be applied
// first. If no order has this server id and account, the return is reported to the debug output
// and dropped.
void CMainFrame::ApplyOrderChanged(const tagRedisTradeManagerReturn& r, bool current) {
  const int32_t server_id = body_value<int32_t>(r, 33);
  const std::string_view account = vexo::text_field(r.account);
  tagOrderRecord* order = nullptr;
  for (tagOrderRecord& candidate : m_todayOrders) {
    if (candidate.server_id == server_id && vexo::text_field(candidate.account_id) == account) {
      order = &candidate;
      break;
    }
  }
  if (order == nullptr) {
    vexo::debug_output("委托单回报顺序错乱");
    return;
  }
  order->price = body_value<double>(r, 81);
  vexo::set_text_field(order->order_number, body_text(r, 37, 21));
  set_time(*order, r);
  order->quantity = body_value<int32_t>(r, 77);
  order->side = body_value<uint8_t>(r, 75);
  order->market = body_value<uint8_t>(r, 58);
  set_code(order->code, body_text(r, 59, 16));
  // Must be stored before set_status, which chooses between the two texts of status 6 by the
  // filled quantity.
  order->filled = body_value<int32_t>(r, 89);
  set_status(*order, body_value<uint8_t>(r, 76));
  if ((order->status == 12 || order->status == 8 || order->status == 10) && body_value<uint8_t>(r, 167) != 0) {
    take_failure_record(*order, r);
    const std::string_view reason = body_text(r, 226, kBodyBytes);
    // A reason that already begins with the failure words is shown as it is; another one gets them
    // put in front. Both sides are compared as GBK bytes, and substr copes with a reason shorter
    // than the prefix.
    const std::string prefix = vexo::shell::gbk_text(u"委托失败");
    std::string text = reason.substr(0, prefix.size()) == prefix ? std::string(reason)
                                                                  : vexo::shell::gbk_text(u"委托失败：") + std::string(reason);
    vexo::set_text_field(order->status_text, text);
    if (order->side == 2) {
      if (tagPositionRecord* position = FindPosition(order->market, vexo::text_field(order->code))) {
        position->frozen -= order->quantity;
      }
    }
  }
  // Releases only the unfilled part: a sell of 1000 with 400 filled changes frozen by 400 - 1000 =
  // -600, and ApplyTrade takes off the other 400. These statuses exclude those of the failure
  // branch above, so one return cannot release twice.
  if ((order->status == 6 || order->status == 9) && order->side == 2) {
    if (tagPositionRecord* position = FindPosition(order->market, vexo::text_field(order->code))) {
      position->frozen += order->filled - order->quantity;
    }
  }
  // An order with nothing filled shows 0, whatever the body holds at that offset.
  order->average_price = order->filled != 0 ? body_value<double>(r, 93) : 0.0;
  const bool shown = same_instrument(m_orderInstrument, order->market, vexo::text_field(order->code));
  if (current) {
    RefillList(kListOrders);
    RefillList(kListPositions);
    if (panels_ != nullptr) panels_->HandOrdersToTradeView();
    RecalcMoney();
  }
  if (shown) UpdateAvailableNum();
}

// Adds the trade to today's list, then changes the position with the same market, code and
// account. A sell that matches no position is recorded as a trade and leaves the positions as they
// are.
void CMainFrame::ApplyTrade(const tagRedisTradeManagerReturn& r, bool current) {
  tagTradeRecord trade{};
  std::memcpy(trade.account_id, r.account, sizeof(trade.account_id));
  trade.account_id[sizeof(trade.account_id) - 1] = 0;
  trade.server_order_id = body_value<int32_t>(r, 0);
  vexo::set_text_field(trade.trade_number, body_text(r, 4, 21));
  trade.market = body_value<uint8_t>(r, 25);
  set_code(trade.code, body_text(r, 26, 16));
  trade.byte54 = body_value<uint8_t>(r, 41);
  trade.side = body_value<uint8_t>(r, 42);
  trade.quantity = body_value<int32_t>(r, 43);
  // Kept as the integer of the body, 1000 times the price; the cost sums below divide it, so 12340
  // counts as 12.34.
  trade.price = body_value<int32_t>(r, 47);
  trade.time = body_value<int32_t>(r, 51);
  m_todayTrades.push_back(trade);
  if (current) RefillList(kListTrades);

  const std::string_view code = vexo::text_field(trade.code);
  const std::string_view account = vexo::text_field(trade.account_id);
  size_t index = 0;
  // Ends with index equal to the size when nothing matches, which the branches below take as no
  // position.
  while (index < m_positions.size() &&
         !(m_positions[index].market == trade.market && vexo::text_field(m_positions[index].code) == code &&
           vexo::text_field(m_positions[index].account_id) == account)) {
    ++index;
  }
  if (index < m_positions.size()) {
    tagPositionRecord& position = m_positions[index];
    // The sold shares leave both quantity and frozen, because the sell order froze them when it
    // was placed: 1000 held with 400 frozen becomes 600 and 0 after a sale of 400.
    if (trade.side == 2) {
      position.quantity -= trade.quantity;
      position.frozen -= trade.quantity;
      position.total_cost -= trade.quantity * position.cost_price;
    } else if (trade.side == 1) {
      // A buy raises quantity and frozen alike, so the difference between them stays the same and
      // the new shares do not count as free.
      position.quantity += trade.quantity;
      position.frozen += trade.quantity;
      position.total_cost += trade.quantity * (trade.price / 1000.0);
    }
    // With 1000 shares costing 10000, a buy of 500 at 11.50 makes 15750 / 1500 = 10.50. The test
    // avoids a division by zero when the last share is sold.
    position.average_cost = position.quantity != 0 ? position.total_cost / position.quantity : 0.0;
    // The reference above points into m_positions, so it must not be used once the row may be
    // gone.
    if (position.quantity <= 0) RemovePositionAt(index);
  } else if (trade.side == 1) {
    tagPositionRecord position{};
    std::memcpy(position.account_id, trade.account_id, sizeof(position.account_id));
    position.market = trade.market;
    std::memcpy(position.code, trade.code, sizeof(position.code));
    position.side = trade.side;
    position.quantity = trade.quantity;
    position.frozen = trade.quantity;
    position.average_cost = trade.price / 1000.0;
    position.total_cost = trade.quantity * (trade.price / 1000.0);
    tagStockBaseIndex instrument{};
    // An instrument the quote cache does not know still gets its position, but without a latest
    // price or a subscription.
    const bool known = _dataQuote != nullptr && _dataQuote->GetIndexAnsi(trade.market, trade.code, instrument) == 1;
    // The instrument on show in the order section takes its price from the cached snapshot; any
    // other known one is subscribed to instead.
    if (known && same_instrument(m_orderInstrument, trade.market, code)) {
      tagMARKETDATABase snapshot{};
      if (_dataQuote->GetMarketSnapShotByIndex(trade.market, instrument.list_index, snapshot) >= 0) {
        // The snapshot holds a scaled integer: 1234 with a divisor of 100 gives 12.34. If the
        // snapshot cannot be read, the price stays 0.
        position.latest_price = static_cast<double>(snapshot.last) / vexo::price_divisor(instrument.price_decimals());
      }
    } else if (known) {
      QuerySubscribeHQTick(instrument, 1);
    }
    if (known) m_subscribedCodes.push_back(instrument);
    m_positions.push_back(position);
  }
  if (current) {
    RefillList(kListPositions);
    RecalcAssets();
  }
}

// Leaves the order record unchanged and serves to tell the user of a failed cancel. The order must
// already be in the table, as in ApplyOrderChanged.
void CMainFrame::ApplyCancelResult(const tagRedisTradeManagerReturn& r, bool current) {
  const int32_t server_id = body_value<int32_t>(r, 33);
  const std::string_view account = vexo::text_field(r.account);
  bool found = false;
  for (const tagOrderRecord& order : m_todayOrders) {
    if (order.server_id == server_id && vexo::text_field(order.account_id) == account) {
      found = true;
      break;
    }
  }
  if (!found) {
    vexo::debug_output("委托单回报顺序错乱");
    return;
  }
  // Prompts only while a cancel is marked as pending, so a failure that arrives without one passes
  // silently.
  if (body_value<uint8_t>(r, 12) == 13 && body_value<uint8_t>(r, 167) != 0 && m_cancelPending == 1) {
    ShowPrompt(m_hWnd, u"撤单失败：" + vexo::shell::wide_text(body_text(r, 226, kBodyBytes)));
  }
  if (current) RefillList(kListOrders);
}

void CMainFrame::ApplyMoneyChange(const tagRedisTradeManagerReturn& r) {
  const int32_t operation = body_value<int32_t>(r, 52);
  const uint32_t amount = body_value<uint32_t>(r, 56);
  const int32_t date = body_value<int32_t>(r, 60);
  const int32_t sequence = body_value<int32_t>(r, 64);
  // Compares date first, then sequence. Against a stored sequence of 7 on the same date, 8 is
  // newer and 7 is not; a later date is newer even with sequence 1.
  const bool newer = date > m_accountInfo.money_date ||
                     (date == m_accountInfo.money_date && sequence > m_accountInfo.money_sequence);
  switch (operation) {
    case 1:
      // Only these three figures depend on the comparison; the cash, available and total figures
      // below rise either way, and the version test in OnOrderReturn keeps a replay from adding
      // them again.
      if (newer) {
        m_hedgingMargin += amount;
        m_hedgingProfitLoss += amount;
        m_accountInfo.risk_c += amount;
      }
      m_cashAddition1 += amount;
      m_availableFunds += amount;
      m_totalAssets += amount;
      RecalcMoney();
      break;
    case 2:
      // Operations 2 and 3 set the reserved money outright instead of adding to it, so an older
      // return must not overwrite a later value.
      if (!newer) return;
      m_reservedMoney = amount;
      RecalcMoney();
      break;
    case 3:
      if (!newer) return;
      m_reservedMoney = 0;
      RecalcMoney();
      break;
    default: break;
  }
}
