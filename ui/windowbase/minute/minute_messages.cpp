// vexoMinuteChart::OnMessage: every message the chart reacts to, with its result; the server's
// answers (minute bars, ticks, snapshot series) are handled here, the rest by their handlers.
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
  // The snapshot may still be absent from the cache, in which case the caller gets false as well.
  return _dataQuote->getMktSnapshotFromCache(item, snapshot);
}

}  // namespace

// Handlers that compute a result pass it on as the message's result, and messages not listed go to
// the base class. Several parameters carry pointers, so the sender's data has to stay valid until
// the handler has run.
LRESULT vexoMinuteChart::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // The pane's drawing is finished and its DC comes in lParam, so the read-outs are laid over it
    // before the pane shows the result.
    case WM_VEXO_CHILD_PAINT_END: {
      const HWND pane = reinterpret_cast<HWND>(wParam);
      const HDC dc = reinterpret_cast<HDC>(lParam);
      if (pane && pane == m_pPricePane->m_hWnd) return DrawPrice(dc);
      if (pane && pane == m_pVolumePane->m_hWnd) return DrawVolumn(dc);
      return 1;
    }
    // The cross-hair goes to the pane's window itself, so it has to wait until the pane has been
    // painted there.
    case WM_VEXO_CHILD_PAINTED: {
      const HWND pane = reinterpret_cast<HWND>(wParam);
      if (pane && pane == m_pPricePane->m_hWnd) DrawCorssCursor(m_pPricePane, &m_crossPrice, 1, m_ptPriceCursor);
      if (pane && pane == m_pVolumePane->m_hWnd) DrawCorssCursor(m_pVolumePane, &m_crossVolume, 0, m_ptVolumeCursor);
      return 1;
    }
    case WM_VEXO_SOCKET_ANSWER:
      on_answer(static_cast<uint32_t>(wParam), lParam);
      return 0;
    case WM_VEXO_RELOAD_INSTRUMENT:
      // Posted, so the instrument is shown again only after this message has returned. The pointer
      // is the chart's own record, read when the posted message is handled.
      PostMessageW(m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(m_pStock), 2);
      return 0;
    case WM_VEXO_MARKET_READY:
      return on_market_ready(static_cast<int32_t>(wParam));
    case WM_VEXO_PANE_CLAMP_BAR:
      // wParam points to the sender's double, which is rewritten in place.
      on_clamp(reinterpret_cast<double*>(wParam));
      return 1;
    case WM_VEXO_PANE_TOOLS_CHANGED:
      // The selection is an index into the drawings. After a change it could name another tool, so
      // it is cleared before the drawings are saved.
      m_nSelDrawing = -1;
      writePaintConfig();
      return vexoModuleWnd::OnMessage(msg, wParam, lParam);
    case WM_VEXO_CHART_CLEAR_DRAWINGS:
      PostMessageW(m_hWnd, WM_COMMAND, 0xFF0906, 0);
      return 0;
    case WM_VEXO_CHILD_MOUSEMOVE:
      on_mouse_move(reinterpret_cast<HWND>(wParam));
      return 1;
    case WM_VEXO_PANE_LINE_HOVER:
      // Line numbers arrive shifted by 3: 3 selects overlay 0, 5 selects overlay 2, and anything
      // below 3 selects none.
      m_nSelLine = lParam >= 3 ? static_cast<int32_t>(lParam - 3) : -1;
      return 1;
    case WM_VEXO_PANE_TOOL_SELECTED:
      m_nSelDrawing = static_cast<int32_t>(wParam);
      return 1;
    case WM_VEXO_CHILD_RBUTTONDOWN:
      OnRButtonDown(reinterpret_cast<HWND>(wParam), lParam);
      return 1;
    case WM_VEXO_CHILD_LBUTTONDOWN:
      // A click turns the cross on, but lines appear only if the pointer has already set a cursor
      // bar.
      m_bCrossVisible = 1;
      DrawAllCorssCursor();
      return 1;
    case WM_VEXO_CHILD_DBLCLK:
      return on_double_click(reinterpret_cast<HWND>(wParam), msg, wParam, lParam);
    case WM_VEXO_OVERLAY_REMOVE:
      on_overlay_remove(reinterpret_cast<tagStockBaseIndex* const*>(wParam), static_cast<int32_t>(lParam));
      return 1;
    case WM_VEXO_OVERLAY_ADD:
      on_overlay_add(reinterpret_cast<tagStockBaseIndex* const*>(wParam), static_cast<int32_t>(lParam));
      return 1;
    // Keys pressed in a pane and keys forwarded from elsewhere take the same path.
    case WM_VEXO_CHILD_KEYDOWN:
    case WM_VEXO_FORWARD_KEYDOWN:
      return on_key(static_cast<uint32_t>(wParam));
    case WM_VEXO_SHOW_DAY_MINUTES:
      return on_show_day(reinterpret_cast<tagStockBaseIndex*>(wParam), static_cast<int32_t>(lParam));
    case WM_VEXO_SHOW_INSTRUMENT:
      return on_show_instrument(reinterpret_cast<const tagStockBaseIndex*>(wParam), static_cast<int32_t>(lParam));
    default:
      return vexoModuleWnd::OnMessage(msg, wParam, lParam);
  }
}

// What lParam means depends on the command: a pointer for bars and series, a ring slot number for
// ticks. Commands not listed are ignored.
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
      // Not tested for zero as the pointers above are, because slot 0 has a meaning of its own in
      // on_tick.
      on_tick(static_cast<uint32_t>(lParam));
      return;
    default:
      return;
  }
}

// Turns a slot number into instrument and snapshot and merges them, provided the chart is visible
// and still shows that instrument.
void vexoMinuteChart::on_tick(uint32_t slot) {
  // Once the chart was found hidden, ticks are ignored until this flag is cleared.
  if (m_bReshowOnShow) return;
  // A hidden chart leaves its current view instead of merging data nobody sees. The flag is set
  // first, so that a tick arriving during the leave is already ignored.
  if (!m_hWnd || !IsWindowVisible(m_hWnd)) {
    m_bReshowOnShow = 1;
    OnLeaveCurrentWnd();
    return;
  }
  // Slot 0 names no instrument and only asks for a repaint.
  if (slot == 0) {
    DrawAllChart();
    return;
  }
  tagStockBaseIndex stock{};
  tagMARKETDATABase snapshot{};
  if (!tick_of(slot, stock, snapshot)) return;
  if (!IsSelfReciveData(KeyOf(stock))) {
    // The chart no longer shows this instrument, so the tick is used to cancel the subscription
    // that still delivers it.
    QuerySubscribeHQTick(&stock, 0);
    return;
  }
  MergeLiveTick(stock, snapshot);
}
