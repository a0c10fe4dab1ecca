// The history chart's pane notifications and keys: the bar clamp of the drawing tools, captions
// after a pane's paint, the cross-hair and panning by the mouse, zoom by the wheel and the arrow
// keys, the cursor bar moved by the keys, the host's requests for another instrument, the one-day
// minute window, and the bookkeeping of the overlay line and drawing selected in a pane.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/gdi/icon.h"
#include "platform/user/input.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/history/history_chart.h"
#include "ui/windowbase/modules/uwp_env.h"

using namespace vexo::history;

namespace {

// Windows virtual-key codes. OnPaneNotice also posts kUp and kDown for the mouse wheel, so these
// two serve both inputs.
constexpr WPARAM kBack = 0x08;
constexpr WPARAM kEnter = 0x0D;
constexpr WPARAM kEscape = 0x1B;
constexpr WPARAM kPageUp = 0x21;
constexpr WPARAM kPageDown = 0x22;
constexpr WPARAM kEnd = 0x23;
constexpr WPARAM kHome = 0x24;
constexpr WPARAM kLeft = 0x25;
constexpr WPARAM kUp = 0x26;
constexpr WPARAM kRight = 0x27;
constexpr WPARAM kDown = 0x28;
constexpr int kControl = 0x11;

// Zoom rows of the panes: 0 .. kZoomRows - 1.
constexpr int32_t kZoomRows = 46;
// A zoom-out step that would fit more bars than this is undone.
constexpr int32_t kMostBarsFit = 5000;
// Colour words of uwpEnv for the frame of the active pane and of the others.
constexpr int kActiveFrameWord = 0;
constexpr int kInactiveFrameWord = 10;

// Reasons of WM_VEXO_SHOW_INSTRUMENT to the host.
constexpr LPARAM kLeaveChart = 1;
constexpr LPARAM kPreviousInstrument = 22;
constexpr LPARAM kNextInstrument = 23;

// The pane index whose window is `window`, searched from `count` - 1 down; -1 for none.
int pane_of(const vexoChartBase* panes, int32_t count, HWND window) {
  // Without this test a null window could match a pane whose window does not exist yet.
  if (window == nullptr) return -1;
  for (int i = std::min(count, kPaneCount) - 1; i >= 0; --i) {
    if (panes[i].GetSafeHwnd() == window) return i;
  }
  return -1;
}

}  // namespace

POINT vexoHistoryChart::pane_point(LPARAM lParam) {
  // Both halves signed: a point left of or above the pane under capture stays negative.
  const auto packed = static_cast<uint32_t>(lParam);
  // A low word of 0xFFF6 becomes x = -10.
  return POINT{static_cast<int16_t>(packed & 0xFFFF), static_cast<int16_t>(packed >> 16)};
}

// Corrects a bar position in place and keeps its fraction while it is in range: with 100 bars,
// 99.7 stays, 100.2 becomes 99 and -3.5 becomes 0.
void vexoHistoryChart::on_clamp_bar(double* position) const {
  if (position == nullptr) return;
  const double truncated = std::trunc(*position);
  if (truncated < 0) *position = 0.0;
  if (truncated >= m_showCount) *position = m_showCount - 1;
}

// Scrolls the bars with the mouse while the button is held. The shift is always counted from the
// start of the drag and not from the last move, so rounding does not add up.
void vexoHistoryChart::on_pan(LPARAM lParam) {
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  const POINT p = pane_point(lParam);
  const vexoChartBase& main = m_panes[0];
  if (p.x < main.m_marginLeft || p.x > m_width - main.m_marginRight) return;
  const double slot = main.m_barWidth + main.m_barSpacing;
  if (slot <= 0) return;
  // Dragging left shows later bars: a start at 400, a mouse at 368 and a slot of 8 move the first
  // bar on by 4.
  const auto bars = static_cast<int32_t>(std::trunc((m_dragStartX - p.x) / slot));
  if (bars == 0) return;
  m_firstShown = m_dragStartFirst + bars;
  // The upper limit comes first, so on a chart without bars the lower one still ends at 0 and not
  // at -1.
  if (m_firstShown > m_showCount - 1) m_firstShown = m_showCount - 1;
  if (m_firstShown < 0) m_firstShown = 0;
  // Avoids rebuilding the view for moves that stay within the same bar, except at the very first
  // bar.
  if (m_firstShown == 0 || m_firstShown != m_dragLastFirst) {
    ResetData(0, 1);
    m_dragLastFirst = m_firstShown;
  }
}

// Follows the mouse in the pane with this window and carries the position to the others: all panes
// share the cursor bar and x, while y stays valid only in the pane under the mouse.
void vexoHistoryChart::on_track_cursor(HWND window) {
  for (int i = 0; i < m_paneCount && i < kPaneCount; ++i) {
    if (m_panes[i].GetSafeHwnd() != window) continue;
    const int32_t old = m_cursorIndex;
    int changed = 0;
    vexoTrackChartCursor(&m_panes[i], &m_panes[0], &m_crossPoint[i], &m_cursorIndex, 1, &changed, 0);
    // The cursor bar is one of the bars drawn, never a slot past them.
    if (m_cursorIndex >= m_visibleCount) m_cursorIndex = m_visibleCount - 1;
    if (m_cursorIndex != old) add_tooltip();
    for (int k = 0; k < kPaneCount; ++k) {
      m_crossPoint[k].x = m_crossPoint[i].x;
      if (k != i) m_crossPoint[k].y = -1;
    }
    if (changed != 0) {
      // Real mouse movement ends key control, so the horizontal line follows the mouse again
      // instead of the bar's close.
      m_keyCursor = 0;
      DrawAllFormulaInfo();
      DrawAllCorssCursor();
    }
    // The cursor has left the bars: the mode is switched off before the redraw, so DrawAllChart
    // paints the panes without a cross-hair.
    if (m_cursorIndex < 0 && m_cursorMode != 0) {
      m_cursorMode = 0;
      DrawAllChart(1);
    }
  }
}

// Turns the cross-hair on, starts a one-bar range and a drag, and marks the pane clicked as
// active.
void vexoHistoryChart::on_left_down(HWND window) {
  m_cursorMode = 1;
  m_rangeLast = m_cursorIndex;
  m_rangeFirst = m_rangeLast;
  const vexoChartBase& main = m_panes[0];
  // The drag starts from the middle of the cursor bar's column and not from the mouse position, so
  // on_pan counts whole bars from that middle.
  m_dragStartX = static_cast<int32_t>(main.m_marginLeft + m_cursorIndex * (main.m_barWidth + main.m_barSpacing) +
                                      main.m_barSpacing + main.m_barWidth / 2);
  m_dragging = 1;
  m_dragStartFirst = m_dragLastFirst = m_firstShown;
  // The main pane takes the capture even if another was clicked, because OnPaneNotice pans only on
  // moves reported by the main pane.
  if (main.GetSafeHwnd() != nullptr) SetCapture(main.GetSafeHwnd());
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  m_activePane = pane_of(m_panes, m_paneCount, window);
  if (m_activePane < 0) return;
  // Starts at 1, so the main pane keeps its frame whichever pane is active.
  for (int i = 1; i < m_paneCount && i < kPaneCount; ++i) {
    const COLORREF frame = uwpEnv.color(i == m_activePane ? kActiveFrameWord : kInactiveFrameWord);
    m_panes[i].SetLinePen(0, frame, 1, 0);
  }
}

void vexoHistoryChart::on_left_up() {
  m_dragging = 0;
  ReleaseCapture();
  SetCursor(LoadCursorW(nullptr, IDC_ARROW));
  DrawAllChart(1);
}

void vexoHistoryChart::on_paint_end(HWND window, HDC dc) {
  if (m_stock == nullptr || m_stock->code[0] == 0) return;
  for (int i = 0; i < kPaneCount; ++i) {
    if (m_panes[i].GetSafeHwnd() != window) continue;
    DrawFormulaInfo(dc, &m_panes[i], m_paneFormula[i], i == 0, m_crossPoint[i], i);
    return;
  }
}

// Painting a pane wipes the lines drawn over it, so the cross-hair is put back once a pane reports
// that it has finished.
void vexoHistoryChart::on_painted(HWND window) {
  for (int i = 0; i < kPaneCount; ++i) {
    if (m_panes[i].GetSafeHwnd() == window && m_paneCursorDirty[i] != 0) m_paneCursorDirty[i] = 0;
  }
  DrawAllCorssCursor();
}

// Posted and not sent, with a pointer to the chart's own instrument record: that record must still
// exist when the host handles the message.
void vexoHistoryChart::hand_back_to_host(LPARAM reason) {
  if (m_notifyHwnd != nullptr) PostMessageW(m_notifyHwnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(m_stock), reason);
}

// Does nothing in strategy mode, where the keys cannot take the user out of the chart.
void vexoHistoryChart::leave_chart() {
  if (m_strategyMode != 0) return;
  hand_back_to_host(kLeaveChart);
  OnLeaveCurrentWnd();
}

// Shows the cursor bar's values. With mainOnly just pane 0 is updated; otherwise each candle pane
// has its dialog enabled first and then updated.
void vexoHistoryChart::update_kinfo(const std::u16string& caption, bool mainOnly) {
  for (int i = 0; i < m_paneCount && i < kPaneCount; ++i) {
    if (mainOnly && i != 0) break;
    if (!mainOnly && m_panes[i].m_paneKind != vexoChartBase::kCandlePane) continue;
    if (!mainOnly) m_panes[i].EnableKInfoDialog(1);
    m_panes[i].UpdateKInfoDialog(m_cursorIndex, caption.c_str(), -1);
  }
}

// The main pane determines how many bars fit; the other panes get the level only when allPanes is
// set.
void vexoHistoryChart::zoom_to(int32_t level, bool allPanes) {
  m_zoomLevel = level;
  m_barsFit = m_panes[0].SetZoomLevel(m_width, m_zoomLevel);
  if (!allPanes) return;
  for (int i = 1; i < m_paneCount && i < kPaneCount; ++i) m_panes[i].SetZoomLevel(m_width, m_zoomLevel);
}

void vexoHistoryChart::recentre(const std::u16string& caption) {
  // Puts the anchor bar in the middle: bar 500 with 120 bars fitting starts at 440, while bar 20
  // starts at 0.
  m_firstShown = std::max(m_firstShownShift - m_barsFit / 2, 0);
  ResetData(0, 0);
  // Computed after ResetData, so the cursor stays on the anchor bar even if the first bar shown
  // was changed there.
  m_cursorIndex = m_firstShownShift - m_firstShown;
  update_kinfo(caption, true);
  DrawAllFormulaInfo();
  DrawAllCorssCursor();
}

// Moves one zoom level, keeping the cursor bar as the anchor; a smaller level means wider bars.
// Nothing happens at level 0 going in or at level 45 going out.
void vexoHistoryChart::zoom_step(bool in, const std::u16string& caption) {
  if (in ? m_zoomLevel <= 0 : m_zoomLevel + 1 >= kZoomRows) return;
  // Taken before the zoom changes, because the cursor index counts from the first bar shown.
  m_firstShownShift = std::min(m_firstShown + m_cursorIndex, m_showCount - 1);
  zoom_to(in ? m_zoomLevel - 1 : m_zoomLevel + 1, in);
  // Zooming out is undone when all bars would fill less than a third of the places: 30 bars with
  // 100 fitting are below 33, so the old level returns.
  if (!in && ((m_showCount < m_barsFit / 3 && m_firstShown == 0) || m_barsFit > kMostBarsFit)) {
    zoom_to(m_zoomLevel - 1, false);
    return;
  }
  recentre(caption);
}

// Moves the cursor back by step bars. Without a cursor it starts at the last drawn bar; with fewer
// than step bars to its left the window scrolls instead.
void vexoHistoryChart::cursor_left(int32_t step, const std::u16string& caption) {
  m_cursorMode = 1;
  m_keyCursor = 1;
  if (m_cursorIndex <= -1) {
    // The last bar shown (never a slot past the drawn bars).
    m_cursorIndex = std::min({m_barsFit, m_showCount, m_visibleCount}) - 1;
  } else if (m_cursorIndex < step) {
    // The cursor keeps its place while the bars move under it: with first bar 50, cursor 3 and
    // step 10, it goes from bar 53 to bar 43.
    if (m_firstShown > 0) {
      m_firstShown = std::max(m_firstShown - step, 0);
      ResetData(0, 1);
    }
    update_kinfo(caption, false);
    return;
  } else {
    m_cursorIndex -= step;
  }
  DrawAllFormulaInfo();
  DrawAllCorssCursor();
}

// Counterpart of cursor_left: moves within the drawn bars, scrolls when the step would pass them,
// and stops at the last bar.
void vexoHistoryChart::cursor_right(int32_t step, const std::u16string& caption) {
  m_cursorMode = 1;
  m_keyCursor = 1;
  const int32_t numData = m_panes[0]._numData;
  if (m_cursorIndex > -1 && m_cursorIndex + m_firstShown + 1 < m_showCount) {
    if (m_cursorIndex + step >= numData) {
      // Scrolling makes sense only when the pane is full; with fewer bars than fit there is
      // nothing further right.
      if (numData == m_barsFit) {
        m_firstShown += step;
        // Keeps the last window full: with 200 bars, 50 fitting and a first bar of 155, it goes
        // back to 150.
        if (m_firstShown + m_barsFit >= m_showCount) m_firstShown = m_showCount - m_barsFit;
        ResetData(0, 1);
      }
      update_kinfo(caption, false);
      return;
    }
    m_cursorIndex += step;
  } else if (m_cursorIndex + m_firstShown + 1 != m_showCount) {
    // The second bar shown, or the only one of a one-bar window.
    m_cursorIndex = std::min(1, std::max(m_visibleCount - 1, 0));
  } else {
    // The cursor is already on the last bar.
    return;
  }
  DrawAllFormulaInfo();
  DrawAllCorssCursor();
}

void vexoHistoryChart::on_key(WPARAM key) {
  // The high byte of the key state tells that the key is down; the toggle bit in the low byte must
  // not count.
  const bool control = (static_cast<uint16_t>(GetKeyState(kControl)) & 0xFF00) != 0;
  const int32_t step = control ? 10 : 1;
  const std::u16string caption = m_stock->wide_code() + u" " + m_stock->wide_name();
  switch (key) {
    case kEscape:
      // The first Escape only removes the cross-hair, and the next one leaves the chart.
      if (m_cursorMode != 0) {
        m_cursorMode = 0;
        DrawAllCorssCursor();
      } else {
        leave_chart();
      }
      break;
    case kBack:
    case kEnter:
      leave_chart();
      break;
    case kUp:
    case kDown:
      zoom_step(key == kUp, caption);
      break;
    case kLeft:
      cursor_left(step, caption);
      break;
    case kRight:
      cursor_right(step, caption);
      break;
    case kHome:
    case kEnd:
      if (key == kHome) {
        m_cursorIndex = 0;
        // With Control the window itself moves to the start; without it, just the cursor does.
        if (control) m_firstShown = 0;
      } else {
        if (control) m_firstShown = -1;
        m_cursorIndex = m_panes[0]._numData - 1;
      }
      if (control) ResetData(0, 1);
      update_kinfo(caption, true);
      if (!control) DrawAllChart(1);
      break;
    case kPageUp:
    case kPageDown:
      if (m_strategyMode == 0) hand_back_to_host(key == kPageUp ? kPreviousInstrument : kNextInstrument);
      break;
    default:
      break;
  }
}

// Dispatches the messages of the panes. Returns true when the message is fully handled and result
// holds the answer, which is 1 unless a handler sets it. The meaning of wParam depends on the
// message: a pane window for most, but a pointer, a wheel delta, a key or a drawing index for
// others, so window may only be used where it really is one.
bool vexoHistoryChart::OnPaneNotice(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  const auto window = reinterpret_cast<HWND>(wParam);
  result = 1;
  switch (msg) {
    case WM_VEXO_PANE_CLAMP_BAR:
      on_clamp_bar(reinterpret_cast<double*>(wParam));
      return false;
    case WM_VEXO_CHILD_PAINT_END:
      on_paint_end(window, reinterpret_cast<HDC>(lParam));
      return true;
    case WM_VEXO_CHILD_MOUSEMOVE:
      if (m_dragging != 0 && window != nullptr && window == m_panes[0].GetSafeHwnd()) {
        on_pan(lParam);
      } else {
        on_track_cursor(window);
      }
      return true;
    case WM_VEXO_CHILD_MOUSEWHEEL: {
      const auto delta = static_cast<intptr_t>(wParam);
      // The wheel is turned into an arrow key and comes back here as a key message, so turning it
      // up zooms in just like the Up key.
      if (delta != 0) PostMessageW(m_hWnd, WM_VEXO_CHILD_KEYDOWN, delta > 0 ? kUp : kDown, 0);
      return false;
    }
    case WM_VEXO_CHILD_LBUTTONDOWN:
      if (window != nullptr) on_left_down(window);
      return false;
    case WM_VEXO_CHILD_LBUTTONUP:
      if (window != nullptr) on_left_up();
      return false;
    case WM_VEXO_CHILD_RBUTTONDOWN:
      if (window == nullptr) return false;
      OnRButtonDown(window, lParam);
      return true;
    case WM_VEXO_CHILD_DBLCLK:
      if (window == nullptr) return false;
      result = OnDayDoubleClick();
      return true;
    case WM_VEXO_CHILD_KEYDOWN:
    case WM_VEXO_FORWARD_KEYDOWN:
      on_key(wParam);
      return true;
    case WM_VEXO_PANE_LINE2_HOVER:
      // Stored one higher, so a hover value of -1 becomes 0.
      m_overlaySelected = static_cast<int32_t>(lParam) + 1;
      return true;
    case WM_VEXO_PANE_TOOL_SELECTED:
      // Going through a signed type of pointer size keeps a negative index such as -1 intact.
      m_selectedDrawing = static_cast<int32_t>(static_cast<intptr_t>(wParam));
      return true;
    case WM_VEXO_CHILD_PAINTED:
      on_painted(window);
      return true;
    default:
      return false;
  }
}
