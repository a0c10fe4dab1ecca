// The main frame's messages from the link, the cache, the pumps, the keyboard wizard, the lists
// and the tray icon.
#include <algorithm>
#include <cstring>
#include <iterator>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/collector_queue.h"
#include "link/socketcomm/subscribe_queues.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/gdi/icon.h"
#include "platform/shell/tray.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "platform/window/messagebox.h"
#include "platform/text/text.h"
#include "platform/user/activation.h"
#include "platform/user/menu.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "terminal/shell/frame_parts.h"
#include "terminal/shell/hq_view.h"
#include "terminal/shell/logon_answer.h"
#include "terminal/shell/mainframe.h"
#include "terminal/shell/order_test.h"
#include "terminal/shell/prompt.h"
#include "terminal/shell/server_list.h"
#include "terminal/shell/terminal_globals.h"
#include "ui/guibase/controls/du_spin.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

namespace {

constexpr char16_t kNetworkStatus[] = u"btn_mainframe_status_bar_network_status";
constexpr char16_t kStatusText[] = u"btn_mainframe_status_bar_text";
constexpr char16_t kSearchHint[] = u"代码/名称/简称";
constexpr UINT kTrayIconId = 128;

std::u16string notice_text(LPARAM text) {
  const auto* chars = reinterpret_cast<const char16_t*>(text);
  return chars != nullptr ? std::u16string(chars) : std::u16string();
}

}  // namespace

// --- Link and cache notices ----------------------------------------------------------------------

LRESULT CMainFrame::OnStatusNotice(WPARAM code, LPARAM text) {
  FrameElements* e = elements_;
  switch (code) {
    case VEXO_STATUS_LINK_LOST: {
      // The link owns the text (its notice slots): read here, never freed.
      const std::u16string notice = notice_text(text);
      if (e != nullptr) {
        e->SetIcon(kNetworkStatus, u"mainframe_status_bar_net_status_icon_error");
        e->SetText(kNetworkStatus, u"连接断开");
        e->Redraw(kNetworkStatus);
      }
      // The loss is handled before anything is asked: the link goes on reconnecting while a box
      // shows, and its re-log-on may come before the answer, whose status text and fresh data
      // requests must then stand.
      vexoHandleNetException();
      if (!notice.empty() && e != nullptr) e->SetText(kStatusText, notice);
      if (_mySocket.m_offline.load() != 0) {
        ShowPrompt(m_hWnd, vexo::format(u"%s\r\n如果这不是您本人的操作，那么您的密码可能泄露！", notice.c_str()));
      } else if (Locked() != 0) {
        _mySocket.continue_connect(true);
      } else {
        AskReconnect();
      }
      break;
    }
    case VEXO_STATUS_RING_TEXT: {
      // Slots of the status ring are 0 to 299; another value names nothing.
      if (text < 0 || text >= vexo::kStatusRingSlots || _commonData == nullptr) break;
      uint32_t ring_code = 0;
      std::u16string title, ring_text;
      if (!_commonData->getMainframeStatusMessage(static_cast<int32_t>(text), ring_code, title, ring_text)) break;
      if (e != nullptr) {
        e->SetText(kStatusText, ring_text);
        e->Redraw(kStatusText);
      }
      break;
    }
    case VEXO_STATUS_LINK_OK:
    case VEXO_STATUS_LOGIN_RESULT: {
      const std::u16string notice = notice_text(text);
      if (e != nullptr) {
        e->SetIcon(kNetworkStatus, u"mainframe_status_bar_net_status_icon_ok");
        e->SetText(kNetworkStatus, u"连接正常");
        e->Redraw(kNetworkStatus);
        if (!notice.empty()) e->SetText(kStatusText, notice);
      }
      if (m_hWnd != nullptr) InvalidateRect(m_hWnd, nullptr, FALSE);
      if (code == VEXO_STATUS_LOGIN_RESULT) ShowReloginNotice(notice);
      break;
    }
    default:
      break;
  }
  return 0;
}

void CMainFrame::AskReconnect() {
  // One question at a time: the one showing stands for a further loss of the same outage (a
  // re-log-on without answer).
  if (m_reconnectQuestion != nullptr) return;
  ReconnectQuestion question;
  m_reconnectQuestion = &question;
  const int answer = ShowPrompt(m_hWnd, u"连接中断，您是否需要重新连接？", true, false, &question.box);
  m_reconnectQuestion = nullptr;
  if (!question.settled) {
    _mySocket.continue_connect(answer == IDOK);
    // Cancel stops the reconnecting: the attempts the link may still make without consent go too.
    if (answer != IDOK) _mySocket.m_reconnectCredit.store(0);
  }
  if (!question.notice.empty()) ShowPrompt(m_hWnd, question.notice);
}

void CMainFrame::ShowReloginNotice(const std::u16string& notice) {
  ReconnectQuestion* question = m_reconnectQuestion;
  if (question == nullptr || question->settled) {
    if (!notice.empty()) ShowPrompt(m_hWnd, notice);
    return;
  }
  question->settled = true;
  if (question->box == nullptr) {
    // A box that cannot be closed from here stays; its answer is ignored.
    if (!notice.empty()) ShowPrompt(m_hWnd, notice);
    return;
  }
  // The question closes once this handler returns to its loop; the notice follows it there.
  question->notice = notice;
  EndPrompt(question->box);
}

// --- Re-login and re-subscription ----------------------------------------------------------------

LRESULT CMainFrame::OnReloginDone(WPARAM answer, LPARAM) {
  const auto* logon = reinterpret_cast<const tagUserLogonAnswer*>(answer);
  if (logon == nullptr || !LogonAnswerUsable(*logon)) return 0;
  // The order-test thread reads the kept answer while it sends: the swap waits for its send.
  OrderTestGuard guard(m_test);
  StoreLogonAnswer(*logon);
  return 0;
}

LRESULT CMainFrame::OnResubscribeQuotes(WPARAM, LPARAM answer) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(answer);
  if (bytes == nullptr || _dataQuote == nullptr) return 0;
  for (int32_t market = 0; market < kFrameMarkets; ++market) {
    uint32_t version = 0;
    std::memcpy(&version, bytes + 8 + 4 * market, sizeof version);
    if (version != _dataQuote->GetLastMarketVersion(market)) continue;
    tagSubscribeItem item{};
    item.market = static_cast<uint8_t>(market);
    item.operation = SUBSCRIBE_OP_RENEW_ALL;
    vexo_subscribeHQTick(item);
    tagSubscribeItem minute = item;
    vexo_subscribeHQMinute(minute);
  }
  return 0;
}

LRESULT CMainFrame::OnResubscribeOrderReturns(WPARAM, LPARAM) {
  tagSubscribeOrderItem item{};
  item.operation = SUBSCRIBE_OP_RENEW_ALL;
  vexo_subscribeOrderReturn(item);
  return 0;
}

LRESULT CMainFrame::OnReconnectRequest(WPARAM socket, LPARAM) {
  auto* link = reinterpret_cast<vexoSocket*>(socket);
  const int32_t count = static_cast<int32_t>(_serverList.Count());
  if (link == nullptr || count == 0) return 0;
  // The link thread waits for this handler: its settings are stable while they are copied.
  tagNetConnInfo info = link->m_info;
  int32_t next = _serverIndex.load() + 1;
  if (next >= count || next < 0) next = 0;
  _serverIndex = next;
  ServerAddress address;
  if (GetServerAt(address, next) == 0) {
    vexo::set_text_field(info.server_host, address.host);
    info.server_port = address.port;
  }
  link->set_info(&info);
  return 0;
}

// --- Instruments ---------------------------------------------------------------------------------

LRESULT CMainFrame::OnCodeChosen(WPARAM, LPARAM instrument) {
  if (instrument == 0) return 0;
  // The wizard's record may change before the chart view reads it: the frame keeps a copy.
  std::memcpy(&m_shownInstrument, reinterpret_cast<const void*>(instrument), sizeof m_shownInstrument);
  if (IsChecked(u"radio_mainframe_left_search")) {
    SetChecked(u"radio_mainframe_left_buy", true);
    OnRadioBuy(Element(u"radio_mainframe_left_buy"), 1, 0);
    RedrawElement(u"radio_mainframe_left_buy");
  }
  if (m_pHQView != nullptr && ::IsWindowVisible(m_pHQView->GetSafeHwnd())) {
    ::PostMessageW(m_pHQView->GetSafeHwnd(), WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&m_shownInstrument), 21);
  }
  ElementText(u"edit_self_choose_stock", kSearchHint);
  RedrawElement(u"edit_self_choose_stock");
  SetFocusPlugin(m_hWnd, Element(kNetworkStatus));
  return 0;
}

LRESULT CMainFrame::OnMainframeQuoteUpdate(WPARAM command, LPARAM slot) {
  if ((command != kCmdMarketSubscribe && command != kCmdPublishMarket) || slot == 0 || _dataQuote == nullptr) return 0;
  tagItemIndex2 item{};
  if (!_dataQuote->getMktItemPointerByIndex(static_cast<uint32_t>(slot), item)) return 0;
  tagStockBaseIndex instrument{};
  // The lookup answers the market's last trade date, or -1 when there is no such record.
  if (_dataQuote->GetStockByIndex(static_cast<int32_t>(item.market()), static_cast<int32_t>(item.position()),
                                  instrument) == -1) {
    return 0;
  }
  tagMARKETDATABase snapshot{};
  if (!_dataQuote->getMktSnapshotFromCache(item, snapshot)) return 0;
  if (std::memcmp(&instrument, &m_orderInstrument, sizeof instrument) == 0) {
    UpdateOrderQuote(snapshot, command == kCmdPublishMarket);
  }
  const std::string_view code = vexo::text_field(instrument.code);
  const uint8_t order_market = static_cast<uint8_t>(m_orderInstrument.key & 0xFF);
  const bool has_order_instrument = m_orderInstrument.code[0] != 0;
  if (has_order_instrument && ((code == "399300" && order_market == 1) || (code == "000001" && order_market == 0))) {
    const int32_t t = snapshot.time;
    ElementText(u"static_order_section_area_time",
                vexo::format(u"%02d:%02d:%02d", t / 36000, t / 10 % 3600 / 60, t / 10 % 60));
    RedrawElement(u"static_order_section_area_time");
  }
  tagPositionRecord* position = FindPosition(static_cast<int32_t>(instrument.key & 0xFF), code);
  if (position == nullptr) return 0;
  const int decimals = static_cast<int>((instrument.key >> 16) & 0x7);
  double scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const int32_t last = snapshot.last;
  const int32_t reference = instrument.pre_close;
  position->latest_price = (last != 0 ? last : reference) / scale;
  RefillList(kListPositions);
  RecalcMarketValue();
  return 0;
}

// --- Lists ---------------------------------------------------------------------------------------

LRESULT CMainFrame::OnListNotify(WPARAM record, LPARAM kind) {
  void* block = reinterpret_cast<void*>(record);
  if (block == nullptr) return 0;
  if (kind == kListPositions) {
    tagPositionRecord position{};
    std::memcpy(&position, block, sizeof position);
    vexo_memory_release(block);
    tagStockBaseIndex instrument{};
    const std::string code(vexo::text_field(position.code));
    if (_dataQuote != nullptr) _dataQuote->GetIndexAnsi(position.market, code.c_str(), instrument);
    m_shownInstrument = instrument;
    SetChecked(u"radio_mainframe_left_sell", true);
    RedrawElement(u"radio_mainframe_left_sell");
    OnRadioSell(Element(u"radio_mainframe_left_sell"), 1, 0);
    if (instrument.code[0] != 0 && m_pHQView != nullptr && ::IsWindowVisible(m_pHQView->GetSafeHwnd())) {
      SetFocusPlugin(m_hWnd, Element(kNetworkStatus));
      ::PostMessageW(m_pHQView->GetSafeHwnd(), WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&m_shownInstrument), 0);
    }
    const std::u16string wide = vexo::gbk_to_u16(code, vexo::OnInvalid::replace).value_or(u"");
    ElementText(u"edit_order_section_area_sell_tabpage_stock_num", wide);
    ElementText(u"spin_order_section_area_sell_tabpage_sell_num", vexo::format(u"%d", position.quantity - position.frozen));
    return 0;
  }
  if (kind == kListOrders) {
    vexo_memory_release(block);
    tagOrderRecord order{};
    if (panels_ == nullptr || !panels_->SelectedOrder(order)) return 0;
    if (order.status < 0 || order.status > 4) return 0;
    if (ShowPrompt(m_hWnd, u"撤除所选委托单？", true) != IDOK) return 0;
    m_cancelPending = 1;
    SendCancelOrder(order);
    return 0;
  }
  vexo_memory_release(block);
  return 0;
}

// --- Tray ----------------------------------------------------------------------------------------

void CMainFrame::MinimizeToTray() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = m_hWnd;
  data.uID = kTrayIconId;
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = WM_VEXO_TRAY_NOTIFY;
  // The program's own icon 128 (from its resources; the system has no icon of that number),
  // loaded once and kept while the frame lives: the tray draws the handle it is given.
  if (m_trayIcon == nullptr) {
    m_trayIcon = static_cast<HICON>(LoadImageW(nullptr, MAKEINTRESOURCEW(kTrayIconId), IMAGE_ICON, 16, 16, 0));
  }
  data.hIcon = m_trayIcon;
  const std::u16string tip(_productTitle);
  const size_t chars = std::min(tip.size(), std::size(data.szTip) - 1);
  std::copy_n(tip.begin(), chars, data.szTip);
  Shell_NotifyIconW(NIM_ADD, &data);
  ShowWindow(SW_HIDE);
}

void CMainFrame::RemoveTrayIcon() {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = m_hWnd;
  data.uID = kTrayIconId;
  Shell_NotifyIconW(NIM_DELETE, &data);
}

void CMainFrame::ShowFrameFromTray() {
  ShowWindow(SW_SHOW);
  RemoveTrayIcon();
}

LRESULT CMainFrame::OnTrayNotify(WPARAM icon, LPARAM mouse) {
  // The lock dialog comes to the front while the frame is locked, else the frame.
  HWND front = m_hWnd;
  if (Locked() != 0 && m_parts) {
    if (HWND lock = m_parts->LockDialogWindow(); lock != nullptr) front = lock;
  }
  SetForegroundWindow(front);
  if (icon != kTrayIconId) return 0;
  if (mouse == WM_LBUTTONDBLCLK) {
    OnTrayOpen();
  } else if (mouse == WM_RBUTTONUP) {
    HMENU menu = CreatePopupMenu();
    if (menu == nullptr) return 0;
    AppendMenuW(menu, MF_STRING, kTrayOpenCommand, u"打开主面板");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, kTrayExitCommand, u"退出");
    POINT at{};
    GetCursorPos(&at);
    TrackPopupMenu(menu, TPM_LEFTALIGN, at.x, at.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
  }
  return 0;
}

void CMainFrame::OnTrayOpen() {
  if (Locked() == 0) {
    ShowFrameFromTray();
    return;
  }
  if (LockAllowed() == 0 || !m_parts) return;
  if (m_parts->RunDialog(FrameDialog::kMainfrmLock, m_hWnd) != IDOK) return;
  ShowFrameFromTray();
  SetLocked(0);
}

void CMainFrame::OnTrayExit() {
  RemoveTrayIcon();
  ::PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
}
