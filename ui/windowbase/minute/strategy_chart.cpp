// vexoStrategyChart: construction, panes and layout, the value properties and the module's
// messages.
#include "ui/windowbase/minute/strategy_chart.h"

#include <algorithm>
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace {

constexpr UINT kStrategyCycleMs = 10;
constexpr UINT_PTR kDragTimerId = 1;

// Pane draw type of a line style 0 .. 2.
int32_t line_draw_type(int32_t style) { return style == 1 ? 1 : style == 2 ? 8 : 0; }

}  // namespace

vexoStrategyChart::vexoStrategyChart() {
  m_queryInterval = 1;
  m_lastQueryTick = -7200;
  m_cursorPen = CreatePen(PS_DOT, 1, uwpEnv.color(0));
  // -1 stands for "no line slot"; slots are given out in UpdateStrategyValueProp.
  std::fill(std::begin(m_lineSlot), std::end(m_lineSlot), -1);
  std::copy(std::begin(strategy::kPaneLayout[0]), std::end(strategy::kPaneLayout[0]), m_paneLayout);
}

vexoStrategyChart::~vexoStrategyChart() {
  if (m_cursorPen) DeleteObject(m_cursorPen);
  m_cursorPen = nullptr;
  // The stores are saved while the panes still exist, because saving the current store also writes
  // the signal points held by the signal pane.
  ClearShowStrategyData();
  void* orders = m_orderRecords;
  vexo_memory_release(orders);
  void* candles = m_candles;
  vexo_memory_release(candles);
  m_orderRecords = nullptr;
  m_candles = nullptr;
  for (vexoChartBase& pane : m_panes) {
    // The panes only borrow the two pool buffers released above, so their pointers are dropped
    // before any window is destroyed.
    pane.m_candleValues = nullptr;
    pane.m_zoneRecords = nullptr;
    if (pane.GetSafeHwnd() && IsWindow(pane.GetSafeHwnd())) pane.DestroyWindow();
  }
}

vexoModuleWnd* vexoStrategyChart::Create(LPCWSTR) { return new vexoStrategyChart; }

// Creates all the panes at once, including those beyond m_paneCount, which merely stay hidden. A
// later change of the pane count therefore only shows or hides windows.
void vexoStrategyChart::OnCreate() {
  std::copy(std::begin(strategy::kPaneLayout[m_paneCount - 1]), std::end(strategy::kPaneLayout[m_paneCount - 1]),
            m_paneLayout);
  for (int i = 0; i < strategy::kPanes; ++i) {
    vexoChartBase& pane = m_panes[i];
    const DWORD style = WS_CHILD | (i < m_paneCount ? WS_VISIBLE : 0);
    // The top edge is m_height, which puts the pane just below the module's client area until
    // layout_panes moves it into place.
    pane.CreateEx(0, nullptr, u"", style, 0, m_height, m_width, m_height, m_hWnd,
                  reinterpret_cast<HMENU>(static_cast<uintptr_t>(kPaneIdBase + i)));
    pane.m_ownerWnd = m_hWnd;
    pane.m_captionHeight = 12;
    pane.m_marginLeft = 60;
    pane.m_marginRight = 60;
    pane.m_marginTop = i == 0 ? 14 : 0;
    pane.m_marginBottom = i + 1 == m_paneCount ? 20 : 0;
    pane.m_hGridCount = 0;
    pane.m_toolsEnabled = 1;
    pane.m_slotMode = 1;
    pane.AllocLineValues(2, 256, 0, 0);
  }
  m_feed.hwnd = m_hWnd;
  // The cycle timer stays off until Update starts it again with the chart's own interval.
  KillTimer(m_hWnd, kCycleTimerId);
}

void vexoStrategyChart::layout_panes(LONG width, LONG height) {
  int32_t top = 0;
  for (int i = 0; i < m_paneCount; ++i) {
    vexoChartBase& pane = m_panes[i];
    // Layout entries are cumulative percentages marking each pane's bottom edge, not its height.
    // The axis strip is taken off before scaling and added back after, so an entry of 100 ends
    // exactly at height. With a height of 520 and a strip of 20, an entry of 60 would give 500 *
    // 60 / 100 + 20 = 320.
    const int32_t bottom = (height - strategy::kAxisStrip) * m_paneLayout[i] / 100 + strategy::kAxisStrip;
    const int32_t h = std::max(0, bottom - top);
    if (pane.GetSafeHwnd()) {
      if (!pane.IsWindowVisible()) pane.ShowWindow(SW_SHOW);
      pane.MoveWindow(0, top, width, h, TRUE);
    }
    pane.m_width = width;
    pane.m_height = h;
    pane.m_marginTop = i == 0 ? 14 : 0;
    pane.m_marginBottom = i + 1 == m_paneCount ? 14 : 0;
    // Heights of 200 to 299 get 5 grid lines, smaller panes 3 and taller ones 9.
    pane.m_hGridCount = h < 200 ? 3 : h >= 300 ? 9 : 5;
    top = bottom;
  }
}

void vexoStrategyChart::OnSize(LONG width, LONG height) {
  layout_panes(width, height);
  m_visibleCount = m_panes[0].SetZoomLevel(m_width, m_zoomLevel);
  // Steps the level down until the bars fit kMaxBars, the number of records the candle and order
  // buffers are sized for. The loop also ends at level 0, so the count is still clamped
  // afterwards.
  while (m_visibleCount > strategy::kMaxBars && m_zoomLevel > 0) {
    --m_zoomLevel;
    m_visibleCount = m_panes[0].SetZoomLevel(m_panes[0].m_width, m_zoomLevel);
  }
  m_visibleCount = ClampVisibleCount(m_visibleCount);
  // The level was worked out on pane 0 alone; giving it to every shown pane keeps their bars
  // aligned on the shared time axis.
  for (int i = 0; i < m_paneCount; ++i) m_panes[i].SetZoomLevel(m_width, m_zoomLevel);
  RefreshChartView(0);
}

void vexoStrategyChart::OnEnvReset() {
  for (int i = 0; i < strategy::kPanes; ++i) {
    vexoChartBase& pane = m_panes[i];
    // Pen 6 + s belongs to line slot s, the same offset UpdateStrategyValueProp uses when it sets
    // a line's colour.
    for (int e = 0; e < 11; ++e) pane.SetLinePen(6 + e, strategy::kLineColors[e], 1, PS_SOLID);
    pane.SetLinePen(0, uwpEnv.color(10), 1, PS_SOLID);
    pane.SetLinePen(4, uwpEnv.color(10), 1, PS_SOLID);
    pane.SetLinePen(1, uwpEnv.color(15), 1, PS_SOLID);
    pane.SetLinePen(2, uwpEnv.color(16), 1, PS_SOLID);
    pane.SetLinePen(3, uwpEnv.colorFlat, 1, PS_SOLID);
    // All cursors share the one pen the chart owns, so it must outlive their use and is deleted
    // only in the destructor.
    m_cursors[i].SetPen(m_cursorPen);
  }
  for (int i = 0; i < m_paneCount; ++i) m_panes[i].SetZoomLevel(m_panes[i].m_width, m_zoomLevel);
}

void vexoStrategyChart::OnTimeCycle() {
  if (CanQuery() && m_liveFlag) RefreshChartView(1);
}

void vexoStrategyChart::OnTimer(WPARAM id, LPARAM) {
  if (id == kDragTimerId) RefreshChartView(0);
}

// Allocates once but zeroes the buffer on every call, so a new set of properties does not start
// with old candles. Returns false when the allocation fails, and the caller then leaves the pane's
// pointer alone.
bool vexoStrategyChart::ensure_candles() {
  if (!m_candles) {
    m_candles = reinterpret_cast<double*>(vexo_memory_malloc(strategy::kMaxBars * strategy::kCandleBytes, nullptr));
  }
  if (m_candles) std::memset(m_candles, 0, strategy::kMaxBars * strategy::kCandleBytes);
  return m_candles != nullptr;
}

bool vexoStrategyChart::ensure_orders() {
  if (!m_orderRecords) {
    m_orderRecords =
        reinterpret_cast<tagZoneRecord*>(vexo_memory_malloc(strategy::kMaxBars * strategy::kOrderBytes, nullptr));
  }
  if (m_orderRecords) std::memset(static_cast<void*>(m_orderRecords), 0, strategy::kMaxBars * strategy::kOrderBytes);
  return m_orderRecords != nullptr;
}

// A candle property takes four consecutive values and an order property twelve, though each is a
// single entry in m_props. Plain lines after them must skip the extra 3 or 11. With a candle as
// property 0, property 1 reads values[4]; with an order record as property 0, it reads values[12].
int vexoStrategyChart::value_index(int v) const {
  if (v < 0 || v >= m_propCount) return -1;
  bool candle = false, order = false;
  for (int u = 0; u < v; ++u) {
    // Only drawn properties shift later ones, so m_propDrawn must already be settled for every
    // index below v.
    if (!m_propDrawn[u]) continue;
    candle = candle || m_props[u].style == 3;
    order = order || m_props[u].style == 4;
  }
  const int style = m_props[v].style;
  if (style == 3) return v + 3 < strategy::kMaxValues ? v : -1;
  if (style == 4) return v + 11 < strategy::kMaxValues ? v : -1;
  const int index = v + (candle ? 3 : 0) + (order ? 11 : 0);
  return index < strategy::kMaxValues ? index : -1;
}

// Rebuilds the whole line setup from m_props and the fund settings. The fund is placed first and
// so gets slot 0 of its pane; the values then take the next free slots in property order. The pane
// count follows from the slots used, and the layout is redone last because it depends on that
// count.
void vexoStrategyChart::UpdateStrategyValueProp() {
  std::fill(std::begin(m_lineSlot), std::end(m_lineSlot), -1);
  std::fill(std::begin(m_propDrawn), std::end(m_propDrawn), 0);
  std::fill(std::begin(m_paneLineCount), std::end(m_paneLineCount), 0);
  m_fundSlot = -1;
  m_signalPane = -1;
  m_signalLine = -1;
  if (m_fundPane >= 0 && m_fundPane < strategy::kPanes) {
    vexoChartBase& pane = m_panes[m_fundPane];
    pane.m_drawTypes[0] = line_draw_type(m_fundStyle);
    pane.SetLinePen(6, m_fundColor, 1, PS_SOLID);
    m_fundSlot = 0;
    m_paneLineCount[m_fundPane] = 1;
    if (m_signalValueIndex == -1) {
      m_signalPane = m_fundPane;
      m_signalLine = m_fundSlot;
      pane.m_lineSlots[0].shown = m_fundVisible;
    }
  }
  m_tooltipPane = -1;
  for (int v = 0; v < m_propCount; ++v) {
    // Taken by reference because a default colour is written back into the property below.
    tagStrategyValueProp& prop = m_props[v];
    const int p = prop.pane;
    if (p < 0 || p >= strategy::kPanes || prop.style < 0 || prop.style > 4) {
      write_log(u"strategy chart: value %d (pane %d, style %d) is not drawn", v, p, prop.style);
      continue;
    }
    m_propDrawn[v] = 1;  // groups met so far decide the shift
    if (value_index(v) < 0 || m_paneLineCount[p] >= vexoChartBase::kMaxLines) {
      m_propDrawn[v] = 0;
      write_log(u"strategy chart: value %d reaches past the row's values or its pane's lines; not drawn", v);
      continue;
    }
    vexoChartBase& pane = m_panes[p];
    // Slots count up per pane: the first value in the fund's pane gets slot 1, in another pane
    // slot 0.
    const int s = m_paneLineCount[p]++;
    // Colour 0 means "not set", so a caller cannot ask for pure black.
    if (prop.colour == 0) prop.colour = strategy::line_color(v + 1);
    pane.SetLinePen(s + 6, prop.colour, 1, PS_SOLID);
    pane.m_lineSlots[s].shown = prop.visible;
    switch (prop.style) {
      case 3:
        pane.m_drawTypes[s] = 19;
        // Every candle pane points at the same buffer, which the chart keeps owning.
        if (ensure_candles()) pane.m_candleValues = m_candles;
        if (!pane.m_barToolTip.GetSafeHwnd()) pane.CreateBarToolTipCtrl();
        // With candles in several panes, the last one in property order gets the tooltip.
        m_tooltipPane = p;
        break;
      case 4:
        pane.m_drawTypes[s] = 24;
        if (ensure_orders()) pane.m_zoneRecords = m_orderRecords;
        break;
      default:
        pane.m_drawTypes[s] = line_draw_type(prop.style);
    }
    m_lineSlot[v] = s;
    // Reached only by drawn values, so a signal value that was rejected above leaves m_signalPane
    // at -1.
    if (v == m_signalValueIndex) {
      m_signalPane = p;
      m_signalLine = s;
    }
  }
  int highest = -1;
  for (int p = 0; p < strategy::kPanes; ++p) {
    if (m_paneLineCount[p] > 0) highest = p;
  }
  // The count reaches up to the highest pane in use, so empty panes below it are shown as well:
  // lines in panes 0 and 3 give four panes. It is at least 1 because m_paneCount - 1 indexes
  // kPaneLayout.
  m_paneCount = highest + 1 < 1 ? 1 : highest + 1;
  // A negative m_maxPaneIndex sets no limit; an index of 1 would cut those four panes to two.
  if (m_maxPaneIndex >= 0) m_paneCount = std::min(m_paneCount, std::min(m_maxPaneIndex + 1, strategy::kPanes));
  for (int p = 0; p < strategy::kPanes; ++p) {
    if (m_panes[p].GetSafeHwnd()) m_panes[p].ShowWindow(p < m_paneCount ? SW_SHOW : SW_HIDE);
  }
  std::copy(std::begin(strategy::kPaneLayout[m_paneCount - 1]), std::end(strategy::kPaneLayout[m_paneCount - 1]),
            m_paneLayout);
  OnSize(m_width, m_height);
  for (int p = 0; p < m_paneCount; ++p) {
    m_panes[p].SetZoomLevel(m_panes[p].m_width, m_zoomLevel);
    m_panes[p].ClearData();
  }
}

void vexoStrategyChart::SetStrategyValueProp(const tagStrategyValueProp* props, unsigned count,
                                             int signalValueIndex, int maxPaneIndex) {
  std::memset(m_props, 0, sizeof m_props);
  m_propCount = props ? static_cast<int32_t>(std::min<unsigned>(count, strategy::kMaxValues)) : 0;
  if (m_propCount > 0) std::memcpy(m_props, props, sizeof(tagStrategyValueProp) * static_cast<size_t>(m_propCount));
  // The names come from the caller and may fill their field, so each is terminated here.
  for (tagStrategyValueProp& prop : m_props) prop.name[sizeof prop.name - 1] = 0;
  if (signalValueIndex < -1 || signalValueIndex >= strategy::kMaxValues) {
    write_log(u"strategy chart: signal value index %d is no value; signals sit on the fund", signalValueIndex);
    signalValueIndex = -1;
  }
  m_signalValueIndex = signalValueIndex;
  m_maxPaneIndex = maxPaneIndex;
  // SendMessageW returns only after the handler has run, so the new lines are in place when this
  // method returns. Without a window the properties are just stored.
  if (m_hWnd) SendMessageW(m_hWnd, WM_VEXO_STRATEGY_VALUE_PROP, 0, 0);
}

void vexoStrategyChart::SetFundLineShowProp(int pane, int style, COLORREF colour, int visible) {
  m_fundPane = pane;
  m_fundStyle = style;
  m_fundColor = colour;
  m_fundVisible = visible;
}

int vexoStrategyChart::SetStdSymbolAndFrequency(const char* symbol, int frequency) {
  std::memset(m_stdSymbol, 0, sizeof m_stdSymbol);
  // One byte less than the zeroed buffer is copied, so the symbol stays terminated when it is cut.
  if (symbol) std::strncpy(m_stdSymbol, symbol, sizeof m_stdSymbol - 1);
  m_frequency = frequency;
  return 1;
}

int vexoStrategyChart::Update() {
  std::memset(m_feed.name, 0, sizeof m_feed.name);
  // Leaves room for the terminator that the memset has already put in place.
  const size_t chars = std::min<size_t>(m_strategyName.size(), StrategyDataFeed::kStrategyNameChars - 1);
  std::copy_n(m_strategyName.data(), chars, m_feed.name);
  if (m_hWnd) SetTimer(m_hWnd, kCycleTimerId, kStrategyCycleMs, nullptr);
  return 0;
}

// Waits by pumping messages, so handlers of this window can run, and call into the chart, before
// it returns.
void vexoStrategyChart::PreData() {
  if (m_feed.RequestHistory() != 0) return;
  MSG msg;
  while (m_feed.done == 0) {
    PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
    // GetMessageW blocks while the queue is empty, so done is tested again only after a message
    // has been dispatched.
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      // The caller's own loop must still see the quit.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void vexoStrategyChart::RefreshFinally() {
  // Posted rather than sent: the caller goes on before the refresh happens.
  if (m_hWnd) PostMessageW(m_hWnd, WM_VEXO_STRATEGY_REFRESH, 0, 0);
}

void vexoStrategyChart::SetWndVisible(int) { RefreshChartView(1); }

// Leaves the vector untouched and only reports the current store's length.
long vexoStrategyChart::StatisticPillorMoneyInfo(std::vector<pillor_stock_money>&) {
  return m_store ? m_store->Length() : 0;
}

double vexoStrategyChart::GetTotalAvail() const { return m_moneyStats[1] - m_moneyStats[0]; }
double vexoStrategyChart::GetMaxPositionAmount() const { return 0.0; }
double vexoStrategyChart::GetMaxPositionAmountRatio() const { return 0.0; }
double vexoStrategyChart::GetMaxLeverage() const { return 1.0; }
void vexoStrategyChart::UpdatePortfolioData(tagStrategyInfo&, int) {}

// Runs the full GetMaxDrawdown pass on each call, as the result is not kept. A fall from a peak of
// 200 to 150 gives 0.25.
double vexoStrategyChart::GetMaxDrawdownPercent() {
  tagDrawdownInfo info;
  GetMaxDrawdown(info);
  return info.percent;
}
