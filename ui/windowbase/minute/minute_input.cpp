// vexoMinuteChart: the panes' pointer notices, the keyboard (cursor, days, hand-back to the host),
// the bar clamp of the drawing tools and the overlay add and remove messages.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/user/user.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/minute/minute_chart.h"

using namespace vexo::minute;

namespace {

// Windows virtual-key codes, compared in on_key with the key the message carries in wParam.
constexpr uint32_t kBack = 0x08;
constexpr uint32_t kEnter = 0x0D;
constexpr uint32_t kEscape = 0x1B;
constexpr uint32_t kPageUp = 0x21;
constexpr uint32_t kPageDown = 0x22;
constexpr uint32_t kEnd = 0x23;
constexpr uint32_t kHome = 0x24;
constexpr uint32_t kLeft = 0x25;
constexpr uint32_t kUp = 0x26;
constexpr uint32_t kRight = 0x27;
constexpr uint32_t kDown = 0x28;
constexpr uint32_t kDelete = 0x2E;
constexpr uint32_t kF5 = 0x74;

// Entries of an overlay message taken at most: the list holds five.
constexpr int32_t kMaxOverlayMessageEntries = 256;

}  // namespace

// The read-outs must reach the memory images first: with the cross hidden, DrawAllCorssCursor
// copies those images to the windows.
void vexoMinuteChart::redraw_cursor() {
  DrawAllFormulaInfo();
  DrawAllCorssCursor();
}

void vexoMinuteChart::hand_back(int32_t reason) {
  // The host reads the record after this handler returned and the chart may have changed
  // m_pStock by then: it gets a copy that stays as it is until the next hand-back.
  m_handBack = *m_pStock;
  // The message is posted, so the host reads m_handBack later. There is one such record, and a
  // second hand-back before the first is read replaces its contents. The reason travels in lParam.
  if (m_hHostWnd) PostMessageW(m_hHostWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&m_handBack), reason);
}

// Adjusts a bar position in place. A position that breaks no rule keeps its fraction: 12.7 among
// 240 bars stays 12.7.
void vexoMinuteChart::on_clamp(double* position) const {
  if (!position) return;
  // Each rule tests the truncated position as it came; a later rule overrides an earlier one.
  const double p = std::trunc(*position);
  if (m_nDataCount <= 0) {
    *position = 0.0;  // no bars: the first slot, never -1
    return;
  }
  // In a one-day view of market 0 or 1 the slots before kAuctionSlots cannot be chosen. A position
  // of -3 is first set to kAuctionSlots and then to 0 by the next rule.
  if ((m_nMarket == 0 || m_nMarket == 1) && m_nDays == 1 && p < kAuctionSlots) *position = kAuctionSlots;
  if (p < 0) *position = 0.0;
  if (p >= m_nDataCount) *position = m_nDataCount - 1;
}

// Both panes share one cursor index. The pane under the pointer tracks it, while the other pane's
// point keeps the same x but y -1, which suppresses its horizontal line and value labels.
void vexoMinuteChart::on_mouse_move(HWND pane) {
  int redraw = 0;
  if (pane && pane == m_pPricePane->m_hWnd) {
    m_ptVolumeCursor = {-1, -1};
    vexoTrackChartCursor(m_pPricePane, m_pPricePane, &m_ptPriceCursor, &m_nCursorIndex, 1, &redraw, 0);
    m_ptVolumeCursor.x = m_ptPriceCursor.x;
  } else if (pane && pane == m_pVolumePane->m_hWnd) {
    m_ptPriceCursor = {-1, -1};
    vexoTrackChartCursor(m_pVolumePane, m_pPricePane, &m_ptVolumeCursor, &m_nCursorIndex, 1, &redraw, 0);
    m_ptPriceCursor.x = m_ptVolumeCursor.x;
  } else {
    return;
  }
  if (redraw) redraw_cursor();
  // The pointer is no longer over a bar, so the cross is switched off and both panes are repainted
  // to remove it.
  if (m_nCursorIndex < 0 && m_bCrossVisible) {
    m_bCrossVisible = 0;
    DrawAllChart();
  }
}

// Inside the day dialog a double click is swallowed. Otherwise a selected drawing tool goes to the
// host, and without one the instrument is handed back and the view is left.
LRESULT vexoMinuteChart::on_double_click(HWND pane, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!pane || (pane != m_pPricePane->m_hWnd && pane != m_pVolumePane->m_hWnd)) {
    return DefWindowProcW(m_hWnd, msg, wParam, lParam);
  }
  if (m_bInDayDialog) return 1;
  tagDrawGDI* tool = m_nSelDrawing >= 0 && m_pPricePane->m_drawings ? m_pPricePane->m_drawings->GetAt(m_nSelDrawing) : nullptr;
  if (tool) {
    // Sent and not posted: the host's handler has finished before the drawings are written and
    // repainted, so its changes to the tool are included.
    if (m_hHostWnd) SendMessageW(m_hHostWnd, WM_VEXO_PANE_TOOL_DBLCLK, reinterpret_cast<WPARAM>(tool), 0);
    writePaintConfig();
    DrawAllChart();
    return 1;
  }
  hand_back(2);
  OnLeaveCurrentWnd();
  return 1;
}

// Delete returns 0, all other keys return 1 whether or not they had an effect.
LRESULT vexoMinuteChart::on_key(uint32_t key) {
  switch (key) {
    case kBack:
      if (!is_free()) break;
      // hand_back copies the instrument, so it has to run before m_pStock is cleared below.
      hand_back(0);
      OnLeaveCurrentWnd();
      {
        // Only bits 8 to 15 of the key survive the clearing: 0x12345 leaves 0x2300.
        const uint64_t type = m_pStock->key & 0xFF00u;
        std::memset(m_pStock, 0, sizeof *m_pStock);
        m_pStock->key = type;
      }
      break;
    case kEnter:
    case kF5:
      if (m_bInDayDialog) break;
      hand_back(2);
      OnLeaveCurrentWnd();
      break;
    case kEscape:
      if (m_nChartType == 2) break;
      // The first Escape only hides the cross. The next one leaves the chart, unless it is the day
      // dialog.
      if (m_bCrossVisible) {
        m_bCrossVisible = 0;
        DrawAllCorssCursor();
        break;
      }
      if (m_bInDayDialog) break;
      hand_back(0);
      OnLeaveCurrentWnd();
      std::memset(m_pStock, 0, sizeof *m_pStock);
      break;
    case kPageUp:
    case kPageDown:
      if (is_free()) hand_back(key == kPageUp ? 22 : 23);
      break;
    case kEnd:
      m_nCursorIndex = m_nDataCount - 1;
      redraw_cursor();
      break;
    case kHome:
      m_nCursorIndex = 0;
      redraw_cursor();
      break;
    case kLeft:
    case kRight:
      // The arrows move an existing cursor but do not start one. Right is bounded by the slots, so
      // with 100 bars index 99 becomes 100 and drawing the price pane sets it back to 99.
      if (m_nCursorIndex <= -1) break;
      m_nCursorIndex = key == kLeft ? std::max(m_nCursorIndex - 1, 0) : std::min(m_nCursorIndex + 1, m_nSlots - 1);
      m_bCrossVisible = 1;
      redraw_cursor();
      break;
    // Shows one day fewer. Going from 3 days to 2, the first date is looked up again as 1 trading
    // day before the last trade date, and the view is then rebuilt.
    case kUp:
      if (!is_free() || m_nDays <= 1) break;
      --m_nDays;
      if (_dataQuote) {
        _dataQuote->GetPreTradeDate(m_nMarket, static_cast<int32_t>(_dataQuote->GetLastTradeDate(m_nMarket)), m_nFirstDate,
                                    m_nDays - 1);
      }
      OnEnvReset();
      RefreshChartView(1);
      break;
    // Asks for the trading day before the first one shown, for the overlays and then the chart's
    // own instrument. The day count is not changed here.
    case kDown: {
      if (!is_free() || m_nDays > kMaxDays - 1 || !_dataQuote) break;
      int32_t before = 0;
      _dataQuote->GetPreTradeDate(m_nMarket, m_nFirstDate, before, 1);
      for (const tagOverlayEntry& entry : m_vecOverlay) GetMinuteData(&entry.stock, before);
      GetMinuteData(m_pStock, before);
      // With no request outstanding there is no answer to wait for, so the view is rebuilt at
      // once.
      if (m_nPendingRequests == 0) RefreshChartView(1);
      break;
    }
    case kDelete:
      return 0;
    default:
      break;
  }
  return 1;
}

void vexoMinuteChart::on_overlay_add(tagStockBaseIndex* const* list, int32_t count) {
  if (!list) return;
  count = std::min(count, kMaxOverlayMessageEntries);
  for (int32_t k = 0; k < count; ++k) {
    const tagStockBaseIndex* stock = list[k];
    if (!stock || std::memcmp(stock, m_pStock, sizeof *stock) == 0) continue;
    // Live ticks are subscribed only for an entry really added. A full list (2) or a duplicate (3)
    // leaves subscriptions alone.
    if (OverlayStock(*stock) == 0) QuerySubscribeHQTick(stock, 1);
  }
}

void vexoMinuteChart::on_overlay_remove(tagStockBaseIndex* const* list, int32_t count) {
  if (list) {
    count = std::min(count, kMaxOverlayMessageEntries);
    for (int32_t k = 0; k < count; ++k) {
      if (list[k]) {
        // Removal works on a copy because the list may point into records that change while the
        // entry is deleted.
        const tagStockBaseIndex copy = *list[k];
        DelOverlayStock(&copy);
      }
    }
  }
  // The view is rebuilt even for a null list or when nothing matched.
  RefreshChartView(1);
}
