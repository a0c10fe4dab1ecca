// The account answers of the main frame's answer handler: account, product and agent
// information, money and positions, yesterday's settlement, history queries, account notices and
// the answers to order, cancel and cancel-all requests.
//
// Every answer is read inside its body: a record or a list that would run past it drops the
// whole answer (logged), leaving the records and figures as they were.
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/config/profile.h"
#include "platform/text/text.h"
#include "terminal/shell/frame_bytes.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/order_test.h"
#include "terminal/shell/prompt.h"
#include "terminal/shell/terminal_globals.h"

using vexo::shell::gbk_text;
using vexo::shell::read_at;
using vexo::shell::wide_field;
using vexo::shell::wide_text;

namespace {

// The account, product and agent records start right after the status, so this is also their
// offset in the body.
constexpr size_t kStatusBytes = 4;
// The detail number starts at 34 and takes 4 bytes, so 34 + 4 = 38 is the shortest answer that
// holds all three fields.
constexpr int32_t kOrderAnswerBytes = 38;  // status, local order reference (4), detail number (34)

// Notice kinds of 0x10000035.
enum NoticeKind : uint8_t {
  kNoticeProduct = 2,
  kNoticeAccount = 4,
  kNoticeAgent6 = 6,
  kNoticeAgent7 = 7,
  kNoticeReservedMoney = 9,
  kNoticeMarginWithdrawn = 16,
  kNoticeInterest = 17,
  kNoticeEndDate = 18,
  kNoticeExpired = 20,
  kNoticeRiskChange = 21,
  kNoticePositions = 24,
  kNoticeSettlement = 25,
  kNoticeMarginChange = 32,
};

// Only writes the log line. Callers return straight after it and call it before changing any
// member, which is what keeps the old records in place.
void drop_answer(uint32_t command, int32_t length) {
  write_log(u"account answer 0x%x of %d bytes dropped: a record runs past its body", command, length);
}

// The preset -1 makes an unreadable status count as a refusal, as long as read_at leaves its
// target alone when it fails; callers take only 0 as success.
int32_t status_of(const uint8_t* body, int32_t length) {
  int32_t status = -1;
  read_at(body, length, 0, status);
  return status;
}

// Whole records of `T` in [offset, offset + bytes) of the body; false when that range runs past
// the body or the count is negative.
template <class T>
bool read_records(const uint8_t* body, int32_t length, size_t offset, int32_t bytes, std::vector<T>& out) {
  // The sign is tested before the cast, since a negative count would turn into a huge size_t, and
  // the offset before the subtraction, which could otherwise wrap. With a length of 100 and an
  // offset of 34, 66 bytes pass and 67 fail.
  if (bytes < 0 || offset > static_cast<size_t>(length) ||
      static_cast<size_t>(bytes) > static_cast<size_t>(length) - offset) {
    return false;
  }
  // The division rounds down, so trailing bytes too few for a whole record are ignored: 100 bytes
  // of 40-byte records give 2. The vector is resized only after the range check, so a failed read
  // leaves its old content, which OnQueryAnswer relies on.
  const size_t count = static_cast<size_t>(bytes) / sizeof(T);
  out.resize(count);
  // Copying bytes avoids any demand on the alignment of the body, but requires T to be a plain,
  // trivially copyable record. The test skips memcpy for an empty vector, whose data() may be
  // null.
  if (count > 0) std::memcpy(out.data(), body + offset, count * sizeof(T));
  return true;
}

}  // namespace

// A refused answer is still dispatched, because each handler treats a refusal in its own way:
// account information shows a prompt, settlement and queries return silently, and an order refusal
// takes the order back out of today's list.
void CMainFrame::OnAccountAnswer(uint32_t command, const uint8_t* body, int32_t length) {
  // Every answer but the notice opens with its status: a refusal is logged before it is handled,
  // an answer too short to hold its status is dropped.
  if (command != kCmdAccountNotice) {
    // The constant is cast to signed so that a negative length counts as too short instead of
    // becoming a large unsigned number.
    if (length < static_cast<int32_t>(kStatusBytes)) return drop_answer(command, length);
    const int32_t status = status_of(body, length);
    if (status != 0) write_log(u"account answer 0x%x of %d bytes refused: status %d", command, length, status);
  }
  switch (command) {
    case kCmdAccountInfo: OnAccountInfoAnswer(body, length); break;
    case kCmdMoney: OnMoneyAnswer(body, length); break;
    case kCmdProductInfo: OnProductAnswer(body, length); break;
    case kCmdAgentInfo: OnAgentAnswer(body, length); break;
    case kCmdSettlement: OnSettlementAnswer(body, length); break;
    case kCmdQuery: OnQueryAnswer(body, length); break;
    case kCmdAccountNotice: OnAccountNotice(body, length); break;
    case kCmdOrder: OnOrderAnswer(body, length); break;
    // Neither answer changes an order or a position here; a refusal only brings up its message.
    case kCmdCancel:
    case kCmdCancelAll: {
      const int32_t status = status_of(body, length);
      if (status != 0) ShowPrompt(m_hWnd, ServerErrorMessage(status));
      break;
    }
    default: break;
  }
}

// The request starts zeroed and the agent code is copied one byte short of its field, so it stays
// terminated. Without a logon answer the agent code goes out empty.
void CMainFrame::QueueAccountRequest(uint32_t command) {
  tagAccountRequest request{};
  if (_logonAnswer != nullptr) {
    std::memcpy(request.agent_code, _logonAnswer->trade_id_prefix, sizeof(request.agent_code) - 1);
  }
  vexo::set_text_field(request.user_name, gbk_text(__user_name__));
  Request(command, &request, sizeof(request));
}

// Account information is queued before money because OnMoneyAnswer subtracts the reserved money
// held in the account record. Two requests are left to the handlers: the product needs the code
// from the account answer, and the settlement follows the first money answer.
void CMainFrame::RequestAccountRecords() {
  QueueAccountRequest(kCmdAccountInfo);
  char agent[13] = {};
  if (_logonAnswer != nullptr) std::memcpy(agent, _logonAnswer->trade_id_prefix, sizeof(agent) - 1);
  Request(kCmdAgentInfo, agent, sizeof(agent));
  QueueAccountRequest(kCmdMoney);
}

void CMainFrame::SubscribeOrderReturns() {
  tagSubscribeOrderItem item{};
  vexo::set_text_field(item.key, gbk_text(__user_name__));
  item.operation = SUBSCRIBE_OP_ADD;
  // Window handles carry only 32 significant bits even in 64-bit Windows, so narrowing the handle
  // loses nothing.
  item.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(m_hWnd));
  vexo_subscribeOrderReturn(item);
}

void CMainFrame::OnAccountInfoAnswer(const uint8_t* body, int32_t length) {
  if (status_of(body, length) != 0) {
    ShowPrompt(m_hWnd, u"获取账户信息失败！");
    return;
  }
  tagAccountInfo info;
  if (!read_at(body, length, kStatusBytes, info)) return drop_answer(kCmdAccountInfo, length);
  {
    // The inner scope releases the guard right after the copy, before the drawing and the product
    // request below.
    OrderTestGuard guard(m_test);  // the order-test thread makes its orders from the record
    m_accountInfo = info;
  }
  // This call and the next read m_accountInfo rather than the local copy, so the record has to be
  // stored first.
  ShowGreetingAndPhone();
  ApplyAccountInfo();
  // Holds the sum of the two risk amounts: risk_a 8000 and risk_c 2000 give 10000. The risk and
  // margin notices keep the same relation to m_riskBase and m_hedgingMargin.
  m_hedgingProfitLoss = static_cast<uint32_t>(info.risk_a + info.risk_c);
  m_hedgingMargin = info.risk_c;
  m_riskBase = info.risk_a;
  m_reservedMoney = info.reserved_money;
  UpdateTopPanel();
  Request(kCmdProductInfo, m_accountInfo.product_code, sizeof(m_accountInfo.product_code));
}

// The two lines of the top panel's style: whole units for risk kind 4, else thousandths.
void CMainFrame::ApplyAccountInfo() {
  // A stored warn_line of 950 becomes 950.0 for risk kind 4 and 0.95 for the others. The scale is
  // a double, so the division keeps its fraction.
  const double scale = m_accountInfo.risk_kind == 4 ? 1.0 : 1000.0;
  m_warnLine = m_accountInfo.warn_line / scale;
  m_lossLine = m_accountInfo.loss_line / scale;
}

void CMainFrame::ShowGreetingAndPhone() {
  // The greeting is cut to 39 bytes of 8-bit text, whole characters only.
  char greeting[40];
  // The greeting prefix takes 6 bytes in GBK, which leaves 33 of the 39 for the holder's name. The
  // cut is made on the 8-bit text, and the result is then converted back for display.
  vexo::set_text_field(greeting, gbk_text(u"您好：") + std::string(vexo::text_field(m_accountInfo.holder_name)));
  const std::u16string hello = wide_text(vexo::text_field(greeting));
  if (elements_ != nullptr) {
    elements_->SetText(u"btn_mainframe_title_hello_world", hello);
    elements_->Redraw(u"btn_mainframe_title_hello_world");
  }
  const std::u16string phone = wide_field(m_accountInfo.service_phone);
  const char16_t* element = u"btn_mainframe_title_bar_telphone";
  // Clearing the remembered number means that the same number arriving later counts as new and
  // brings the icon and text back. The profile entry is not cleared here.
  if (phone.empty()) {
    _servicePhone[0] = 0;
    if (elements_ != nullptr) elements_->SetIcon(element, u"");
  } else if (phone != std::u16string(_servicePhone)) {
    // Reached only when the number differs from the remembered one, so repeated account answers do
    // not rewrite the profile. lstrcpynW cuts to the buffer and terminates it, and the cut text is
    // what gets saved.
    lstrcpynW(_servicePhone, phone.c_str(), static_cast<int>(std::size(_servicePhone)));
    WritePrivateProfileStringW(u"remote", u"servicephone", _servicePhone, __iniSysConfig__);
    if (elements_ != nullptr) {
      elements_->SetIcon(element, u"mainframe_title_bar_telphone");
      elements_->SetText(element, phone);
      elements_->Redraw(element);
    }
  }
}

void CMainFrame::OnMoneyAnswer(const uint8_t* body, int32_t length) {
  int32_t money_bytes = 0;
  if (!read_at(body, length, 30, money_bytes)) return drop_answer(kCmdMoney, length);
  // Tested before the status, so an answer without a money block is handled as a broken link even
  // when it also carries a refusal.
  if (money_bytes == 0) {
    ShowLinkBroken();
    ShowPrompt(m_hWnd, u"获取持仓失败");
    return;
  }
  if (status_of(body, length) != 0) {
    ShowPrompt(m_hWnd, u"获取昨日清算信息失败！");
    RecalcAssets();
    UpdateTopPanel();
    return;
  }
  constexpr size_t kMoneyAt = 34;
  tagMoneyRecord head;
  std::vector<tagPositionEntry> entries;
  // The order of these tests matters: money_bytes must cover the head before the head's size is
  // subtracted from it. Subtracting kMoneyAt from the length cannot wrap, because the 4-byte read
  // at 30 has already shown at least 34 bytes. Everything is checked before the first member
  // changes.
  if (money_bytes < static_cast<int32_t>(sizeof(head)) ||
      static_cast<size_t>(money_bytes) > static_cast<size_t>(length) - kMoneyAt ||
      !read_at(body, length, kMoneyAt, head) || head.position_bytes < 0 ||
      static_cast<size_t>(head.position_bytes) > static_cast<size_t>(money_bytes) - sizeof(head) ||
      !read_records(body, length, kMoneyAt + sizeof(head), head.position_bytes, entries)) {
    return drop_answer(kCmdMoney, length);
  }
  m_moneyRecord.assign(body + kMoneyAt, body + kMoneyAt + money_bytes);
  m_totalAssets = head.total_assets;
  // Cash of 100000 with 20000 reserved leaves 80000 available.
  m_availableFunds = head.cash_balance - m_accountInfo.reserved_money;
  m_cash = head.cash_balance;

  m_newPositions.clear();
  for (const tagPositionEntry& entry : entries) {
    // Fields that the entry does not supply, frozen among them, keep their initial values from
    // this empty record.
    tagPositionRecord position{};
    std::memcpy(position.account_id, entry.account_id, sizeof(position.account_id));
    position.market = entry.market;
    std::memcpy(position.code, entry.code, sizeof(position.code));
    // The copied code may fill its whole field, so the last byte is forced to zero before
    // text_field reads it for the key.
    position.code[sizeof(position.code) - 1] = 0;
    position.byte29 = entry.byte29;
    position.side = entry.byte30;
    position.quantity = entry.quantity;
    position.cost_price = entry.cost_price;
    position.average_cost = entry.cost_price;
    // 200 units at 12.5 cost 2500. OnSettlementAnswer later divides this total by the enlarged
    // quantity to get the new average.
    position.total_cost = entry.quantity * entry.cost_price;
    // Positions are keyed by market and code, so if two entries share both, the later one replaces
    // the earlier.
    m_newPositions[InstrumentKey(position.market, vexo::text_field(position.code))] = position;
  }
  // m_prevPositions is replaced only after these two calls, so while they run it still stands for
  // the previous answer.
  DiffPositions();
  ApplyPositionChanges();
  m_prevPositions = m_newPositions;
  RefillList(kListPositions);
  ResubscribePositions();
  // The settlement adds quantities to positions, so it is requested only once the first money
  // answer has put them in place. Later money answers do not ask again; the settlement notice
  // does.
  if (m_firstMoneyAnswer != 0) {
    m_firstMoneyAnswer = 0;
    QueueAccountRequest(kCmdSettlement);
  }
  RecalcAssets();
  UpdateTopPanel();
}

void CMainFrame::OnProductAnswer(const uint8_t* body, int32_t length) {
  if (status_of(body, length) != 0) {
    ShowPrompt(m_hWnd, u"获取产品信息失败！");
    return;
  }
  tagProductInfo product;
  if (!read_at(body, length, kStatusBytes, product)) return drop_answer(kCmdProductInfo, length);
  {
    OrderTestGuard guard(m_test);  // the order-test thread makes its orders from the record
    m_productInfo = product;
  }
  // The banned-code lists are rebuilt whenever a new product record is stored, so that they match
  // its rules.
  ParseCodeRules(vexo::text_field(m_productInfo.code_rules));
}

void CMainFrame::OnAgentAnswer(const uint8_t* body, int32_t length) {
  if (status_of(body, length) != 0) {
    ShowPrompt(m_hWnd, u"获取代理商信息失败！");
    return;
  }
  tagAgentInfo agent;
  if (!read_at(body, length, kStatusBytes, agent)) return drop_answer(kCmdAgentInfo, length);
  m_agentInfo = agent;
}

void CMainFrame::OnSettlementAnswer(const uint8_t* body, int32_t length) {
  char account[13];
  int32_t bytes = 0;
  std::vector<tagSettlementRecord> records;
  if (status_of(body, length) != 0) return;
  // The fields adjoin: the 13-byte account at 17 ends at 30, and the 4-byte count there ends at
  // 34, where the records begin.
  if (!read_at(body, length, 17, account) || !read_at(body, length, 30, bytes) ||
      !read_records(body, length, 34, bytes, records)) {
    return drop_answer(kCmdSettlement, length);
  }
  // A settlement for another account must not be added to these positions, so it is passed over
  // without a log line.
  if (vexo::text_field(account) != vexo::text_field(m_accountInfo.account_id)) return;
  for (const tagSettlementRecord& record : records) {
    // The sum goes into both the quantity and the frozen part, so the unfrozen quantity does not
    // change: 1000 with none frozen plus 300 + 200 becomes 1500 with 500 frozen.
    const int32_t added = record.first_quantity + record.second_quantity;
    char code[15];
    std::memcpy(code, record.code, sizeof(code));
    code[sizeof(code) - 1] = 0;
    if (tagPositionRecord* position = FindPosition(record.market, vexo::text_field(code))) {
      position->quantity += added;
      // The total cost stays as it is, so added units lower the average: 12000 over 1000 units is
      // 12, over 1500 it is 8. A quantity of zero would divide by zero and gives an average of 0
      // instead.
      position->average_cost = position->quantity != 0 ? position->total_cost / position->quantity : 0;
      position->frozen += added;
    } else {
      // A holding that only the settlement knows starts out wholly frozen, and no cost is set for
      // it.
      tagPositionRecord fresh{};
      std::memcpy(fresh.account_id, m_accountInfo.account_id, sizeof(fresh.account_id));
      fresh.market = record.market;
      std::memcpy(fresh.code, code, sizeof(code));
      fresh.side = 1;
      fresh.quantity = added;
      fresh.frozen = added;
      m_positions.push_back(fresh);
      tagStockBaseIndex instrument{};
      // Ticks are subscribed only if the quote data can resolve the code; otherwise the position
      // is still listed, just without the subscription.
      if (_dataQuote != nullptr && _dataQuote->GetIndexAnsi(record.market, code, instrument) == 1) {
        QuerySubscribeHQTick(instrument, 1);
      }
    }
    m_frozenBase += record.frozen_amount;
  }
  RecalcAssets();
}

void CMainFrame::OnQueryAnswer(const uint8_t* body, int32_t length) {
  int32_t kind = -1;
  int32_t bytes = 0;
  if (status_of(body, length) != 0) return;
  if (!read_at(body, length, 17, kind) || !read_at(body, length, 22, bytes)) {
    return drop_answer(kCmdQuery, length);
  }
  bool read = true;
  FrameList list = kListHistoryOrders;
  switch (kind) {
    // The records are read straight into the member lists. That is acceptable because read_records
    // leaves its target untouched when the range does not fit.
    case 0: read = read_records(body, length, 26, bytes, m_historyOrders); break;
    case 1: read = read_records(body, length, 26, bytes, m_historyTrades); list = kListHistoryTrades; break;
    case 2: read = read_records(body, length, 26, bytes, m_statement); list = kListStatement; break;
    default: return;
  }
  if (!read) return drop_answer(kCmdQuery, length);
  // The new records are kept whichever list is on display; the panel is refilled only when it is
  // showing the one that changed.
  if (panels_ != nullptr && panels_->QueryListKind() == list) panels_->RefillList(list, false);
}

// A notice has no status: its kind is one byte at 0, the payload size four bytes at 1, and the
// payload starts at 5. Field offsets in the cases below count from the payload, not from the body.
void CMainFrame::OnAccountNotice(const uint8_t* body, int32_t length) {
  uint8_t kind = 0;
  int32_t payload_bytes = 0;
  // An empty payload is ignored without logging, so even kinds that read no field, such as the
  // interest notice, must carry at least one byte.
  if (!read_at(body, length, 0, kind) || !read_at(body, length, 1, payload_bytes) || payload_bytes <= 0) return;
  // The subtraction cannot wrap: reading the size at offset 1 has already shown that the body
  // holds at least 5 bytes.
  if (static_cast<size_t>(payload_bytes) > static_cast<size_t>(length) - 5) {
    return drop_answer(kCmdAccountNotice, length);
  }
  const uint8_t* payload = body + 5;
  const int32_t bytes = payload_bytes;
  // Reads are bounded by the payload, so bytes of the body after it are not taken for fields.
  // Chained with ||, the reads stop at the first failure and log one drop.
  const auto need = [&](auto& out, size_t offset) {
    if (read_at(payload, bytes, offset, out)) return true;
    drop_answer(kCmdAccountNotice, length);
    return false;
  };
  switch (kind) {
    case kNoticeProduct: {
      uint8_t tag = 0;
      tagProductInfo product;
      if (!need(tag, 0) || !need(product, 1)) return;
      // Only tag 2 for the account's own product replaces the record; other product notices are
      // ignored.
      if (tag == 2 && vexo::text_field(product.product_code) == vexo::text_field(m_accountInfo.product_code)) {
        OrderTestGuard guard(m_test);
        m_productInfo = product;
        ParseCodeRules(vexo::text_field(m_productInfo.code_rules));
      }
      break;
    }
    case kNoticeAccount: {
      tagAccountInfo info;
      if (!need(info, 15)) return;
      {
        OrderTestGuard guard(m_test);  // the order-test thread makes its orders from the record
        tagAccountInfo& a = m_accountInfo;
        // Fields are copied one by one so that the rest, including account_id, reserved_money,
        // risk_a and risk_c, keep their current values. A field added to the record does not
        // follow the notice until it is listed here.
        std::memcpy(a.holder_name, info.holder_name, sizeof(a.holder_name));
        std::memcpy(a.stock_limit, info.stock_limit, sizeof(a.stock_limit));
        std::memcpy(a.total_limit, info.total_limit, sizeof(a.total_limit));
        a.commission_sh = info.commission_sh;
        a.commission_sz = info.commission_sz;
        a.end_date = info.end_date;
        a.warn_line = info.warn_line;
        a.loss_line = info.loss_line;
        a.risk_kind = info.risk_kind;
        a.flag290 = info.flag290;
        a.warn_check = info.warn_check;
        std::memcpy(a.note, info.note, sizeof(a.note));
        std::memcpy(a.service_phone, info.service_phone, sizeof(a.service_phone));
        std::memcpy(a.restrictions, info.restrictions, sizeof(a.restrictions));
      }
      ApplyAccountInfo();
      ShowGreetingAndPhone();
      UpdateTopPanel();
      break;
    }
    case kNoticeAgent6:
    case kNoticeAgent7: {
      tagAgentInfo agent;
      if (!need(agent, 0)) return;
      if (vexo::text_field(agent.agent_code) == vexo::text_field(m_accountInfo.agent_code)) m_agentInfo = agent;
      break;
    }
    case kNoticeReservedMoney: {
      int32_t action = 0, date = 0, sequence = 0;
      uint32_t amount = 0;
      if (!need(action, 52) || !need(amount, 56) || !need(date, 60) || !need(sequence, 64)) return;
      // Notices are ordered by date, then by sequence within a date. Against a stored date 100 and
      // sequence 7, date 100 with sequence 8 or date 101 with sequence 1 is applied, while date
      // 100 with sequence 7 is not.
      const bool later = date > m_accountInfo.money_date ||
                         (date == m_accountInfo.money_date && sequence > m_accountInfo.money_sequence);
      if (!later) return;
      // Action 2 sets the amount outright rather than adding to it, and action 3 clears it.
      // Another action changes nothing but still recalculates.
      if (action == 2) m_reservedMoney = amount;
      if (action == 3) m_reservedMoney = 0;
      RecalcMoney();
      break;
    }
    case kNoticeMarginWithdrawn: {
      int32_t selector = 0;
      // The selector only picks the wording. No amounts are adjusted here, since the user is told
      // to log on again.
      if (!need(selector, 47)) return;
      ShowLinkBroken();
      ShowPrompt(m_hWnd, selector == 0 ? u"提取保证金成功,请重新登录!" : u"提取盈余成功,请重新登录!");
      break;
    }
    case kNoticeInterest:
      ShowLinkBroken();
      ShowPrompt(m_hWnd, u"扣除利息成功,请重新登录!");
      break;
    case kNoticeEndDate: {
      int32_t end_date = 0;
      if (!need(end_date, 82)) return;
      m_accountInfo.end_date = end_date;
      // The date is packed as year, month and day digits: 20300615 / 10000 is 2030, 20300615 / 100
      // % 100 is 6 and 20300615 % 100 is 15, shown as 2030-06-15.
      SetElement(u"static_mainframe_top_panel_endtime_num",
                 vexo::format(u"%04d-%02d-%02d", end_date / 10000, end_date / 100 % 100, end_date % 100));
      break;
    }
    case kNoticeExpired: {
      int32_t selector = 0;
      if (!need(selector, 40)) return;
      ShowLinkBroken();
      ShowPrompt(m_hWnd, selector == 0 ? u"账号已到期" : u"账号已到期,请重新登录");
      break;
    }
    case kNoticeRiskChange: {
      int32_t a = 0, b = 0, c = 0;
      if (!need(a, 40) || !need(b, 44) || !need(c, 48)) return;
      tagAccountInfo& info = m_accountInfo;
      // The notice carries signed changes, not new totals. In 32-bit unsigned arithmetic a
      // negative change wraps round to a subtraction: 5000 with a change of -1000 gives 4000.
      info.risk_a += static_cast<uint32_t>(a);
      info.risk_c += static_cast<uint32_t>(b);
      info.risk_b = info.risk_c;
      info.withdrawn += static_cast<uint32_t>(c);
      m_hedgingMargin += b;
      m_riskBase += a;
      // Formed again from the updated amounts, as in OnAccountInfoAnswer, so it cannot drift from
      // them.
      m_hedgingProfitLoss = static_cast<uint32_t>(info.risk_a + info.risk_c);
      m_cashAddition2 += a;
      m_cashDeduction += c;
      m_cashAddition1 += b;
      RecalcMoney();
      UpdateTopPanel();
      break;
    }
    case kNoticePositions: {
      char account[13];
      if (!need(account, 13)) return;
      // The notice only triggers a fresh money request; OnMoneyAnswer then rebuilds the positions
      // from the full list.
      if (vexo::text_field(account) == vexo::text_field(m_accountInfo.account_id)) QueueAccountRequest(kCmdMoney);
      break;
    }
    case kNoticeSettlement:
      // No account is compared here because OnSettlementAnswer checks it when the answer comes.
      QueueAccountRequest(kCmdSettlement);
      break;
    case kNoticeMarginChange: {
      int32_t v = 0;
      if (!need(v, 40)) return;
      // Margin and sum move together while the base stays: base 8000, margin 2000 and a change of
      // 500 give margin 2500 and sum 10500. Available funds and total assets shift by the same
      // amount.
      m_hedgingMargin += v;
      m_hedgingProfitLoss += v;
      m_accountInfo.risk_c += static_cast<uint32_t>(v);
      m_cashAddition1 += v;
      m_availableFunds += v;
      m_totalAssets += v;
      RecalcAssets();
      break;
    }
    default: break;
  }
}

void CMainFrame::OnOrderAnswer(const uint8_t* body, int32_t length) {
  // An answer shorter than its three fields is no answer, whatever its status says: taken as an
  // acceptance it would hide a refusal, as a refusal it could name a reference it does not hold.
  int32_t status = 0, reference = 0, detail = 0;
  if (length < kOrderAnswerBytes || !read_at(body, length, 0, status) || !read_at(body, length, 4, reference)) {
    return drop_answer(kCmdOrder, length);
  }
  // An accepted order needs nothing more here; only a refusal has to undo what was recorded
  // locally.
  if (status == 0) return;
  std::u16string text = ServerErrorMessage(status);
  if ((status == 95 || status == 96) && read_at(body, length, 34, detail)) text += vexo::format(u"%d", detail);
  ShowPrompt(m_hWnd, text);
  for (auto order = m_todayOrders.begin(); order != m_todayOrders.end(); ++order) {
    if (order->local_ref != reference) continue;
    if (order->side == 2) {
      if (tagPositionRecord* position = FindPosition(order->market, vexo::text_field(order->code))) {
        // A refused order with side 2 gives back the quantity it had frozen: 500 frozen less a
        // refused 200 leaves 300. This has to come before the erase, which destroys the order
        // being read.
        position->frozen -= order->quantity;
        RefillList(kListPositions);
      }
    }
    // Erasing invalidates the loop's iterator, so the loop must end at once; only the first order
    // with this reference is removed.
    m_todayOrders.erase(order);
    break;
  }
  RefillList(kListOrders);
  if (panels_ != nullptr) panels_->HandOrdersToTradeView();
  // Runs after the erase, so the refused order is no longer in today's list when the money is
  // worked out.
  RecalcMoney();
}

// Splits the rules at commas and replaces both lists, which stay in step: the same index is the
// same rule, once as wide text and once as 8-bit. Empty parts are skipped, so "a,,b" gives two
// rules and an empty text clears the lists.
void CMainFrame::ParseCodeRules(std::string_view rules) {
  m_bannedCodePatterns.clear();
  m_bannedCodeRules.clear();
  size_t start = 0;
  while (start <= rules.size()) {
    const size_t comma = rules.find(',', start);
    const size_t end = comma == std::string_view::npos ? rules.size() : comma;
    if (end > start) {
      m_bannedCodePatterns.push_back(wide_text(rules.substr(start, end - start)));
      m_bannedCodeRules.emplace_back(rules.substr(start, end - start));
    }
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
}
