// vexoChartBase: the drawing tools' hit tests and their mouse and key handling: creating a tool
// from the shared armed state, picking, carrying and dropping a tool, dragging an anchor, delete
// mode and the Delete key.
#include <cmath>
#include <cstring>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "platform/gdi/region.h"
#include "platform/user/input.h"
#include "shared/messages.h"
#include "ui/windowbase/chart/chart_base.h"
#include "ui/windowbase/chart/internal/pane_geometry.h"
#include "ui/windowbase/chart/set_text_dialog.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

// Clicks and moves drive one state machine, kept partly in the pane (m_drawingMode,
// m_thirdPointPending, the tool indices) and partly in _commonData, which says whether a new tool
// is armed. tool_click first finishes what is in progress, then selects, deletes, sets a third
// anchor or creates a tool; tool_move makes the active anchor or tool follow the mouse between
// clicks. New anchor positions go through anchor_at, which keeps pixels and bar and price in step,
// and the following repaint rebuilds the hit regions.
constexpr WPARAM kNone = static_cast<WPARAM>(static_cast<LONG_PTR>(-1));

void set_cursor(HCURSOR cursor) {
  // SetCursor with null would take the cursor off the screen, so a missing one leaves the current
  // cursor in place.
  if (cursor) SetCursor(cursor);
}

bool in_square(POINT pt, int l, int t, int r, int b) { return pt.x >= l && pt.x < r && pt.y >= t && pt.y < b; }

// Single-click tools are complete with their first anchor.
bool one_click(int type) {
  return type == DRAW_UP_MARK || type == DRAW_DOWN_MARK || type == DRAW_FIBONACCI_TIME || type == DRAW_TEXT ||
         type == DRAW_HORIZONTAL_LINE || type == DRAW_VERTICAL_LINE;
}

}  // namespace

// The first match in list order wins where tools overlap. A hit also records the grab point, even
// when the caller only tests for hovering.
int vexoChartBase::HitTestTool(POINT pt) {
  if (!m_drawings) return -1;
  for (int i = 0; i < m_drawings->GetCount(); ++i) {
    tagDrawGDI* tool = m_drawings->GetAt(i);
    if (!tool) continue;
    if ((tool->hRgn && PtInRegion(tool->hRgn, pt.x, pt.y)) || (tool->hRgn2 && PtInRegion(tool->hRgn2, pt.x, pt.y))) {
      tool->ptGrab = pt;
      return i;
    }
  }
  return -1;
}

int vexoChartBase::HitTestAnchor(POINT pt, int index) const {
  const tagDrawGDI* tool = m_drawings ? m_drawings->GetAt(index) : nullptr;
  if (!tool) return -1;
  const POINT p1 = tool->ptStart;
  const POINT p2 = tool->ptEnd;
  const POINT p3 = tool->ptThird;
  // The square covers x - 5 to x + 4, and likewise for y. Where both anchors coincide, the first
  // one wins.
  if (in_square(pt, p1.x - 5, p1.y - 5, p1.x + 5, p1.y + 5)) return 1;
  if (in_square(pt, p2.x - 5, p2.y - 5, p2.x + 5, p2.y + 5)) return 2;
  if (tool->dwType == DRAW_CHANNEL && in_square(pt, p3.x, p3.y, p3.x + 5, p3.y + 5)) return 3;
  return -1;
}

void vexoChartBase::clamp_bar(double* position) const {
  // SendMessageW returns after the owner has handled the message, so the pointer to the caller's
  // variable stays valid throughout. Without an owner the position is left as it is.
  if (m_ownerWnd) ::SendMessageW(m_ownerWnd, WM_VEXO_PANE_CLAMP_BAR, reinterpret_cast<WPARAM>(position), 0);
}

void vexoChartBase::anchor_at(POINT pt, POINT* pixel, double* position, double* price) const {
  // The point goes in by address and is stored afterwards, so the pixel anchor takes on any change
  // made to it there. Clamping comes before the fraction is dropped, which leaves a whole bar.
  PointToBarPrice(&pt, position, price);
  clamp_bar(position);
  *position = std::trunc(*position);
  *pixel = pt;
}

void vexoChartBase::MoveTool(int index, POINT mouse) {
  tagDrawGDI* tool = m_drawings ? m_drawings->GetAt(index) : nullptr;
  if (!tool) return;
  // The offset is measured from the grab point and applied to the anchors saved at the grab, so
  // rounding does not add up over many moves. Grabbed at (200,100) with the mouse at (230,90), an
  // anchor saved at (150,120) goes to (180,110).
  const int dx = mouse.x - tool->ptGrab.x;
  const int dy = mouse.y - tool->ptGrab.y;
  auto carry = [&](POINT from, POINT* pixel, double* position, double* price) {
    anchor_at(POINT{from.x + dx, from.y + dy}, pixel, position, price);
  };
  carry(m_grabbedTool.ptEnd, &tool->ptEnd, &tool->xEnd, &tool->yEnd);
  carry(m_grabbedTool.ptStart, &tool->ptStart, &tool->xStart, &tool->yStart);
  if (tool->dwType == DRAW_CHANNEL) carry(m_grabbedTool.ptThird, &tool->ptThird, &tool->xThrid, &tool->yThrid);
}

void vexoChartBase::CancelDrawing() {
  m_drawingMode = 0;
  m_thirdPointPending = 0;
  if (_commonData) _commonData->m_drawArmed = 0;
  m_selectedTool = m_editAnchor = m_movingTool = -1;
}

void vexoChartBase::delete_selected_tool() {
  if (m_drawings) m_drawings->RemoveAt(m_selectedTool);
  // The indices are dropped because the removal makes them stale.
  m_selectedTool = m_editAnchor = m_movingTool = -1;
  if (m_hWnd) Invalidate(FALSE);
  notify(WM_VEXO_PANE_TOOLS_CHANGED, 0, 0);
}

bool vexoChartBase::tool_click(POINT pt, bool* text_tool) {
  *text_tool = false;
  vexoCommonData* shared = _commonData;
  const bool armed = shared && shared->m_drawArmed;
  // This click ends the stretch from first to second anchor. tool_move has already put the second
  // anchor under the mouse, so nothing is placed here. A channel stays armed and waits for its
  // third anchor. An edit of an existing anchor has m_editAnchor of 1 or more and is finished
  // further down.
  if (m_drawingMode && !m_thirdPointPending && m_editAnchor < 1) {
    if (shared && shared->m_drawType == DRAW_CHANNEL) {
      m_thirdPointPending = 1;
      m_drawingMode = 0;
    } else {
      m_thirdPointPending = 0;
      if (shared) shared->m_drawArmed = 0;
      m_drawingMode = 0;
      notify(WM_VEXO_PANE_TOOLS_CHANGED, 0, 0);
    }
    return true;
  }
  // A tool being carried is dropped where the last move left it.
  if (m_movingTool >= 0) {
    m_movingTool = m_selectedTool = -1;
    set_cursor(SharedCursors.arrow);
    if (m_hWnd) Invalidate(FALSE);
    notify(WM_VEXO_PANE_TOOLS_CHANGED, 0, 0);
    return true;
  }
  if (m_drawingMode && m_selectedTool >= 0 && m_editAnchor >= 1) {
    m_editAnchor = m_selectedTool = m_movingTool = -1;
    set_cursor(SharedCursors.arrow);
    if (m_hWnd) Invalidate(FALSE);
    notify(WM_VEXO_PANE_TOOLS_CHANGED, 0, 0);
    m_drawingMode = 0;
    return true;
  }

  const int before = m_selectedTool;
  m_selectedTool = -1;
  notify(WM_VEXO_PANE_TOOL_SELECTED, kNone, 0);
  if (!armed) {
    const int hit = m_toolsEnabled ? HitTestTool(pt) : -1;
    if (hit < 0) {
      if (before != m_selectedTool && m_hWnd) Invalidate(FALSE);
      return false;
    }
    // An anchor under the mouse starts an edit and takes precedence over carrying the tool.
    // Drawing mode together with m_editAnchor is what tool_move and the next click look for.
    m_editAnchor = HitTestAnchor(pt, hit);
    if (m_editAnchor >= 1) {
      m_movingTool = -1;
      m_drawingMode = 1;
    } else {
      tagDrawGDI* tool = m_drawings->GetAt(hit);
      tool->ptGrab = pt;
      m_grabbedTool = *tool;
      m_movingTool = hit;
    }
    m_selectedTool = hit;
    notify(WM_VEXO_PANE_TOOL_SELECTED, static_cast<WPARAM>(hit), 0);
    return true;
  }
  if (shared->m_drawDelete) {
    const int hit = m_toolsEnabled ? HitTestTool(pt) : -1;
    // Delete mode lasts for one click, whether or not it hits a tool.
    shared->m_drawArmed = 0;
    shared->m_drawDelete = 0;
    if (hit >= 0) {
      m_drawings->RemoveAt(hit);
      notify(WM_VEXO_PANE_TOOLS_CHANGED, 0, 0);
      if (m_hWnd) Invalidate(FALSE);
    }
    return true;
  }
  if (m_thirdPointPending) {
    // The channel waiting for its third anchor is taken to be the last one in the list.
    tagDrawGDI* newest = m_drawings ? m_drawings->GetAt(m_drawings->GetCount() - 1) : nullptr;
    if (m_toolsEnabled && newest) {
      anchor_at(pt, &newest->ptThird, &newest->xThrid, &newest->yThrid);
      m_thirdPointPending = 0;
      shared->m_drawArmed = 0;
      m_drawingMode = 0;
      if (m_hWnd) Invalidate(FALSE);
      notify(WM_VEXO_PANE_TOOLS_CHANGED, 0, 0);
    }
    return true;
  }
  if (!m_toolsEnabled) {
    shared->m_drawArmed = 0;
    return false;
  }
  tagDrawGDI tool;
  anchor_at(pt, &tool.ptStart, &tool.xStart, &tool.yStart);
  tool.dwType = shared->m_drawType;
  tool.period = m_period;
  tool.penColor = shared->m_drawColor;
  tool.lineType = 0;
  tool.lineWidth = 1;
  // The second anchor starts on the first, so the tool has full coordinates before the mouse
  // moves.
  tool.ptEnd = tool.ptStart;
  tool.xEnd = tool.xStart;
  tool.yEnd = tool.yStart;
  m_drawingMode = 1;
  if (tool.dwType == DRAW_TEXT) {
    CSetTextDialog dialog(nullptr);
    // An empty text counts as a cancel: nothing is added and the tool is disarmed.
    const bool ok = dialog.DoModal() == IDOK && !dialog.m_text.empty();
    if (!ok) {
      m_thirdPointPending = 0;
      shared->m_drawArmed = 0;
      m_drawingMode = 0;
      notify(WM_VEXO_PANE_TOOLS_CHANGED, 0, 0);
      return true;
    }
    m_drawingMode = 0;
    // Longer text is cut so that the last element of the array is not written.
    const size_t kept = std::min<size_t>(dialog.m_text.size(), tagDrawGDI::kTextChars - 1);
    std::memcpy(tool.text, dialog.m_text.data(), kept * sizeof(char16_t));
    *text_tool = true;
  }
  m_drawings->AddCopy(tool);
  if (one_click(tool.dwType)) {
    m_thirdPointPending = 0;
    shared->m_drawArmed = 0;
    m_drawingMode = 0;
    notify(WM_VEXO_PANE_TOOLS_CHANGED, 0, 0);
    if (m_hWnd) Invalidate(FALSE);
  }
  // A placed text tool still lets the line selection see the click; other tools end it here.
  return !*text_tool;
}

// Returns 1 when a tool was changed, 2 while a channel waits for its third anchor, and 0
// otherwise, hovering included.
int vexoChartBase::tool_move(UINT flags, POINT pt) {
  vexoCommonData* shared = _commonData;
  const bool armed = shared && shared->m_drawArmed;
  tagDrawGDI* newest = m_drawings ? m_drawings->GetAt(m_drawings->GetCount() - 1) : nullptr;
  if (m_drawingMode && armed) {
    if (!m_toolsEnabled || !newest) return 0;
    anchor_at(pt, &newest->ptEnd, &newest->xEnd, &newest->yEnd);
    if (m_hWnd) Invalidate(FALSE);
    return 1;
  }
  // The third anchor follows the mouse only while none of the three buttons is down.
  if (!(flags & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON)) && armed && m_thirdPointPending) {
    if (m_toolsEnabled && newest) {
      anchor_at(pt, &newest->ptThird, &newest->xThrid, &newest->yThrid);
      if (m_hWnd) Invalidate(FALSE);
    }
    return 2;
  }
  tagDrawGDI* selected = m_drawings ? m_drawings->GetAt(m_selectedTool) : nullptr;
  if (m_drawingMode && selected && m_editAnchor >= 1) {
    set_cursor(SharedCursors.sizeWE);
    if (m_editAnchor == 1) anchor_at(pt, &selected->ptStart, &selected->xStart, &selected->yStart);
    if (m_editAnchor == 2) anchor_at(pt, &selected->ptEnd, &selected->xEnd, &selected->yEnd);
    if (m_editAnchor == 3) anchor_at(pt, &selected->ptThird, &selected->xThrid, &selected->yThrid);
    if (m_hWnd) Invalidate(FALSE);
    return 1;
  }
  if (m_movingTool < 0) {
    // DrawDrawingTools reads this index to show handles on the hovered tool.
    m_hoverTool = HitTestTool(pt);
    if (m_hoverTool < 0) {
      set_cursor(SharedCursors.arrow);
      notify(WM_VEXO_PANE_TOOL_SELECTED, kNone, 0);
    } else if (HitTestAnchor(pt, m_hoverTool) >= 1) {
      set_cursor(SharedCursors.sizeWE);
    } else {
      set_cursor(SharedCursors.hand);
      notify(WM_VEXO_PANE_TOOL_SELECTED, static_cast<WPARAM>(m_hoverTool), 0);
      if (m_hWnd) Invalidate(FALSE);
    }
    return 0;
  }
  set_cursor(SharedCursors.hand);
  const vexo::chart::PaneGeometry g(*this);
  // Outside the plot the carried tool stays at its last place and stays grabbed, so it follows
  // again once the mouse comes back.
  if (pt.x >= g.left && pt.x <= g.right && pt.y >= g.top && pt.y <= g.bottom) {
    MoveTool(m_movingTool, pt);
    if (m_hWnd) Invalidate(FALSE);
    return 1;
  }
  return 0;
}
