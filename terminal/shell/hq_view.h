// CVexoHQView: the chart area of the main frame ("HQViewWnd"): the minute chart ("@MinuteChart")
// and the history chart ("@HistoryChart") on top of each other, one of them shown, and the quote
// detail panel "RightWnd" (child id 1002) in a 275-pixel strip at the right. It passes the
// instrument to show on to the visible chart and to the panel, and drives the history chart's
// deferred loading with timer 1 (30 ms).
//
// The module classes the terminal creates by name are registered with the window library at load
// (RegisterModuleClasses over _moduleClassTable; CreateModuleWindow is their factory).
//
// Ownership: the charts and the panel are child windows, destroyed with the view; the window
// library deletes the chart objects, the panel deletes itself. The view keeps the instrument
// whose address it posts (m_instrument): the posted address stays valid while the view lives.
// Threads: the UI thread only.
#pragma once

#include <cstdint>

#include "platform/framework/wnd.h"
#include "shared/market_records.h"

class FrameParts;
class vexoModuleWnd;

// One row of the module classes the terminal registers.
struct tagModuleClass {
  char16_t name[64];
  int32_t width;
  int32_t height;
};
extern const tagModuleClass _moduleClassTable[3];

// A new module object for `name` (compared case-insensitively with "@MinuteChart",
// "@HistoryChart" and "@VEXOBASICLIST"); null for any other name. The list's factory comes from
// the trading panels (SetBasicListFactory).
vexoModuleWnd* CreateModuleWindow(LPCWSTR name);
// Registers the rows of _moduleClassTable in order with CreateModuleWindow (once).
void RegisterModuleClasses();
// The factory of "@VEXOBASICLIST" objects (the trading panels set it at start; null: none made).
void SetBasicListFactory(vexoModuleWnd* (*factory)());

class CVexoHQView : public CWnd {
 public:
  static constexpr int kPanelWidth = 275;
  static constexpr UINT kPanelId = 1002;
  static constexpr UINT_PTR kHistoryTimer = 1;

  // `parts` makes the detail panel (null: no panel); not owned, must outlive the view's window.
  explicit CVexoHQView(FrameParts* parts) : m_parts(parts) {}

  HWND m_hNotifyWnd = nullptr;        // the main frame
  int32_t m_nViewKind = 1;            // 1 minute chart shown, 2 history chart shown
  HWND m_hMinuteChart = nullptr;
  HWND m_hHistoryChart = nullptr;
  HWND m_hDetailPanel = nullptr;
  tagStockBaseIndex m_instrument{};   // the instrument shown first, then the last one passed on
  int32_t m_nTicks = 0;               // timer ticks since the last reset
  bool m_timerRunning = false;

  // WM_VEXO_SHOW_INSTRUMENT: wParam the instrument (copied here), lParam the kind wanted (1
  // minute, 2 history, other values keep the kind). 0.
  LRESULT OnShowInstrument(WPARAM instrument, LPARAM kind);

 protected:
  int OnCreate(CREATESTRUCTW* cs) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnTimer(UINT_PTR id) override;
  void OnShowWindow(BOOL show, UINT status) override;
  BOOL OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) override;
  void PostNcDestroy() override;

 private:
  void StartHistoryTimer();
  void StopHistoryTimer();

  FrameParts* m_parts;
};
