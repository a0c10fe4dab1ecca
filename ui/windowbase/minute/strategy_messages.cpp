// vexoStrategyChart: the messages of its panes and of itself, the keyboard, dragging and signal
// clicks, the right menu it builds for the embedder, its commands, and the formula lines of an
// overlaid custom code.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/dataengine/data_collector.h"
#include "platform/text/text.h"
#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/user.h"
#include "platform/window/window.h"
#include "shared/messages.h"
#include "ui/windowbase/chart/draw_gdi.h"
#include "ui/windowbase/minute/strategy_chart.h"
#include "ui/windowbase/modules/library_start.h"

namespace {

// The timer runs from button down to button up.
constexpr UINT_PTR kDragTimerId = 1;
constexpr UINT kDragTimerMs = 100;

// These ids lie far above the small ids GetRightMenu gives its lines (0 for the fund line, v + 1
// for property v), so OnCommand can tell the two groups apart.
constexpr UINT kPickOverlay = 0xFF0902;
constexpr UINT kHideHoveredLine = 0xFF0903;
constexpr UINT kClearOverlays = 0xFF0904;
constexpr UINT kDeleteSelectedDrawing = 0xFF0905;
constexpr UINT kDeleteAllDrawings = 0xFF0906;
constexpr UINT kToggleFundLine = 0xFF0907;
// The chart kind the host's overlay picker is asked for.
constexpr WPARAM kStrategyChartKind = 5;

// Windows virtual-key codes.
constexpr UINT kPageUp = 0x21;
constexpr UINT kPageDown = 0x22;
constexpr UINT kEnd = 0x23;
constexpr UINT kHome = 0x24;
constexpr UINT kLeft = 0x25;
constexpr UINT kUp = 0x26;
constexpr UINT kRight = 0x27;
constexpr UINT kDown = 0x28;
constexpr int kControl = 0x11;

// Both limits are allowed levels; zoom() refuses a step beyond them.
constexpr int32_t kMinZoom = 5;
constexpr int32_t kMaxZoom = 45;
// Entries of an overlay message taken at most.
constexpr int32_t kMaxOverlayMessageEntries = 256;
constexpr int kMenuNameChars = 20;

// The mouse position a pane packs into lParam: both halves signed (a drag may leave the pane).
POINT unpack_point(LPARAM l) {
  // The int16_t cast restores the sign: a half of 0xFFF6 is -10, not 65526.
  return POINT{static_cast<int16_t>(l & 0xFFFF), static_cast<int16_t>((l >> 16) & 0xFFFF)};
}

// The high bit of GetKeyState means the key is down; the low bit is the toggle state and is
// ignored.
bool control_down() { return (GetKeyState(kControl) & 0x8000) != 0; }

// Pane draw type of a formula line style 0 .. 2.
int32_t formula_draw_type(int32_t style) { return style == 1 ? 1 : style == 2 ? 8 : 0; }

}  // namespace

int vexoStrategyChart::pane_of(HWND window) const {
  // Refused first, because a pane whose window is not yet made also has a null handle and would
  // match.
  if (!window) return -1;
  // Searches the panes in use, so a pane hidden by a smaller m_paneCount gives -1.
  for (int p = 0; p < m_paneCount; ++p) {
    if (m_panes[p].GetSafeHwnd() == window) return p;
  }
  return -1;
}

int32_t vexoStrategyChart::row_count() const { return m_store ? m_store->Length() : 0; }

int32_t vexoStrategyChart::cross_row() const {
  const int32_t rows = row_count();
  if (rows < 1) return -1;
  // No cross-hair means the last row, which is what the header then shows.
  if (m_crossOffset < 0) return rows - 1;
  // A negative m_firstShown counts as 0, and the 64-bit sum cannot overflow. With 100 rows, first
  // row 90 and offset 15, the sum 105 is brought back to row 99.
  const int64_t at = int64_t{m_firstShown < 0 ? 0 : m_firstShown} + m_crossOffset;
  return at >= rows ? rows - 1 : static_cast<int32_t>(at);
}

LRESULT vexoStrategyChart::OnMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VEXO_STRATEGY_VALUE_PROP:
      UpdateStrategyValueProp();
      return 1;
    case WM_VEXO_STRATEGY_REFRESH:
      RefreshChartView(0);
      return 1;
    case WM_VEXO_CHILD_MOUSEMOVE:
      on_mouse_move(reinterpret_cast<HWND>(wParam), lParam);
      return 1;
    case WM_VEXO_PANE_TOOL_SELECTED:
      m_selectedTool = static_cast<int32_t>(static_cast<intptr_t>(wParam));
      return 1;
    case WM_VEXO_PANE_LINE_HOVER:
      m_hoverLine = static_cast<int32_t>(lParam);
      return 1;
    case WM_VEXO_OVERLAY_ADD: {
      // wParam is an array of instrument pointers and lParam its length. A null array or a
      // negative count adds nothing, and null entries are skipped.
      auto* const* list = reinterpret_cast<tagStockBaseIndex* const*>(wParam);
      const int32_t count = std::min(static_cast<int32_t>(lParam), kMaxOverlayMessageEntries);
      for (int32_t k = 0; list && k < count; ++k) {
        if (list[k] == nullptr) continue;
        m_feed.AddOverlayCode(*list[k]);
        // A custom code also rearranges the panes for its formula lines, after the feed has its
        // node.
        if (list[k]->custom) OnOverlayCustom(list[k]);
      }
      return 1;
    }
    case WM_VEXO_COLLECTOR_NOTICE:
    case WM_VEXO_PREHANDLE_REPORT:
    case WM_COPYDATA:
    case WM_VEXO_DOWNLOAD_STATUS:
    case WM_VEXO_PUBLISH_DONE:
    case WM_VEXO_SOCKET_ANSWER:
      m_feed.OnFeedMessage(msg, wParam, lParam);
      return 1;
    case WM_VEXO_DOWNLOAD_PROGRESS:
      // The feed's history collectors report their progress with a block the receiver frees.
      vexoFreeCollectorNotice(msg, wParam, lParam);
      return 1;
    case WM_VEXO_CHILD_LBUTTONUP:
      // wParam 0 does not end the drag, but the base class gets the message either way.
      if (wParam) on_lbutton_up();
      return vexoModuleWnd::OnMessage(msg, wParam, lParam);
    case WM_VEXO_CHILD_LBUTTONDOWN:
      on_lbutton_down(lParam);
      return 1;
    case WM_VEXO_CHILD_RBUTTONDOWN:
      OnRButtonDown(wParam, lParam);
      return 1;
    case WM_VEXO_CHILD_DBLCLK:
      return 1;
    case WM_VEXO_CHILD_PAINT_END: {
      // wParam is the painted pane's window and lParam its device context; a window that is not a
      // pane in use draws nothing.
      const int p = pane_of(reinterpret_cast<HWND>(wParam));
      if (p >= 0) DrawFormulaInfo(reinterpret_cast<HDC>(lParam), &m_panes[p], p == 0, m_cursorPoints[p], p);
      return 1;
    }
    case WM_VEXO_CHILD_PAINTED:
      DrawAllCorssCursor();
      return 1;
    case WM_VEXO_CHILD_KEYDOWN:
      on_key(static_cast<UINT>(wParam));
      return 1;
    default:
      return vexoModuleWnd::OnMessage(msg, wParam, lParam);
  }
}

void vexoStrategyChart::OnRButtonDown(WPARAM, LPARAM) {}

void vexoStrategyChart::on_mouse_move(HWND window, LPARAM lParam) {
  const int p = pane_of(window);
  if (p < 0) return;
  // While dragging, moves scroll the window and leave the cross-hair alone. This branch changes
  // m_firstShown without drawing; on_lbutton_up refreshes the view.
  if (m_dragging) {
    if (p != 0) return;
    if (SharedCursors.hand) SetCursor(SharedCursors.hand);
    const POINT at = unpack_point(lParam);
    const vexoChartBase& first = m_panes[0];
    if (at.x < first.m_marginLeft || at.x > m_width - first.m_marginRight) return;
    const double step = first.m_barWidth + first.m_barSpacing;
    if (step <= 0.0) return;
    // The shift is measured from where the drag began, so truncation does not build up over many
    // moves. With bars 8 pixels apart, dragging 20 pixels left gives 2.5, cut to 2, and the window
    // starts two rows later than m_dragFirst; dragging right goes back.
    const int32_t d = static_cast<int32_t>(std::trunc((m_dragX - at.x) / step));
    const int32_t rows = row_count();
    if (std::abs(d) >= 1 && rows > 0) m_firstShown = std::clamp(m_dragFirst + d, 0, rows - 1);
    return;
  }
  int redraw = 0;
  const int32_t before = m_crossOffset;
  // Updates this pane's cursor point and m_crossOffset, and sets redraw when something must be
  // drawn again.
  vexoTrackChartCursor(&m_panes[p], &m_panes[p], &m_cursorPoints[p], &m_crossOffset, 1, &redraw, 0);
  if (m_crossOffset != before && p == m_tooltipPane) add_tooltip(&m_panes[p]);
  // The panes share one x, so the cross-hair lines up in all of them; y -1 marks those the mouse
  // is not over.
  for (int q = 0; q < m_paneCount; ++q) {
    m_cursorPoints[q].x = m_cursorPoints[p].x;
    if (q != p) m_cursorPoints[q].y = -1;
  }
  if (redraw && m_liveFlag && !m_formulaInfoFlag) {
    // The live view: the header follows the cursor with the overlaid instruments' values.
    if (m_initialMoney != 0.0) redraw_margins(true);
  } else if (redraw) {
    DrawAllFormulaInfo();
    DrawAllCorssCursor();
  }
  // The cross-hair has gone while keyboard mode was on: the mode ends with one full redraw.
  if (m_crossOffset < 0 && m_keyCursor) {
    m_keyCursor = 0;
    DrawAllChart();
  }
}

void vexoStrategyChart::on_lbutton_down(LPARAM lParam) {
  m_keyCursor = 1;
  const POINT at = unpack_point(lParam);
  m_dragX = at.x;
  // The start point and the first row at that moment are kept together, as on_mouse_move computes
  // each shift from them.
  m_dragY = at.y;
  m_dragFirst = m_firstShown;
  m_dragging = 1;
  // Pane 0 takes the capture because on_mouse_move accepts drag moves from pane 0 alone; capture
  // keeps them coming when the mouse leaves it.
  if (m_panes[0].GetSafeHwnd()) SetCapture(m_panes[0].GetSafeHwnd());
  if (SharedCursors.hand) SetCursor(SharedCursors.hand);
  if (m_hWnd) SetTimer(m_hWnd, kDragTimerId, kDragTimerMs, nullptr);

  const int32_t rows = row_count();
  int64_t row = int64_t{m_firstShown} + m_crossOffset;
  // Without a cross-hair, or past the end, the last row is taken; with no rows this becomes -1 and
  // the click ends at the next check.
  if (m_crossOffset < 0 || row >= rows) row = rows - 1;
  if (row < 0 || !signal_pane_valid()) return;
  vexoChartBase& pane = m_panes[m_signalPane];
  int found = -1;
  {
    // The lock covers just the search of the signal points; the message is posted after it is
    // released.
    vexo::CriticalSectionLock hold(pane.m_lock);
    for (int i = 0; i < pane.m_signalPoints.Count(); ++i) {
      const tagSignalPoint* point = pane.m_signalPoints.At(i);
      // Both the row and its place in the window must match. The first match's index in the list
      // is what the host receives.
      if (point->barIndex == row && point->shownPos == m_crossOffset) {
        found = i;
        break;
      }
    }
  }
  if (found >= 0 && m_notifyHwnd) PostMessageW(m_notifyHwnd, WM_VEXO_SIGNAL_CLICKED, static_cast<WPARAM>(found), 0);
}

void vexoStrategyChart::on_lbutton_up() {
  m_dragging = 0;
  ReleaseCapture();
  if (SharedCursors.arrow) SetCursor(SharedCursors.arrow);
  if (m_hWnd) KillTimer(m_hWnd, kDragTimerId);
  RefreshChartView(0);
}

void vexoStrategyChart::zoom(int step) {
  const int32_t level = m_zoomLevel + step;
  // A live chart does not zoom.
  if (m_liveFlag || level < kMinZoom || level > kMaxZoom) return;
  // SetZoomLevel applies the level to pane 0 as well as returning how many bars fit, so a count
  // above kMaxBars needs the old level applied again before leaving.
  const int32_t count = m_panes[0].SetZoomLevel(m_width, level);
  if (count > strategy::kMaxBars) {
    m_visibleCount = ClampVisibleCount(m_panes[0].SetZoomLevel(m_width, m_zoomLevel));
    return;
  }
  // The cross-hair row stays where it is; without a cross-hair the window keeps its middle row
  // and no cross-hair appears.
  const bool cross = m_crossOffset >= 0;
  // With first row 100 and offset 20 the centre is row 120; if 80 bars then fit, the window starts
  // at 80 and the offset becomes 40. Near the start, centre 10 gives first row 0 and offset 10,
  // still the same row.
  const int32_t centre = std::max(0, m_firstShown) + (cross ? m_crossOffset : m_visibleCount / 2);
  m_zoomLevel = level;
  m_visibleCount = ClampVisibleCount(count);
  for (int p = 1; p < m_paneCount; ++p) m_panes[p].SetZoomLevel(m_width, m_zoomLevel);
  m_firstShown = std::max(0, centre - m_visibleCount / 2);
  if (cross) m_crossOffset = centre - m_firstShown;
  RefreshChartView(0);
}

void vexoStrategyChart::on_key(UINT key) {
  const bool ctrl = control_down();
  const int32_t step = ctrl ? 10 : 1;
  const int32_t rows = row_count();
  // The number of bars pane 0 held before the key; a refresh may change it.
  const int32_t bars = m_panes[0]._numData;
  switch (key) {
    case kPageUp:
      // A negative m_firstShown means the window follows the end, and neither paging key moves it
      // then.
      if (m_firstShown >= 0) m_firstShown = std::max(0, m_firstShown - m_visibleCount);
      break;
    // Pages on when at least one row lies beyond the window: with 100 rows, first row 60 and 40
    // visible, nothing moves.
    case kPageDown:
      if (m_firstShown >= 0 && m_firstShown + m_visibleCount < rows) m_firstShown += m_visibleCount;
      break;
    case kEnd:
      // With Ctrl the window first follows the end, so that the cross-hair lands on the run's
      // last bar rather than on the old window's last slot.
      if (ctrl) {
        m_firstShown = -1;
        RefreshChartView(0);
      }
      // Read again rather than taken from bars, since the refresh above may have changed it. An
      // empty pane gives -1, which is no cross-hair.
      m_crossOffset = m_panes[0]._numData - 1;
      break;
    case kHome:
      m_crossOffset = 0;
      if (ctrl) m_firstShown = 0;
      break;
    case kLeft:
      m_keyCursor = 1;
      if (m_crossOffset < 0) return;
      // The cross-hair moves inside the window first. When the step does not fit, the window moves
      // back and the cross-hair keeps its slot: offset 3 with a step of 10 takes first row 50 to
      // 40.
      if (m_crossOffset >= step) {
        m_crossOffset -= step;
      } else if (m_firstShown >= 1) {
        m_firstShown = std::max(0, m_firstShown - step);
      } else {
        return;
      }
      break;
    case kRight:
      m_keyCursor = 1;
      // Stops at the run's last row, as well as without a cross-hair.
      if (m_crossOffset < 0 || cross_row() + 1 >= rows) return;
      if (m_crossOffset + step < bars) {
        // Past the last bar shown, the window slides on if it is full; a window that is not full
        // has no later rows to bring in.
        m_crossOffset += step;
      } else if (bars == m_visibleCount) {
        m_firstShown = std::min(m_firstShown + step, rows - 1);
      } else {
        return;
      }
      break;
    case kUp:
      // zoom() refreshes the view itself when it changes anything, so both zoom keys return
      // without the refresh below.
      zoom(-1);
      return;
    case kDown:
      zoom(+1);
      return;
    default:
      return;
  }
  RefreshChartView(0);
}

HMENU vexoStrategyChart::GetRightMenu(int&) {
  HMENU menu = CreatePopupMenu();
  HMENU sub = menu ? CreatePopupMenu() : nullptr;
  // Without the submenu there is nothing to show, so the outer menu is freed and the caller gets
  // null.
  if (!sub) {
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  // The text names what a click will do, hide or show, while the check mark gives the present
  // state.
  const auto add = [&](UINT id, bool shown, const std::u16string& name) {
    const std::u16string text = (shown ? u"隐藏[" : u"显示[") + name + u"]";
    AppendMenuW(sub, MF_STRING | (shown ? MF_CHECKED : 0), id, text.c_str());
  };
  if (m_fundSlot == 0 && m_fundPane >= 0 && m_fundPane < strategy::kPanes) {
    add(0, m_panes[m_fundPane].m_lineSlots[0].shown != 0, u"资金线");
  }
  for (int v = 0; v < m_propCount; ++v) {
    const tagStrategyValueProp& prop = m_props[v];
    // Skipped properties leave gaps in the ids instead of shifting them: OnCommand turns id v + 1
    // straight back into property v.
    if (prop.name[0] == 0 || m_lineSlot[v] < 0) continue;
    char name[sizeof prop.name + 1] = {};
    std::memcpy(name, prop.name, sizeof prop.name);
    std::u16string wide = vexo::gbk_to_u16(name, vexo::OnInvalid::replace).value_or(u"");
    if (wide.size() > kMenuNameChars) wide.resize(kMenuNameChars);
    add(static_cast<UINT>(v + 1), m_panes[prop.pane].m_lineSlots[m_lineSlot[v]].shown != 0, wide);
  }
  // Once attached, the submenu is destroyed along with the outer menu, so the caller has one
  // handle to destroy.
  AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), u"显示-隐藏画线");
  return menu;
}

LRESULT vexoStrategyChart::OnCommand(WPARAM wParam, LPARAM) {
  const UINT id = static_cast<UINT>(wParam);
  vexoChartBase& first = m_panes[0];
  switch (id) {
    case kPickOverlay:
      if (m_notifyHwnd) PostMessageW(m_notifyHwnd, WM_VEXO_OVERLAY_PICK_REQUEST, kStrategyChartKind, 0);
      return 1;
    case kHideHoveredLine:
      // Only a line pane 0 has: the hovered index comes from the pane and may name a slot
      // that holds nothing.
      if (m_hoverLine < 1 || m_hoverLine > m_propCount || m_hoverLine >= m_paneLineCount[0] ||
          m_hoverLine >= vexoChartBase::kMaxLines) {
        return 1;
      }
      first.m_lineSlots[m_hoverLine].shown = 0;
      m_hoverLine = -1;
      RefreshChartView(0);
      return 1;
    case kClearOverlays:
      m_feed.ClearFeedData();
      m_hoverLine = -1;
      RefreshChartView(0);
      return 1;
    case kDeleteSelectedDrawing:
    case kDeleteAllDrawings:
      if (first.m_drawings) {
        if (id == kDeleteAllDrawings) {
          first.m_drawings->RemoveAll();
        } else if (first.m_drawings->GetAt(m_selectedTool)) {
          first.m_drawings->RemoveAt(m_selectedTool);
        }
      }
      // Removal can shift or empty the indexes, so the pane's selection and the chart's copy are
      // both dropped.
      first.m_selectedTool = -1;
      m_selectedTool = -1;
      RefreshChartView(0);
      return 1;
    case kToggleFundLine:
      // m_fundMenuFlag decides, not the slot's own state: from 1, both become 0, and the next
      // command makes both 1.
      first.m_lineSlots[0].shown = m_fundMenuFlag ? 0 : 1;
      m_fundMenuFlag = m_fundMenuFlag ? 0 : 1;
      RefreshChartView(0);
      return 1;
    default:
      break;
  }
  if (id == 0) {
    // The same condition under which GetRightMenu offers id 0; otherwise the id is taken and
    // nothing changes.
    if (m_fundSlot != 0 || m_fundPane < 0 || m_fundPane >= strategy::kPanes) return 1;
    tagLineSlot& slot = m_panes[m_fundPane].m_lineSlots[0];
    slot.shown = slot.shown ? 0 : 1;
    RefreshChartView(0);
    return 1;
  }
  if (id <= static_cast<UINT>(m_propCount)) {
    const int v = static_cast<int>(id) - 1;
    if (m_lineSlot[v] < 0) return 1;  // a property that draws nowhere has no line to toggle
    tagLineSlot& slot = m_panes[m_props[v].pane].m_lineSlots[m_lineSlot[v]];
    slot.shown = slot.shown ? 0 : 1;
    RefreshChartView(0);
    return 1;
  }
  // Ids in the second run of m_propCount count as handled without effect: with 3 properties, 4 to
  // 6 return 1 and 7 returns 0.
  return id <= static_cast<UINT>(2 * m_propCount) ? 1 : 0;
}

int vexoStrategyChart::OnOverlayCustom(tagStockBaseIndex* instrument) {
  if (!instrument || !_commonData) return 0;
  // The code field may be full with no terminator; the zeroed extra byte ends it.
  char code[sizeof instrument->code + 1] = {};
  std::memcpy(code, instrument->code, sizeof instrument->code);
  char key[20];
  // The market is the low byte of the key, the same "<market>_<code>" form the feed uses for its
  // nodes.
  std::snprintf(key, sizeof key, "%lld_%s", static_cast<long long>(instrument->key & 0xFF), code);
  const auto found = _commonData->m_customCodes.find(key);
  // An unknown definition returns before anything is changed, so the present panes and lines stay.
  if (found == _commonData->m_customCodes.end()) return 0;
  const tagCustomCodeInfo definition = found->second;
  for (int i = 0; i < 10; ++i) {
    m_formulaPane[i] = definition.line_pane[i];
    m_formulaColor[i] = static_cast<int32_t>(definition.line_color[i]);
    m_formulaStyle[i] = definition.line_style[i];
    // The bytes are copied as they are and the last one is forced to zero, so a name filling the
    // field is cut by one byte.
    std::memcpy(m_formulaName[i], definition.formula[i], sizeof m_formulaName[i]);
    m_formulaName[i][sizeof m_formulaName[i] - 1] = 0;
  }
  // Line counts start again from zero, so the new definition replaces the earlier counts instead
  // of adding to them.
  std::fill(std::begin(m_paneLineCount), std::end(m_paneLineCount), 0);
  int32_t nextSlot[strategy::kPanes] = {};
  int highest = -1;
  for (int i = 0; i < 10; ++i) {
    if (m_formulaName[i][0] == 0) continue;
    const int p = m_formulaPane[i];
    if (p < 0 || p >= strategy::kPanes) {
      write_log(u"strategy chart: formula line %d of %S names pane %d; left out", i, key, p);
      continue;
    }
    // Slots are numbered separately in each pane, with the pen 6 above the slot: lines for panes
    // 1, 1 and 2 take slots 0, 1 and 0 with pens 6, 7 and 6. Pane 0 lines are counted but get no
    // slot or pen here.
    if (p != 0 && nextSlot[p] < vexoChartBase::kMaxLines) {
      const int s = nextSlot[p]++;
      m_panes[p].SetLinePen(s + 6, static_cast<COLORREF>(m_formulaColor[i]), 1, PS_SOLID);
      m_panes[p].m_drawTypes[s] = formula_draw_type(m_formulaStyle[i]);
    }
    ++m_paneLineCount[p];
    highest = std::max(highest, p);
  }
  // The highest pane named sets the count, so lines in panes 0 and 2 show three panes, the middle
  // one empty. With no usable line the count stays.
  if (highest >= 0) m_paneCount = highest + 1;
  for (int p = 0; p < strategy::kPanes; ++p) {
    if (m_panes[p].GetSafeHwnd()) m_panes[p].ShowWindow(p < m_paneCount ? SW_SHOW : SW_HIDE);
  }
  // The layout table has one row per pane count, starting with one pane at index 0.
  std::copy(std::begin(strategy::kPaneLayout[m_paneCount - 1]), std::end(strategy::kPaneLayout[m_paneCount - 1]),
            m_paneLayout);
  // Follows the layout copy and comes before the zoom calls, which read each pane's width.
  OnSize(m_width, m_height);
  for (int p = 1; p < m_paneCount; ++p) {
    m_panes[p].SetZoomLevel(m_panes[p].m_width, m_zoomLevel);
    // Pane 0 keeps its data; the panes below it start empty for the new formula lines.
    m_panes[p].ClearData();
  }
  return 1;
}
