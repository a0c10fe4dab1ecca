// vexoMinuteChart: construction, destruction, the panes at creation, the x axis and the layout.
#include "ui/windowbase/minute/minute_chart.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "platform/user/user.h"
#include "platform/window/window.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/uwp_env.h"

using namespace vexo::minute;

// Slots on one day's axis, indexed by market number. For markets 0 and 1 the count includes the
// auction slots, which axis_slots takes off when several days are shown.
const int32_t _marketMinutesPerDay[kMarkets] = {253, 253, 272, 228, 228, 228, 559, 603, 1321,
                                                1440, 257, 272, 228, 257, 1440, 1440, 1321};

// Slot indexes of the vertical grid lines within one day, ascending, one row per market. Unused
// entries are 0 and end the row for fill_grid, so slot 0 cannot be listed as a line.
const int32_t _minuteGridSlots[kGridMarkets][kGridSlots] = {
    {11, 41, 71, 101, 132, 162, 192, 222},
    {11, 41, 71, 101, 132, 162, 192, 222},
    {15, 45, 75, 105, 136, 166, 196, 226, 256},
    {30, 60, 75, 106, 137, 167, 197},
    {30, 60, 75, 106, 137, 167, 197},
    {30, 60, 75, 106, 137, 167, 197},
    {60, 120, 180, 240, 300, 331, 407, 468, 528},
    {60, 120, 180, 240, 300, 331, 421, 482, 542},
    {120, 240, 360, 480, 600, 720, 840, 960, 1080, 1200},
};

namespace {

constexpr COLORREF kCrossColor = 0xC1C1C1;
constexpr COLORREF kFlatBackground = 0x29292A;

bool auction_market(int32_t market) { return market == 0 || market == 1; }

}  // namespace

// The panes are only objects here; their windows are made in OnCreate. The decode buffer comes
// from the memory pool, so it must go back there and not to delete.
vexoMinuteChart::vexoMinuteChart() {
  m_queryInterval = 100;
  m_pStock = new tagStockBaseIndex{};
  m_pDecodeBuf = reinterpret_cast<tagMinuteDataBase*>(
      vexo_memory_malloc(kDaySlots * static_cast<int32_t>(sizeof(tagMinuteDataBase)), nullptr));
  m_pPricePane = new vexoChartBase;
  m_pVolumePane = new vexoChartBase;
}

vexoMinuteChart::~vexoMinuteChart() {
  // This must come first: it still uses the price pane, which is deleted below.
  OnLeaveCurrentWnd();
  for (vexoChartBase* pane : {m_pPricePane, m_pVolumePane}) {
    if (pane->m_hWnd && IsWindow(pane->m_hWnd)) pane->DestroyWindow();
    delete pane;
  }
  delete m_pStock;
  void* decode = m_pDecodeBuf;
  vexo_memory_release(decode);
  // Whatever is still stored under keys neither shown nor overlaid goes back to the pool too.
  for (auto& [key, days] : m_mapDayData) {
    for (auto& [date, bars] : days) {
      void* block = bars;
      vexo_memory_release(block);
    }
  }
  for (auto& [key, show] : m_mapShowData) {
    void* block = show;
    vexo_memory_release(block);
  }
  m_mapPendingTicks.clear();
  m_mapTodayReady.clear();
  m_vecOverlay.clear();
  drop_serial();
}

// The market is part of the key, so equal codes in two markets stay apart: market 0 with code
// 600000 gives "0_600000".
std::string vexoMinuteChart::KeyOf(const tagStockBaseIndex& stock) {
  char code[16] = {};
  std::memcpy(code, stock.code, sizeof stock.code);
  return std::to_string(stock.market()) + "_" + code;
}

// Returns 0 for a market outside the table. Callers must handle that: OnCreate raises it to 1 and
// OnEnvReset stops without an axis.
int32_t vexoMinuteChart::minutes_per_day() const {
  return m_nMarket >= 0 && m_nMarket < kMarkets ? _marketMinutesPerDay[m_nMarket] : 0;
}

// A single day keeps its auction slots, while several days drop them from each day. Market 2 over
// 5 days gives 272 * 5 = 1360; market 0 gives 5 times 253 less kAuctionSlots.
int32_t vexoMinuteChart::axis_slots() const {
  const int32_t perDay = minutes_per_day();
  if (m_nDays <= 1) return perDay;
  return (auction_market(m_nMarket) ? perDay - kAuctionSlots : perDay) * m_nDays;
}

void vexoMinuteChart::InitChartType(int32_t type) {
  m_nChartType = type;
  if (type != 2) return;
  for (vexoChartBase* pane : {m_pPricePane, m_pVolumePane}) {
    pane->m_bkColor = kFlatBackground;
    pane->m_plotColor = kFlatBackground;
    pane->m_splitColor = kFlatBackground;
  }
}

void vexoMinuteChart::OnCreate() {
  // At least one slot, so that a market without a slot count does not ask for empty line storage.
  const int32_t slots = std::max(1, minutes_per_day());
  const HMENU priceId = reinterpret_cast<HMENU>(static_cast<uintptr_t>(kPriceId));
  const HMENU volumeId = reinterpret_cast<HMENU>(static_cast<uintptr_t>(kVolumeId));
  // These rectangles are provisional, as OnSize places both panes again. At a height of 600 the
  // price pane gets 300 and the volume pane 149, starting at 301.
  m_pPricePane->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, 1, 0, std::max(0, m_nWidth - 3), m_nHeight / 2,
                         m_hWnd, priceId);
  m_pVolumePane->CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, 1, m_nHeight / 2 + 1, std::max(0, m_nWidth - 3),
                          std::max(0, m_nHeight * 3 / 4 - m_nHeight / 2 - 1), m_hWnd, volumeId);
  vexoChartBase& price = *m_pPricePane;
  price.AllocLineValues(3, slots, 0, 0);
  price.m_drawTypes[0] = 20;
  price.m_paneKind = vexoChartBase::kTimePane;
  price.m_dataKind = vexoChartBase::kMinuteData;
  price.m_vGridCount = 7;
  price.m_toolsEnabled = 1;
  price.m_midLineBold = 1;
  vexoChartBase& volume = *m_pVolumePane;
  volume.AllocLineValues(2, slots, 0, 0);
  volume.m_drawTypes[0] = 7;
  volume.m_dataKind = vexoChartBase::kMinuteData;
  volume.m_vGridCount = 7;
  for (vexoChartBase* pane : {m_pPricePane, m_pVolumePane}) {
    pane->m_ownerWnd = m_hWnd;
    pane->m_dataCount = slots;
    pane->m_splitCount = auction_market(m_nMarket) ? kAuctionSlots : 0;
    pane->m_marginLeft = 60;
    pane->m_marginRight = 60;
  }
  price.m_marginTop = 30;
  price.m_marginBottom = 0;
  volume.m_marginTop = 0;

  const COLORREF grid = uwpEnv.color(10);
  for (vexoChartBase* pane : {m_pPricePane, m_pVolumePane}) {
    pane->SetLinePen(0, grid, 1, PS_SOLID);
    pane->SetLinePen(4, grid, 1, PS_SOLID);
  }
  price.SetLinePen(1, uwpEnv.color(3), 1, PS_SOLID);
  price.SetLinePen(2, uwpEnv.color(4), 1, PS_SOLID);
  price.SetLinePen(3, uwpEnv.color(5), 1, PS_SOLID);
  price.SetLinePen(5, uwpEnv.color(5), 1, PS_SOLID);
  for (int slot = 6; slot <= 30; ++slot) price.SetLinePen(slot, uwpEnv.color(slot + 11), 1, PS_SOLID);
  volume.SetLinePen(6, uwpEnv.color(18), 1, PS_SOLID);
  volume.SetLinePen(7, uwpEnv.color(9), 1, PS_SOLID);
  volume.m_upColor = uwpEnv.color(3);
  volume.m_downColor = uwpEnv.color(4);
  volume.SetLinePen(1, uwpEnv.color(3), 1, PS_SOLID);
  volume.SetLinePen(2, uwpEnv.color(4), 1, PS_SOLID);
  volume.LoadSessionAxis(m_nMarket, uwpEnv.color(0));
}

// Rebuilds the axis for the current market and number of days. The slot count comes first because
// line storage, time labels, bar spacing and grid all depend on it; the posted WM_SIZE then lays
// the panes out again.
void vexoMinuteChart::OnEnvReset() {
  if (m_nChartType == 1) {
    m_pPricePane->m_fillLine = 1;
    m_pPricePane->m_fillLineIndex = 1;
  }
  HPEN cross = CreatePen(PS_SOLID, 1, kCrossColor);
  // The crosses take m_whitePen, so it has to be replaced before they are given it.
  ReplaceWhitePen(cross);
  m_crossPrice.SetPen(m_whitePen);
  m_crossVolume.SetPen(m_whitePen);
  if (m_nDays < 1) return;

  const int32_t n = axis_slots();
  // Stored even when it is 0, so that a later OnSize finds no axis and leaves the bar spacing
  // alone.
  m_nSlots = n;
  if (n < 1) {
    // A market without a slot count has no axis: nothing is laid out and no bar is drawn.
    write_log(u"minute chart: market %d has no minute slots", m_nMarket);
    return;
  }
  m_pPricePane->AllocLineValues(3, n, 0, 0);
  m_pVolumePane->AllocLineValues(2, n, 0, 0);
  for (vexoChartBase* pane : {m_pPricePane, m_pVolumePane}) {
    pane->m_dataCount = n;
    pane->m_priceDecimals = m_pStock->price_decimals();
  }
  fill_time_axis(n);
  set_bar_geometry(n, 1);
  fill_grid(n);
  if (m_hWnd) PostMessageW(m_hWnd, WM_SIZE, 0, 0);
}

// One day keeps the session labels as loaded. Several days get a date label at each day's first
// slot, followed by the session labels moved into the last day.
void vexoMinuteChart::fill_time_axis(int32_t n) {
  vexoChartBase& volume = *m_pVolumePane;
  volume.LoadSessionAxis(m_nMarket, uwpEnv.color(0));
  if (m_nDays <= 1) return;
  // The leading labels are left out because the date label takes the start of the day. If no more
  // labels than that were loaded, sessions is not positive and both loops over it do nothing.
  const int32_t skip = auction_market(m_nMarket) ? 2 : 1;
  const int32_t sessions = std::min(volume.m_timeLabelCount - skip, 15);
  tagTimeLabel session[15] = {};
  // Copied aside because the same label array is cleared and refilled below.
  for (int32_t k = 0; k < sessions; ++k) session[k] = volume.m_timeLabels[k + skip];
  const int32_t perDay = n / m_nDays;
  std::fill(std::begin(volume.m_timeLabels), std::end(volume.m_timeLabels), tagTimeLabel{});
  int32_t date = m_nFirstDate;
  for (int32_t i = 0; i < m_nDays; ++i) {
    tagTimeLabel& label = volume.m_timeLabels[i];
    label.index = perDay * i;
    label.color = uwpEnv.color(0);
    char text[48];
    std::snprintf(text, sizeof text, "%d/%d/%d", date / 10000, date / 100 % 100, date % 100);
    // The terminating zero is not copied; it is already there because the labels were cleared
    // above.
    for (int c = 0; text[c] != 0; ++c) label.text[c] = static_cast<char16_t>(text[c]);
    int32_t next = date;
    // Without quote data the date does not advance, and each day's label repeats the first date.
    if (_dataQuote) _dataQuote->GetNextTradeDate(m_nMarket, date, next, 1);
    date = next;
  }
  for (int32_t k = 0; k < sessions; ++k) {
    tagTimeLabel label = session[k];
    if (label.index != 0) {
      // Moves a one-day index into the last day. In market 2 over 5 days the shift is 272 * 4 =
      // 1088, so slot 75 becomes 1163. Auction slots come off because a multi-day axis has none.
      label.index += perDay * (m_nDays - 1) - (auction_market(m_nMarket) ? kAuctionSlots : 0);
    }
    volume.m_timeLabels[m_nDays + k] = label;
  }
  // The first label rightly has index 0, so counting starts after it; the next index of 0 marks
  // the end of the list.
  int32_t count = 1;
  while (count < vexoChartBase::kTimeLabelSlots && volume.m_timeLabels[count].index != 0) ++count;
  volume.m_timeLabelCount = count;
}

// Spreads the slots so that the first and last lie at the ends of the usable width. A bar takes
// two thirds of a step, at most one pixel, and spacing the rest. With width 1000, margins of 60,
// extra 2 and 272 slots, the step is 878 / 271 = 3.24: width 1, spacing 2.24.
void vexoMinuteChart::set_bar_geometry(int32_t slots, int32_t extra) {
  if (slots < 2) return;  // no spacing to compute before an axis of two slots exists
  // Both panes use the price pane's size, which keeps their bars on the same x. Its width and
  // margins must therefore be set before this call.
  const vexoChartBase& price = *m_pPricePane;
  const double step = static_cast<double>(price.m_width - price.m_marginLeft - price.m_marginRight - extra) / (slots - 1);
  const double width = std::min(step * 2 / 3, 1.0);
  for (vexoChartBase* pane : {m_pPricePane, m_pVolumePane}) {
    pane->m_barWidth = width;
    pane->m_barSpacing = step - width;
  }
}

void vexoMinuteChart::fill_grid(int32_t n) {
  int32_t grid[kGridSlots] = {};
  int32_t lead = 0;
  int32_t separators = 0;
  const bool hasRow = m_nMarket >= 0 && m_nMarket < kGridMarkets;
  const int32_t* row = hasRow ? _minuteGridSlots[m_nMarket] : nullptr;
  if (m_nDays <= 1) {
    lead = auction_market(m_nMarket) ? kAuctionSlots : 0;
    for (int k = 0; row && k < kGridSlots && row[k] != 0; ++k) grid[k] = row[k];
  } else {
    // The last day's first slot. Market 2 over 5 days gives 1360 / 5 * 4 = 1088, with day
    // separators at 272, 544, 816 and 1088.
    lead = n / m_nDays * (m_nDays - 1);
    separators = m_nDays - 1;
    for (int32_t i = 0; i < separators; ++i) grid[i] = lead / (m_nDays - 1) * (i + 1);
    // In auction markets the row moves back by its first entry, 11, so that this entry falls on
    // the last day's first slot and 41 falls 30 slots later. Other markets shift by lead alone: 15
    // becomes 1103 in the example above.
    const int32_t shift = lead - (auction_market(m_nMarket) && row ? row[0] : 0);
    for (int k = 0; row && separators + k < kGridSlots && row[k] != 0; ++k) grid[separators + k] = row[k] + shift;
  }
  for (vexoChartBase* pane : {m_pPricePane, m_pVolumePane}) {
    // For one day this is the number of auction slots; for several it is all the slots before the
    // last day.
    pane->m_splitCount = lead;
    pane->m_solidGridCount = separators;
    // Markets without a grid row keep the evenly spaced columns.
    pane->m_gridByIndex = hasRow ? 1 : 0;
    std::copy(std::begin(grid), std::end(grid), pane->m_gridIndex);
  }
}

// Takes the size from m_nWidth and m_nHeight, not from its arguments. At a height of 600 the price
// pane gets 400 with 11 grid lines, and the volume pane 200 with 4, since 200 is not above the
// limit.
void vexoMinuteChart::OnSize(LONG, LONG) {
  const int32_t width = m_nWidth;
  const int32_t height = m_nHeight;
  const int32_t margin = width < 300 ? 2 : 60;
  for (vexoChartBase* pane : {m_pPricePane, m_pVolumePane}) {
    pane->m_marginLeft = margin;
    pane->m_marginRight = margin;
  }
  int32_t h = height * 2 / 3;
  // For this type the volume pane keeps only the strip of its bottom margin. In a window lower
  // than that margin the result is negative, hence the clamp below.
  if (m_pStock->security_type() == 11) h = height - m_pVolumePane->m_marginBottom;
  h = std::max(h, 0);
  if (m_pPricePane->m_hWnd) m_pPricePane->MoveWindow(0, 0, width, h, TRUE);
  m_pPricePane->m_width = width;
  m_pPricePane->m_height = h;
  m_pPricePane->m_hGridCount = (h > 200 || h == 0) ? 11 : h > 120 ? 7 : 3;
  // Must follow the new price width and margins, from which the spacing is computed.
  set_bar_geometry(m_nSlots, 2);
  const int32_t rest = height - h;
  if (m_pVolumePane->m_hWnd) m_pVolumePane->MoveWindow(0, h, width, rest, TRUE);
  m_pVolumePane->m_width = width;
  m_pVolumePane->m_height = rest;
  m_pVolumePane->m_hGridCount = (rest > 200 || rest == 0) ? 5 : rest > 120 ? 4 : 3;
}

void vexoMinuteChart::OnShowWindow(int shown) {
  if (shown && m_bReshowOnShow && m_hWnd) {
    // The message carries the chart's own record and not a copy, so its handler must not release
    // it; the destructor deletes it.
    PostMessageW(m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(m_pStock), 2);
  }
}

void vexoMinuteChart::OnTimeCycle() { CanQuery(); }

int32_t vexoMinuteChart::GetDelayMinuteData() { return -1; }

// The destructor runs this too, so it can come a second time after an ordinary leave, and its
// steps must bear repeating.
int32_t vexoMinuteChart::OnLeaveCurrentWnd() {
  writePaintConfig();
  m_pPricePane->CancelDrawing();
  CancelAllSubscribe();
  ReleaseAllMinData();
  m_mapTodayReady.clear();
  return 0;
}

// Drops the stored bars and the today entries together, so that no entry refers to bars already
// released. Unlike leaving the window, it does not cancel subscriptions here.
void vexoMinuteChart::OnUpdateStkIndex() {
  ReleaseAllMinData();
  m_mapTodayReady.clear();
}
