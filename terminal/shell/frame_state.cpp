#include "terminal/shell/frame_state.h"

PanelFrame* _panelFrame = nullptr;
int32_t _closeChoice = 0;
int32_t _lockMinutes = 15;
int32_t _localDate = 0;
