// The history chart's message handling: the host's requests (show an instrument, overlays,
// reload, view, K-line information, drawings, strategy run, jump to a time), the terminal's
// market-ready notice, and the dispatch of the server's answers to history_answers.cpp.
#include <algorithm>
#include <cstring>
#include <string>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/data_processor.h"
#include "link/socketcomm/socket_answers.h"
#include "platform/text/text.h"
#include "platform/user/paint.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/history/history_chart.h"

using namespace vexo::history;

namespace {

// Upper end of the range to which WM_VEXO_SET_VIEW clamps a level; the lower end is 0.
constexpr int32_t kMaxZoomLevel = 45;
constexpr int32_t kShownZoomLevel = 15;
// A jump raises the zoom to at least this level and never lowers it: 15 becomes 22, while 30 stays
// 30.
constexpr int32_t kJumpZoomLevel = 22;
// These values are posted to the chart's own window as the wParam of WM_COMMAND, so the work they
// start happens after the current handler has returned.
constexpr WPARAM kCommandDaily = 0xFF0001;
constexpr WPARAM kCommandOneMinute = 0xFF0007;
constexpr WPARAM kCommandTwoPanes = 0xFF0702;
constexpr WPARAM kCommandFormulaEntry9 = 0xFF030A;
constexpr WPARAM kCommandDeleteDrawings = 0xFF0906;

// Compares the records byte by byte, so every field counts. Two records with the same market and
// code but a different list_index are not the same instrument here.
bool same_instrument(const tagStockBaseIndex& a, const tagStockBaseIndex& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Returns 0 while there is no quote data; callers use that as an ordinary date.
uint32_t last_trade_date(int32_t market) {
  return _dataQuote != nullptr ? _dataQuote->GetLastTradeDate(market) : 0;
}

}  // namespace

// Applies the level to the shown panes only. m_barsFit ends up with the last shown pane's answer,
// and the minute loaders use it to decide when enough bars are loaded.
void vexoHistoryChart::set_zoom(int32_t level) {
  m_zoomLevel = level;
  for (int i = 0; i < m_paneCount; ++i) m_barsFit = m_panes[i].SetZoomLevel(m_width, level);
}

// Clears all panes, the hidden ones included, so that a pane shown later does not bring back the
// previous instrument's data.
void vexoHistoryChart::clear_panes() {
  for (vexoChartBase& pane : m_panes) pane.ClearData();
  // The main pane's drawing list is refilled for the next instrument: no index of it stays selected.
  m_selectedDrawing = -1;
}

// Closes the deferred load: with a code in m_delayStock and m_delayDone at 1, GetDelayMinuteData
// returns -1 and loads nothing a second time.
void vexoHistoryChart::loaded_at_once() {
  *m_delayStock = *m_stock;
  m_delayDone = 1;
}

// Returns false when the message should still go to the base class, and true when result holds the
// answer. lParam selects the way of loading: 2 reloads the instrument with its overlays, 21
// switches and loads at once, 22 and 23 switch but leave the load to GetDelayMinuteData. Other
// values only reset the view.
bool vexoHistoryChart::on_show_instrument(WPARAM wParam, LPARAM lParam, LRESULT& result) {
  if (m_hWnd == nullptr || !IsWindowVisible(m_hWnd)) return false;
  // The outside indicators of the saved panes are added once, at the first show that finds the
  // window visible.
  if (m_indicatorsRestored == 0) {
    for (int32_t pane = 0; pane < kPaneCount; ++pane) {
      if (m_paneFormulaName[pane].isOutside != 0) AddIndicator(m_paneFormulaName[pane].name, pane);
    }
    m_indicatorsRestored = 1;
  }
  if (m_panes[0].GetSafeHwnd() != nullptr) SetFocus(m_panes[0].GetSafeHwnd());
  m_panes[0].CancelDrawing();
  // Ticks still waiting belong to the instrument shown so far and must not be merged into the next
  // one.
  m_overlayPendingTicks.clear();
  m_pendingTicks.clear();
  set_zoom(kShownZoomLevel);
  const auto* given = reinterpret_cast<const tagStockBaseIndex*>(wParam);
  if (given == nullptr) return false;
  // The record may be m_stock itself (reload) or the host's: work on a copy.
  const tagStockBaseIndex record = *given;
  m_lastShowCount = 0;
  m_reloadOnShow = 0;
  const int32_t market = record.market();
  // m_minFirstDate is the lower bound that the minute loaders compare their dates with, so it is
  // handed over here, before any load below starts.
  if (_dataQuote != nullptr) {
    _dataQuote->GetPreTradeDate(market, static_cast<int32_t>(last_trade_date(market)), m_minFirstDate, 30);
  }
  if (record.security_type() == 11 && std::strcmp(m_paneFormulaName[1].name, "VOL") == 0) {
    // The command is only posted, so the pane it should act on is made active now.
    m_activePane = 1;
    PostMessageW(m_hWnd, WM_COMMAND, kCommandFormulaEntry9, 0x100);
  }
  const int32_t reason = static_cast<int32_t>(lParam);
  if (reason == 2) {
    // When the message came from a reload, wParam points to m_stock itself; the copy taken above
    // keeps the data independent of what happens to m_stock from here on.
    clear_panes();
    *m_stock = record;
    const int32_t date = static_cast<int32_t>(last_trade_date(m_stock->market()));
    ResetSelfData();
    ReadOverlayStock();
    if (m_minuteMode != 0) {
      QuerySubscribeHQTick(&record, 1);
      GetMinuteData_history(&record, date);
      for (auto& [setKey, entry] : m_overlayIndex) {
        // The calls get a local copy of the instrument, not a pointer into the map that is being
        // walked.
        const tagStockBaseIndex overlay = entry.instrument;
        QuerySubscribeHQTick(&overlay, 1);
        GetMinuteData_history(&overlay, date);
      }
    } else {
      for (auto& [setKey, entry] : m_overlayIndex) {
        const tagStockBaseIndex overlay = entry.instrument;
        QuerySubscribeHQTick(&overlay, 1);
        // An overlay identical to the main instrument is not loaded here, as the main instrument's
        // own load follows below.
        if (!same_instrument(overlay, *m_stock)) GetHistoryData(&overlay);
      }
      QuerySubscribeHQTick(&record, 1);
      GetHistoryData(&record);
    }
    loaded_at_once();
  } else if (reason >= 21 && reason <= 23) {
    // The instrument is already shown, so it is only reset and drawn again: no new subscription,
    // no new load, and 0 as the answer where the other paths give 1.
    if (same_instrument(record, *m_stock)) {
      ResetData(0, 1);
      result = 0;
      return true;
    }
    clear_panes();
    // This must come before m_stock is overwritten, because m_stock still names the instrument
    // whose subscription changes. An empty code means there was none.
    if (m_stock->code[0] != 0) QuerySubscribeHQTick(m_stock, 0);
    *m_stock = record;
    const int32_t date = static_cast<int32_t>(last_trade_date(m_stock->market()));
    ResetSelfData();
    QuerySubscribeHQTick(&record, 1);
    if (reason == 21) {
      if (m_minuteMode != 0) {
        GetMinuteData_history(&record, date);
      } else {
        GetHistoryData(&record);
      }
      loaded_at_once();
    } else {
      // The postponed load starts from an empty m_delayStock. The first GetDelayMinuteData call
      // then only stores the instrument and returns 0; the second one loads it and returns 1.
      m_historyState[stock_key(*m_stock)] = 0;
      m_delayDone = 0;
      std::memset(m_delayStock, 0, sizeof *m_delayStock);
    }
  }
  if (m_stock->list_index == kUnresolvedPosition) ResetData(1, 1);
  result = 1;
  return true;
}

// Looks the instrument up again by market and code and reloads it through the normal show message.
// Returns 1 without doing anything while no instrument is set.
LRESULT vexoHistoryChart::on_market_ready() {
  if (m_stock->code[0] == 0) return 1;
  OnLeaveCurrentWnd();
  if (_dataQuote != nullptr) {
    // The lookup fills a copy, so a failed one leaves m_stock untouched.
    tagStockBaseIndex refreshed = *m_stock;
    const std::string code(vexo::text_field(m_stock->code));
    if (_dataQuote->GetIndexAnsi(m_stock->market(), code.c_str(), refreshed) == 1) *m_stock = refreshed;
  }
  // The message carries the address of m_stock, so whatever m_stock holds when the message is
  // handled is what gets loaded.
  PostMessageW(m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(m_stock), 2);
  return 0;
}

// Switches the chart to the instrument and period of a strategy request and enters strategy mode,
// in which the right-button menu is off. OnMessage ignores the return value and passes the message
// on to the base class.
bool vexoHistoryChart::on_strategy_run(LPARAM lParam) {
  if (lParam == 0 || m_hWnd == nullptr || !IsWindowVisible(m_hWnd)) return false;
  const auto* request = reinterpret_cast<const tagCPlusSubscribeQuote*>(lParam);
  // The first name of the request's list (market prefix and code).
  const std::string codes(vexo::text_field(request->szCodes));
  // "A,B" gives "A". Without a comma find returns npos and substr takes the whole list.
  const std::string name = codes.substr(0, codes.find(','));
  const std::optional<std::u16string> wide = vexo::gbk_to_u16(name);
  tagStockBaseIndex found;
  std::memset(&found, 0, sizeof found);
  // An unknown code leaves the chart as it is.
  if (!wide || wide->empty() || vexoGetStockByName(*wide, found) != 1) return true;
  // Keeps the request as bytes of its own, so that nothing depends on the sender's memory after
  // this message.
  m_strategyRequest.assign(reinterpret_cast<const uint8_t*>(request),
                           reinterpret_cast<const uint8_t*>(request) + sizeof *request);
  *m_stock = found;
  const int32_t date = static_cast<int32_t>(last_trade_date(m_stock->market()));
  // Strategy mode and its start date are set before the load, since insert_local_minutedata uses
  // both to stop an overlay's walk back.
  m_strategyMode = 1;
  if (_dataQuote != nullptr) _dataQuote->GetPreTradeDate(m_stock->market(), date, m_strategyStartDate, 5);
  PostMessageW(m_hWnd, WM_COMMAND, kCommandTwoPanes, 0);
  // A frequency of 100 selects daily bars, anything else one-minute bars. The posted command runs
  // later, so m_minuteMode is also set directly: the load at the end of this method already
  // depends on it.
  if (request->nFrequency == 100) {
    PostMessageW(m_hWnd, WM_COMMAND, kCommandDaily, 0);
    m_minuteMode = 0;
  } else {
    PostMessageW(m_hWnd, WM_COMMAND, kCommandOneMinute, 0);
    m_minuteMode = 1;
  }
  m_secType = m_stock->security_type();
  clear_panes();
  ResetSelfData();
  QuerySubscribeHQTick(m_stock, 1);
  if (m_minuteMode != 0) {
    GetMinuteData_history(m_stock, date);
  } else {
    GetHistoryData(m_stock);
  }
  return true;
}

// Reduces the chart to the main pane with the cursor on and keeps the target in m_jumpDate and
// m_jumpTime. m_paneCount is set first, so that the layout and zoom steps below work with one
// pane.
void vexoHistoryChart::on_jump(WPARAM wParam, LPARAM lParam) {
  m_jumpPending = 1;
  m_jumpDate = static_cast<int32_t>(wParam);
  m_jumpTime = static_cast<int32_t>(lParam);
  m_paneCount = 1;
  m_cursorMode = 1;
  // Outside indicators of the hidden panes are stopped by the strategy bridge once it exists.
  for (int i = 1; i < kPaneCount; ++i) {
    if (m_panes[i].GetSafeHwnd() != nullptr) m_panes[i].ShowWindow(SW_HIDE);
  }
  // The layout shares must be in place before OnSize runs.
  std::copy(PaneLayoutPresets[0], PaneLayoutPresets[0] + kPaneCount, m_panePercent);
  OnSize(m_width, m_height);
  m_lineSelectable = 0;
  if (m_zoomLevel < kJumpZoomLevel) set_zoom(kJumpZoomLevel);
  ResetData(0, 1);
}

// wParam is an array of record pointers and lParam its length. A null array counts as empty and
// null entries are skipped. The reset and the saving of the overlay list come once, after the
// whole batch.
void vexoHistoryChart::on_overlay_add(WPARAM wParam, LPARAM lParam) {
  const auto* const* records = reinterpret_cast<const tagStockBaseIndex* const*>(wParam);
  const int32_t count = records != nullptr ? static_cast<int32_t>(lParam) : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (records[i] == nullptr) continue;
    const tagStockBaseIndex record = *records[i];
    // A non-zero answer means this record is neither subscribed nor loaded.
    if (OverlayStock(record) != 0) continue;
    QuerySubscribeHQTick(&record, 1);
    if (m_minuteMode != 0) {
      const std::string setKey = findInMap(stock_key(record));
      if (!setKey.empty()) {
        // Zero in both dates means "no day loaded yet", so GetMinuteData_history accepts the first
        // day file whatever its date.
        m_overlayIndex[setKey].minOldestDate = 0;
        m_overlayIndex[setKey].minNewestDate = 0;
      }
      // Starts at the newest day the main instrument has loaded, so that the overlay covers the
      // same days.
      GetMinuteData_history(&record, m_minNewestDate);
    } else {
      GetHistoryData(&record);
    }
  }
  ResetData(1, 1);
  WriteOverlayStock();
}

void vexoHistoryChart::on_overlay_remove(WPARAM wParam, LPARAM lParam) {
  const auto* const* records = reinterpret_cast<const tagStockBaseIndex* const*>(wParam);
  const int32_t count = records != nullptr ? static_cast<int32_t>(lParam) : 0;
  for (int32_t i = 0; i < count; ++i) {
    if (records[i] != nullptr) del_overlay_stock_one(records[i]);
  }
  ResetData(1, 1);
  WriteOverlayStock();
}

// Zero hides the information window. Otherwise it follows the cursor mode: with the cursor off
// there is no bar to describe, and the method ends after passing that state on.
void vexoHistoryChart::on_kline_info(WPARAM wParam) {
  vexoChartBase& pane = m_panes[0];
  if (wParam == 0) {
    pane.HideKInfoDialog();
    return;
  }
  pane.EnableKInfoDialog(m_cursorMode);
  if (m_cursorMode == 0) return;
  const std::u16string caption = m_stock->wide_code() + u" " + m_stock->wide_name();
  pane.UpdateKInfoDialog(m_cursorIndex, caption.c_str(), -1);
  if (pane.GetSafeHwnd() != nullptr) InvalidateRect(pane.GetSafeHwnd(), nullptr, FALSE);
}

// A case that returns has dealt with the message completely. One that ends in break also lets the
// base class see it, which is how requests refused by on_show_instrument get there.
LRESULT vexoHistoryChart::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case kRefreshChartMessage:
      RefreshChart(static_cast<int>(wParam));
      return 0;
    case WM_VEXO_RELOAD_INSTRUMENT:
      PostMessageW(m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(m_stock), 2);
      return 0;
    case WM_VEXO_MARKET_READY:
      return on_market_ready();
    case WM_VEXO_CLEAR_SELECTION:
      m_panes[0].m_showSelectRect = 0;
      if (m_panes[0].GetSafeHwnd() != nullptr) InvalidateRect(m_panes[0].GetSafeHwnd(), nullptr, FALSE);
      break;
    case WM_VEXO_CHART_CLEAR_DRAWINGS:
      PostMessageW(m_hWnd, WM_COMMAND, kCommandDeleteDrawings, 0);
      return 0;
    case WM_VEXO_REMOVE_ALL_DRAWINGS:
      // Only the shown panes lose their drawings; hidden ones keep theirs.
      for (int i = 0; i < m_paneCount; ++i) {
        if (m_panes[i].m_drawings != nullptr) m_panes[i].m_drawings->RemoveAll();
      }
      // The selected index would point into a list that is now empty.
      m_selectedDrawing = -1;
      writePanitConfig();
      ResetData(0, 1);
      break;
    case WM_VEXO_PANE_TOOLS_CHANGED:
      writePanitConfig();
      break;
    case WM_VEXO_OVERLAY_REMOVE:
      on_overlay_remove(wParam, lParam);
      break;
    case WM_VEXO_OVERLAY_ADD:
      on_overlay_add(wParam, lParam);
      return 1;
    case WM_VEXO_SET_VIEW:
      m_firstShown = static_cast<int32_t>(wParam);
      // The level comes from another window: only the levels the panes know.
      m_zoomLevel = std::clamp(static_cast<int32_t>(lParam), 0, kMaxZoomLevel);
      ResetData(0, 1);
      DrawAllChart(1);
      break;
    case WM_VEXO_KLINE_INFO:
      on_kline_info(wParam);
      break;
    case WM_VEXO_JUMP_TO_TIME:
      // Zero is not a date to jump to, so the message goes to the base class with the chart
      // unchanged.
      if (wParam == 0) break;
      on_jump(wParam, lParam);
      return 0;
    case WM_VEXO_STRATEGY_RUN_REQUEST:
      on_strategy_run(lParam);
      break;
    case WM_VEXO_SHOW_INSTRUMENT: {
      LRESULT result = 0;
      if (on_show_instrument(wParam, lParam, result)) return result;
      break;
    }
    case WM_VEXO_SOCKET_ANSWER:
      switch (wParam) {
        case cmd_period_minutedata:
          return OnMinuteAnswer(reinterpret_cast<void*>(lParam));
        case cmd_historydata:
          return OnDailyAnswer(reinterpret_cast<void*>(lParam), wParam, lParam);
        case cmd_marketserial:
          return OnSerialChunk(reinterpret_cast<void*>(lParam), wParam, lParam);
        case cmd_marketsubscribe:
        case cmd_publishmarket:
          return OnLiveNotice(wParam, lParam);
        default:
          // An answer of a command the chart never asks for: its block is still the chart's.
          if (lParam != 0 && vexoSocketAnswerLength(reinterpret_cast<void*>(lParam)) >= 0) {
            void* block = reinterpret_cast<void*>(lParam);
            // Without this release the block would leak, since no answer handler takes it. A
            // negative length skips this branch and leaves the message to the base class.
            vexoSocketAnswerRelease(block);
            return 0;
          }
          break;
      }
      break;
    default: {
      LRESULT result = 0;
      // Messages not named above are first offered to the pane notices, and reach the base class
      // only if those decline.
      if (OnPaneNotice(msg, wParam, lParam, result)) return result;
      break;
    }
  }
  return vexoModuleWnd::OnMessage(msg, wParam, lParam);
}
