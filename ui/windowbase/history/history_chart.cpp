// The history chart's object, configuration, pens, pane layout and date search.
#include "ui/windowbase/history/history_chart.h"

#include <algorithm>
#include <cstring>

#include "base/calculation/vexo_calc_formula.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "link/socketcomm/request_queue.h"
#include "platform/text/text.h"
#include "shared/messages.h"
#include "ui/windowbase/modules/ini_functions.h"
#include "ui/windowbase/modules/uwp_env.h"

namespace vexo::history {

// Looks up the settings section for a security type. A type outside 0 to kSectionCount - 1 has
// none, and the callers then keep their default layout, formulas and period.
const char16_t* history_section(int32_t securityType) {
  if (securityType < 0 || securityType >= kSectionCount) return u"";
  return HistorySections[securityType];
}

bool is_minute_period(int32_t value) {
  switch (value) {
    // Listed one by one because a range test would not work: the codes 100 to 104, which
    // InitHistoryChart treats as daily data, lie between 60 and 120.
    case 1: case 3: case 5: case 15: case 30: case 60: case 120: case 180: case 240:
      return true;
    default:
      return false;
  }
}

}  // namespace vexo::history

namespace {

using namespace vexo::history;

// Word `index` of the colour table.
COLORREF env_word(int index) { return reinterpret_cast<const COLORREF*>(&uwpEnv)[index]; }

// Pane pen slots and the colour-table words they take.
struct PenSlot {
  // Pen index handed to SetLinePen.
  int slot;
  // Index into the colour table, read through env_word.
  int word;
};
// Applied to every pane by OnEnvReset. Two slots may share a word, as 0 and 4 do with word 10. The
// overlay slots 56 to 60 are absent because the main pane alone gets them.
constexpr PenSlot kPaneSlots[] = {{0, 10}, {4, 10}, {1, 15}, {2, 16}, {3, 5},   {5, 5},   {6, 32},
                                  {7, 33}, {8, 34}, {9, 35}, {10, 36}, {11, 31}, {31, 11}, {32, 12},
                                  {33, 13}, {34, 14}};

// The block belongs to the memory pool, so it must go back through vexo_memory_release and not
// delete[].
double* new_formula_buffer() {
  return reinterpret_cast<double*>(vexo_memory_malloc(kMinCapacity * static_cast<int32_t>(sizeof(double)), nullptr));
}

}  // namespace

vexoHistoryChart::vexoHistoryChart() : m_requestSender(vexoSocketRequest) {
  m_queryInterval = 150;
  // The trailing parentheses zero the records, so a bar not yet filled reads as zeros and not as
  // leftover memory. These four arrays are owned here and freed with delete[] in the destructor.
  m_daySrc = new tagHistoryData[kDayCapacity]();
  m_dayShow = new tagHistoryData[kDayCapacity]();
  m_minSrc = new tagMinuteDataBase[kMinCapacity]();
  m_minShow = new tagMinuteDataBase[kMinCapacity]();
  for (double*& buffer : m_formulaOut) buffer = new_formula_buffer();
  m_delayStock = new tagStockBaseIndex();
  m_stock = new tagStockBaseIndex();
  m_todayMinutes = reinterpret_cast<tagMinuteDataBase*>(vexo_memory_malloc(kTodayMinutesBytes, nullptr));
  InitializeCriticalSection(&m_showLock);
  InitializeCriticalSection(&m_dataLock);
  InitializeCriticalSection(&m_bridgeLock);
  m_callbackContext = this;
  // Manual-reset events, initially unset, one per pane: once set, an event stays set, so a thread
  // that starts waiting late still sees the stop.
  for (int32_t i = 0; i < kPaneCount; ++i) m_postStopEvents[i] = CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

vexoHistoryChart::~vexoHistoryChart() {
  // Has to come first: the code below closes the stop events, deletes the locks and frees the bar
  // buffers that a running thread could still be using.
  stop_posting_threads();
  if (m_notifyHwnd != nullptr && IsWindow(m_notifyHwnd)) {
    for (const auto& [name, record] : m_indicators) {
      // Sent, not posted: the call returns after the receiver has handled the message, so the
      // pointer into the map's key stays valid for as long as it is needed.
      SendMessageW(m_notifyHwnd, WM_VEXO_INDICATOR_CLOSED, reinterpret_cast<WPARAM>(name.c_str()), 0);
    }
  }
  for (auto& [pane, event] : m_postStopEvents) {
    if (event != nullptr) {
      // Signalled before closing, so that a thread still waiting is released while the handle is
      // valid.
      SetEvent(event);
      CloseHandle(event);
    }
  }
  m_postStopEvents.clear();
  if (m_crossPen != nullptr) DeleteObject(m_crossPen);
  m_crossPen = nullptr;
  // The cursors share the chart's one pen, deleted just above, so each must drop its copy of the
  // handle.
  for (ChartCorssCursor& cursor : m_crossCursor) cursor.SetPen(nullptr);
  DeleteCriticalSection(&m_bridgeLock);
  DeleteCriticalSection(&m_dataLock);
  DeleteCriticalSection(&m_showLock);
  // Pool memory is released through the pool; the new[] arrays that follow use delete[]. Mixing
  // the two would corrupt a heap.
  void* today = m_todayMinutes;
  vexo_memory_release(today);
  m_todayMinutes = nullptr;
  delete[] m_daySrc;
  delete[] m_dayShow;
  delete[] m_minSrc;
  delete[] m_minShow;
  for (double*& buffer : m_formulaOut) {
    void* block = buffer;
    vexo_memory_release(block);
    buffer = nullptr;
  }
  delete m_stock;
  delete m_delayStock;
  // The overlay maps hold raw arrays they do not free themselves. Erasing an entry elsewhere needs
  // the same delete[] first.
  for (auto& [key, bars] : m_overlayDaySrc) delete[] bars;
  for (auto& [key, bars] : m_overlayDayShow) delete[] bars;
  for (auto& [key, bars] : m_overlayMinSrc) delete[] bars;
  for (auto& [key, bars] : m_overlayMinShow) delete[] bars;
  // The pane windows are children of the chart's window and are gone before WM_NCDESTROY deletes
  // the object; the panes and the base part (with its brush and pen) end after this body.
}

void vexoHistoryChart::OnCreate() {}

void vexoHistoryChart::InitChartType(eChartType type) {
  m_chartType = type;
  // The other chart types keep the colours their panes already have. Here background, plot and
  // split lines get one colour, so the plot area does not stand out from its margins.
  if (type != eChartTypeTerminal) return;
  for (vexoChartBase& pane : m_panes) {
    pane.m_bkColor = 0x29292A;
    pane.m_plotColor = 0x29292A;
    pane.m_splitColor = 0x29292A;
  }
}

void vexoHistoryChart::set_pane_formula(int pane, const char16_t* name) {
  // The lookup decides the pane's kind: a null result marks the name as an outside indicator, and
  // CaptionItems then searches m_indicators instead of reading a formula.
  m_paneFormula[pane] = vexoCalc_GetFormula(name);
  // Stored in GBK because outside indicators are looked up by that narrow name. A name that cannot
  // be converted is stored empty.
  const std::string narrow = vexo::u16_to_gbk(name).value_or(std::string());
  tagPaneFormulaName& row = m_paneFormulaName[pane];
  std::memset(row.name, 0, sizeof row.name);
  // Copies at most one byte less than the field, so the zeros written by memset always leave a
  // terminator.
  std::memcpy(row.name, narrow.data(), std::min(narrow.size(), sizeof row.name - 1));
  row.isOutside = m_paneFormula[pane] == nullptr ? 1 : 0;
}

bool vexoHistoryChart::read_pane_positions() {
  int32_t values[kPaneCount] = {};
  for (int32_t i = 0; i < m_paneCount; ++i) {
    WCHAR key[16];
    vexo::swprintf(key, 16, u"position%d", i);
    values[i] = vexoReadInt(m_iniSection, key, 0, __iniUserConfig__);
    // Positions are the panes' bottom edges in percent and must rise strictly: 60, 80, 100 passes,
    // 60, 60, 100 fails. A missing key reads as 0 and fails as well, which sends the caller to the
    // preset layout.
    if (values[i] < 1 || values[i] > 100 || (i > 0 && values[i] <= values[i - 1])) return false;
  }
  // Copied after all positions have passed, so a failed read leaves m_panePercent as it was.
  std::copy(values, values + m_paneCount, m_panePercent);
  return true;
}

// Sets up the chart for the security type already in m_secType: three panes plus an optional
// income pane, the first period and no price adjustment. OnStockChanage later posts commands that
// carry the stored choices.
void vexoHistoryChart::InitHistoryChart(int32_t initMode, int32_t saveFormulas, int32_t singlePane,
                                        int32_t incomePane) {
  m_initMode = initMode;
  m_saveFormulas = saveFormulas;
  m_singlePane = singlePane;
  m_incomePane = incomePane;
  std::u16string_view section = history_section(m_secType);
  std::fill(std::begin(m_iniSection), std::end(m_iniSection), u'\0');
  std::copy(section.begin(), section.end(), m_iniSection);
  m_lineSelectable = 1;
  m_paneCount = 3;
  m_periodIndex = 0;
  m_fuquanMode = 0;
  const int32_t period = PeriodTable[m_periodIndex];
  m_lastPeriodValue = period;
  // Periods that are not minute periods get 1.
  m_minuteMultiple = is_minute_period(period) ? period : 1;
  if (m_incomePane != 0) ++m_paneCount;
  for (int i = 0; i < kPaneCount; ++i) {
    // The income pane is the last visible one: with four panes that is index 3. Panes beyond the
    // count get a formula too, so they are ready if the count grows.
    set_pane_formula(i, m_incomePane != 0 && i + 1 == m_paneCount ? u"INCOME" : DefaultPaneFormulas[i]);
  }
  // A kind without a section keeps the preset layout.
  if (m_iniSection[0] == 0 || !read_pane_positions()) {
    // The preset rows are ordered by pane count, so three panes use row 2.
    std::copy(PaneLayoutPresets[m_paneCount - 1], PaneLayoutPresets[m_paneCount - 1] + m_paneCount, m_panePercent);
  }
  // Needs the final m_paneCount, which decides the panes that are visible and the one that carries
  // the time axis.
  create_panes();
  const bool daily = period >= 100 && period <= 104;
  m_minuteMode = daily ? 0 : 1;
  for (int i = 0; i < m_paneCount; ++i) {
    m_panes[i].m_dataKind = daily ? vexoChartBase::kDailyData : vexoChartBase::kMinuteData;
    m_panes[i].m_period = period;
  }
}

void vexoHistoryChart::create_panes() {
  for (int i = 0; i < kPaneCount; ++i) {
    vexoChartBase& pane = m_panes[i];
    // Windows are created for the full kPaneCount, the surplus ones hidden, so a later change of
    // pane count need not create any.
    const DWORD style = WS_CHILD | (i < m_paneCount ? WS_VISIBLE : 0);
    // An existing window is kept, so calling this again just resets the pane's settings.
    if (pane.GetSafeHwnd() == nullptr) {
      pane.CreateEx(0, nullptr, u"", style, 1, 25, std::max(m_width - 2, 0), std::max(m_height - 52, 0), m_hWnd,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(kPaneIdBase + i)));
    }
    pane.m_ownerWnd = m_hWnd;
    pane.m_captionHeight = 16;
    pane.m_slotMode = 1;
    pane.m_hGridCount = 0;
    pane.m_marginLeft = 2;
    pane.m_marginRight = 60;
    // The first pane leaves 30 pixels for the header row, and the last visible pane leaves 16
    // below for the dates.
    pane.m_marginTop = i == 0 ? 30 : 0;
    pane.m_marginBottom = i + 1 == m_paneCount ? 16 : 0;
    pane.m_splitCount = 0;
    pane.AllocLineValues(6, 256, 0, 0);
  }
  m_panes[0].m_paneKind = vexoChartBase::kCandlePane;
  m_panes[0].m_toolsEnabled = 1;
  // The main pane's tip dialog (the sign marks' bubbles) and its two tooltip controls; the second
  // shows the bar under the cursor.
  if (m_panes[0].GetSafeHwnd() != nullptr) {
    m_panes[0].CreateTipDialog();
    if (m_panes[0].m_toolTip.GetSafeHwnd() == nullptr) m_panes[0].CreateToolTipCtrl();
    if (m_panes[0].m_barToolTip.GetSafeHwnd() == nullptr) m_panes[0].CreateBarToolTipCtrl();
  }
}

// Reloads the chart's settings after the security type may have changed. Formulas are set at once;
// pane count, price adjustment and period go out as posted commands, handled after this method
// returns and in the order posted.
void vexoHistoryChart::OnStockChanage() {
  const char16_t* section = history_section(m_secType);
  std::fill(std::begin(m_iniSection), std::end(m_iniSection), u'\0');
  std::copy(section, section + std::char_traits<char16_t>::length(section), m_iniSection);
  // Without a section nothing is read: the defaults stand.
  const bool stored = m_iniSection[0] != 0;
  const int32_t count =
      m_singlePane != 0 ? 1 : (stored ? vexoReadInt(m_iniSection, u"numchart", 3, 1, 6, __iniUserConfig__) : 3);
  const int32_t period = stored ? vexoReadInt(m_iniSection, u"period", 0, 0, 20, __iniUserConfig__) : 0;
  const int32_t fuquan = stored ? vexoReadInt(m_iniSection, u"fuquan", 1, 0, 2, __iniUserConfig__) : 1;
  for (int i = 0; i < kPaneCount; ++i) {
    // Uses the count just read, not m_paneCount, which may still hold the old number until the
    // posted command is handled.
    if (m_incomePane != 0 && i + 1 == count) {
      set_pane_formula(i, u"INCOME");
      continue;
    }
    WCHAR key[16];
    vexo::swprintf(key, 16, u"formula%d", i);
    WCHAR name[33] = {};
    if (stored) {
      vexoReadString(m_iniSection, key, DefaultPaneFormulas[i], name, 33, __iniUserConfig__);
    } else {
      // Copies the characters without a terminator; the zero-filled array supplies it.
      std::char_traits<char16_t>::copy(name, DefaultPaneFormulas[i],
                                       std::char_traits<char16_t>::length(DefaultPaneFormulas[i]));
    }
    // An empty stored name for the main pane becomes three blanks; the 4 includes the terminator.
    if (i == 0 && name[0] == 0) std::char_traits<char16_t>::copy(name, u"   ", 4);
    set_pane_formula(i, name);
  }
  // The choice is encoded in the command number: three panes post 0xFF0703, adjustment 1 posts
  // 0xFF0802 and period index 0 posts 0xFF0001.
  PostMessageW(m_hWnd, WM_COMMAND, 0xFF0700 + count, 0);
  PostMessageW(m_hWnd, WM_COMMAND, 0xFF0801 + fuquan, 0);
  // The stored index may be read up to 20, so one beyond the period table posts no command and
  // leaves the period unchanged.
  if (period >= 0 && period < kPeriodRows) PostMessageW(m_hWnd, WM_COMMAND, 0xFF0001 + period, 0);
}

void vexoHistoryChart::OnEnvReset() {
  if (m_crossPen != nullptr) DeleteObject(m_crossPen);
  m_crossPen = CreatePen(PS_SOLID, 1, env_word(0));
  for (int i = 0; i < kPaneCount; ++i) {
    for (const PenSlot& p : kPaneSlots) m_panes[i].SetLinePen(p.slot, env_word(p.word), 1, PS_SOLID);
    // The pen was just replaced, so every cursor must get the new handle; the old one is already
    // deleted.
    m_crossCursor[i].SetPen(m_crossPen);
  }
  // Five overlay pens from consecutive words: slot 56 gives 17 + 20 % 25 = 37 and slot 60 gives
  // 41. CaptionItems reads these slots for the overlay names.
  for (int slot = 56; slot <= 60; ++slot) m_panes[0].SetLinePen(slot, env_word(17 + (slot - 36) % 25), 1, PS_SOLID);
}

void vexoHistoryChart::OnSize(LONG width, LONG height) {
  // Starts at 1 because the main pane stays visible even when another pane is maximized.
  for (int i = 1; i < m_paneCount; ++i) {
    vexoChartBase& pane = m_panes[i];
    if (pane.GetSafeHwnd() == nullptr) continue;
    if (m_maximizedPane == -1) {
      if (!pane.IsWindowVisible()) pane.ShowWindow(SW_SHOW);
    } else if (i != m_maximizedPane && pane.IsWindowVisible()) {
      pane.ShowWindow(SW_HIDE);
    }
  }
  int32_t top = 0;
  int32_t paneZeroBottom = 0;
  for (int i = 0; i < m_paneCount; ++i) {
    vexoChartBase& pane = m_panes[i];
    pane.m_marginTop = 0;
    pane.m_marginBottom = 0;
    const bool last = i + 1 == m_paneCount;
    if (i == m_maximizedPane) {
      // A maximized lower pane takes the space from the main pane's bottom edge to the end of the
      // window. The loop has already placed the main pane by then, which is how paneZeroBottom is
      // known.
      const int32_t y = i == 0 ? 0 : paneZeroBottom;
      if (pane.GetSafeHwnd() != nullptr) pane.MoveWindow(0, y, width, height - y);
      if (i == 0) pane.m_marginTop = 30;
      if (last) pane.m_marginBottom = 16;
      break;
    }
    // With 600 pixels below the strip, 60 percent puts the bottom edge at 360 + kTopStrip. The
    // next pane starts at this same edge, so rounding leaves no gap between panes.
    const int32_t bottom = (height - kTopStrip) * m_panePercent[i] / 100 + kTopStrip;
    if (pane.GetSafeHwnd() != nullptr) pane.MoveWindow(0, top, width, bottom - top, TRUE);
    top = bottom;
    if (i == 0) {
      pane.m_marginTop = 30;
      paneZeroBottom = bottom;
    }
    if (last) pane.m_marginBottom = 16;
    // Fewer price labels on low panes: a height of 199 gets 3, 250 gets 5 and 300 gets 9, with one
    // grid line fewer than labels.
    const int32_t labels = pane.m_height < 200 ? 3 : (pane.m_height < 300 ? 5 : 9);
    pane.m_priceLabelCount = labels;
    pane.m_hGridCount = labels - 1;
  }
  // Each pane gets the same width and zoom so that bars line up vertically; m_barsFit keeps the
  // result of the last one.
  for (int i = 0; i < m_paneCount; ++i) m_barsFit = m_panes[i].SetZoomLevel(width, m_zoomLevel);
  if (m_initMode != -1) ResetData(0, 1);
}

void vexoHistoryChart::OnShowWindow(int shown) {
  if (shown != 0) {
    if (m_reloadOnShow != 0) {
      // The message carries the chart's own m_stock pointer, so that object must still exist when
      // the message is handled.
      PostMessageW(m_hWnd, WM_VEXO_SHOW_INSTRUMENT, reinterpret_cast<WPARAM>(m_stock), 2);
    }
    return;
  }
  m_panes[0].m_showSelectRect = 0;
}

// Finds a bar by date with a binary search, so the records must be in ascending date order. The
// minute flag tells which record type the untyped pointer holds and must match the array passed.
// Empty input also returns 0, so a caller has to check the count before using the index.
int32_t vexoHistoryChart::GetIndexFromDate_min(int32_t count, int32_t date, const void* records,
                                               int32_t atOrBefore, int32_t minute) const {
  if (count <= 0 || records == nullptr) return 0;
  const auto* daily = static_cast<const tagHistoryData*>(records);
  const auto* minutes = static_cast<const tagMinuteDataBase*>(records);
  auto date_at = [&](int32_t i) -> uint32_t {
    return minute != 0 ? static_cast<uint32_t>(minutes[i].trade_date) : daily[i].date;
  };
  const uint32_t wanted = static_cast<uint32_t>(date);
  // Dates beyond either end return the nearest end, whatever atOrBefore says.
  if (wanted > date_at(count - 1)) return count - 1;
  if (wanted < date_at(0)) return 0;
  int32_t low = 0;
  int32_t high = count - 1;
  int32_t found = -1;
  // With bars on the 1st, 4th and 6th and the 5th wanted, mid goes 1, then 2, and the loop ends
  // with low = 2 and high = 1. atOrBefore then picks the 4th, otherwise the 6th.
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const uint32_t d = date_at(mid);
    if (d == wanted) {
      found = mid;
      break;
    }
    if (d < wanted) {
      low = mid + 1;
    } else {
      high = mid - 1;
    }
  }
  // Without a hit, high is the last bar before the date and low the first after it.
  if (found < 0) found = atOrBefore != 0 ? high : low;
  found = std::clamp(found, 0, count - 1);
  // Many minute bars share one date and the search stops on an arbitrary one of them, so this
  // walks to the day's last bar for atOrBefore or to its first bar otherwise.
  if (minute != 0 && m_minuteMode == 1 && date_at(found) == wanted) {
    if (atOrBefore != 0) {
      while (found + 1 < count && date_at(found + 1) == wanted) ++found;
    } else {
      while (found > 0 && date_at(found - 1) == wanted) --found;
    }
  }
  return found;
}

std::string vexoHistoryChart::findInMap(const std::string& instrumentKey) const {
  for (const auto& [setKey, entry] : m_overlayIndex) {
    // Splits at the first underscore, because the instrument key contains one itself: "2_1_600000"
    // matches "1_600000". The part in front must therefore hold no underscore.
    const std::size_t underscore = setKey.find('_');
    if (underscore != std::string::npos && setKey.compare(underscore + 1, std::string::npos, instrumentKey) == 0) {
      return setKey;
    }
  }
  return {};
}

std::string vexoHistoryChart::stock_key(const tagStockBaseIndex& instrument) {
  // One byte longer than the field, so a code that fills it completely still ends in a zero.
  // Market 1 with code 600000 gives "1_600000".
  char code[sizeof instrument.code + 1] = {};
  std::memcpy(code, instrument.code, sizeof instrument.code);
  return std::to_string(instrument.market()) + "_" + code;
}
