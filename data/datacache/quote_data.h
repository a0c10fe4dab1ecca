// vexoQuoteData: the in-memory store of everything the process knows about the instruments of
// each market, published through _dataQuote (datacache_globals.h). The terminal creates the one
// object at log-on and deletes it when its main frame is destroyed; every library and program
// reads market data through the pointer.
//
// Per market slot (0 to 29; only 0 to 16 have a prefix and a trading day, market_tables.h):
//   - the code list: one tagStockBaseIndex per instrument, count records of capacity, indexed by
//     list position, with a map from code text to position (and the spellings found by the full
//     lookup);
//   - per list position: the latest snapshot, minute bar, table information, market money flow
//     and minute money flow (each array sized by its own capacity), and the minute bars of the
//     day (positions 0 to 5999, created on first write, with a filled count);
//   - the market version, last trade date and last closing date;
//   - the trade calendar (at most 9000 YYYYMMDD dates, ascending).
// Shared by all markets: the 65,536-slot snapshot ring and 10,000-slot minute ring of pushed
// records (slot 0 unused), the last-price map and the minute time window.
//
// Records are copied in and out whole; no caller ever holds a pointer into the store.
//
// Threads and locks: every operation on a market's code list, arrays, minute days, counts,
// version and dates takes that market's lock; operations on different markets run in parallel and
// no operation holds two market locks. A market lock may be held while the finance lock is taken
// (the master-code check), never the reverse. The rings are written under their own lock and read
// without one (each slot carries a sequence number, so a reader never sees a torn record). The
// calendar is written at log-on before readers start and read without a lock. Results: 1 or a
// value for success, -1 (or 0 / false where stated) for "not there"; nothing throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/types.h"
#include "shared/export.h"
#include "shared/market_records.h"

#pragma pack(push, 1)
// Per-instrument records the store keeps whole without reading a field.
struct tagStockDBInfo {      // table information, 304 bytes
  uint8_t bytes[304];
};
struct tagMarketMFlowBase {  // market money flow, 67 bytes
  uint8_t bytes[67];
};
struct tagMinuteMFlowBase {  // minute money flow, 67 bytes
  uint8_t bytes[67];
};
#pragma pack(pop)
static_assert(sizeof(tagStockDBInfo) == 304);
static_assert(sizeof(tagMarketMFlowBase) == 67);
static_assert(sizeof(tagMinuteMFlowBase) == 67);

namespace vexo {
// List positions that may have a day of minute bars (0 to 5999).
inline constexpr int32_t kMinuteDayPositions = 6000;
// Dates a market's trade calendar holds.
inline constexpr int32_t kMaxTradeDates = 9000;
// Largest code-list capacity: list positions travel as 16-bit numbers.
inline constexpr int32_t kMaxCodeListCapacity = 65536;
// Bytes of the master-code check's report.
inline constexpr int32_t kMasterCheckTextBytes = 1000;
}  // namespace vexo

class VEXO_EXPORT vexoQuoteData {
 public:
  // Initialises the market locks and the ring, last-price and daily-price locks, empties every
  // slot and calendar, sets the minute window to 0 and 59, allocates both rings zeroed and
  // creates the daily-price answer event (manual reset, not signalled).
  vexoQuoteData();
  // Frees every array, day of minutes and ring, deletes the locks and closes the event.
  ~vexoQuoteData();
  // The object owns locks and arrays: it is never copied.
  vexoQuoteData(const vexoQuoteData&) = delete;
  vexoQuoteData& operator=(const vexoQuoteData&) = delete;

  // --- Code lists ------------------------------------------------------------------------------

  // Installs a copy of `count` records as the market's code list with room for `capacity`
  // (the old list and code map are dropped), and maps each record's code to its array position.
  // For markets 0 and 1 the master-code check runs when "<home>chkmaster.flag" exists: records
  // without a master code in _dataFinance (types other than 2, eight exempt codes aside) are
  // listed as "SH,STOCK,600000" lines in a message box shown after the market lock is left.
  // Refused (logged, nothing changed) for a market outside 0 to 29, a negative count, a count
  // above the capacity or a capacity above kMaxCodeListCapacity. `records` may be null when
  // count is 0.
  void SetStockCodeList(int32_t market, const tagStockBaseIndex* records, int32_t count,
                        int32_t capacity);
  // Appends a record at position count (its list position field set to that position) and maps
  // its code. Refused (logged) when the market has no list or the list is full.
  void AppendStockCodeList(int32_t market, const tagStockBaseIndex& record);
  // Zeroes the record of `code` and removes every code-map entry that leads to it (the code and
  // the other spellings the full lookup cached). The count is not changed; the position stays
  // empty. Nothing happens for an unknown code.
  void DeleteStockCodeList(int32_t market, const char* code);
  // Copies the count records of the market's list into `out` (room for GetStockNumByIndex
  // records). 1, or -1 when the market is outside 0 to 29 or has no code list.
  int32_t GetStockCodeList(int32_t market, tagStockBaseIndex* out);
  // The count and the capacity of the market's list (0 for a market outside 0 to 29).
  int32_t GetStockNumByIndex(int32_t market);
  int32_t GetStockAllByIndex(int32_t market);
  // Copies the record at `position`. Returns the market's last trade date (callers test the
  // result against -1 only), or -1 when the market is outside 0 to 29, has no list or the
  // position is not in 0 to count - 1 (out untouched).
  int32_t GetStockByIndex(int32_t market, int32_t position, tagStockBaseIndex& out);
  // The list position the code map holds for `code`, or -1.
  int32_t GetStockIndex(int32_t market, const char* code);

  // Lookups by code: the record is copied into out; 1 found, -1 not found (out untouched).
  // The code map only.
  int32_t GetIndexAnsi2(int32_t market, const char* code, tagStockBaseIndex& out);
  // The full lookup: the code map; then, on a miss, a binary search of the sorted SH and SZ lists
  // (markets 0, 1) or a case-insensitive scan of the list, deleted places skipped (markets 2 to
  // 6). A hit of the search or scan is entered into the code map under the caller's spelling.
  int32_t GetIndexAnsi(int32_t market, const char* code, tagStockBaseIndex& out);
  // Markets 0 to 12 in order with GetIndexAnsi2; the first hit whose security type is `type`.
  int32_t GetIndexAnsiByType(const char* code, int32_t type, tagStockBaseIndex& out);
  // Markets 0 to 12 in order with GetIndexAnsi2; the first hit that is not an index (type 3).
  int32_t GetIndexForTradingAccount(const char* code, tagStockBaseIndex& out);
  // GetIndexAnsiByType for types 0 to 8 in order: at the first hit 0 when its type is 2, 3 or 4,
  // else 1 (the record copied in both cases); -1 when no type matches.
  int32_t GetIndexForsymbol(const char* code, tagStockBaseIndex& out);

  // Per-market values under the market lock (0 and no effect for a market outside 0 to 29).
  // The market version is the server's number of the market's code list; the last trade date is
  // the version / 100 (YYYYMMDD).
  void SetLastTradeDate(int32_t market, uint32_t date);
  uint32_t GetLastTradeDate(int32_t market);
  void SetLastClosingDate(int32_t market, uint32_t date);
  uint32_t GetLastClosingDate(int32_t market);
  void SetLastMarketVersion(int32_t market, uint32_t version);
  uint32_t GetLastMarketVersion(int32_t market);

  // --- Per-position stores -------------------------------------------------------------------
  //
  // One family of four per array. Get…ByIndex copies the record at a list position: 1, or -1
  // when the market is outside 0 to 29, the array is missing or the position lies outside the
  // array (for snapshots also at or beyond the list's count); out untouched on -1.
  // Set…ByIndex stores a record at a position inside the array; otherwise nothing happens.
  // Get… copies the list's count records (at most the array's capacity) into `out`, which has
  // room for GetStockNumByIndex records: 1, or -1 when the market or the array is missing.
  // Set… replaces the array with `capacity` zeroed records and copies `count` records into it
  // when `records` is not null (refused, logged, for a count above the capacity or a capacity
  // above kMaxCodeListCapacity).

  int32_t GetMarketSnapShotByIndex(int32_t market, int32_t position, tagMARKETDATABase& out);
  void SetMarketSnapShotByIndex(int32_t market, int32_t position, const tagMARKETDATABase& record);
  int32_t GetMarketSnapShot(int32_t market, tagMARKETDATABase* out);
  void SetMarketSnapShot(int32_t market, const tagMARKETDATABase* records, int32_t count,
                         int32_t capacity);

  int32_t GetMinuteSnapShotByIndex(int32_t market, int32_t position, tagMinuteDataBase& out);
  void SetMinuteSnapShotByIndex(int32_t market, int32_t position, const tagMinuteDataBase& record);
  int32_t GetMinuteSnapShot(int32_t market, tagMinuteDataBase* out);
  void SetMinuteSnapShot(int32_t market, const tagMinuteDataBase* records, int32_t count,
                         int32_t capacity);

  int32_t GetStockTableInfoByIndex(int32_t market, int32_t position, tagStockDBInfo& out);
  void SetStockTableInfoByIndex(int32_t market, int32_t position, const tagStockDBInfo& record);
  int32_t GetStockTableInfo(int32_t market, tagStockDBInfo* out);
  void SetStockTableInfo(int32_t market, const tagStockDBInfo* records, int32_t count,
                         int32_t capacity);

  int32_t GetMarketMoneyflowByIndex(int32_t market, int32_t position, tagMarketMFlowBase& out);
  void SetMarketMoneyflowByIndex(int32_t market, int32_t position, const tagMarketMFlowBase& record);
  int32_t GetMarketMoneyflow(int32_t market, tagMarketMFlowBase* out);
  void SetMarketMoneyflow(int32_t market, const tagMarketMFlowBase* records, int32_t count,
                          int32_t capacity);

  int32_t GetMinuteMoneyflowByIndex(int32_t market, int32_t position, tagMinuteMFlowBase& out);
  void SetMinuteMoneyflowByIndex(int32_t market, int32_t position, const tagMinuteMFlowBase& record);
  int32_t GetMinuteMoneyflow(int32_t market, tagMinuteMFlowBase* out);
  void SetMinuteMoneyflow(int32_t market, const tagMinuteMFlowBase* records, int32_t count,
                          int32_t capacity);

  // --- Minute bars of the day -----------------------------------------------------------------
  //
  // A day holds market_minutes_per_day(market) bars; only markets 0 to 16 and positions 0 to
  // 5999 have days. The filled count is the number of leading bars that hold data.

  // Copies the whole day (filled or not) into `out`, which has room for the market's minutes per
  // day. 1, or -1 when the market or position has no day.
  int32_t GetMinuteDataByIndex(int32_t market, int32_t position, tagMinuteDataBase* out);
  // Copies bars from .. to - 1 of `records` (a whole day's array) into the same places of the
  // position's day, creating the day zeroed on first write. When the range joins the filled bars
  // (from <= filled + 1) the filled count grows to `to` (it never shrinks: rewriting earlier bars
  // keeps the later ones) and the result is 1; else the bars are stored all the same, the count
  // stays and the result is 0. -1 (nothing stored) for a market or position without days or
  // bounds outside 0 <= from <= to <= minutes per day.
  int32_t UpdateMinuteData(const tagMinuteDataBase* records, int32_t market, int32_t position,
                           int32_t from, int32_t to);
  // Frees the position's day; its filled count is kept.
  void DeleteMinuteDataByIndex(int32_t market, int32_t position);
  // The filled count (0 for a market or position without days). Takes no lock.
  int32_t GetMinuteNumByStkIndex(int32_t market, int32_t position);

  // The minute time window (0 and 59 unless set), read by the data engine and the charts when
  // they turn times into minute indexes. No lock.
  int32_t GetMinuteTimeFrom();
  void SetMinuteTimeFrom(int32_t from);
  int32_t GetMinuteTimeTo();
  void SetMinuteTimeTo(int32_t to);
  // 1 when the market is 6 and the timestamp is at least 612001, else 2.
  static int32_t getTMSectionFromTimestamp(int32_t market, int32_t timestamp);

  // --- Rings of pushed records ------------------------------------------------------------------
  //
  // The snapshot and minute appliers store each decoded push in a ring and hand the slot on; the
  // pumps, windows and the data engine read the item index and the record back by slot.

  // Stores a copy and its item index (market and list position from `item`, the slot) in the
  // next slot and returns the slot: 1 to 65,535 (snapshots), 1 to 9,999 (minute bars), then 1
  // again.
  uint32_t cacheMktSnapshot(tagItemIndex item, const tagMARKETDATABase& snapshot);
  uint32_t cacheMinSnapshot(tagItemIndex item, const tagMinuteDataBase& bar);
  // The item index of a slot; false for a slot of 65,536 (10,000) or more.
  bool getMktItemPointerByIndex(uint32_t slot, tagItemIndex2& out);
  bool getMinItemPointerByIndex(uint32_t slot, tagItemIndex2& out);
  // Copies the record in the index's slot (never a torn one); false, out untouched, for a slot
  // outside the ring.
  bool getMktSnapshotFromCache(tagItemIndex2 index, tagMARKETDATABase& out);
  bool getMinSnapshotFromCache(tagItemIndex2 index, tagMinuteDataBase& out);
  // Zeroes the record in the index's slot; false for a slot outside the ring.
  bool resetMktSnapshotFromCache(tagItemIndex2 index);
  bool resetMinSnapshotFromCache(tagItemIndex2 index);

  // --- Installing and releasing a market --------------------------------------------------------

  // Unpacks `count` packed code-list records from [packed, end) (unzip_codelist), installs them
  // with SetStockCodeList (market, records, count, capacity) and creates empty snapshot, minute
  // snapshot, market money-flow and minute money-flow arrays of `capacity`. 1; 0 (logged, the
  // market unchanged) when the market, count or capacity is refused or the packed list does not
  // decode.
  int32_t mallocCache(int32_t market, int32_t count, int32_t capacity, const char* packed,
                      const char* end);
  // Frees the market's arrays and days of minutes, zeroes its filled counts, count, capacity,
  // version and dates and empties its code map; then, outside the lock, deletes the market's
  // files ("<prefix>*.*") in "<home>cache\minute" and "<home>cache\market". A market without a
  // prefix (17 to 29) deletes no file. The calendar is kept.
  void releaseCache(int32_t market);

  // --- Last prices ------------------------------------------------------------------------------

  // True with the stored price when the code has one.
  bool GetLastPriceBySymbol(const char* code, int32_t& price);
  // Stores (inserts or replaces) the price of the code.
  void UpdateLastPriceBySymbol(const char* code, int32_t price);

  // --- Trade calendar ---------------------------------------------------------------------------
  //
  // Dates are YYYYMMDD. These take no lock and treat a market outside 0 to 29 as having an empty
  // calendar.

  // Replaces the market's calendar with the dates, put in ascending order without repeats; at
  // most kMaxTradeDates are kept (the rest logged and dropped).
  void AddTradeDate(int32_t market, int32_t count, const int32_t* dates);
  // Index of `date` in the calendar: -1 for an empty calendar, -2 for a date before the first or
  // after the last day; when the date is no trading day, mode 1 gives the index of the next day,
  // mode 0 the index of the previous day, any other mode -1.
  int32_t BinSearch(int32_t market, int32_t date, int32_t mode);
  // out = the calendar day BinSearch (date, mode) names and 1; 0 (out untouched) when it names
  // none.
  int32_t GetLatestTradeDate(int32_t market, int32_t date, int32_t& out, int32_t mode);
  // out = the trading day n days before `date` (n = 0: the date itself when it trades, else the
  // previous trading day). A date after the calendar counts as a day after its last day; results
  // are clamped to the first and last calendar day; 0 for an empty calendar.
  void GetPreTradeDate(int32_t market, int32_t date, int32_t& out, int32_t n);
  // out = the trading day n days after `date`, in the same way (a date before the calendar
  // counts as a day before its first day).
  void GetNextTradeDate(int32_t market, int32_t date, int32_t& out, int32_t n);
  // `from` must be a trading day and `to` lie within the calendar (else 0, out untouched); b is
  // the index of `to` or of the next trading day after it. out = |b - index of from| + 1
  // (mode 0), that distance (mode 1), or the calendar days strictly between the two dates
  // (mode 2); 1. Any other mode: 0.
  int32_t GetNumBetweenDate(int32_t market, int32_t from, int32_t to, int32_t& out, int32_t mode);
  // Writes the trading days from the first at or after `from` up to, not including, the last at
  // or before `to` (including it as well when with_end is not 0) into out, at most `capacity`
  // of them; count = the number written. Parts of the range outside the calendar are left out.
  void GetTradeDate(int32_t market, int32_t from, int32_t to, int32_t* out, int32_t capacity,
                    int32_t& count, int32_t with_end);
  // The calendar day n days before `date` (n < 0: after), by civil-date arithmetic; 19800101 for
  // date 0; 0 for a date that is not a real date from 1900 on.
  static int32_t getPreNaturalDay(int32_t date, int32_t n);

  // Kept for the interface; none of them has data behind it.
  // Always false.
  bool CheckTradingDate(int32_t market, int32_t date);
  // Not available: -1.
  int32_t GetTradeDaysByLongSymbol(std::u16string_view name, int32_t from, int32_t to);
  // 19900102, the earliest date any history may hold.
  int32_t GetFirstDateByLongSymbol(std::u16string_view name);
  // Not available: -1.
  int32_t GetLastDateByLongSymbol(std::u16string_view name);
  // Not available: the invalid value (vexo::kInvalidValue).
  double GetPriceReturnByLongSymbol(std::u16string_view name, int32_t date);

  // --- Daily price by trade date (quote_daily_price.cpp) -------------------------------------------
  // The price of the instrument on the last trade date before `date`, from its daily bar file
  // (its latest 9,000 bars), fetching missing bars from the server (0x20036, from the day after
  // the file's last bar) and waiting up to 3,000 ms for them: the settlement price for security
  // types 5 to 8, else the close. False for a date whose previous trade date is not before the
  // market's last trade date, an unknown market or unusable code, no answer in time, or no bar at
  // or before that date. Lookups run one at a time (the daily-price lock). Not on the UI thread:
  // the answers reach quoteCallback there.
  bool GetQuoteByTradedate(int32_t market, const char* code, const tagStockBaseIndex& instrument,
                           uint32_t date, int32_t& price);
  // The receiving end of the answers addressed to no window (0x20034, 0x20035, 0x20036), called
  // by the main frame on its thread with the answer block of the link, which it takes over and
  // releases. A part of an 0x20036 answer to the awaited request has its bars appended to the
  // instrument's daily file (only bars after the file's last one, under the daily-file lock);
  // its last part wakes the lookup. Anything else is dropped.
  void quoteCallback(uint32_t command, char* answer);

  // The store's state, defined in quote_store.h (inside the library).
  struct Store;

 private:
  std::unique_ptr<Store> m_store;
};

// The market 0 to 6 whose prefix (SH, SZ, ZJ, SQ, DL, ZZ, SY) is the first two characters of
// `name`; -1 for any other name (the other prefixes are not recognised here).
VEXO_EXPORT int32_t vexoGetMarketByName(std::u16string_view name);

// Zeroes out and looks up a prefixed name such as SH600000: the first two characters select the
// market among all 17 prefixes, the rest (converted to GBK, at most 20 bytes in all) is the code,
// looked up with GetIndexAnsi on _dataQuote. 1 found; -1 for an unknown prefix or code or when
// _dataQuote is null.
VEXO_EXPORT int32_t vexoGetStockByName(std::u16string_view name, tagStockBaseIndex& out);

// The listing date of an instrument: the leading digits of its master code's listing-date text
// (_dataFinance). False when there is no finance data or master code.
VEXO_EXPORT bool vexoGetOpenDateByStock(int32_t market, const char* code, int32_t& date);

// Queues a tick subscription item (vexo_subscribeHQTick of the server link): the instrument's
// market and code, the low byte of `operation`, as version the series number (tick_count) of the
// instrument's stored snapshot (0 when the store has none), its custom flag and `window`. Writes
// a debug line and returns 1; 0 (nothing queued) for a null instrument.
VEXO_EXPORT int32_t vexoQuerySubscribeHQTick(const tagStockBaseIndex* instrument, int32_t operation,
                                             HWND window);
