#include "terminal/shell/hq_view.h"

#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "terminal/shell/frame_parts.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/minute/minute_chart.h"
#include "ui/windowbase/modules/module_registry.h"

const tagModuleClass _moduleClassTable[3] = {
    {u"@MinuteChart", 0, 0},
    {u"@HistoryChart", 0, 0},
    {u"@VEXOBASICLIST", 0, 0},
};

namespace {

vexoModuleWnd* (*basic_list_factory)() = nullptr;

// The module classes exist before the program's InitInstance.
const bool module_classes_registered = [] {
  RegisterModuleClasses();
  return true;
}();

}  // namespace

void SetBasicListFactory(vexoModuleWnd* (*factory)()) { basic_list_factory = factory; }

vexoModuleWnd* CreateModuleWindow(LPCWSTR name) {
  if (name == nullptr) return nullptr;
  if (_wcsicmp(name, u"@MinuteChart") == 0) return new vexoMinuteChart;
  if (_wcsicmp(name, u"@HistoryChart") == 0) return new vexoHistoryChart;
  if (_wcsicmp(name, u"@VEXOBASICLIST") == 0) return basic_list_factory != nullptr ? basic_list_factory() : nullptr;
  return nullptr;
}

void RegisterModuleClasses() {
  static const bool registered = [] {
    for (const tagModuleClass& row : _moduleClassTable) uwpMyRegister(row.name, &CreateModuleWindow, row.width, row.height);
    return true;
  }();
  (void)registered;
  (void)module_classes_registered;
}

int CVexoHQView::OnCreate(CREATESTRUCTW* cs) {
  if (CWnd::OnCreate(cs) == -1) return -1;
  RegisterModuleClasses();
  m_hMinuteChart = CreateWindowExW(0, u"@MinuteChart", u"minutechart", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd,
                                   nullptr, nullptr, nullptr);
  m_hHistoryChart = CreateWindowExW(0, u"@HistoryChart", u"historychart", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd,
                                    nullptr, nullptr, nullptr);
  if (auto* minute = dynamic_cast<vexoMinuteChart*>(vexoModuleWnd::FromHandle(m_hMinuteChart))) {
    minute->InitChartType(2);
    minute->m_hHostWnd = m_hWnd;
    minute->m_bInQuoteView = 1;
  }
  if (auto* history = dynamic_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(m_hHistoryChart))) {
    history->InitChartType(eChartTypeTerminal);
    history->InitHistoryChart(2, 1, 0, 0);
    history->m_hHostWnd = m_hWnd;
  }
  if (m_hMinuteChart != nullptr) ::ShowWindow(m_hMinuteChart, SW_SHOW);
  if (m_hHistoryChart != nullptr) ::ShowWindow(m_hHistoryChart, SW_HIDE);
  if (m_parts != nullptr) m_hDetailPanel = m_parts->CreateDetailPanel(m_hWnd, kPanelId);
  if (m_hDetailPanel == nullptr) write_log(u"chart view: the quote detail panel was not made");
  if (_dataQuote != nullptr) _dataQuote->GetIndexAnsi2(0, "000001", m_instrument);
  const WPARAM shown = reinterpret_cast<WPARAM>(&m_instrument);
  if (m_hMinuteChart != nullptr) ::PostMessageW(m_hMinuteChart, WM_VEXO_SHOW_INSTRUMENT, shown, 1);
  if (m_hDetailPanel != nullptr) ::PostMessageW(m_hDetailPanel, WM_VEXO_SHOW_INSTRUMENT, shown, 1);
  return 0;
}

void CVexoHQView::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  const int charts = cx > kPanelWidth ? cx - kPanelWidth : 0;
  for (HWND chart : {m_hMinuteChart, m_hHistoryChart}) {
    if (chart != nullptr) ::MoveWindow(chart, 0, 0, charts, cy, TRUE);
  }
  if (m_hDetailPanel != nullptr) ::MoveWindow(m_hDetailPanel, cx - kPanelWidth, 0, kPanelWidth, cy, TRUE);
}

BOOL CVexoHQView::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (msg == WM_VEXO_SHOW_INSTRUMENT) {
    *result = OnShowInstrument(w, l);
    return TRUE;
  }
  return CWnd::OnWndMsg(msg, w, l, result);
}

LRESULT CVexoHQView::OnShowInstrument(WPARAM instrument, LPARAM kind) {
  if (kind == 1 || kind == 2) m_nViewKind = static_cast<int32_t>(kind);
  // The sender's record may change before the charts read it: the view keeps its own copy.
  if (instrument != 0 && reinterpret_cast<const tagStockBaseIndex*>(instrument) != &m_instrument) {
    std::memcpy(&m_instrument, reinterpret_cast<const void*>(instrument), sizeof m_instrument);
  }
  const WPARAM shown = instrument != 0 ? reinterpret_cast<WPARAM>(&m_instrument) : 0;
  if (m_nViewKind == 1) {
    if (m_hMinuteChart != nullptr) ::ShowWindow(m_hMinuteChart, SW_SHOW);
    if (m_hHistoryChart != nullptr) ::ShowWindow(m_hHistoryChart, SW_HIDE);
    if (m_hMinuteChart != nullptr) ::PostMessageW(m_hMinuteChart, WM_VEXO_SHOW_INSTRUMENT, shown, 1);
  } else {
    StartHistoryTimer();
    if (m_hMinuteChart != nullptr) ::ShowWindow(m_hMinuteChart, SW_HIDE);
    if (m_hHistoryChart != nullptr) ::ShowWindow(m_hHistoryChart, SW_SHOW);
    if (m_hHistoryChart != nullptr) ::PostMessageW(m_hHistoryChart, WM_VEXO_SHOW_INSTRUMENT, shown, 2);
  }
  if (m_hDetailPanel != nullptr) ::PostMessageW(m_hDetailPanel, WM_VEXO_SHOW_INSTRUMENT, shown, 1);
  return 0;
}

void CVexoHQView::StartHistoryTimer() {
  SetTimer(kHistoryTimer, 30, nullptr);
  m_timerRunning = true;
}

void CVexoHQView::StopHistoryTimer() {
  KillTimer(kHistoryTimer);
  m_timerRunning = false;
}

void CVexoHQView::OnTimer(UINT_PTR id) {
  if (id != kHistoryTimer) {
    CWnd::OnTimer(id);
    return;
  }
  ++m_nTicks;
  if (m_nViewKind != 2) return;
  auto* history = dynamic_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(m_hHistoryChart));
  if (history == nullptr) {
    StopHistoryTimer();
    return;
  }
  const int32_t loaded = history->GetDelayMinuteData();
  if (loaded == 1) {
    StopHistoryTimer();
  } else if (loaded == -1 && m_nTicks >= 100) {
    m_nTicks = 0;
    StopHistoryTimer();
  }
}

void CVexoHQView::OnShowWindow(BOOL show, UINT status) {
  CWnd::OnShowWindow(show, status);
  if (!show) return;
  const WPARAM shown = reinterpret_cast<WPARAM>(&m_instrument);
  if (m_nViewKind == 1) {
    if (m_hMinuteChart != nullptr) {
      ::PostMessageW(m_hMinuteChart, WM_SHOWWINDOW, 1, 0);
      auto* minute = dynamic_cast<vexoMinuteChart*>(vexoModuleWnd::FromHandle(m_hMinuteChart));
      if (minute != nullptr && (minute->m_pStock == nullptr || minute->m_pStock->code[0] == 0)) {
        ::PostMessageW(m_hMinuteChart, WM_VEXO_SHOW_INSTRUMENT, shown, 1);
      }
    }
    if (m_hHistoryChart != nullptr) ::PostMessageW(m_hHistoryChart, WM_SHOWWINDOW, 0, 0);
  } else {
    if (m_hMinuteChart != nullptr) ::PostMessageW(m_hMinuteChart, WM_SHOWWINDOW, 0, 0);
    if (m_hHistoryChart != nullptr) {
      ::PostMessageW(m_hHistoryChart, WM_SHOWWINDOW, 1, 0);
      auto* history = dynamic_cast<vexoHistoryChart*>(vexoModuleWnd::FromHandle(m_hHistoryChart));
      if (history != nullptr && (history->m_stock == nullptr || history->m_stock->code[0] == 0)) {
        ::PostMessageW(m_hHistoryChart, WM_VEXO_SHOW_INSTRUMENT, shown, 1);
      }
    }
  }
  if (m_hDetailPanel != nullptr) ::PostMessageW(m_hDetailPanel, WM_SHOWWINDOW, 1, 0);
}

// The chart view deletes itself with its window.
void CVexoHQView::PostNcDestroy() { delete this; }
