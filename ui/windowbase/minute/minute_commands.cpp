// vexoMinuteChart: the popup menu a host shows for the chart and the commands it carries
// (overlays, drawn lines, the watch list).
#include <cstdio>
#include <cstring>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/minute/minute_chart.h"

namespace {

// These ids lie above 0xFFFF, so they need the full 32-bit command value: a 16-bit command word
// would cut 0xFF0902 down to 0x0902.
constexpr UINT kPickOverlay = 0xFF0902;
constexpr UINT kDeleteOverlayLine = 0xFF0903;
constexpr UINT kDeleteAllOverlays = 0xFF0904;
constexpr UINT kDeleteSelectedDrawing = 0xFF0905;
constexpr UINT kDeleteAllDrawings = 0xFF0906;
constexpr UINT kAddToWatchList = 0xFF1001;
constexpr UINT kRemoveFromWatchList = 0xFF1002;
// The chart kind the host's overlay picker is asked for.
constexpr WPARAM kMinuteChartKind = 5;

}  // namespace

// Needs m_pStock to be set. The security type is part of the key, so the same market and code
// under another m_nSecType is a separate entry: market 1, code 600000 and type 2 give
// "1_600000_2". The menu's lookup and the add and remove commands share this text, so a change of
// format must reach the stored entries as well.
std::string vexoMinuteChart::WatchListKey() const {
  char code[sizeof m_pStock->code + 1] = {};
  // The extra zero byte terminates a code that fills its whole field.
  std::memcpy(code, m_pStock->code, sizeof m_pStock->code);
  char text[64];
  std::snprintf(text, sizeof text, "%d_%s_%d", m_pStock->market(), code, m_nSecType);
  return text;
}

HMENU vexoMinuteChart::GetRightMenu(int&) {
  HMENU menu = CreatePopupMenu();
  if (!menu) return nullptr;
  const bool watched = _commonData && _commonData->SearchOptStock(WatchListKey().c_str()) == 1;
  if (HMENU sub = CreatePopupMenu()) {
    InsertMenuW(sub, 0, MF_BYPOSITION | MF_STRING, kPickOverlay, u"叠加指定品种");
    InsertMenuW(sub, 1, MF_BYPOSITION | MF_STRING, kDeleteAllOverlays, u"删除所有叠加");
    // Once inserted, the submenu belongs to the parent menu, so destroying the parent destroys it
    // too.
    InsertMenuW(menu, 0, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"叠加品种");
  }
  // Counting gives 1 when the submenu went in and 0 when it could not be made, so the items below
  // follow without a gap either way.
  UINT position = static_cast<UINT>(GetMenuItemCount(menu));
  const auto append = [&](UINT id, LPCWSTR text) { InsertMenuW(menu, position++, MF_BYPOSITION | MF_STRING, id, text); };
  if (m_nSelLine >= 0) append(kDeleteOverlayLine, u"删除叠加线");
  if (m_nSelDrawing >= 0) append(kDeleteSelectedDrawing, u"删除选中画线");
  append(kDeleteAllDrawings, u"删除所有画线");
  if (watched) {
    append(kRemoveFromWatchList, u"从自选股删除");
  } else {
    append(kAddToWatchList, u"加入自选股");
  }
  return menu;
}

LRESULT vexoMinuteChart::OnCommand(WPARAM wParam, LPARAM) {
  const UINT id = static_cast<UINT>(wParam);
  switch (id) {
    case kPickOverlay:
      if (m_hHostWnd) PostMessageW(m_hHostWnd, WM_VEXO_OVERLAY_PICK_REQUEST, kMinuteChartKind, m_nSecType);
      return 1;
    case kDeleteOverlayLine: {
      if (m_nSelLine < 0 || m_nSelLine >= static_cast<int32_t>(m_vecOverlay.size())) return 1;
      // Overlay n sits in line slot n + 3 of the price pane, so overlay 0 uses slot 3. Slot and
      // record are both taken before the removal, which changes the list and clears m_nSelLine.
      const int32_t line = m_nSelLine + 3;
      const tagStockBaseIndex copy = m_vecOverlay[static_cast<size_t>(m_nSelLine)].stock;
      DelOverlayStock(&copy);
      m_pPricePane->ResetLineSlot(line, false);
      focus_price_pane();
      RefreshChartView(1);
      return 1;
    }
    case kDeleteAllOverlays: {
      const int32_t selected = m_nSelLine;  // the removals clear m_nSelLine
      DeleteAllOverlayStock();
      if (selected >= 0) m_pPricePane->ResetLineSlot(selected + 3, false);
      m_nSelLine = -1;
      RefreshChartView(1);
      return 1;
    }
    case kDeleteSelectedDrawing:
      // Only a selection inside the list deletes: a stale index must not take another line.
      if (m_pPricePane->m_drawings && m_pPricePane->m_drawings->GetAt(m_nSelDrawing)) {
        m_pPricePane->m_drawings->RemoveAt(m_nSelDrawing);
      }
      m_pPricePane->CancelDrawing();
      // The old index no longer names the deleted line; with -1 GetRightMenu also stops offering
      // the item for a selected drawing.
      m_nSelDrawing = -1;
      writePaintConfig();
      RefreshChartView(1);
      return 1;
    case kDeleteAllDrawings:
      if (m_pPricePane->m_drawings) m_pPricePane->m_drawings->RemoveAll();
      m_pPricePane->CancelDrawing();
      m_nSelDrawing = -1;
      // The lines of days not shown go too: the user asked for all of them.
      m_keptDrawings.clear();
      // Must follow the clearing of m_keptDrawings: the save writes the kept sections back, so the
      // other order would put the deleted lines into the file again.
      writePaintConfig();
      RefreshChartView(1);
      return 1;
    case kAddToWatchList:
    case kRemoveFromWatchList:
      if (_commonData) {
        const std::string key = WatchListKey();
        if (id == kAddToWatchList) {
          _commonData->AddOptStock(key.c_str());
        } else {
          _commonData->DelOptStock(key.c_str());
        }
      }
      focus_price_pane();
      return 1;
    default:
      return 0;
  }
}

void vexoMinuteChart::OnRButtonDown(HWND, LPARAM) {}
