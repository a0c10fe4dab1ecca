// vexoMinuteChart::OnMessage: the server's answers (minute bars, ticks, snapshot series) and the
// panes' paint notices.
#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/socket_answers.h"
#include "platform/user/user.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "ui/windowbase/minute/minute_chart.h"

namespace {

// The instrument of a snapshot-ring slot; false (logged) when the ring or the code list does not
// hold it, so an unset record is never used.
bool tick_of(uint32_t slot, tagStockBaseIndex& stock, tagMARKETDATABase& snapshot) {
  tagItemIndex2 item{};
  // A slot never written reads as an item of slot 0: it is not the ring's record of this slot.
  if (!_dataQuote || !_dataQuote->getMktItemPointerByIndex(slot, item) || item.slot() != slot) {
    write_log(u"minute chart: tick slot %u not in the ring", slot);
    return false;
  }
  if (_dataQuote->GetStockByIndex(static_cast<int32_t>(item.market()), static_cast<int32_t>(item.position()), stock) == -1) {
    write_log(u"minute chart: tick of market %u position %u has no instrument", item.market(), item.position());
    return false;
  }
  return _dataQuote->getMktSnapshotFromCache(item, snapshot);
}

}  // namespace

LRESULT vexoMinuteChart::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VEXO_CHILD_PAINT_END: {
      const HWND pane = reinterpret_cast<HWND>(wParam);
      const HDC dc = reinterpret_cast<HDC>(lParam);
      if (pane && pane == m_pPricePane->m_hWnd) return DrawPrice(dc);
      if (pane && pane == m_pVolumePane->m_hWnd) return DrawVolumn(dc);
      return 1;
    }
    case WM_VEXO_CHILD_PAINTED: {
      const HWND pane = reinterpret_cast<HWND>(wParam);
      if (pane && pane == m_pPricePane->m_hWnd) DrawCorssCursor(m_pPricePane, &m_crossPrice, 1, m_ptPriceCursor);
      if (pane && pane == m_pVolumePane->m_hWnd) DrawCorssCursor(m_pVolumePane, &m_crossVolume, 0, m_ptVolumeCursor);
      return 1;
    }
    case WM_VEXO_SOCKET_ANSWER:
      on_answer(static_cast<uint32_t>(wParam), lParam);
      return 0;
    default:
      return vexoModuleWnd::OnMessage(msg, wParam, lParam);
  }
}

void vexoMinuteChart::on_answer(uint32_t command, LPARAM lParam) {
  switch (command) {
    case cmd_minutedata:
      if (lParam) onRevMinuteData(reinterpret_cast<tagAnsMinuteData*>(lParam));
      return;
    case cmd_marketserial:
      if (lParam) onRevMarketSerial(reinterpret_cast<void*>(lParam));
      return;
    case cmd_marketsubscribe:
    case cmd_publishmarket:
      on_tick(static_cast<uint32_t>(lParam));
      return;
    default:
      return;
  }
}

void vexoMinuteChart::on_tick(uint32_t slot) {
  if (m_bReshowOnShow) return;
  if (!m_hWnd || !IsWindowVisible(m_hWnd)) {
    m_bReshowOnShow = 1;
    OnLeaveCurrentWnd();
    return;
  }
  if (slot == 0) {
    DrawAllChart();
    return;
  }
  tagStockBaseIndex stock{};
  tagMARKETDATABase snapshot{};
  if (!tick_of(slot, stock, snapshot)) return;
  if (!IsSelfReciveData(KeyOf(stock))) {
    QuerySubscribeHQTick(&stock, 0);
    return;
  }
  MergeLiveTick(stock, snapshot);
}
