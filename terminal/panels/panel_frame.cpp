/*
 * Answers whether the screen is locked and what the local date is, from globals that may still be
 * unset.
 */
#include "terminal/panels/panel_frame.h"

#include "platform/kernel/kernel.h"

bool PanelFrameLocked() { return _panelFrame != nullptr && _panelFrame->m_locked.load() != 0; }

int32_t PanelLocalDate() {
  if (_localDate != 0) return _localDate;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  return now.wYear * 10000 + now.wMonth * 100 + now.wDay;
}
