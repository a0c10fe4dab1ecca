// The history chart's commands (WM_COMMAND): period, main-pane kind and overlay formula, pane
// indicators, parameter and drawing-style requests to the host, pane count, price adjustment,
// overlays, drawings and the own list.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "base/calculation/vexo_calc_formula.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "shared/record_io.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/history/history_commands.h"
#include "ui/windowbase/modules/ini_functions.h"

using namespace vexo::history;

namespace {

// Codes of WM_VEXO_FORMULA_PARAM_REQUEST by formula name (compared with case).
struct ParameterCode {
  const char* name;
  WPARAM code;
};
constexpr ParameterCode kParameterCodes[] = {{"KDJ", 1},   {"MACD", 2}, {"VMACD", 3}, {"BIAS", 4},   {"RSI", 5},
                                             {"TRIX", 6},  {"VR", 7},   {"WR", 8},    {"ROC", 9},    {"MTM", 10},
                                             {"PSY", 11},  {"UDL", 12}, {"STOCH", 13}, {"MA", 14},   {"BOLLINGER", 15}};
// The host's overlay picker is asked for the history chart's kind.
constexpr WPARAM kHistoryChartKind = 4;
// A built-in indicator command with this parameter changes the formula without a rebuild.
constexpr LPARAM kNoRebuild = 0x100;
// Bytes of the 8-bit formula name a built-in indicator command copies.
constexpr std::size_t kBuiltInNameBytes = 20;

bool in(UINT id, UINT first, UINT last) { return id >= first && id <= last; }

}  // namespace

LRESULT vexoHistoryChart::OnCommand(WPARAM wParam, LPARAM lParam) {
  const auto id = static_cast<UINT>(wParam);
  if (in(id, kCmdPeriodFirst, kCmdPeriodLast)) {
    on_period(static_cast<int32_t>(id - kCmdPeriodFirst));
  } else if (in(id, kCmdMainKindFirst, kCmdMainKindLast)) {
    on_main_kind(static_cast<int32_t>(id - kCmdMainKindBase));
  } else if (in(id, kCmdMainOverlayFirst, kCmdMainOverlayLast)) {
    on_main_overlay(id - kCmdMainOverlayFirst);
  } else if (in(id, kCmdIndicatorFirst, kCmdIndicatorLast)) {
    if (m_paneCount <= 1) return vexoModuleWnd::OnCommand(wParam, lParam);
    on_indicator(static_cast<int32_t>(id - kCmdIndicatorFirst), lParam);
  } else if (in(id, kCmdOutsideFirst, kCmdOutsideLast)) {
    if (m_paneCount <= 1) return vexoModuleWnd::OnCommand(wParam, lParam);
    on_outside_indicator(static_cast<int32_t>(id - kCmdOutsideFirst));
  } else if (id == kCmdParameters) {
    on_parameters();
    return vexoModuleWnd::OnCommand(wParam, lParam);
  } else if (in(id, kCmdPaneCountFirst, kCmdPaneCountLast)) {
    on_pane_count(static_cast<int32_t>(id - kCmdPaneCountFirst) + 1);
  } else if (in(id, kCmdAdjustFirst, kCmdAdjustLast)) {
    const auto mode = static_cast<int32_t>(id - kCmdAdjustFirst);
    if (mode != m_fuquanMode) {
      m_fuquanMode = mode;
      ResetData(1, 1);
    }
  } else if (id >= kCmdPickOverlay && id <= kCmdDrawingStyle) {
    on_overlay_or_drawing(id);
  } else if (id == kCmdAddToOwnList || id == kCmdRemoveFromOwnList) {
    if (_commonData == nullptr || m_stock == nullptr || m_stock->code[0] == 0) return 1;
    const std::string key = own_list_key();
    if (id == kCmdAddToOwnList) {
      _commonData->AddOptStock(key.c_str());
    } else {
      _commonData->DelOptStock(key.c_str());
    }
  } else {
    return vexoModuleWnd::OnCommand(wParam, lParam);
  }
  return 1;
}

std::string vexoHistoryChart::own_list_key() const {
  char text[64];
  std::snprintf(text, sizeof text, "%lld_%s_%d", static_cast<long long>(m_stock->market()),
                std::string(vexo::text_field(m_stock->code)).c_str(), static_cast<int>(m_stock->security_type()));
  return text;
}

void vexoHistoryChart::on_period(int32_t row) {
  if (row == m_periodIndex) return;
  m_periodIndex = row;
  const int32_t value = PeriodTable[row];
  m_minuteMultiple = is_minute_period(value) ? value : 1;
  const bool minute = static_cast<UINT>(row) + kCmdPeriodFirst >= kCmdFirstMinutePeriod;
  m_minuteMode = minute ? 1 : 0;
  m_firstShown = -1;
  // The main pane's drawings are those of the new period: no index of the old list stays selected.
  m_selectedDrawing = -1;
  for (vexoChartBase& pane : m_panes) {
    pane.m_dataKind = minute ? vexoChartBase::kMinuteData : vexoChartBase::kDailyData;
    pane.m_period = value;
  }
  const bool requested = minute ? load_minutes_for_period() : load_days_for_period();
  if (requested) return;
  m_firstShown = -1;
  ResetData(1, 1);
}

bool vexoHistoryChart::load_minutes_for_period() {
  if (m_minSrcCount / std::max(m_minuteMultiple, 1) > m_barsFit) return false;
  const int32_t market = m_stock->market();
  if (_dataQuote != nullptr) m_lastTradeDate = static_cast<int32_t>(_dataQuote->GetLastTradeDate(market));
  bool requested = false;
  if (m_minDateLimit == 0 || m_minDateLimit > m_minFirstDate) {
    const int32_t date = m_minOldestDate == 0 ? m_lastTradeDate : getPreTradeDate(market, m_minOldestDate);
    GetMinuteData_history(m_stock, date);
    requested = true;
  }
  std::vector<tagHisStockIndex> overlays;
  for (const auto& [key, entry] : m_overlayIndex) overlays.push_back(entry);
  for (const tagHisStockIndex& entry : overlays) {
    const int32_t date = entry.minSrcCount <= 0 ? m_lastTradeDate : getPreTradeDate(market, entry.minOldestDate);
    GetMinuteData_history(&entry.instrument, date);
  }
  return requested;
}

bool vexoHistoryChart::load_days_for_period() {
  bool requested = false;
  if (m_daySrcCount <= 0) {
    GetHistoryData(m_stock);
    requested = true;
  }
  std::vector<tagStockBaseIndex> lacking;
  for (const auto& [key, entry] : m_overlayIndex) {
    if (entry.daySrcCount > 0) continue;
    // An overlay of the current instrument shares its bars: asking for them again would wait
    // for an answer that never comes for it.
    if (std::memcmp(&entry.instrument, m_stock, sizeof entry.instrument) == 0) continue;
    lacking.push_back(entry.instrument);
  }
  for (const tagStockBaseIndex& instrument : lacking) {
    GetHistoryData(&instrument);
    requested = true;
  }
  return requested;
}

void vexoHistoryChart::on_main_kind(int32_t kind) {
  vexoChartBase& main = m_panes[0];
  if (main.m_paneKind == kind) return;
  main.m_paneKind = kind;
  if (m_chartType == eChartTypeTrade) main.m_fillLine = kind == vexoChartBase::kCloseLinePane ? 1 : 0;
  ResetData(0, 1);
}

void vexoHistoryChart::on_main_overlay(UINT row) {
  if (row >= std::size(MainOverlayFormulas)) return;
  const char16_t* name = MainOverlayFormulas[row];
  m_paneFormula[0] = vexoCalc_GetFormula(name);
  ResetData(0, 1);
  if (m_saveFormulas != 0) vexoWriteString(m_iniSection, u"formula0", name, __iniUserConfig__);
}

int32_t vexoHistoryChart::indicator_target() const {
  // A pane hidden since it was right-clicked is no target: the last visible pane takes its place.
  if (m_activePane >= 1 && m_activePane < m_paneCount) return m_activePane;
  return m_paneCount - 1;
}

void vexoHistoryChart::on_indicator(int32_t index, LPARAM param) {
  int32_t count = 0;
  const tagVexoCalcFormula* table = vexoCalc_GetFormulaCount(count);
  if (table == nullptr || index < 0 || index >= count) return;
  const int32_t p = indicator_target();
  if (p < 0 || p >= kPaneCount) return;
  const tagVexoCalcFormula& entry = table[index];
  tagPaneFormulaName& row = m_paneFormulaName[p];
  if (row.isOutside != 0) {
    stopIndicator(row.name);
    {
      vexo::CriticalSectionLock lock(m_bridgeLock);
      row.isOutside = 0;
    }
    // Its posting ends before the row takes the new name.
    PostData2Matlab(p);
  }
  m_paneFormula[p] = &entry;
  std::size_t n = 0;
  while (n < std::size(entry.name) && entry.name[n] != 0) ++n;
  const std::string narrow = vexo::u16_to_gbk(std::u16string(entry.name, n)).value_or(std::string());
  std::memset(row.name, 0, sizeof row.name);
  std::memcpy(row.name, narrow.data(), std::min(narrow.size(), kBuiltInNameBytes));
  if (param != kNoRebuild) ResetData(0, 1);
}

void vexoHistoryChart::halt_posting(int32_t pane) {
  tagPaneFormulaName& row = m_paneFormulaName[pane];
  uint8_t flag = 0;
  {
    vexo::CriticalSectionLock lock(m_bridgeLock);
    flag = row.isOutside;
    row.isOutside = 0;
  }
  // With the flag down the restart stops the running thread and starts none.
  PostData2Matlab(pane);
  vexo::CriticalSectionLock lock(m_bridgeLock);
  row.isOutside = flag;
}

void vexoHistoryChart::start_posting(int32_t pane) {
  uint8_t before = 0;
  {
    // Raised before the thread starts: a posting answered at once lowers it again, never the
    // other way round.
    vexo::CriticalSectionLock lock(m_bridgeLock);
    before = m_historyPosting;
    m_historyPosting = 1;
  }
  PostData2Matlab(pane);
  if (m_postThreads.count(pane) != 0) return;
  // Nothing was posted, so no answer would ever lift the hold on the live bars.
  vexo::CriticalSectionLock lock(m_bridgeLock);
  m_historyPosting = before;
}

void vexoHistoryChart::on_outside_indicator(int32_t position) {
  const int32_t p = indicator_target();
  if (p < 0 || p >= kPaneCount || _commonData == nullptr) return;
  const auto& table = _commonData->m_indicators;
  if (position < 0 || static_cast<std::size_t>(position) >= table.size()) return;
  const std::string name = std::next(table.begin(), position)->first;
  // A name that does not fit a pane's row is never offered; sent from elsewhere it does nothing.
  if (name.empty() || name.size() >= sizeof m_paneFormulaName[0].name) return;
  for (int32_t i = 0; i < m_paneCount && i < kPaneCount; ++i) {
    if (vexo::text_field(m_paneFormulaName[i].name) == name) return;
  }
  for (int32_t j = std::max(m_paneCount, 0); j < kPaneCount; ++j) {
    if (vexo::text_field(m_paneFormulaName[j].name) != name) continue;
    {
      vexo::CriticalSectionLock lock(m_bridgeLock);
      m_paneFormulaName[j].isOutside = 0;
    }
    PostData2Matlab(j);
    set_pane_formula(j, DefaultPaneFormulas[j]);
    if (m_saveFormulas != 0) {
      WCHAR key[16];
      vexo::swprintf(key, 16, u"formula%d", j);
      vexoWriteString(m_iniSection, key, DefaultPaneFormulas[j], __iniUserConfig__);
    }
  }
  AddIndicator(name.c_str(), p);
  {
    // An indicator that could not be installed has no record to take its answers: the pane keeps
    // what it shows.
    vexo::CriticalSectionLock lock(m_bridgeLock);
    if (m_indicators.count(name) == 0) return;
  }
  tagPaneFormulaName& row = m_paneFormulaName[p];
  if (row.isOutside != 0) {
    // The indicator the pane showed is switched off as a built-in choice would switch it off;
    // left running, its late answers would mark the new indicator's pane.
    stopIndicator(row.name);
    halt_posting(p);
  }
  m_paneFormula[p] = nullptr;
  {
    vexo::CriticalSectionLock lock(m_bridgeLock);
    std::memset(row.name, 0, sizeof row.name);
    std::memcpy(row.name, name.data(), name.size());
    row.isOutside = 1;
  }
  start_posting(p);
}

void vexoHistoryChart::on_parameters() {
  if (m_paramPane < 0 || m_paramPane >= kPaneCount) return;
  const std::string name(vexo::text_field(m_paneFormulaName[m_paramPane].name));
  for (const ParameterCode& entry : kParameterCodes) {
    if (name != entry.name) continue;
    if (m_notifyHwnd != nullptr) SendMessageW(m_notifyHwnd, WM_VEXO_FORMULA_PARAM_REQUEST, entry.code, 0);
    break;
  }
  if (m_paramPane != 0) {
    RefreshChart(m_paramPane);
  } else {
    ResetData(0, 1);
  }
}

void vexoHistoryChart::on_pane_count(int32_t count) {
  if (count == m_paneCount) return;
  m_paneCount = count;
  for (int i = 0; i < kPaneCount; ++i) {
    vexoChartBase& pane = m_panes[i];
    if (pane.GetSafeHwnd() == nullptr) continue;
    // The pane's own flag: the chart window itself may be hidden.
    const bool visible = (GetWindowLongW(pane.GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
    const tagPaneFormulaName& row = m_paneFormulaName[i];
    if (i < count && !visible && row.isOutside != 0) {
      // A pane that comes back runs its indicator again from the first shown bar.
      bool known = false;
      {
        vexo::CriticalSectionLock lock(m_bridgeLock);
        const auto found = m_indicators.find(std::string(vexo::text_field(row.name)));
        if (found != m_indicators.end()) {
          found->second.active = 1;
          known = true;
        }
      }
      if (known) start_posting(i);
    } else if (i >= count && visible && row.isOutside != 0) {
      stopIndicator(row.name);
      // Nothing takes the answers of a hidden pane's posting any more.
      halt_posting(i);
    }
    pane.ShowWindow(i < count ? SW_SHOW : SW_HIDE);
  }
  std::copy(PaneLayoutPresets[count - 1], PaneLayoutPresets[count - 1] + kPaneCount, m_panePercent);
  OnSize(m_width, m_height);
}

void vexoHistoryChart::on_overlay_or_drawing(UINT id) {
  vexoChartBase& main = m_panes[0];
  DrawGDIList* drawings = main.m_drawings;
  // Only an index inside the list names a drawing.
  const bool selected = drawings != nullptr && m_selectedDrawing >= 0 && m_selectedDrawing < drawings->GetCount();
  switch (id) {
    case kCmdPickOverlay:
      if (m_notifyHwnd != nullptr) PostMessageW(m_notifyHwnd, WM_VEXO_OVERLAY_PICK_REQUEST, kHistoryChartKind, m_secType);
      break;
    case kCmdRemoveHoveredOverlay:
    case kCmdRemoveAllOverlays:
      if (id == kCmdRemoveHoveredOverlay) {
        del_overlay_stock_one(nullptr);
      } else {
        del_overlay_stock_all();
        ResetColor(-1, 0);
      }
      ResetData(0, 1);
      WriteOverlayStock();
      break;
    case kCmdDeleteDrawing:
    case kCmdDeleteAllDrawings:
      if (id == kCmdDeleteDrawing && !selected) break;
      if (drawings != nullptr) {
        if (id == kCmdDeleteDrawing) {
          drawings->RemoveAt(m_selectedDrawing);
        } else {
          drawings->RemoveAll();
        }
      }
      main.m_selectedTool = -1;
      m_selectedDrawing = -1;
      main.CancelDrawing();
      writePanitConfig();
      ResetData(0, 1);
      break;
    case kCmdDrawingStyle:
      if (!selected) break;
      if (m_notifyHwnd != nullptr) {
        SendMessageW(m_notifyHwnd, WM_VEXO_PANE_TOOL_DBLCLK, reinterpret_cast<WPARAM>(drawings->GetAt(m_selectedDrawing)), 0);
      }
      writePanitConfig();
      DrawAllChart(1);
      break;
    default:
      break;
  }
}
