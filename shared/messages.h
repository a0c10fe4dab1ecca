// Window messages that travel between the libraries and the programs, with the codes they
// carry. Each message has one value across all deliverables (the two 0x401 messages belong to
// different programs). Unless said otherwise a message is posted; wParam and lParam are
// pointer-sized, and a message that carries a ring slot or a pointer to the sender's record
// owns nothing.
#pragma once

#include <cstddef>
#include <cstdint>

// Skin engine.
inline constexpr uint32_t WM_VEXO_SKIN_EVENT = 0x588;       // sent: element, duNotifyInfo* (call only)
inline constexpr uint32_t WM_VEXO_ANIMATION_FRAME = 0x589;  // animation thread to the host window

// Server link and the terminal's answer road.
inline constexpr uint32_t WM_VEXO_SOCKET_ANSWER = 0x1401;      // command, pool buffer (receiver releases) or ring slot
inline constexpr uint32_t WM_VEXO_RELOGIN_DONE = 0x1402;       // sent: log-on answer (valid during the call), 0
inline constexpr uint32_t WM_VEXO_RECONNECT_REQUEST = 0x1403;  // sent: the socket object, 0
inline constexpr uint32_t WM_VEXO_STATUS_NOTICE = 0x2401;      // VexoStatusCode, status text
inline constexpr uint32_t WM_VEXO_RESUBSCRIBE_QUOTES = 0x6402;         // 0, the link's copy of the log-on answer
inline constexpr uint32_t WM_VEXO_RESUBSCRIBE_ORDER_RETURNS = 0x9801;  // 0, 0
inline constexpr uint32_t WM_VEXO_ORDER_RETURN = 0x9802;               // sent: ring index of an order return
inline constexpr uint32_t WM_VEXO_MAINFRAME_QUOTE_UPDATE = 0x4403;     // ring index to the main frame

// Instruments, market data and the data engine.
inline constexpr uint32_t WM_VEXO_CODE_CHOSEN = 0x3401;        // chosen tagStockBaseIndex* to the main frame
inline constexpr uint32_t WM_VEXO_SHOW_INSTRUMENT = 0x4401;    // tagStockBaseIndex*, ShowInstrumentReason
inline constexpr uint32_t WM_VEXO_COLLECTOR_NOTICE = 0x4407;   // history collector notices
inline constexpr uint32_t WM_VEXO_PUBLISH_DONE = 0x5404;       // data processor's publish thread
inline constexpr uint32_t WM_VEXO_PREHANDLE_REPORT = 0x6405;   // request pre-handler report
inline constexpr uint32_t WM_VEXO_DOWNLOAD_PROGRESS = 0x7403;  // 0, wide text (receiver frees)
inline constexpr uint32_t WM_VEXO_MARKET_READY = 0x7404;       // market number: its code list was reloaded
inline constexpr uint32_t WM_VEXO_DOWNLOAD_STATUS = 0x7406;    // status of the outside download program
inline constexpr uint32_t WM_VEXO_MINUTE_DATA_LOST = 0x9705;   // text, date of the dropped minute

// Grid lists.
inline constexpr uint32_t WM_VEXO_LIST_HEADER_CLICK = 0x4405;  // sort column, ascending (0 or 1)
inline constexpr uint32_t WM_VEXO_LIST_TRACE = 0x9D01;         // tracked line id, x or y
inline constexpr uint32_t WM_VEXO_LIST_SCROLLBAR = 0x9D02;     // horizontal, requested position
inline constexpr uint32_t WM_VEXO_LIST_SCROLL_END = 0x9D03;
inline constexpr uint32_t WM_VEXO_LIST_PAINTED = 0x9D06;
inline constexpr uint32_t WM_VEXO_LIST_SCROLL_STEP = 0x9D07;
inline constexpr uint32_t WM_VEXO_LIST_DELETE_KEY = 0x9D19;

// Children (list windows and chart panes) to their owner.
inline constexpr uint32_t WM_VEXO_CHILD_PAINT_END = 0x9D08;    // sent: window, memory DC
inline constexpr uint32_t WM_VEXO_CHILD_MOUSEMOVE = 0x9D09;    // window, x | y << 16
inline constexpr uint32_t WM_VEXO_CHILD_MOUSEWHEEL = 0x9D0A;   // signed wheel delta, 0
inline constexpr uint32_t WM_VEXO_CHILD_LBUTTONDOWN = 0x9D0B;
inline constexpr uint32_t WM_VEXO_CHILD_RBUTTONDOWN = 0x9D0C;  // x | y << 16
inline constexpr uint32_t WM_VEXO_CHILD_LBUTTONUP = 0x9D0D;    // window, x | y << 16
inline constexpr uint32_t WM_VEXO_CHILD_DBLCLK = 0x9D0F;       // x | y << 16
inline constexpr uint32_t WM_VEXO_CHILD_KEYDOWN = 0x9D10;      // virtual-key code
inline constexpr uint32_t WM_VEXO_CHILD_PAINT_BEGIN = 0x9D11;  // sent: window, memory DC
inline constexpr uint32_t WM_VEXO_CHILD_PAINTED = 0x9D18;

// Chart panes.
inline constexpr uint32_t WM_VEXO_TIP_MOUSEMOVE = 0x1001;        // pane to its tip dialog
inline constexpr uint32_t WM_VEXO_PANE_CLAMP_BAR = 0x8403;       // sent: double* bar position, clamped in place
inline constexpr uint32_t WM_VEXO_PANE_LINE_HOVER = 0x9D15;      // pane window, line index or -1
inline constexpr uint32_t WM_VEXO_PANE_LINE2_HOVER = 0x9D16;     // an overlay line picked or dropped
inline constexpr uint32_t WM_VEXO_PANE_TOOL_SELECTED = 0x9D17;   // drawing index or -1
inline constexpr uint32_t WM_VEXO_PANE_TOOLS_CHANGED = 0x9D1C;
inline constexpr uint32_t WM_VEXO_PANE_TOOL_DBLCLK = 0x8410;     // sent: selected tagDrawGDI* to the host
// The history chart's name for the same request: the host may restyle the selected drawing.
inline constexpr uint32_t WM_VEXO_DRAWING_STYLE_REQUEST = WM_VEXO_PANE_TOOL_DBLCLK;

// History, minute and strategy charts.
inline constexpr uint32_t WM_VEXO_SET_VIEW = 0x1511;               // first shown bar, zoom level
inline constexpr uint32_t WM_VEXO_OVERLAY_PICK_REQUEST = 0x4408;   // chart kind, security type
inline constexpr uint32_t WM_VEXO_OVERLAY_ADD = 0x4409;            // tagStockBaseIndex* array, count
inline constexpr uint32_t WM_VEXO_OVERLAY_REMOVE = 0x440B;         // tagStockBaseIndex* array, count
inline constexpr uint32_t WM_VEXO_FORWARD_KEYDOWN = 0x5403;
inline constexpr uint32_t WM_VEXO_STRATEGY_ROW = 0x6408;           // strategy chart to its host
inline constexpr uint32_t WM_VEXO_KLINE_INFO = 0x6C01;             // non-zero show, 0 hide
inline constexpr uint32_t WM_VEXO_REMOVE_ALL_DRAWINGS = 0x7402;
inline constexpr uint32_t WM_VEXO_SIGNAL_CLICKED = 0x8404;         // strategy chart to its host
inline constexpr uint32_t WM_VEXO_CHART_BUSY = 0x8408;             // 1, ChartBusyState
inline constexpr uint32_t WM_VEXO_FORMULA_PARAM_REQUEST = 0x8409;  // sent: parameter code, 0
inline constexpr uint32_t WM_VEXO_CHART_CLEAR_DRAWINGS = 0x8503;
inline constexpr uint32_t WM_VEXO_INDICATOR_INSTALLED = 0x8504;
inline constexpr uint32_t WM_VEXO_INDICATOR_CLOSED = 0x8505;
inline constexpr uint32_t WM_VEXO_INDICATOR_STOPPED = 0x8506;
inline constexpr uint32_t WM_VEXO_INDICATOR_COPIED = 0x8507;
inline constexpr uint32_t WM_VEXO_CLEAR_SELECTION = 0x9509;
inline constexpr uint32_t WM_VEXO_SHOW_DAY_MINUTES = 0x9510;       // tagStockBaseIndex*, date YYYYMMDD
inline constexpr uint32_t WM_VEXO_STRATEGY_RUN_REQUEST = 0x9603;
inline constexpr uint32_t WM_VEXO_RELOAD_INSTRUMENT = 0x9701;
inline constexpr uint32_t WM_VEXO_JUMP_TO_TIME = 0x9703;           // date YYYYMMDD, time
inline constexpr uint32_t WM_VEXO_STRATEGY_REFRESH = 0x9D1D;       // strategy chart to itself
inline constexpr uint32_t WM_VEXO_STRATEGY_VALUE_PROP = 0x9D1E;    // strategy chart to itself

// Terminal shell: the tray icon's callback to the main frame.
inline constexpr uint32_t WM_VEXO_TRAY_NOTIFY = 0x401;
// Installer: its worker thread to its frame window.
inline constexpr uint32_t WM_INSTALL_PROGRESS = 0x401;
inline constexpr uint32_t WM_INSTALL_FINISHED = 0x404;

// wParam of WM_VEXO_STATUS_NOTICE.
enum VexoStatusCode : uint32_t {
  VEXO_STATUS_LINK_LOST = 0x80001,     // the link is down; lParam the status text
  VEXO_STATUS_LINK_OK = 0x80002,       // the link is up again
  VEXO_STATUS_RING_TEXT = 0x80003,     // lParam a text of the common data's status ring
  VEXO_STATUS_LOGIN_RESULT = 0x80004,  // result of a re-log-on; lParam the status text
};

// lParam of WM_VEXO_SHOW_INSTRUMENT. The history chart sends SHOW_REASON_SHOW to its host to
// leave the K-line chart; the chart view reads the value as the view wanted (1 minute chart,
// 2 history chart, anything else the current one).
enum ShowInstrumentReason : int32_t {
  SHOW_REASON_HAND_BACK = 0,        // hand the instrument back to the host (Esc, Backspace)
  SHOW_REASON_SHOW = 1,             // show
  SHOW_REASON_AGAIN = 2,            // show the current instrument again
  SHOW_REASON_CODES_RELOADED = 3,   // show again after the market's code table was reloaded
  SHOW_REASON_CHOSEN = 21,          // an instrument chosen by the user
  SHOW_REASON_PREVIOUS = 22,        // previous instrument (Page Up)
  SHOW_REASON_NEXT = 23,            // next instrument (Page Down)
};

// lParam of WM_VEXO_CHART_BUSY (wParam 1).
enum ChartBusyState : int32_t {
  CHART_BUSY_REQUEST_SENT = 1,  // a long minute request went out
  CHART_BUSY_DATA_READY = 2,    // the data arrived and the chart was rebuilt
};

namespace vexo::detail {

// Every WM_VEXO_ value once (the alias WM_VEXO_DRAWING_STYLE_REQUEST left out), to check at
// compile time that no two messages share a value.
inline constexpr uint32_t kVexoMessageValues[] = {
    WM_VEXO_SKIN_EVENT, WM_VEXO_ANIMATION_FRAME, WM_VEXO_SOCKET_ANSWER, WM_VEXO_RELOGIN_DONE,
    WM_VEXO_RECONNECT_REQUEST, WM_VEXO_STATUS_NOTICE, WM_VEXO_RESUBSCRIBE_QUOTES,
    WM_VEXO_RESUBSCRIBE_ORDER_RETURNS, WM_VEXO_ORDER_RETURN, WM_VEXO_MAINFRAME_QUOTE_UPDATE,
    WM_VEXO_CODE_CHOSEN, WM_VEXO_SHOW_INSTRUMENT, WM_VEXO_COLLECTOR_NOTICE, WM_VEXO_PUBLISH_DONE,
    WM_VEXO_PREHANDLE_REPORT, WM_VEXO_DOWNLOAD_PROGRESS, WM_VEXO_MARKET_READY,
    WM_VEXO_DOWNLOAD_STATUS, WM_VEXO_MINUTE_DATA_LOST, WM_VEXO_LIST_HEADER_CLICK,
    WM_VEXO_LIST_TRACE, WM_VEXO_LIST_SCROLLBAR, WM_VEXO_LIST_SCROLL_END, WM_VEXO_LIST_PAINTED,
    WM_VEXO_LIST_SCROLL_STEP, WM_VEXO_LIST_DELETE_KEY, WM_VEXO_CHILD_PAINT_END,
    WM_VEXO_CHILD_MOUSEMOVE, WM_VEXO_CHILD_MOUSEWHEEL, WM_VEXO_CHILD_LBUTTONDOWN,
    WM_VEXO_CHILD_RBUTTONDOWN, WM_VEXO_CHILD_LBUTTONUP, WM_VEXO_CHILD_DBLCLK,
    WM_VEXO_CHILD_KEYDOWN, WM_VEXO_CHILD_PAINT_BEGIN, WM_VEXO_CHILD_PAINTED,
    WM_VEXO_TIP_MOUSEMOVE, WM_VEXO_PANE_CLAMP_BAR, WM_VEXO_PANE_LINE_HOVER,
    WM_VEXO_PANE_LINE2_HOVER, WM_VEXO_PANE_TOOL_SELECTED, WM_VEXO_PANE_TOOLS_CHANGED,
    WM_VEXO_PANE_TOOL_DBLCLK, WM_VEXO_SET_VIEW, WM_VEXO_OVERLAY_PICK_REQUEST,
    WM_VEXO_OVERLAY_ADD, WM_VEXO_OVERLAY_REMOVE, WM_VEXO_FORWARD_KEYDOWN, WM_VEXO_STRATEGY_ROW,
    WM_VEXO_KLINE_INFO, WM_VEXO_REMOVE_ALL_DRAWINGS, WM_VEXO_SIGNAL_CLICKED, WM_VEXO_CHART_BUSY,
    WM_VEXO_FORMULA_PARAM_REQUEST, WM_VEXO_CHART_CLEAR_DRAWINGS, WM_VEXO_INDICATOR_INSTALLED,
    WM_VEXO_INDICATOR_CLOSED, WM_VEXO_INDICATOR_STOPPED, WM_VEXO_INDICATOR_COPIED,
    WM_VEXO_CLEAR_SELECTION, WM_VEXO_SHOW_DAY_MINUTES, WM_VEXO_STRATEGY_RUN_REQUEST,
    WM_VEXO_RELOAD_INSTRUMENT, WM_VEXO_JUMP_TO_TIME, WM_VEXO_STRATEGY_REFRESH,
    WM_VEXO_STRATEGY_VALUE_PROP, WM_VEXO_TRAY_NOTIFY,
};

constexpr bool message_values_unique() {
  constexpr std::size_t n = sizeof(kVexoMessageValues) / sizeof(kVexoMessageValues[0]);
  for (std::size_t i = 0; i < n; ++i) {
    for (std::size_t j = i + 1; j < n; ++j) {
      if (kVexoMessageValues[i] == kVexoMessageValues[j]) return false;
    }
  }
  return true;
}
static_assert(message_values_unique(), "two window messages share a value");

}  // namespace vexo::detail
