// vexoMinuteChart: taking an instrument (WM_VEXO_SHOW_INSTRUMENT), a single past day
// (WM_VEXO_SHOW_DAY_MINUTES) and the reloaded code lists (WM_VEXO_MARKET_READY).
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/user/user.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/minute/minute_chart.h"

namespace {

int32_t last_trade_date(int32_t market) {
  return _dataQuote ? static_cast<int32_t>(_dataQuote->GetLastTradeDate(market)) : 0;
}

bool same_record(const tagStockBaseIndex& a, const tagStockBaseIndex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The 8-bit code of a record, terminated.
std::string code_of(const tagStockBaseIndex& stock) {
  char code[sizeof stock.code + 1] = {};
  std::memcpy(code, stock.code, sizeof stock.code);
  return code;
}

}  // namespace

void vexoMinuteChart::focus_price_pane() {
  if (m_pPricePane->m_hWnd) SetFocus(m_pPricePane->m_hWnd);
}

LRESULT vexoMinuteChart::on_show_instrument(const tagStockBaseIndex* stock, int32_t reason) {
  focus_price_pane();
  m_mapPendingTicks.clear();
  m_nDays = 1;
  m_nPendingRequests = 0;
  m_mapRequestsOut.clear();
  m_pPricePane->CancelDrawing();
  if (!stock || !m_hWnd || !IsWindowVisible(m_hWnd)) return 0;

  // The sender's record may be m_pStock itself (reasons 2 and 3): work on a copy.
  const tagStockBaseIndex record = *stock;
  m_bReshowOnShow = 0;
  m_pPricePane->ClearData();
  m_pVolumePane->ClearData();
  m_nMarket = record.market();
  m_nSecType = record.security_type();
  m_nFirstDate = last_trade_date(m_nMarket);

  const auto leave_current = [this] {
    if (m_pStock->code[0] == 0) return;  // nothing shown yet: nothing to leave
    bool overlaid = false;
    const std::string current = KeyOf(*m_pStock);
    for (const tagOverlayEntry& entry : m_vecOverlay) overlaid = overlaid || current == entry.key;
    if (overlaid) return;
    ReleaseMinData(m_pStock);
    QuerySubscribeHQTick(m_pStock, 0);
  };
  // A record without a code (the chart after Backspace) is no instrument to subscribe.
  const auto subscribe = [this, &record] {
    if (record.code[0] != 0) QuerySubscribeHQTick(&record, 1);
  };
  switch (reason) {
    case 1:
    case 3:
      leave_current();
      m_mapTodayReady[KeyOf(record)] = 0;
      *m_pStock = record;
      ReadOverlayStock();
      subscribe();
      break;
    case 2:
      ReadOverlayStock();
      subscribe();
      break;
    case 21:
    case 22:
    case 23:
      if (same_record(record, *m_pStock)) {
        RefreshChartView(1);
        return 0;
      }
      leave_current();
      *m_pStock = record;
      m_mapTodayReady[KeyOf(record)] = 0;
      ReadOverlayStock();
      subscribe();
      break;
    default:
      break;
  }
  OnEnvReset();
  if (m_pStock->list_index == 0xFFFF) DrawAllChart();
  return 0;
}

LRESULT vexoMinuteChart::on_show_day(tagStockBaseIndex* block, int32_t date) {
  // The sender hands over a pool copy of its record: copy it and release it at once.
  if (!block) return DefWindowProcW(m_hWnd, WM_VEXO_SHOW_DAY_MINUTES, 0, date);
  const tagStockBaseIndex record = *block;
  void* owned = block;
  vexo_memory_release(owned);

  focus_price_pane();
  m_nDayDate = date;
  if (date == last_trade_date(record.market())) {
    // The live day: the chart's own copy travels with the post, unchanged until it is taken.
    m_dayRecord = record;
    PostMessageW(m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(&m_dayRecord), 1);
    return 1;
  }
  m_mapPendingTicks.clear();
  m_nDays = 1;
  m_nPendingRequests = 0;
  m_mapRequestsOut.clear();
  m_pPricePane->CancelDrawing();
  m_pVolumePane->CancelDrawing();
  m_pPricePane->ClearData();
  m_pVolumePane->ClearData();
  m_nMarket = record.market();
  m_nSecType = record.security_type();
  if (m_pStock->code[0] != 0) {
    ReleaseMinData(m_pStock);
    QuerySubscribeHQTick(m_pStock, 0);
  }
  *m_pStock = record;
  OnEnvReset();
  m_nFirstDate = date;
  GetMinuteData(m_pStock, date);
  return DefWindowProcW(m_hWnd, WM_VEXO_SHOW_DAY_MINUTES, 0, date);
}

LRESULT vexoMinuteChart::on_market_ready(int32_t market) {
  if (m_pStock->code[0] == 0) return 1;
  OnUpdateStkIndex();
  write_log(u"分时chart  UpdateStkIndex,market：%d", market);
  if (_dataQuote) {
    _dataQuote->GetIndexAnsi(m_pStock->market(), code_of(*m_pStock).c_str(), *m_pStock);
    for (tagOverlayEntry& entry : m_vecOverlay) {
      _dataQuote->GetIndexAnsi(entry.stock.market(), code_of(entry.stock).c_str(), entry.stock);
    }
  }
  PostMessageW(m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(m_pStock), 3);
  return 0;
}
