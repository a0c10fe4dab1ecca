// The quote detail panel's state, messages, subscriptions, requests and answers. The displayed
// fields are in chart_position_fields.cpp, the trade list in chart_position_trades.cpp.
#include "terminal/panels/chart_position_data_wnd.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/socketcomm/subscribe_queues.h"
#include "platform/text/text.h"
#include "platform/user/input.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "shared/skin_events.h"
#include "terminal/panels/chart_position_answers.h"
#include "terminal/panels/skin_dialog.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/exports.h"
#include "ui/guibase/core/plugin_exports.h"

// SendRequest sends through this pointer, so assigning another function redirects the panel's
// series and statistics requests alike.
CChartPositionDataWnd::RequestFn CChartPositionDataWnd::s_request = &vexoSocketRequest;

namespace {

constexpr const char16_t* kSkinWindow = u"position_data_wnd";
// The most ticks kept while the series answer is awaited: the list never shows more.
constexpr size_t kPendingTicks = 100;

// The thirteen main indices: key -> (market, code).
struct IndexEntry {
  uint8_t market;
  const char* code;
};
constexpr IndexEntry kIndices[kPositionIndexLines] = {
    {0, "000010"}, {0, "000016"}, {0, "000009"}, {0, "000001"}, {0, "000012"}, {0, "000011"}, {0, "000013"},
    {1, "399001"}, {1, "399002"}, {1, "399003"}, {1, "399106"}, {1, "399005"}, {1, "399006"}};

// The breadth elements an index show resets to "-".
constexpr const char16_t* kBreadth[] = {
    u"static_entrust_differ_num_exponent",      u"static_entrust_ratio_num_exponent",
    u"static_entrust_buy_volume_num_exponent",  u"static_entrust_sell_volume_num_exponent",
    u"static_increase_number_num_exponent",     u"static_flat_number_num_exponent",
    u"static_decrease_number_num_exponent"};

// Compares whole records byte by byte, so a record with the same code but any other differing
// field counts as a different instrument.
bool same(const tagStockBaseIndex& a, const tagStockBaseIndex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A zeroed record stands for "no instrument", and an empty code is how the panel recognises it.
bool has_code(const tagStockBaseIndex* instrument) { return instrument != nullptr && instrument->code[0] != 0; }

// Builds one queue entry; the callers pass operation 1 to subscribe and 0 to cancel. The window
// handle is stored in 32 bits, which is enough because Windows handles carry no more significant
// bits than that.
tagSubscribeItem subscription(const tagStockBaseIndex& instrument, int32_t operation, HWND window) {
  tagSubscribeItem item{};
  item.market = static_cast<uint8_t>(instrument.key & 0xFF);
  item.operation = static_cast<uint8_t>(operation);
  std::memcpy(item.code, instrument.code, sizeof item.code);
  item.code[sizeof item.code - 1] = 0;
  item.custom = instrument.custom;
  item.hwnd = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(window));
  return item;
}

// The number after the last "_" of `name`, or -1.
int32_t trailing_number(std::u16string_view name) {
  const size_t under = name.rfind(u'_');
  // Accepts one to three digits, which also keeps the sum below from overflowing: "line_12" gives
  // 12, while "line_" and "line_1234" give -1.
  if (under == std::u16string_view::npos || under + 1 >= name.size() || name.size() - under > 4) return -1;
  int32_t n = 0;
  for (char16_t c : name.substr(under + 1)) {
    if (c < u'0' || c > u'9') return -1;
    n = n * 10 + (c - u'0');
  }
  return n;
}

}  // namespace

// The three records live as long as the panel and are never null, so the methods use them without
// a check. The address of m_pStock also travels in posted messages, so its contents may be
// replaced but not its allocation.
CChartPositionDataWnd::CChartPositionDataWnd()
    : m_pStock(new tagStockBaseIndex{}), m_pPrevStock(new tagStockBaseIndex{}), m_pRequested(new tagStockBaseIndex{}) {}

CChartPositionDataWnd::~CChartPositionDataWnd() {
  // Must come before the deletes, because it builds its cancel entries from the records in
  // m_indexList. It queues nothing when the list is not subscribed.
  SubscribeIndexList(0);
  delete m_pStock;
  delete m_pPrevStock;
  delete m_pRequested;
  for (auto& [key, record] : m_indexList) delete record;
  m_indexList.clear();
  m_pendingTicks.clear();
}

void CChartPositionDataWnd::PostNcDestroy() {
  CWnd::PostNcDestroy();
  // The panel frees itself once its window is gone, so it has to be created with new, and no one
  // may use the pointer after the window is destroyed.
  delete this;
}

int CChartPositionDataWnd::OnCreate(CREATESTRUCTW* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  duWindowManager* style = PanelSkin();
  if (style == nullptr || !WindowManager_Attach(style, m_hWnd, kSkinWindow)) {
    write_log(u"quote detail panel: the skin window %s is not attached", kSkinWindow);
  }
  SetTimer(kPositionSeriesTimer, 50, nullptr);
  SetTimer(kPositionStatsTimer, 10000, nullptr);
  for (int32_t key = 0; key < kPositionIndexLines; ++key) {
    auto* record = new tagStockBaseIndex{};
    // An index that is not found keeps a zeroed record instead of being left out, so each key has
    // a non-null record for SubscribeIndexList to read.
    if (_dataQuote == nullptr || _dataQuote->GetIndexAnsi(kIndices[key].market, kIndices[key].code, *record) != 1) {
      *record = {};
    }
    m_indexList[key] = record;
  }
  return 0;
}

BOOL CChartPositionDataWnd::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  switch (msg) {
    case WM_SIZE:
      ScrollTradeListToEnd();
      *result = 0;
      return TRUE;
    case WM_VEXO_MARKET_READY:
      *result = OnMarketReady(w, l);
      return TRUE;
    case WM_VEXO_SOCKET_ANSWER:
      *result = OnSocketAnswer(w, l);
      return TRUE;
    case WM_VEXO_SHOW_INSTRUMENT:
      *result = OnShowInstrument(w, l);
      return TRUE;
    case WM_VEXO_SKIN_EVENT:
      *result = OnSkinEvent(w, l);
      return TRUE;
    default:
      return CWnd::OnWndMsg(msg, w, l, result);
  }
}

LRESULT CChartPositionDataWnd::OnSkinEvent(WPARAM w, LPARAM l) {
  auto* plugin = reinterpret_cast<duPlugin*>(w);
  const auto* info = reinterpret_cast<const duNotifyInfo*>(l);
  if (plugin == nullptr || info == nullptr || plugin->GetName() == nullptr) return 0;
  using Handler = int (CChartPositionDataWnd::*)(duPlugin*, intptr_t, intptr_t);
  struct Row {
    const char16_t* pattern;
    int32_t event;
    Handler handler;
  };
  static const Row kRows[] = {
      {u"static_position_data_wnd_exponent_index_line_*_1", DUM_MOUSEDBCLICK, &CChartPositionDataWnd::OnIndexLineDblClk},
      {u"static_position_data_wnd_exponent_index_line_*_2", DUM_MOUSEDBCLICK, &CChartPositionDataWnd::OnIndexLineDblClk},
      {u"static_position_data_wnd_exponent_index_line_*_3", DUM_MOUSEDBCLICK, &CChartPositionDataWnd::OnIndexLineDblClk},
      {u"radio_data_info_share_stock", DUM_RADIOCLICK, &CChartPositionDataWnd::OnShareStockRadio},
      {u"radio_data_info_courier_stock", DUM_RADIOCLICK, &CChartPositionDataWnd::OnCourierStockRadio},
      {u"radio_data_info_share_dorlamp", DUM_RADIOCLICK, &CChartPositionDataWnd::OnShareDorlampRadio},
      {u"radio_data_info_courier_dorlamp", DUM_RADIOCLICK, &CChartPositionDataWnd::OnCourierDorlampRadio},
      {u"static_position_data_wnd_exponent_index_line_*", DUM_MOUSELDOWN, &CChartPositionDataWnd::OnIndexLineClick},
  };
  // The first row that matches both event and name takes the event. The last pattern also fits the
  // names of the cells in the first three rows; the event code is what separates a press from a
  // double click.
  for (const Row& row : kRows) {
    if (info->code == row.event && MatchString(row.pattern, plugin->GetName())) {
      return (this->*row.handler)(plugin, info->param1, info->param2);
    }
  }
  return 0;
}

// --- Subscriptions ---------------------------------------------------------------------------

int32_t CChartPositionDataWnd::SubscribeTick(const tagStockBaseIndex* instrument, int32_t operation) {
  if (instrument == nullptr) return -1;
  tagSubscribeItem item = subscription(*instrument, operation, m_hWnd);
  vexo_subscribeHQTick(item);
  return 1;
}

void CChartPositionDataWnd::SubscribeIndexList(int32_t operation) {
  std::vector<tagSubscribeItem> items;
  for (const auto& [key, record] : m_indexList) items.push_back(subscription(*record, operation, m_hWnd));
  // Only a change of state is queued: 1 counts while the list is unsubscribed and 0 while it is
  // subscribed. Callers can therefore repeat a call without queuing the same entries twice.
  const bool wanted = (operation == 1 && m_bIndexSubscribed == 0) || (operation == 0 && m_bIndexSubscribed != 0);
  if (items.empty() || !wanted) return;
  vexo_subscribeHQTick(items.data(), static_cast<int>(items.size()));
  m_bIndexSubscribed = operation == 1 ? 1 : 0;
}

// --- Show --------------------------------------------------------------------------------------

LRESULT CChartPositionDataWnd::OnShowInstrument(WPARAM w, LPARAM l) {
  // Switches the panel to an instrument: moves the tick subscription, picks the layout, empties
  // the trade list and draws the quote from the cache. It does not ask for the series itself;
  // resetting the request state at the end makes OnTimer do that.
  const auto* instrument = reinterpret_cast<const tagStockBaseIndex*>(w);
  if (instrument == nullptr) return 0;
  const tagStockBaseIndex shown = *instrument;  // the sender's record may be ours (m_pStock)
  const auto reason = static_cast<int32_t>(l);
  m_pendingTicks.clear();
  // From here on ticks are held in m_pendingTicks until OnSeriesAnswer sets the flag again.
  m_bSeriesAnswered = 0;
  switch (reason) {
    case SHOW_REASON_SHOW:
      // Dropping the previous instrument's ticks here too keeps every instrument once shown from
      // staying subscribed for the run.
      if (has_code(m_pPrevStock) && !same(*m_pPrevStock, shown)) SubscribeTick(m_pPrevStock, 0);
      *m_pStock = shown;
      SubscribeTick(m_pStock, 1);
      break;
    case SHOW_REASON_AGAIN:
      // The panel's own record wins over the one sent; the sender's is taken only when the panel
      // has shown nothing yet.
      if (m_pStock->code[0] == 0) *m_pStock = shown;
      SubscribeTick(m_pStock, 1);
      break;
    case SHOW_REASON_CHOSEN:
    case SHOW_REASON_PREVIOUS:
    case SHOW_REASON_NEXT:
      if (same(shown, *m_pStock)) {
        // This return leaves the request state alone, so the flag cleared above has to be set
        // back. If the series had already been answered, no further answer would come to set it,
        // and ticks would stay in the pending list.
        m_bSeriesAnswered = 1;
        return 1;
      }
      *m_pStock = shown;
      SubscribeTick(&shown, 1);
      // m_pPrevStock still names the instrument shown until now, as it is overwritten only after
      // the switch. It is empty when OnTick has already cancelled it for a hidden panel.
      if (has_code(m_pPrevStock)) SubscribeTick(m_pPrevStock, 0);
      break;
    default:
      break;
  }
  const int32_t type = shown.security_type();
  // Type 3 is handled as an index. Its breadth fields show "-" until figures arrive, and the
  // statistics are requested at once because the timer would first ask up to ten seconds later.
  if (type == 3) {
    for (const char16_t* name : kBreadth) SetText(Element(name), u"-");
    SetStyle(Element(kBreadth[0]), u"right_align_14_text_style");
    SetStyle(Element(kBreadth[1]), u"right_align_14_text_style");
    SendRequest(kIndexStatisticsCommand, shown, 0);
  }
  *m_pPrevStock = *m_pStock;
  int32_t index = 0;
  std::u16string name;
  // When no layout belongs to the type, the current layout and its name suffix stay in use.
  if (PositionLayoutOf(type, index, name)) {
    SetLayout(index);
    // Zeroing first keeps the tail of a longer old name from surviving and leaves the text
    // terminated. The name must be shorter than the array.
    std::fill(std::begin(m_szLayout), std::end(m_szLayout), u'\0');
    std::copy(name.begin(), name.end(), m_szLayout);
  }
  ClearTradeRows();
  tagMARKETDATABase snapshot{};
  if (_dataQuote != nullptr) {
    _dataQuote->GetMarketSnapShotByIndex(m_pStock->market(), m_pStock->list_index, snapshot);
  }
  UpdateQuote(snapshot, 0, 0);
  // Both resets restart the two timer steps that lead to the series request.
  m_bSeriesRequested = 0;
  *m_pRequested = {};
  if (type == 3) {
    if (m_bIndexSubscribed == 0) SubscribeIndexList(1);
  } else if (m_bIndexSubscribed != 0) {
    SubscribeIndexList(0);
  }
  return 0;
}

void CChartPositionDataWnd::SendRequest(uint32_t command, const tagStockBaseIndex& instrument, uint8_t market) {
  // The body is the market in byte 0, the code from byte 1 and zeros up to byte 15. Code "399001"
  // with market 1 fills bytes 0 to 6. Statistics requests pass market 0 whatever the instrument's
  // own market is.
  char body[16] = {};
  body[0] = static_cast<char>(market);
  std::memcpy(body + 1, instrument.code, strnlen(instrument.code, sizeof instrument.code - 1));
  body[15] = 0;
  s_request(m_hWnd, command, body, sizeof body, 0);
}

void CChartPositionDataWnd::OnTimer(UINT_PTR id) {
  // The series is requested in two steps: the first 50 ms tick after a show copies the instrument
  // to m_pRequested, the next one sends the request. Each new show starts over, so stepping
  // quickly through instruments requests only the one the user stops at.
  if (id == kPositionSeriesTimer) {
    if (m_pRequested->code[0] == 0) {
      *m_pRequested = *m_pStock;
    } else if (m_bSeriesRequested == 0) {
      SendRequest(cmd_marketprev100, *m_pStock, m_pStock->market());
      m_bSeriesRequested = 1;
    }
  } else if (id == kPositionStatsTimer) {
    // Statistics are polled only while an index is shown and the panel is visible.
    if (m_pStock->code[0] != 0 && ::IsWindowVisible(m_hWnd) && m_pStock->security_type() == 3) {
      SendRequest(kIndexStatisticsCommand, *m_pStock, 0);
    }
  }
  CWnd::OnTimer(id);
}

void CChartPositionDataWnd::OnShowWindow(BOOL show, UINT status) {
  // OnTick drops the subscriptions of a hidden panel and sets m_bReshowPending. Showing it again
  // posts a re-show, which subscribes anew and requests the series; being posted, it runs after
  // this message is finished.
  if (show && m_bReshowPending != 0) {
    PostMessageW(m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(m_pStock), SHOW_REASON_AGAIN);
  }
  if (show) m_bReshowPending = 0;
  CWnd::OnShowWindow(show, status);
}

LRESULT CChartPositionDataWnd::OnMarketReady(WPARAM, LPARAM) {
  if (!has_code(m_pStock)) return 1;
  if (_dataQuote != nullptr) {
    tagStockBaseIndex fresh{};
    // The record is looked up again by market and code because ticks and series answers are
    // matched by list_index, which must agree with the present code list. If the lookup fails, the
    // old record stays.
    if (_dataQuote->GetIndexAnsi(m_pStock->market(), m_pStock->code, fresh) == 1) *m_pStock = fresh;
  }
  PostMessageW(m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(m_pStock), SHOW_REASON_AGAIN);
  return 0;
}

BOOL CChartPositionDataWnd::PreTranslateMessage(MSG* msg) {
  if (msg != nullptr && msg->hwnd == m_hWnd) {
    // Return and F5 hand the shown instrument to the notify window. The branch below covers the
    // left and right button messages, from press to double click, and takes the focus so that
    // these keys reach the panel.
    if (msg->message == WM_KEYDOWN && (msg->wParam == VK_RETURN || msg->wParam == VK_F5) && m_hNotifyWnd != nullptr) {
      PostMessageW(m_hNotifyWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(m_pStock), SHOW_REASON_AGAIN);
    } else if (msg->message >= WM_LBUTTONDOWN && msg->message <= WM_RBUTTONDBLCLK && GetFocus() != m_hWnd) {
      ::SetFocus(m_hWnd);
    }
  }
  return CWnd::PreTranslateMessage(msg);
}

// --- Ticks and answers -------------------------------------------------------------------------

LRESULT CChartPositionDataWnd::OnSocketAnswer(WPARAM w, LPARAM l) {
  const auto command = static_cast<uint32_t>(w);
  // For these two commands the parameter is a cache slot number, not a block, and must not be
  // released. For the others it is a block this window owns, so each path below has to release it
  // once.
  if (command == cmd_marketsubscribe || command == cmd_publishmarket) {
    OnTick(static_cast<uint32_t>(l));
    return 0;
  }
  void* block = reinterpret_cast<void*>(l);
  if (command == cmd_marketprev100) {
    OnSeriesAnswer(block);
  } else if (command == kIndexStatisticsCommand) {
    OnIndexStatistics(block);
  } else if (block != nullptr) {
    vexoSocketAnswerRelease(block);
  }
  return 0;
}

void CChartPositionDataWnd::OnTick(uint32_t slot) {
  if (slot == 0 || m_bReshowPending != 0) return;
  // The first tick that finds the panel hidden cancels the subscriptions and empties m_pPrevStock,
  // so the next show does not cancel the same instrument twice. Later ticks are ignored until the
  // re-show.
  if (!::IsWindowVisible(m_hWnd)) {
    if (has_code(m_pPrevStock)) SubscribeTick(m_pPrevStock, 0);
    *m_pPrevStock = {};
    SubscribeIndexList(0);
    m_bReshowPending = 1;
    return;
  }
  if (!has_code(m_pStock) || _dataQuote == nullptr) return;
  tagItemIndex2 item{};
  if (!_dataQuote->getMktItemPointerByIndex(slot, item)) return;
  const auto market = static_cast<int32_t>(item.market());
  const auto position = static_cast<int32_t>(item.position());
  tagStockBaseIndex instrument{};
  // Runs for whatever instrument the tick names, since it may belong to a line of the index list;
  // only afterwards are ticks for instruments other than the shown one dropped.
  if (_dataQuote->GetStockByIndex(market, position, instrument) != -1) {
    tagMARKETDATABase latest{};
    _dataQuote->GetMarketSnapShotByIndex(market, position, latest);
    UpdateIndexLine(latest, instrument);
  }
  if (market != m_pStock->market() || position != m_pStock->list_index) return;
  tagMARKETDATABase snapshot{};
  if (!_dataQuote->getMktSnapshotFromCache(item, snapshot)) return;
  if (m_bSeriesAnswered == 0) {
    UpdateQuote(snapshot, 1, 0);
    // A full list loses its oldest tick, so the latest 100 are the ones kept for OnSeriesAnswer.
    if (m_pendingTicks.size() >= kPendingTicks) m_pendingTicks.erase(m_pendingTicks.begin());
    m_pendingTicks.push_back(snapshot);
    return;
  }
  // Keeps a trade the series already listed from counting as new. If the series ended at day_kind
  // 0 and time 1000, a tick of day_kind 0 needs time 1001 or later, while one of day_kind 1 passes
  // at any time.
  const bool newer = snapshot.day_kind > m_lastSeriesByte || snapshot.time > m_lastSeriesTime;
  UpdateQuote(snapshot, 1, newer ? 1 : 0);
}

void CChartPositionDataWnd::OnSeriesAnswer(void* block) {
  // A null block gets length -1, which the walk reports as empty. The code below then still marks
  // the series as answered and adds the waiting ticks, so a failed request does not hold up the
  // trade list.
  const int32_t length = block != nullptr ? vexoSocketAnswerLength(block) : -1;
  const int32_t type = m_pStock->security_type();
  const SeriesWalk walk =
      WalkSeriesAnswer(static_cast<const char*>(block), length, m_pStock->market(), m_pStock->list_index,
                       [this, type](const tagMARKETDATABase& snapshot) { AddTradeRow(snapshot, type); });
  // A late answer for the instrument shown before must not fill this one's list.
  if (walk.fate == SeriesFate::other_instrument) {
    // The block cannot be null here, as a null one yields the fate empty. The answered flag stays
    // as it was, so ticks go on waiting for the right answer.
    vexoSocketAnswerRelease(block);
    return;
  }
  m_bSeriesAnswered = 1;
  // Without a decoded record walk.last holds no usable time, so the stored end of the series is
  // left unchanged.
  if (walk.decoded) {
    m_lastSeriesTime = walk.last.time;
    m_lastSeriesByte = walk.last.day_kind;
  }
  for (const tagMARKETDATABase& tick : m_pendingTicks) {
    // Ticks up to the end of the series are already in the list: with a last time of 1000, a
    // pending tick at 1000 is skipped and one at 1001 is added.
    if (tick.time > m_lastSeriesTime) AddTradeRow(tick, type);
  }
  m_pendingTicks.clear();
  Redraw(Element(u"layout_position_data_wnd_stock"));
  if (block != nullptr) vexoSocketAnswerRelease(block);
}

void CChartPositionDataWnd::OnIndexStatistics(void* block) {
  if (block == nullptr) return;
  IndexStatistics figures;
  // Comparing the code with the shown instrument's discards a late answer for another index; the
  // block is released either way.
  if (ReadIndexStatistics(static_cast<const char*>(block), vexoSocketAnswerLength(block), m_pStock->code, figures)) {
    ApplyIndexStatistics(figures.bid, figures.ask, figures.rising, figures.falling, figures.flat);
  }
  vexoSocketAnswerRelease(block);
}

// --- Skin events -------------------------------------------------------------------------------

int CChartPositionDataWnd::OnIndexLineDblClk(duPlugin* plugin, intptr_t, intptr_t) {
  duPlugin* parent = plugin != nullptr ? plugin->GetParent() : nullptr;
  if (parent == nullptr || parent->GetName() == nullptr) return 0;
  // The double click lands on a cell, but the line number is read from the name of its parent, the
  // row.
  const int32_t line = trailing_number(parent->GetName());
  // A line number outside the list names no index.
  if (line < 1 || line > kPositionIndexLines) return 0;
  auto entry = m_indexList.find(line - 1);
  if (entry == m_indexList.end() || m_hNotifyWnd == nullptr) return 0;
  // The message carries the address of the panel's own record, which is valid until the
  // destructor, so the receiver has to read it while the panel exists.
  PostMessageW(m_hNotifyWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(entry->second), SHOW_REASON_CHOSEN);
  return 0;
}

int CChartPositionDataWnd::OnIndexLineClick(duPlugin* plugin, intptr_t, intptr_t) {
  constexpr const char16_t* kItemStyle = u"position_data_wnd_exponent_index_item_style";
  if (plugin == nullptr || plugin->GetName() == nullptr ||
      std::u16string_view(plugin->GetName()).find(u"static_position_data_wnd_exponent_index_line_") ==
          std::u16string_view::npos) {
    return 0;
  }
  duPlugin* row = plugin->GetParent();
  duPlugin* list = row != nullptr ? row->GetParent() : nullptr;
  if (list == nullptr) return 0;
  // Clears the mark from each row that has it before marking the clicked one, so a single row
  // stays highlighted. Rows with another style are not touched.
  for (duPlugin* sibling = list->GetFirstChild(); sibling != nullptr; sibling = sibling->GetNextSibling()) {
    const char16_t* style = sibling->GetStyle();
    if (style != nullptr && _wcsicmp(style, kItemStyle) == 0) {
      sibling->SetStyle(u"");
      Plugin_Redraw(sibling, 1);
    }
  }
  row->SetStyle(kItemStyle);
  Plugin_Redraw(row, 1);
  return 0;
}

void CChartPositionDataWnd::ShowPair(const char16_t* shown, const char16_t* hidden) {
  duPlugin* a = Element(shown);
  duPlugin* b = Element(hidden);
  Plugin_SetVisible(a, 1);
  Plugin_SetVisible(b, 0);
  Redraw(a);
  Redraw(b);
}

// The checked state arrives as the event's first parameter. The radio handlers act only when it is
// set, so a button being switched off changes nothing and the newly checked one does the whole
// swap.
int CChartPositionDataWnd::OnShareStockRadio(duPlugin*, intptr_t checked, intptr_t) {
  if (checked) ShowPair(u"layout_bottom_info_part_stock", u"layout_bottom_courier_part_stock");
  return 0;
}
int CChartPositionDataWnd::OnCourierStockRadio(duPlugin*, intptr_t checked, intptr_t) {
  if (checked) ShowPair(u"layout_bottom_courier_part_stock", u"layout_bottom_info_part_stock");
  return 0;
}
int CChartPositionDataWnd::OnShareDorlampRadio(duPlugin*, intptr_t checked, intptr_t) {
  if (checked) ShowPair(u"layout_bottom_info_part_dorlamp", u"layout_bottom_courier_part_dorlamp");
  return 0;
}
int CChartPositionDataWnd::OnCourierDorlampRadio(duPlugin*, intptr_t checked, intptr_t) {
  if (checked) ShowPair(u"layout_bottom_courier_part_dorlamp", u"layout_bottom_info_part_dorlamp");
  return 0;
}

// --- Element helpers ---------------------------------------------------------------------------

duPlugin* CChartPositionDataWnd::Element(const std::u16string& name) const {
  // Returns null before the window exists. SetText, SetStyle and Redraw accept null, so callers
  // can pass the result straight on.
  return m_hWnd != nullptr ? GetPluginByName(m_hWnd, name.c_str()) : nullptr;
}

duPlugin* CChartPositionDataWnd::LayoutElement(const char16_t* base) const {
  // Appends the current layout's name: with m_szLayout holding "abc", the base "price_" looks up
  // "price_abc". While m_szLayout is empty, the base name alone is looked up.
  return Element(std::u16string(base) + m_szLayout);
}

void CChartPositionDataWnd::SetText(duPlugin* plugin, const std::u16string& text) {
  if (plugin != nullptr) plugin->SetText(text.c_str());
}

void CChartPositionDataWnd::SetStyle(duPlugin* plugin, const char16_t* style) {
  if (plugin != nullptr) plugin->SetStyle(style);
}

void CChartPositionDataWnd::Redraw(duPlugin* plugin) {
  if (plugin != nullptr) Plugin_Redraw(plugin, 1);
}
