// vexoQuoteData: the per-position stores, the minute bars of the day, installing and releasing a
// market, the last-price map and the minute window.
#include <algorithm>
#include <cstring>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/file_utilities.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_store.h"
#include "link/zipunit/zip_codelist.h"
#include "platform/text/text.h"

using vexo::CriticalSectionLock;
using vexo::datacache::MarketSlot;
using vexo::datacache::RecordArray;

namespace {

template <class T>
using ArrayMember = RecordArray<T> MarketSlot::*;

// Get…ByIndex. `within_count` adds the check against the code list's count (snapshots).
template <class T>
int32_t get_by_index(MarketSlot* slot, ArrayMember<T> member, int32_t position, T& out,
                     bool within_count) {
  if (slot == nullptr || position < 0) return -1;
  vexo::CriticalSectionLock guard(slot->lock);
  if (within_count && position >= slot->count) return -1;
  const RecordArray<T>& array = slot->*member;
  if (!array.holds(position)) return -1;
  out = array.data[position];
  return 1;
}

template <class T>
void set_by_index(MarketSlot* slot, ArrayMember<T> member, int32_t position, const T& record) {
  if (slot == nullptr) return;
  vexo::CriticalSectionLock guard(slot->lock);
  RecordArray<T>& array = slot->*member;
  if (array.holds(position)) array.data[position] = record;
}

// Get…: the list's count records, at most the array's capacity.
template <class T>
int32_t get_all(MarketSlot* slot, ArrayMember<T> member, T* out) {
  if (slot == nullptr) return -1;
  vexo::CriticalSectionLock guard(slot->lock);
  const RecordArray<T>& array = slot->*member;
  if (!array.exists()) return -1;
  const int32_t n = std::min(slot->count, array.capacity);
  if (n > 0) {
    if (out == nullptr) return -1;
    std::memcpy(out, array.data.get(), sizeof(T) * n);
  }
  return 1;
}

template <class T>
void set_all(MarketSlot* slot, int32_t market, ArrayMember<T> member, const T* records,
             int32_t count, int32_t capacity) {
  if (slot == nullptr || capacity < 0 || capacity > vexo::kMaxCodeListCapacity ||
      (records != nullptr && (count < 0 || count > capacity))) {
    write_log(u"store of %d-byte records: market %d, count %d, capacity %d refused",
              static_cast<int32_t>(sizeof(T)), market, count, capacity);
    return;
  }
  vexo::CriticalSectionLock guard(slot->lock);
  RecordArray<T>& array = slot->*member;
  array.allocate(capacity);
  if (records != nullptr && count > 0) std::memcpy(array.data.get(), records, sizeof(T) * count);
}

// The slot of a market that has days of minutes (0..16) at a position 0..5999, or null.
MarketSlot* minute_day_slot(vexoQuoteData::Store& store, int32_t market, int32_t position) {
  if (vexo::market_minutes_per_day(market) <= 0) return nullptr;
  if (position < 0 || position >= vexo::kMinuteDayPositions) return nullptr;
  return store.market(market);
}

}  // namespace

// --- Per-position stores -----------------------------------------------------------------------

int32_t vexoQuoteData::GetMarketSnapShotByIndex(int32_t market, int32_t position, tagMARKETDATABase& out) {
  return get_by_index(m_store->market(market), &MarketSlot::snapshots, position, out, true);
}
void vexoQuoteData::SetMarketSnapShotByIndex(int32_t market, int32_t position, const tagMARKETDATABase& record) {
  set_by_index(m_store->market(market), &MarketSlot::snapshots, position, record);
}
int32_t vexoQuoteData::GetMarketSnapShot(int32_t market, tagMARKETDATABase* out) {
  return get_all(m_store->market(market), &MarketSlot::snapshots, out);
}
void vexoQuoteData::SetMarketSnapShot(int32_t market, const tagMARKETDATABase* records, int32_t count,
                                      int32_t capacity) {
  set_all(m_store->market(market), market, &MarketSlot::snapshots, records, count, capacity);
}

int32_t vexoQuoteData::GetMinuteSnapShotByIndex(int32_t market, int32_t position, tagMinuteDataBase& out) {
  return get_by_index(m_store->market(market), &MarketSlot::minute_snapshots, position, out, false);
}
void vexoQuoteData::SetMinuteSnapShotByIndex(int32_t market, int32_t position, const tagMinuteDataBase& record) {
  set_by_index(m_store->market(market), &MarketSlot::minute_snapshots, position, record);
}
int32_t vexoQuoteData::GetMinuteSnapShot(int32_t market, tagMinuteDataBase* out) {
  return get_all(m_store->market(market), &MarketSlot::minute_snapshots, out);
}
void vexoQuoteData::SetMinuteSnapShot(int32_t market, const tagMinuteDataBase* records, int32_t count,
                                      int32_t capacity) {
  set_all(m_store->market(market), market, &MarketSlot::minute_snapshots, records, count, capacity);
}

int32_t vexoQuoteData::GetStockTableInfoByIndex(int32_t market, int32_t position, tagStockDBInfo& out) {
  return get_by_index(m_store->market(market), &MarketSlot::table_info, position, out, false);
}
void vexoQuoteData::SetStockTableInfoByIndex(int32_t market, int32_t position, const tagStockDBInfo& record) {
  set_by_index(m_store->market(market), &MarketSlot::table_info, position, record);
}
int32_t vexoQuoteData::GetStockTableInfo(int32_t market, tagStockDBInfo* out) {
  return get_all(m_store->market(market), &MarketSlot::table_info, out);
}
void vexoQuoteData::SetStockTableInfo(int32_t market, const tagStockDBInfo* records, int32_t count,
                                      int32_t capacity) {
  set_all(m_store->market(market), market, &MarketSlot::table_info, records, count, capacity);
}

int32_t vexoQuoteData::GetMarketMoneyflowByIndex(int32_t market, int32_t position, tagMarketMFlowBase& out) {
  return get_by_index(m_store->market(market), &MarketSlot::market_flow, position, out, false);
}
void vexoQuoteData::SetMarketMoneyflowByIndex(int32_t market, int32_t position, const tagMarketMFlowBase& record) {
  set_by_index(m_store->market(market), &MarketSlot::market_flow, position, record);
}
int32_t vexoQuoteData::GetMarketMoneyflow(int32_t market, tagMarketMFlowBase* out) {
  return get_all(m_store->market(market), &MarketSlot::market_flow, out);
}
void vexoQuoteData::SetMarketMoneyflow(int32_t market, const tagMarketMFlowBase* records, int32_t count,
                                       int32_t capacity) {
  set_all(m_store->market(market), market, &MarketSlot::market_flow, records, count, capacity);
}

int32_t vexoQuoteData::GetMinuteMoneyflowByIndex(int32_t market, int32_t position, tagMinuteMFlowBase& out) {
  return get_by_index(m_store->market(market), &MarketSlot::minute_flow, position, out, false);
}
void vexoQuoteData::SetMinuteMoneyflowByIndex(int32_t market, int32_t position, const tagMinuteMFlowBase& record) {
  set_by_index(m_store->market(market), &MarketSlot::minute_flow, position, record);
}
int32_t vexoQuoteData::GetMinuteMoneyflow(int32_t market, tagMinuteMFlowBase* out) {
  return get_all(m_store->market(market), &MarketSlot::minute_flow, out);
}
void vexoQuoteData::SetMinuteMoneyflow(int32_t market, const tagMinuteMFlowBase* records, int32_t count,
                                       int32_t capacity) {
  set_all(m_store->market(market), market, &MarketSlot::minute_flow, records, count, capacity);
}

// --- Minute bars of the day --------------------------------------------------------------------

int32_t vexoQuoteData::GetMinuteDataByIndex(int32_t market, int32_t position, tagMinuteDataBase* out) {
  MarketSlot* slot = minute_day_slot(*m_store, market, position);
  if (slot == nullptr || out == nullptr) return -1;
  vexo::CriticalSectionLock guard(slot->lock);
  const auto& day = slot->days[static_cast<std::size_t>(position)];
  if (day == nullptr) return -1;
  std::memcpy(out, day.get(), sizeof(tagMinuteDataBase) * vexo::market_minutes_per_day(market));
  return 1;
}

int32_t vexoQuoteData::UpdateMinuteData(const tagMinuteDataBase* records, int32_t market, int32_t position,
                                        int32_t from, int32_t to) {
  MarketSlot* slot = minute_day_slot(*m_store, market, position);
  const int32_t minutes = vexo::market_minutes_per_day(market);
  if (slot == nullptr || records == nullptr || from < 0 || from > to || to > minutes) {
    write_log(u"UpdateMinuteData: market %d, position %d, bars %d to %d refused", market, position, from, to);
    return -1;
  }
  const auto index = static_cast<std::size_t>(position);
  vexo::CriticalSectionLock guard(slot->lock);
  auto& day = slot->days[index];
  if (day == nullptr) {
    day.reset(new tagMinuteDataBase[static_cast<std::size_t>(minutes)]());
    slot->filled[index].store(0, std::memory_order_relaxed);
  }
  if (to > from) std::memcpy(&day[from], &records[from], sizeof(tagMinuteDataBase) * (to - from));
  const int32_t filled = slot->filled[index].load(std::memory_order_relaxed);
  if (from > filled + 1) return 0;
  slot->filled[index].store(std::max(filled, to), std::memory_order_relaxed);
  return 1;
}

void vexoQuoteData::DeleteMinuteDataByIndex(int32_t market, int32_t position) {
  MarketSlot* slot = minute_day_slot(*m_store, market, position);
  if (slot == nullptr) return;
  vexo::CriticalSectionLock guard(slot->lock);
  slot->days[static_cast<std::size_t>(position)].reset();
}

int32_t vexoQuoteData::GetMinuteNumByStkIndex(int32_t market, int32_t position) {
  MarketSlot* slot = minute_day_slot(*m_store, market, position);
  if (slot == nullptr) return 0;
  return slot->filled[static_cast<std::size_t>(position)].load(std::memory_order_relaxed);
}

int32_t vexoQuoteData::GetMinuteTimeFrom() { return m_store->minute_time_from.load(std::memory_order_relaxed); }
void vexoQuoteData::SetMinuteTimeFrom(int32_t from) { m_store->minute_time_from.store(from, std::memory_order_relaxed); }
int32_t vexoQuoteData::GetMinuteTimeTo() { return m_store->minute_time_to.load(std::memory_order_relaxed); }
void vexoQuoteData::SetMinuteTimeTo(int32_t to) { m_store->minute_time_to.store(to, std::memory_order_relaxed); }

int32_t vexoQuoteData::getTMSectionFromTimestamp(int32_t market, int32_t timestamp) {
  return (market == 6 && timestamp >= 612001) ? 1 : 2;
}

// --- Installing and releasing a market ---------------------------------------------------------

int32_t vexoQuoteData::mallocCache(int32_t market, int32_t count, int32_t capacity, const char* packed,
                                   const char* end) {
  if (m_store->market(market) == nullptr || count < 0 || capacity < count ||
      capacity > vexo::kMaxCodeListCapacity ||
      (count > 0 && (packed == nullptr || end == nullptr || end < packed))) {
    write_log(u"mallocCache: market %d, count %d, capacity %d refused", market, count, capacity);
    return 0;
  }
  std::vector<tagStockBaseIndex> records(static_cast<std::size_t>(count));
  if (count > 0) {
    const int used = unzip_codelist(market, records.data(), static_cast<int>(sizeof(tagStockBaseIndex)),
                                    count, packed, end);
    if (used < 0) {
      write_log(u"mallocCache: market %d, the packed code list of %d records does not decode (%d)",
                market, count, used);
      return 0;
    }
  }
  SetStockCodeList(market, records.data(), count, capacity);
  SetMarketSnapShot(market, nullptr, 0, capacity);
  SetMinuteSnapShot(market, nullptr, 0, capacity);
  SetMarketMoneyflow(market, nullptr, 0, capacity);
  SetMinuteMoneyflow(market, nullptr, 0, capacity);
  return 1;
}

void vexoQuoteData::releaseCache(int32_t market) {
  MarketSlot* slot = m_store->market(market);
  if (slot == nullptr) return;
  {
    vexo::CriticalSectionLock guard(slot->lock);
    slot->snapshots.release();
    slot->minute_snapshots.release();
    slot->table_info.release();
    slot->market_flow.release();
    slot->minute_flow.release();
    slot->codes.release();
    for (auto& day : slot->days) day.reset();
    for (auto& filled : slot->filled) filled.store(0, std::memory_order_relaxed);
    slot->count = 0;
    slot->version = 0;
    slot->last_trade_date = 0;
    slot->last_closing_date = 0;
    slot->code_map.clear();
  }
  // Markets 17 to 29 have no prefix: "*.*" would match every market's files.
  if (vexo::market_prefix(market).empty()) return;
  const std::u16string pattern = vexo::format(u"%s*.*", _marketPrefix[market]);
  const std::u16string minute = vexo::format(u"%scache\\minute", __main_home__);
  const std::u16string snapshots = vexo::format(u"%scache\\market", __main_home__);
  vexoDeleteFiles(minute.c_str(), pattern.c_str());
  vexoDeleteFiles(snapshots.c_str(), pattern.c_str());
}

// --- Last prices -------------------------------------------------------------------------------

bool vexoQuoteData::GetLastPriceBySymbol(const char* code, int32_t& price) {
  if (code == nullptr) return false;
  vexo::CriticalSectionLock guard(m_store->last_price_lock);
  const auto found = m_store->last_prices.find(code);
  if (found == m_store->last_prices.end()) return false;
  price = found->second;
  return true;
}

void vexoQuoteData::UpdateLastPriceBySymbol(const char* code, int32_t price) {
  if (code == nullptr) return;
  vexo::CriticalSectionLock guard(m_store->last_price_lock);
  m_store->last_prices[code] = price;
}
