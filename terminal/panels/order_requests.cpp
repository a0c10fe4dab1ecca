// The trade requests of the main frame (order, cancel of one order, cancel of up to 20) and the
// order list's buttons that refresh, filter and cancel.
#include <cstdio>
#include <cstring>
#include <string>

#include "base/memoryfactory/vexo_log.h"
#include "link/socketcomm/request_queue.h"
#include "platform/kernel/kernel.h"
#include "platform/window/messagebox.h"
#include "shared/net_records.h"
#include "shared/record_io.h"
#include "terminal/panels/panel_frame.h"
#include "terminal/shell/config_cipher.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/prompt.h"

namespace {

// The head every trade request starts with: open-API account, product code, account id.
void fill_head(tagTradeRequestHead& head, const tagProductInfo& product, const tagAccountInfo& account) {
  // Without an open-API account, open_api and its account field keep the zeros of the caller's
  // value-initialised request.
  if (_panelFrame != nullptr && !_panelFrame->openApiAccount.empty()) {
    head.open_api = 1;
    vexo::set_text_field(head.open_api_account, _panelFrame->openApiAccount);
  }
  vexo::set_text_field(head.product_code, vexo::text_field(product.product_code));
  vexo::set_text_field(head.account_id, vexo::text_field(account.account_id));
}

// The plain text every enciphered field starts with: the log-on agent code, the order stamp of
// the log-on answer's date and ",<account id>".
std::string text_prefix(const tagAccountInfo& account) {
  std::string agent;
  uint32_t stamp = 0;
  // Without a log-on answer the agent part is empty and the stamp reads "000000".
  if (_logonAnswer != nullptr) {
    agent = std::string(vexo::text_field(_logonAnswer->trade_id_prefix));
    stamp = static_cast<uint32_t>(_logonAnswer->trade_id_date);
  }
  char stamp_text[32];
  // Splits the number into year, month and day, padded to two digits at least: 50307 gives
  // "050307", and 20240115 gives "20240115".
  std::snprintf(stamp_text, sizeof(stamp_text), "%02u%02u%02u", stamp / 10000, (stamp % 10000) / 100, stamp % 100);
  return agent + stamp_text + "," + std::string(vexo::text_field(account.account_id));
}

// Enciphers `plain` into the request's text field; returns the Base64 text's length, or -1
// (nothing written) when the text is longer than the cipher takes.
template <size_t N>
int32_t encipher(const std::string& plain, char (&text)[N]) {
  // The array must hold the longest Base64 text and its terminator, so a field that is too small
  // stops the build.
  static_assert(N > kCipherBase64MaxChars);
  if (plain.size() > kCipherTextMaxBytes) {
    write_log(u"trade request text of %d bytes is too long to encipher", static_cast<int>(plain.size()));
    return -1;
  }
  if (!EncryptText(text, plain.c_str())) return -1;
  return static_cast<int32_t>(strnlen(text, N));
}

// The local order reference of now: hour, minute, second and millisecond as HHMMSSmmm.
int32_t local_order_ref() {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // 14:05:09.123 gives 140509123. The largest value, 235959999, fits int32. The reference carries
  // no date, so it repeats from day to day, and two orders in the same millisecond share one.
  return now.wHour * 10000000 + now.wMinute * 100000 + now.wSecond * 1000 + now.wMilliseconds;
}

bool cancellable(const tagOrderRecord& order) {
  // The id test matters for orders just added by SendOrderRequest: their status 2 passes, but
  // their server_id is still 0.
  return order.status >= 0 && order.status <= 4 && order.server_id != 0;
}

}  // namespace

int CMainFrame::TradeRequest(uint32_t command, const void* body, uint32_t length) {
  // All requests built here pass through this point, so a set trade_sink_ receives them instead of
  // the socket. The senders below treat a result of 0 as not sent.
  if (trade_sink_) return trade_sink_(command, body, length);
  return vexoSocketRequest(m_hWnd, command, body, length, 0);
}

int32_t CMainFrame::SendOrder(OrderTicket ticket) { return SendOrderRequest(ticket, false); }

int32_t CMainFrame::SendTestModeOrder(const OrderTicket& ticket) { return SendOrderRequest(ticket, true); }

// Returns 1 once the request is handed over, which says nothing about the server's answer, and 0
// after a prompt. Test mode gives the prompts no owner window and returns before the local records
// are touched.
int32_t CMainFrame::SendOrderRequest(const OrderTicket& ticket, bool test_mode) {
  // Taken once, so that the request, m_lastOrderTag and the local record carry the same reference.
  const int32_t tag = local_order_ref();
  tagOrderRequest request{};
  fill_head(request.head, m_productInfo, m_accountInfo);
  vexo::set_text_field(request.agent_code, vexo::text_field(m_accountInfo.agent_code));
  // The length is bounded because a code that fills the array has no terminator.
  const std::string code(ticket.code, strnlen(ticket.code, sizeof(ticket.code)));
  // Fields are joined by commas in the order prefix, market, code, price, quantity. The price is
  // in thousandths, so 12.345 yuan is written as 12345.
  const std::string plain = text_prefix(m_accountInfo) + "," + std::to_string(ticket.market) + "," + code + "," +
                            std::to_string(ticket.price) + "," + std::to_string(ticket.quantity);
  const HWND owner = test_mode ? nullptr : m_hWnd;
  request.text_length = encipher(plain, request.text);
  if (request.text_length < 0) {
    ShowPrompt(owner, u"委托失败：委托内容过长，无法发送");
    return 0;
  }
  request.local_ref = tag;
  request.market = static_cast<uint8_t>(ticket.market);
  vexo::set_text_field(request.code, code);
  request.side = ticket.side;
  request.kind = ticket.kind;
  request.price = ticket.price;
  request.quantity = ticket.quantity;
  request.reference = ticket.reference;
  if (TradeRequest(kCmdOrder, &request, sizeof(request)) == 0) {
    ShowPrompt(owner, u"委托失败：委托请求未能发送");
    return 0;
  }
  m_lastOrderTag = tag;
  // The hidden test mode sends from its own thread and leaves the local records alone.
  if (test_mode) return 1;

  tagOrderRecord order{};
  order.market = request.market;
  vexo::set_text_field(order.code, code);
  order.side = ticket.side;
  order.local_ref = tag;
  order.quantity = ticket.quantity;
  // The ticket holds thousandths, the record yuan; CalcAvailableBuyNum multiplies this price by
  // the quantity directly.
  order.price = ticket.price / 1000.0;
  order.status = 2;
  // From here CalcAvailableBuyNum counts a buy as money in use, because status 2 is not one that
  // releases it.
  m_todayOrders.push_back(order);
  RefillList(kListOrders);
  if (panels_ != nullptr) panels_->HandOrdersToTradeView();
  if (ticket.side == 1) {
    RecalcMoney();
  } else if (ticket.side == 2) {
    if (tagPositionRecord* position = FindPosition(ticket.market, code)) {
      // The sell page offers quantity minus frozen, so these shares are no longer offered for a
      // second sale. Without a matching position nothing is frozen.
      position->frozen += ticket.quantity;
      RefillList(kListPositions);
    }
  }
  UpdateAvailableNum();
  return 1;
}

int32_t CMainFrame::SendCancelOrder(tagOrderRecord order) {
  // Checked here as well as in the list, since the selected row may be any order. On success the
  // local record is left unchanged; 1 means only that the request went out.
  if (!cancellable(order)) {
    ShowPrompt(m_hWnd, u"该委托单不可撤！");
    return 0;
  }
  tagCancelOrderRequest request{};
  fill_head(request.head, m_productInfo, m_accountInfo);
  const std::string plain = text_prefix(m_accountInfo) + "," + std::to_string(order.server_id);
  request.text_length = encipher(plain, request.text);
  if (request.text_length < 0) {
    ShowPrompt(m_hWnd, u"撤单失败：撤单内容过长，无法发送");
    return 0;
  }
  request.server_id = order.server_id;
  if (TradeRequest(kCmdCancel, &request, sizeof(request)) == 0) {
    ShowPrompt(m_hWnd, u"撤单失败：撤单请求未能发送");
    return 0;
  }
  return 1;
}

int32_t CMainFrame::SendCancelAll(std::vector<tagOrderRecord> orders) {
  // Keeps the copy into server_ids within kCancelAllMax entries and stops an empty request.
  // Whether the orders can be cancelled is not tested here; OnBtnCancelAll filters them first.
  if (orders.empty() || orders.size() > static_cast<size_t>(kCancelAllMax)) {
    write_log(u"cancel of %d orders not sent (1 to 20 per request)", static_cast<int>(orders.size()));
    return 0;
  }
  tagCancelAllRequest request{};
  fill_head(request.head, m_productInfo, m_accountInfo);
  request.count = static_cast<int32_t>(orders.size());
  // Only the number of orders goes into the enciphered text; the ids travel in server_ids.
  const std::string plain = text_prefix(m_accountInfo) + "," + std::to_string(request.count);
  request.text_length = encipher(plain, request.text);
  if (request.text_length < 0) {
    ShowPrompt(m_hWnd, u"撤单失败：撤单内容过长，无法发送");
    return 0;
  }
  for (size_t i = 0; i < orders.size(); ++i) request.server_ids[i] = orders[i].server_id;
  if (TradeRequest(kCmdCancelAll, &request, sizeof(request)) == 0) {
    ShowPrompt(m_hWnd, u"撤单失败：撤单请求未能发送");
    return 0;
  }
  return 1;
}

void CMainFrame::OnBtnRefresh() { RecalcAssets(); }

void CMainFrame::OnAllOrderChanged() {
  m_cancellableOnly = m_cancellableOnly != 0 ? 0 : 1;
  RefillList(kListOrders);
}

void CMainFrame::OnBtnCancelSelected() {
  tagOrderRecord order{};
  // The order is copied out of the list, so the cancel below works on the values read before the
  // question was asked.
  if (panels_ == nullptr || !panels_->SelectedOrder(order)) {
    ShowPrompt(m_hWnd, u"未选中委托单！");
    return;
  }
  if (ShowPrompt(m_hWnd, u"您确定要撤除所选委托单吗？", true) != IDOK) return;
  m_cancelPending = 1;
  SendCancelOrder(order);
}

void CMainFrame::OnBtnCancelAll() {
  if (ShowPrompt(m_hWnd, u"您确定要撤除所有委托单吗？", true) != IDOK) return;
  m_cancelPending = 1;
  // Orders without a server order id (not yet reported) cannot be named in a cancel: left out.
  std::vector<tagOrderRecord> batch;
  for (const tagOrderRecord& order : m_todayOrders) {
    if (!cancellable(order)) continue;
    batch.push_back(order);
    // A full batch is sent at once and the vector reused: with a limit of 20, 45 orders go out as
    // 20, 20 and 5. The result is not examined, so a failed batch does not stop the later ones.
    if (batch.size() == static_cast<size_t>(kCancelAllMax)) {
      SendCancelAll(batch);
      batch.clear();
    }
  }
  // Nothing is left when the count is an exact multiple of the limit, and SendCancelAll would log
  // an empty batch as an error.
  if (!batch.empty()) SendCancelAll(batch);
}
