#include "terminal/panels/panel_frame.h"

PanelFrame* _panelFrame = nullptr;
int32_t _closeChoice = 0;
int32_t _lockMinutes = 15;

bool PanelFrameLocked() { return _panelFrame != nullptr && _panelFrame->m_locked.load() != 0; }
