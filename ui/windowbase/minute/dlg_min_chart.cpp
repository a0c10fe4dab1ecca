// CDlgMinChart: the one-day minute window, its chart child, and the library's one instance that
// the history chart's double click opens.
#include "ui/windowbase/minute/dlg_min_chart.h"

#include <string>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/minute/minute_chart.h"
#include "ui/windowbase/modules/library_start.h"

IMPLEMENT_DYNAMIC(CDlgMinChart, CDialog)

CDlgMinChart::CDlgMinChart(CWnd* parent) : CDialog(kDayMinuteTemplate, parent) {
  m_hInstance = vexoWindowBaseInstance();
}

int CDlgMinChart::OnCreate(CREATESTRUCTW* cs) {
  if (CDialog::OnCreate(cs) == -1) return -1;
  m_hChartWnd = CreateWindowExW(0, u"@MinuteChart", u"minute", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd, nullptr,
                                vexoWindowBaseInstance(), nullptr);
  auto* chart = m_hChartWnd ? dynamic_cast<vexoMinuteChart*>(vexoModuleWnd::FromHandle(m_hChartWnd)) : nullptr;
  if (!chart) {
    write_log(u"one-day minute window: its chart could not be made");
    if (m_hChartWnd) ::DestroyWindow(m_hChartWnd);
    m_hChartWnd = nullptr;
    return 0;
  }
  chart->m_bInDayDialog = 1;
  chart->InitChartType(m_nChartType);
  ::ShowWindow(m_hChartWnd, SW_SHOW);
  return 0;
}

void CDlgMinChart::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  GetClientRect(&m_rcClient);
  if (m_hChartWnd && IsWindow(m_hChartWnd)) {
    ::MoveWindow(m_hChartWnd, 0, 0, m_rcClient.right - m_rcClient.left, m_rcClient.bottom - m_rcClient.top, TRUE);
  }
}

CDlgMinChart& vexoDayMinuteDialog() {
  static CDlgMinChart dialog(nullptr);
  return dialog;
}

int32_t vexoShowDayMinutes(const tagStockBaseIndex& stock, int32_t date, int32_t chartType) {
  CDlgMinChart& dialog = vexoDayMinuteDialog();
  if (!dialog.m_hWnd || !IsWindow(dialog.m_hWnd)) {
    dialog.m_nChartType = chartType;
    dialog.m_hChartWnd = nullptr;
    if (!dialog.Create(kDayMinuteTemplate, nullptr)) {
      write_log(u"one-day minute window could not be made");
      return 0;
    }
  }
  if (!dialog.m_hChartWnd) return 0;
  std::u16string text = stock.wide_name() + u"(" + stock.wide_code() + u") ";
  const std::string day = std::to_string(date / 10000) + "-" + std::to_string(date % 10000 / 100) + "-" + std::to_string(date % 100);
  for (char c : day) text.push_back(static_cast<char16_t>(c));
  SetWindowTextW(dialog.m_hWnd, text.c_str());
  dialog.ShowWindow(SW_SHOW);
  // The chart takes the day later: it gets a copy of its own that no sender can change meanwhile.
  auto* copy = reinterpret_cast<tagStockBaseIndex*>(vexo_memory_malloc(static_cast<int32_t>(sizeof stock), nullptr));
  if (!copy) return 0;
  *copy = stock;
  if (!PostMessageW(dialog.m_hChartWnd, WM_VEXO_SHOW_DAY_MINUTES, reinterpret_cast<WPARAM>(copy), date)) {
    void* block = copy;
    vexo_memory_release(block);
    return 0;
  }
  return 1;
}

void vexoCloseDayMinuteDialog() {
  CDlgMinChart& dialog = vexoDayMinuteDialog();
  // A day posted to the chart and not taken yet holds a pool copy, which would be lost with the
  // window's messages: it goes back to the pool first.
  if (dialog.m_hChartWnd && IsWindow(dialog.m_hChartWnd)) {
    MSG pending;
    while (PeekMessageW(&pending, dialog.m_hChartWnd, WM_VEXO_SHOW_DAY_MINUTES, WM_VEXO_SHOW_DAY_MINUTES, PM_REMOVE)) {
      void* block = reinterpret_cast<void*>(pending.wParam);
      if (block != nullptr) vexo_memory_release(block);
    }
  }
  if (dialog.m_hWnd && IsWindow(dialog.m_hWnd)) dialog.DestroyWindow();
  dialog.m_hChartWnd = nullptr;
}
