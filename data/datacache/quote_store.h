// The state behind vexoQuoteData (inside the cache library; not exported): the 30 market slots
// with their locks, the rings, the last-price map, the minute window and the daily-price lock
// and event. The member functions of vexoQuoteData, spread over the quote_*.cpp files, work on it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "data/datacache/daily_price_wait.h"
#include "data/datacache/quote_data.h"
#include "data/datacache/seq_ring.h"
#include "platform/kernel/kernel.h"
#include "shared/market_records.h"

namespace vexo::datacache {

// An array of records indexed by list position, null until allocated. Its capacity is its own:
// each Set… call sizes it, so bounds are checked against it, not against the code list.
template <class T>
struct RecordArray {
  std::unique_ptr<T[]> data;
  int32_t capacity = 0;

  bool exists() const { return data != nullptr; }
  bool holds(int32_t position) const { return exists() && position >= 0 && position < capacity; }
  // Require: 0 <= n <= kMaxCodeListCapacity. A zero-sized array exists (it is not null).
  void allocate(int32_t n) {
    data.reset(new T[static_cast<std::size_t>(n)]());
    capacity = n;
  }
  void release() {
    data.reset();
    capacity = 0;
  }
};

// One market slot. Everything but the filled counts and the calendar is guarded by `lock`.
struct MarketSlot {
  CRITICAL_SECTION lock;
  RecordArray<tagMARKETDATABase> snapshots;
  RecordArray<tagMinuteDataBase> minute_snapshots;
  RecordArray<tagStockDBInfo> table_info;
  RecordArray<tagMarketMFlowBase> market_flow;
  RecordArray<tagMinuteMFlowBase> minute_flow;
  RecordArray<tagStockBaseIndex> codes;  // the code list; `capacity` is the list's capacity
  int32_t count = 0;                     // records in the code list
  std::map<std::string, int32_t, std::less<>> code_map;  // code (and cached spellings) -> array position
  // Minute bars of the day per list position (market_minutes_per_day bars each), and their
  // filled counts, which GetMinuteNumByStkIndex reads without the lock.
  std::array<std::unique_ptr<tagMinuteDataBase[]>, kMinuteDayPositions> days;
  std::array<std::atomic<int32_t>, kMinuteDayPositions> filled{};
  uint32_t version = 0;
  uint32_t last_trade_date = 0;
  uint32_t last_closing_date = 0;
  // The trade calendar: written at log-on before readers start, read without a lock.
  std::array<int32_t, kMaxTradeDates> calendar{};
  int32_t calendar_count = 0;
};

}  // namespace vexo::datacache

struct vexoQuoteData::Store {
  std::array<vexo::datacache::MarketSlot, vexo::kMarketSlots> markets;

  vexo::datacache::SeqRing<tagMARKETDATABase, vexo::kSnapshotRingSlots> snapshot_ring;
  vexo::datacache::SeqRing<tagMinuteDataBase, vexo::kMinuteRingSlots> minute_ring;

  CRITICAL_SECTION last_price_lock;
  std::map<std::string, int32_t> last_prices;  // code -> price (last_price_lock)

  std::atomic<int32_t> minute_time_from{0};
  std::atomic<int32_t> minute_time_to{59};

  // The daily-price lookup by trade date: serialises lookups; its answer event is manual reset.
  CRITICAL_SECTION daily_price_lock;
  HANDLE daily_price_event = nullptr;
  vexo::datacache::DailyPriceWait daily_price_wait;  // the request the lookup waits for

  // The slot of a market 0..29, or null.
  vexo::datacache::MarketSlot* market(int32_t number) {
    if (number < 0 || number >= vexo::kMarketSlots) return nullptr;
    return &markets[static_cast<std::size_t>(number)];
  }
};
