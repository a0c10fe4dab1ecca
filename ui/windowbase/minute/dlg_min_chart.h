// CDlgMinChart: the one-day minute window (template 6173) that hosts one "@MinuteChart" child
// showing a single day chosen in the history chart, and the library's one instance of it.
//
// Ownership: the library owns the one instance (vexoDayMinuteDialog); its window, once made, lives
// until vexoui_ExitInstance destroys it on the UI thread, so the object never outlives a window
// of its own nor the other way round. The child chart belongs to the child window.
// Threads: the UI thread.
#pragma once

#include <cstdint>

#include "platform/framework/dialog.h"
#include "shared/export.h"
#include "shared/market_records.h"

inline constexpr UINT kDayMinuteTemplate = 6173;

class VEXO_EXPORT CDlgMinChart : public CDialog {
  DECLARE_DYNAMIC(CDlgMinChart);

 public:
  // Template 6173 owned by `parent` (may be null); m_nChartType 0.
  explicit CDlgMinChart(CWnd* parent);

  HWND m_hChartWnd = nullptr;  // the "@MinuteChart" child; null before creation
  RECT m_rcClient = {0, 0, 0, 0};
  int32_t m_nChartType = 0;    // chart type handed to the child

 protected:
  // Makes the child chart (in the day dialog, of m_nChartType); -1 when the dialog itself fails.
  int OnCreate(CREATESTRUCTW* cs) override;
  // The child fills the client area.
  void OnSize(UINT type, int cx, int cy) override;
};

// The library's one-day window object.
VEXO_EXPORT CDlgMinChart& vexoDayMinuteDialog();

// Shows `date` of `stock` in the one-day window: the window is made once (no parent, of
// `chartType`), captioned "<name>(<code>) Y-M-D" and shown, and a pool copy of the record is posted
// with WM_VEXO_SHOW_DAY_MINUTES to its chart, which releases it (released here when the post
// fails). 1 when the day was posted, 0 when the window or its chart could not be made.
VEXO_EXPORT int32_t vexoShowDayMinutes(const tagStockBaseIndex& stock, int32_t date, int32_t chartType);

// Destroys the one-day window, if made (vexoui_ExitInstance).
VEXO_EXPORT void vexoCloseDayMinuteDialog();
