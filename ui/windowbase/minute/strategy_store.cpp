// vexoStrategyChart: the strategy stores (paged row lists in block files), the signal point file
// of the signal pane, and the operations by which the embedder feeds rows and signals.
#include <algorithm>
#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/folder_utils.h"
#include "platform/files/files.h"
#include "platform/kernel/kernel.h"
#include "platform/text/text.h"
#include "shared/messages.h"
#include "ui/windowbase/minute/strategy_chart.h"

// An empty result means there is no folder to read from; ReadHisStrategyFile then clears the
// signal points instead of loading them.
std::u16string vexoStrategyChart::signal_file() const {
  if (!m_store || !m_store->folder[0]) return {};
  WCHAR name[300];
  vexo::swprintf(name, 300, u"%s\\signalPoint.dat", m_store->folder);
  return name;
}

// Only logs; the rows themselves are loaded by the store. The size limit is one full block, 2000
// rows of 181 bytes or 362000 bytes.
void vexoStrategyChart::log_unusable_pages(const WCHAR* folder) {
  for (int k = 0; folder[0]; ++k) {
    WCHAR name[300];
    vexo::swprintf(name, 300, u"%s\\%d.cache", folder, k);
    const auto bytes = vexo::read_file_bytes(name, size_t{sizeof(tagStrategyInfo)} * strategy::kMaxBars);
    if (!bytes) {
      if (vexoFileExist(name)) {
        write_log(u"strategy block %s is unreadable or holds more than %d rows; it and later blocks are not read",
                  name, strategy::kMaxBars);
      }
      return;
    }
    if (bytes->size() % sizeof(tagStrategyInfo) != 0) {
      write_log(u"strategy block %s ends in a partial row of %d bytes; it and later blocks are not read", name,
                static_cast<int>(bytes->size() % sizeof(tagStrategyInfo)));
      return;
    }
    // A block with fewer than 2000 rows is the last one, so the search for further blocks ends
    // here.
    if (bytes->size() < sizeof(tagStrategyInfo) * strategy::kMaxBars) return;
  }
}

// m_managerPath is the folder the statistics read, while the rows loaded here come from the folder
// of m_store. `initialMoney` counts only when the chart is not yet initialised; later calls ignore
// it until ResetAllData clears the flag.
void vexoStrategyChart::SetStrategyManagerPath(LPCWSTR folder, double initialMoney) {
  std::memset(m_managerPath, 0, sizeof m_managerPath);
  // lstrcpynW counts the terminator in its limit, so a longer folder is cut to kMaxFolderChars
  // characters.
  if (folder) lstrcpynW(m_managerPath, folder, kMaxFolderChars + 1);
  if (!m_initialised) InitData(initialMoney);
  if (m_initialised) ReadHisStrategyFile();
}

void vexoStrategyChart::InitData(double initialMoney) {
  // Must come first: it zeroes m_initialMoney and m_initialised, which are set below.
  ResetAllData();
  std::fill(std::begin(m_moneyStats), std::end(m_moneyStats), 0.0);
  m_initialMoney = initialMoney;
  m_initialised = 1;
  if (m_hWnd) PostMessageW(m_hWnd, WM_VEXO_STRATEGY_REFRESH, 0, 0);
}

// Resets the view and the panes' data but leaves the stores and their rows alone. It also marks
// the chart as not initialised, so the next SetStrategyManagerPath runs InitData again.
int vexoStrategyChart::ResetAllData() {
  m_fundMenuFlag = 1;
  m_prevShownCount = 0;
  m_firstShown = m_prevFirstShown = m_crossOffset = m_prevCrossOffset = -1;
  m_zoomLevel = 15;
  for (int i = 0; i < m_paneCount; ++i) m_panes[i].SetZoomLevel(m_panes[i].m_width, m_zoomLevel);
  // Pane 0 decides the visible count for the whole chart.
  m_visibleCount = ClampVisibleCount(m_panes[0].SetZoomLevel(m_panes[0].m_width, m_zoomLevel));
  m_initialised = 0;
  m_initialMoney = 0.0;
  m_replayPos = 0;
  for (int i = 0; i < m_paneCount; ++i) {
    m_panes[i].ClearData();
    m_cursorPoints[i] = POINT{0, 0};
  }
  return 0;
}

// For an index already known `folder` is ignored and the existing store becomes current; otherwise
// AddStrategyByIndex creates the store and makes it current.
void vexoStrategyChart::SetStrategyByIndex(LPCWSTR folder, int index) {
  const auto found = m_stores.find(index);
  if (found == m_stores.end()) {
    AddStrategyByIndex(folder, index);
  } else {
    m_store = found->second;
  }
  m_strategyIndex = index;
}

// The map owns the stores through raw pointers, so a store that is replaced must be deleted here.
// The new store becomes the current one in either case.
void vexoStrategyChart::AddStrategyByIndex(LPCWSTR folder, int index) {
  auto* store = new StrategyStore;
  if (!store->SetFileName(folder)) write_log(u"strategy store %d has no usable folder; its rows stay in memory", index);
  const auto found = m_stores.find(index);
  if (found != m_stores.end()) {
    // The replaced store keeps what it had on disk.
    save_store(found->second, found->second == m_store);
    delete found->second;
    found->second = store;
  } else {
    m_stores.emplace(index, store);
  }
  // Also needed after a replacement: m_store may still point to the store just deleted.
  m_store = store;
}

// Saving goes through m_store, so the store of `index` becomes the current one and stays so
// afterwards.
void vexoStrategyChart::SaveStrategyByIndex(int index) {
  const auto found = m_stores.find(index);
  if (found == m_stores.end()) return;
  m_store = found->second;
  SaveHisStrategyFile();
}

// Signal points live in the pane rather than in the store, so callers pass `withSignals` as true
// only for the current store. A failed block write is logged and does not keep the signals from
// being saved.
void vexoStrategyChart::save_store(StrategyStore* store, bool withSignals) {
  if (!store) return;
  if (!store->SaveHisStrategyFile()) write_log(u"strategy store %s: a block could not be written", store->folder);
  if (!withSignals || m_signalPane < 0 || m_signalPane >= m_paneCount || !store->folder[0]) return;
  WCHAR name[300];
  vexo::swprintf(name, 300, u"%s\\signalPoint.dat", store->folder);
  vexoChartBase& pane = m_panes[m_signalPane];
  vexo::CriticalSectionLock hold(pane.m_lock);
  pane.m_signalPoints.SaveToFile(name);
}

int vexoStrategyChart::SaveHisStrategyFile() {
  save_store(m_store, true);
  return 1;
}

// The return value is 1 on every path; problems show only in the log.
int vexoStrategyChart::ReadHisStrategyFile() {
  if (!m_store) return 1;
  log_unusable_pages(m_store->folder);
  m_store->ReadHisStrategyFile();
  if (!signal_pane_valid()) return 1;
  const std::u16string name = signal_file();
  vexoChartBase& pane = m_panes[m_signalPane];
  // Held over the whole load, because LoadFromFile empties the list before refilling it and other
  // holders of this lock must not see it half filled.
  vexo::CriticalSectionLock hold(pane.m_lock);
  if (name.empty()) {
    // Without this the pane would keep the points of the store shown before.
    pane.m_signalPoints.Clear();
  } else {
    pane.m_signalPoints.LoadFromFile(name.c_str());
  }
  return 1;
}

void vexoStrategyChart::ResetShowStrategyData() {
  if (m_store) m_store->Reset();
}

// Each store is saved before it is deleted, and m_store is reset only after the loop because the
// comparison there picks the store that gets the signals.
void vexoStrategyChart::ClearShowStrategyData() {
  for (auto& [index, store] : m_stores) {
    save_store(store, store == m_store);
    delete store;
  }
  m_stores.clear();
  m_strategyIndex = -1;
  m_store = nullptr;
}

// Appends one row and hangs `count` signals on it, all with the same price. Returns the number of
// rows, or 0 without a store. Each of the three arrays may be null; if not, it needs `count`
// entries.
long vexoStrategyChart::UpdateChart(tagStrategyInfo& row, char names[][10], int* placements, int* icons, int count) {
  if (!m_store) return 0;
  if (!m_store->AddObject(row)) write_log(u"strategy row %d %d could not be stored", row.date, row.time);
  const long rows = m_store->Length();
  if (!signal_pane_valid()) return rows;
  // An index outside 0 to 14 selects the fund as the price.
  const double price = m_signalValueIndex >= 0 && m_signalValueIndex < strategy::kMaxValues
                           ? row.values[m_signalValueIndex]
                           : row.fund;
  for (int i = 0; i < count; ++i) {
    tagSignalPoint point;
    std::memset(&point, 0, sizeof point);
    if (names) {
      const void* end = std::memchr(names[i], 0, sizeof point.name);
      // A name that fills its field without a zero loses its last byte; the memset above has
      // already put the terminator there.
      const size_t length = end ? static_cast<size_t>(static_cast<const char*>(end) - names[i]) : sizeof point.name - 1;
      std::memcpy(point.name, names[i], std::min(length, sizeof point.name - 1));
    }
    point.icon = icons ? icons[i] : -1;
    point.placement = placements ? placements[i] : 0;
    // Bars count from 0, so the first row's signals get bar 0.
    point.barIndex = static_cast<int32_t>(rows - 1);
    point.shown = 1;
    point.price = price;
    m_panes[m_signalPane].AddSignalPoint(&point);
  }
  return rows;
}

// Without a store or rows `row` stays untouched, so the caller should set it beforehand.
void vexoStrategyChart::GetLastStrategyInfo(tagStrategyInfo& row) {
  if (!m_store) return;
  const LONG n = m_store->Length();
  if (n > 0) row = m_store->at(n - 1);
}
