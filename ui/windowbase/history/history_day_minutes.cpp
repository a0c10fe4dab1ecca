// vexoHistoryChart::OnDayDoubleClick: a double click in a pane shows the day of the bar under
// the cursor in the library's one-day minute window.
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/minute/dlg_min_chart.h"

LRESULT vexoHistoryChart::OnDayDoubleClick() {
  if (m_chartType != 0 || !m_stock) return 1;
  // Only a bar that exists names a day.
  const int32_t bar = m_firstShown + m_cursorIndex;
  if (m_cursorIndex < 0 || bar < 0 || bar >= m_showCount) return 1;
  const tagMinuteDataBase* minutes = m_minuteMode != 0 ? m_minShow : nullptr;
  const tagHistoryData* days = m_minuteMode != 0 ? nullptr : m_dayShow;
  if (!minutes && !days) return 1;
  const int32_t date = minutes ? minutes[bar].trade_date : static_cast<int32_t>(days[bar].date);
  if (date <= 0) return 1;
  vexoShowDayMinutes(*m_stock, date, m_chartType);
  return 1;
}
