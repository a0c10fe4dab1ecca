// The overlays' part of a rebuild of the shown series: each overlay's shown bars converted from its
// source bars and aligned with the main instrument's shown bars, and its window of bars scaled
// onto the main instrument's price scale for the main pane, with the relative swing it adds to
// the main pane's range.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "ui/windowbase/history/history_axis.h"
#include "ui/windowbase/history/history_chart.h"

using namespace vexo::history;

namespace {

bool all_zero(const void* bytes, std::size_t size) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  return std::all_of(p, p + size, [](uint8_t b) { return b == 0; });
}

// An overlay's instrument key: the part of its set key after the first '_'.
std::string instrument_key_of(const std::string& setKey) {
  const std::size_t underscore = setKey.find('_');
  return underscore == std::string::npos ? std::string() : setKey.substr(underscore + 1);
}

template <class Map>
auto* bars_of(Map& map, const std::string& key) {
  auto it = map.find(key);
  return it == map.end() ? nullptr : it->second;
}

// A price p of the overlay, whose first bar in the window closes at r, on the scale of the main
// instrument, whose first drawn bar closes at c, with one more decimal digit.
int32_t scaled_price(int32_t p, int32_t r, int32_t c) {
  return history_clamp_int32((c + (static_cast<double>(p) - r) / r * c) * 10);
}

template <class Bar>
void scale_prices(const Bar& from, Bar& to, int32_t r, int32_t c) {
  to.open = scaled_price(from.open, r, c);
  to.high = scaled_price(from.high, r, c);
  to.low = scaled_price(from.low, r, c);
  to.close = scaled_price(from.close, r, c);
}

// A pool block of `count` zeroed records, given back when it goes out of scope.
template <class Bar>
class Scratch {
 public:
  explicit Scratch(int32_t count) {
    const int64_t bytes = static_cast<int64_t>(sizeof(Bar)) * std::max(count, 0);
    if (bytes > 0 && bytes <= INT32_MAX) {
      bars_ = reinterpret_cast<Bar*>(vexo_memory_malloc(static_cast<int32_t>(bytes), nullptr));
    }
    if (bars_ != nullptr) std::memset(static_cast<void*>(bars_), 0, static_cast<std::size_t>(bytes));
  }
  ~Scratch() {
    if (bars_ != nullptr) vexo_memory_release(bars_);
  }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;
  Bar* get() const { return bars_; }

 private:
  Bar* bars_ = nullptr;
};

}  // namespace

void vexoHistoryChart::rebuild_overlays() {
  for (auto& [setKey, entry] : m_overlayIndex) {
    const std::string key = instrument_key_of(setKey);
    if (m_minuteMode == 0) {
      tagHistoryData* source = bars_of(m_overlayDaySrc, key);
      tagHistoryData* show = bars_of(m_overlayDayShow, key);
      if (entry.daySrcCount <= 0 || source == nullptr || show == nullptr) continue;
      int32_t n = 0;
      SourceToShowData(&entry.instrument, source, show, entry.daySrcCount, n);
      AlignOverlayShowData(show, n);
      entry.dayShowCount = n;
      continue;
    }
    tagMinuteDataBase* source = bars_of(m_overlayMinSrc, key);
    tagMinuteDataBase* show = bars_of(m_overlayMinShow, key);
    if (entry.minSrcCount <= 0 || source == nullptr || show == nullptr) continue;
    int32_t n = 0;
    SourceToShowData(&entry.instrument, source, show, entry.minSrcCount, n);
    const Scratch<tagMinuteDataBase> scratch(m_minCapacity);
    if (scratch.get() == nullptr) {
      entry.minShowCount = 0;
      continue;
    }
    AlignOverlayShowData_min(m_minShow, show, scratch.get(), n);
    std::memcpy(static_cast<void*>(show), scratch.get(), sizeof(tagMinuteDataBase) * static_cast<std::size_t>(m_minCapacity));
    entry.minShowCount = n;
  }
}

template <class Bar>
bool vexoHistoryChart::scale_overlay(const Bar* bars, int32_t n, const Bar* main, int32_t capacity, Bar* slot,
                                     RangeAccumulator& range) {
  vexoChartBase& pane = m_panes[0];
  int32_t j = m_firstShown;
  int32_t k = 0;
  while (j < n && k < m_visibleCount && all_zero(&bars[j], sizeof(Bar))) {
    ++j;
    ++k;
  }
  if (k >= m_visibleCount) {
    std::memset(static_cast<void*>(slot), 0, sizeof(Bar) * static_cast<std::size_t>(pane.m_capacity));
    return true;
  }
  const int32_t r = j < n ? bars[j].close : 0;
  if (r == 0) return false;
  const int32_t c = main[m_firstShown].close;
  pane.m_baseValue = c / price_power();
  const Scratch<Bar> scratch(capacity);
  if (scratch.get() == nullptr) return true;
  double oh = 0.0;
  double ol = 1e12;
  for (; j < n && k < m_visibleCount; ++j, ++k) {
    if (!all_zero(&bars[j], sizeof(Bar))) {
      oh = std::max(oh, static_cast<double>(bars[j].high));
      ol = std::min(ol, static_cast<double>(bars[j].low));
    }
    scale_prices(bars[j], scratch.get()[j], r, c);
    if constexpr (std::is_same_v<Bar, tagHistoryData>) scratch.get()[j].date = bars[j].date;
  }
  range.ovUp = std::max(range.ovUp, (oh - r) / r);
  range.ovDn = std::min(range.ovDn, (ol - r) / r);
  std::memcpy(static_cast<void*>(slot), scratch.get() + m_firstShown, sizeof(Bar) * static_cast<std::size_t>(m_visibleCount));
  return true;
}

int32_t vexoHistoryChart::fill_overlay_series(RangeAccumulator& range) {
  vexoChartBase& pane = m_panes[0];
  int32_t slot = 0;
  for (const auto& [setKey, entry] : m_overlayIndex) {
    if (slot >= std::min(pane.m_overlayCount, vexoChartBase::kMaxOverlays)) break;
    const std::string key = instrument_key_of(setKey);
    // The overlay's own count; the window of bars never reaches past the buffers.
    const int32_t limit = std::min(m_showCount, m_minuteMode != 0 ? m_minCapacity : m_dayCapacity);
    bool used = false;
    if (m_minuteMode != 0) {
      const std::string found = findInMap(key);
      const tagMinuteDataBase* bars = bars_of(m_overlayMinShow, key);
      if (found.empty() || bars == nullptr || pane.m_overlayMinute[slot] == nullptr) continue;
      const int32_t n = std::min(m_overlayIndex.at(found).minShowCount, limit);
      if (n <= 0) continue;
      used = scale_overlay(bars, n, m_minShow, m_minCapacity, pane.m_overlayMinute[slot], range);
    } else {
      const tagHistoryData* bars = bars_of(m_overlayDayShow, key);
      const int32_t n = std::min(entry.dayShowCount, limit);
      if (bars == nullptr || n <= 0 || pane.m_overlayDaily[slot] == nullptr) continue;
      used = scale_overlay(bars, n, m_dayShow, m_dayCapacity, pane.m_overlayDaily[slot], range);
    }
    if (used) ++slot;
  }
  return slot;
}
