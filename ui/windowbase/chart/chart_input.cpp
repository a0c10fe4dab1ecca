// vexoChartBase: the message handlers and PreTranslateMessage. The pane does little with its
// input: it keeps the focus on the pane clicked, sets the arrow cursor and posts one notice per
// event to its owner (shared/messages.h), which decides what the event means.
//
// The drawing tools (chart_tools_input.cpp) see the clicks and moves first and consume those that
// create, carry or reshape a tool; the rest go on to the owner.
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "platform/user/input.h"
#include "platform/user/paint.h"
#include "shared/messages.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

// A client point packed as x | (y << 16) in one 32-bit word.
LPARAM pack_point(POINT p) { return MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y)); }

void set_arrow_cursor() {
  if (SharedCursors.arrow && GetCursor() != SharedCursors.arrow) SetCursor(SharedCursors.arrow);
}

}  // namespace

void vexoChartBase::notify(UINT msg, WPARAM w, LPARAM l) const {
  if (m_ownerWnd) ::PostMessageW(m_ownerWnd, msg, w, l);
}

bool vexoChartBase::tool_armed() { return _commonData && _commonData->m_drawArmed; }

bool vexoChartBase::handle_key(UINT key) {
  if (!m_ownerWnd) return false;
  switch (key) {
    case 8:    // Backspace
    case 13:   // Enter
    case 27:   // Escape
    case 116:  // F5
    case 35:   // End
    case 36:   // Home
    case 37:   // Left
    case 38:   // Up
    case 39:   // Right
    case 40:   // Down
      notify(WM_VEXO_CHILD_KEYDOWN, key, reinterpret_cast<LPARAM>(m_hWnd));
      return true;
    case 33:  // Page Up
    case 34:  // Page Down
      notify(WM_VEXO_CHILD_KEYDOWN, key, reinterpret_cast<LPARAM>(m_hWnd));
      return false;
    case 46:  // Delete: removes the selected drawing tool, else goes to the owner
      if (m_selectedTool >= 0) {
        delete_selected_tool();
      } else {
        notify(WM_VEXO_CHILD_KEYDOWN, key, reinterpret_cast<LPARAM>(m_hWnd));
      }
      return false;
    default:
      return false;
  }
}

BOOL vexoChartBase::PreTranslateMessage(MSG* msg) {
  if (msg->hwnd == m_hWnd && m_hWnd) {
    if (msg->message == WM_KEYDOWN && handle_key(static_cast<UINT>(msg->wParam))) return TRUE;
    if (msg->message >= WM_LBUTTONDOWN && msg->message <= WM_RBUTTONDBLCLK && GetFocus() != m_hWnd) {
      ::SetFocus(m_hWnd);
    }
  }
  return CWnd::PreTranslateMessage(msg);
}

BOOL vexoChartBase::OnWndMsg(UINT msg, WPARAM w, LPARAM l, LRESULT* result) {
  if (msg == WM_SETCURSOR) {
    set_arrow_cursor();
    *result = TRUE;
    return TRUE;
  }
  return CWnd::OnWndMsg(msg, w, l, result);
}

BOOL vexoChartBase::OnEraseBkgnd(HDC) { return TRUE; }

void vexoChartBase::OnPaint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(m_hWnd, &ps);
  DrawPane(dc);
  EndPaint(m_hWnd, &ps);
  notify(WM_VEXO_CHILD_PAINTED, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void vexoChartBase::OnSize(UINT, int, int) {
  Default();
  RECT client{};
  GetClientRect(&client);
  m_clientRect = client;
  m_width = client.right;
  m_height = client.bottom;
  release_memory_dc();
}

BOOL vexoChartBase::OnMouseWheel(UINT, short delta, POINT) {
  notify(WM_VEXO_CHILD_MOUSEWHEEL, static_cast<WPARAM>(static_cast<LONG_PTR>(delta)), 0);
  return static_cast<BOOL>(Default());
}

void vexoChartBase::OnMouseMove(UINT flags, POINT point) {
  if (point.x >= 0 && point.y >= 0 && point.x < m_width && point.y < m_height) set_arrow_cursor();
  relay_to_tooltips(flags, point);
  if (m_tipDialog.m_hWnd) ::PostMessageW(m_tipDialog.m_hWnd, WM_VEXO_TIP_MOUSEMOVE, reinterpret_cast<WPARAM>(m_hWnd), pack_point(point));
  const int tools = tool_move(flags, point);
  if (tools == 1) return;
  // Every reported move is the pane's latest mouse position, also the moves passed straight on:
  // the charts' cross-hair follows it.
  m_mousePoint = point;
  if (m_hoverTool < 0 && tools == 0) HoverLineAt(point);
  if (tools == 2) {
    notify(WM_VEXO_CHILD_MOUSEMOVE, reinterpret_cast<WPARAM>(m_hWnd), pack_point(point));
    Default();
    return;
  }
  notify(WM_VEXO_CHILD_MOUSEMOVE, reinterpret_cast<WPARAM>(m_hWnd), pack_point(point));
  // While a button is held in a close-line pane the move is passed on to the default handling.
  if (m_paneKind == kCloseLinePane && (flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON))) Default();
}

void vexoChartBase::OnRButtonDown(UINT, POINT point) {
  m_movingTool = -1;
  notify(WM_VEXO_CHILD_RBUTTONDOWN, reinterpret_cast<WPARAM>(m_hWnd), pack_point(point));
  Default();
}

void vexoChartBase::OnLButtonDown(UINT flags, POINT point) {
  if (!m_drawingMode && m_movingTool < 0) relay_to_tooltips(flags, point);
  bool text_tool = false;
  if (tool_click(point, &text_tool)) return;
  SelectLineAt(point);
  if (!text_tool) notify(WM_VEXO_CHILD_LBUTTONDOWN, reinterpret_cast<WPARAM>(m_hWnd), pack_point(point));
}

void vexoChartBase::OnLButtonUp(UINT, POINT point) {
  if (!tool_armed()) Invalidate(FALSE);
  Default();
  notify(WM_VEXO_CHILD_LBUTTONUP, reinterpret_cast<WPARAM>(m_hWnd), pack_point(point));
}

void vexoChartBase::OnLButtonDblClk(UINT, POINT point) {
  m_movingTool = -1;
  notify(WM_VEXO_CHILD_DBLCLK, reinterpret_cast<WPARAM>(m_hWnd), pack_point(point));
  Default();
}
