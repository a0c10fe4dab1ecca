// The history chart's command numbers: the ids of its right-button menu and of the commands other
// windows send it (WM_COMMAND wParam). They are the chart's public command interface.
#pragma once

#include "platform/types.h"

namespace vexo::history {

inline constexpr UINT kCmdPeriodFirst = 0xFF0001;      // + row of PeriodTable
inline constexpr UINT kCmdPeriodLast = 0xFF0010;
inline constexpr UINT kCmdFirstMinutePeriod = 0xFF0007;
inline constexpr UINT kCmdParameters = 0xFF0012;       // parameters of the right-clicked pane's formula
inline constexpr UINT kCmdMainKindFirst = 0xFF0101;    // main pane kind 201 .. 204
inline constexpr UINT kCmdMainKindLast = 0xFF0104;
inline constexpr UINT kCmdMainKindBase = 0xFF0038;     // id - base = pane kind
inline constexpr UINT kCmdMainOverlayFirst = 0xFF0201; // + row of MainOverlayFormulas
inline constexpr UINT kCmdMainOverlayLast = 0xFF02FE;
inline constexpr UINT kCmdIndicatorFirst = 0xFF0301;   // + index of the formula table
inline constexpr UINT kCmdIndicatorLast = 0xFF0500;
inline constexpr UINT kCmdOutsideFirst = 0xFF0501;     // + position in the outside-indicator map
inline constexpr UINT kCmdOutsideLast = 0xFF06FE;
inline constexpr UINT kCmdPaneCountFirst = 0xFF0701;   // one to six panes
inline constexpr UINT kCmdPaneCountLast = 0xFF0706;
inline constexpr UINT kCmdAdjustFirst = 0xFF0801;      // none, forward, backward
inline constexpr UINT kCmdAdjustLast = 0xFF0803;
inline constexpr UINT kCmdPickOverlay = 0xFF0902;
inline constexpr UINT kCmdRemoveHoveredOverlay = 0xFF0903;
inline constexpr UINT kCmdRemoveAllOverlays = 0xFF0904;
inline constexpr UINT kCmdDeleteDrawing = 0xFF0905;
inline constexpr UINT kCmdDeleteAllDrawings = 0xFF0906;
inline constexpr UINT kCmdNothing = 0xFF0907;
inline constexpr UINT kCmdDrawingStyle = 0xFF0908;
inline constexpr UINT kCmdAddToOwnList = 0xFF1001;
inline constexpr UINT kCmdRemoveFromOwnList = 0xFF1002;

// Formulas of the main pane's overlay commands, in id order; three blanks name the table's blank
// entry (no overlay line).
inline constexpr const char16_t* MainOverlayFormulas[6] = {u"MA", u"LMA", u"VMA", u"EXPMA", u"BOLLINGER", u"   "};

}  // namespace vexo::history
