// vexoFinanceData: per-instrument reference data the server delivers once per log-on, published
// through _dataFinance (datacache_globals.h). The terminal creates the one object at log-on,
// fills it from its caches and the server's answers, and deletes it with its main frame.
//
// Held per instrument, keyed by the instrument key "%s%s" of the market prefix and the code
// (SH600000, at most 19 characters; a longer key is refused):
//   - the finance base record and the security master code (listing date, search text);
//   - the price-adjustment events (seeds) by date, and the chain of adjustment ranges built from
//     them, which the history chart multiplies daily prices with;
//   - the dividends by date.
//
// Every getter hands out a copy, so nothing a caller holds changes or goes away when the
// terminal replaces an instrument's data later.
//
// Threads: every operation holds the finance lock for its whole run. The finance lock may be
// taken while a market lock of the quote store is held, never the reverse: nothing here calls
// back into the quote store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/kernel.h"
#include "shared/export.h"

#pragma pack(push, 1)
// Security master code of one instrument, 127 bytes, as the server and the terminal's cache file
// carry it. The cache reads only the listing date; the keyboard search reads the spelling.
struct tagSecurityMasterCode {
  int32_t market;          // 0: market number
  uint8_t reserved4[6];    // 4: kept as sent
  char code[35];           // 10: code, 8-bit text
  char spell[50];          // 45: short spelling the keyboard search matches, 8-bit text
  char list_date[10];      // 95: listing date as decimal digits (YYYYMMDD)
  char end_date[22];       // 105: end date text
};

// Finance base record of one instrument, 59 bytes; kept whole, only market and code are read.
struct tagFinanceDataBase {
  int32_t market;          // 0: market number
  char code[15];           // 4: code, 8-bit text
  uint8_t values[40];      // 19: kept as sent
};

// One price-adjustment event of an instrument, 39 bytes.
struct tagStockSeedData {
  int32_t market;          // 0: market number
  char code[15];           // 4: code, 8-bit text, zero-terminated
  int32_t date;            // 19: event date, YYYYMMDD
  double first_factor;     // 23: factor of the first adjustment mode (0: none given)
  double second_factor;    // 31: factor of the second adjustment mode
};

// One dividend event of an instrument, 55 bytes; the four values are handed out unread.
struct tagStockDividendData {
  int32_t market;          // 0: market number
  char code[15];           // 4: code, 8-bit text, zero-terminated
  int32_t date;            // 19: event date, YYYYMMDD
  double values[4];        // 23, 31, 39, 47
};
#pragma pack(pop)
static_assert(sizeof(tagSecurityMasterCode) == 127);
static_assert(offsetof(tagSecurityMasterCode, code) == 10);
static_assert(offsetof(tagSecurityMasterCode, spell) == 45);
static_assert(offsetof(tagSecurityMasterCode, list_date) == 95);
static_assert(offsetof(tagSecurityMasterCode, end_date) == 105);
static_assert(sizeof(tagFinanceDataBase) == 59);
static_assert(sizeof(tagStockSeedData) == 39);
static_assert(offsetof(tagStockSeedData, date) == 19);
static_assert(offsetof(tagStockSeedData, first_factor) == 23);
static_assert(offsetof(tagStockSeedData, second_factor) == 31);
static_assert(sizeof(tagStockDividendData) == 55);
static_assert(offsetof(tagStockDividendData, values) == 23);

// One adjustment range of an instrument (in memory only): the daily prices of the dates from
// `from` to `to` are multiplied by `first` in the first adjustment mode and by `second` in the
// second. The ranges of an instrument form a chain in date order.
struct tagFuquanIndex {
  tagFuquanIndex* next;    // the next range, null after the last
  int32_t from;            // first date of the range, YYYYMMDD
  int32_t to;              // last date of the range, YYYYMMDD
  double first;            // multiplier of the first mode
  double second;           // multiplier of the second mode
};

// The factor of an event and the four dividend values of the same date.
struct tagRehabilitFactor {
  double value[5];
};

namespace vexo {

// An adjustment chain handed to a caller: the ranges in date order, each `next` pointing at the
// following element of the same vector (null for the last). Empty when there is none.
using FuquanChain = std::vector<tagFuquanIndex>;

// The instrument key "%s%s" (SH600000): std::nullopt for a market without a prefix (17 to 29),
// a null or empty code, or a key longer than 19 characters.
VEXO_EXPORT std::optional<std::string> instrument_key(int32_t market, std::string_view code);

}  // namespace vexo

class VEXO_EXPORT vexoFinanceData {
 public:
  // Empty tables; initialises the finance lock.
  vexoFinanceData();
  // Frees every record and deletes the lock.
  ~vexoFinanceData();
  // The object owns a lock and its records: it is never copied.
  vexoFinanceData(const vexoFinanceData&) = delete;
  vexoFinanceData& operator=(const vexoFinanceData&) = delete;

  // --- Finance base -----------------------------------------------------------------------------
  // A copy of the record under the whole instrument key (SH600000): true, or false with out
  // untouched.
  bool getFinanceBase(const char* key, tagFinanceDataBase& out);
  // Stores a copy of each of the `count` records under the key of its own market and code,
  // replacing an older one; records without a valid key are skipped.
  void setFinanceBase(int32_t count, const tagFinanceDataBase* records);
  // Stores a copy of the record under the key of market and code.
  void setFinanceBase(int32_t market, const char* code, const tagFinanceDataBase& record);

  // --- Master codes -----------------------------------------------------------------------------
  // A copy of the instrument's master code: true, or false with out untouched (also for a market
  // without a prefix or a null code).
  bool getMasterCode(int32_t market, const char* code, tagSecurityMasterCode& out);
  // True when the instrument has a master code.
  bool hasMasterCode(int32_t market, const char* code);
  // Stores a copy of the record under the instrument's key, replacing an older one.
  void setMasterCode(int32_t market, const char* code, const tagSecurityMasterCode& record);

  // --- Adjustment ranges and events ---------------------------------------------------------------
  // A copy of the instrument's chain of adjustment ranges (empty when unknown).
  vexo::FuquanChain getStockSeed(int32_t market, const char* code);
  // Replaces the chain of the instrument of records[0] with the count + 1 ranges that
  // StockSeedDataChange builds from the `count` events (ascending dates). Nothing for count <= 0,
  // null records or an invalid key.
  void setStockSeed(const tagStockSeedData* records, int32_t count);
  // The ranges of `count` events of one instrument, in ascending date order, into out[0..count]
  // (the `next` fields set to null; the caller links them):
  //   out[0]      19800101 .. the day before event 0; first = product of all first factors;
  //               second = 1.0
  //   out[i]      event i-1's date .. the day before event i (20991231 for i = count);
  //               first = out[i-1].first / factor(i-1); second = out[i-1].second * second factor
  // A first factor of 0 (or not a finite number) counts as missing: 1.0, so the event changes
  // nothing in the first mode. Require: out has room for count + 1 ranges.
  static void StockSeedDataChange(const tagStockSeedData* records, tagFuquanIndex* out, int32_t count);
  // A copy of the instrument's events by date (empty when unknown).
  std::map<int32_t, tagStockSeedData> getStockSeed2(int32_t market, const char* code);
  // Replaces the events of the instrument of records[0] with copies of the `count` records by
  // date (a later record of a date replaces an earlier). Nothing for count <= 0 or null records.
  void setStockSeed2(const tagStockSeedData* records, int32_t count);

  // --- Dividends ----------------------------------------------------------------------------------
  std::map<int32_t, tagStockDividendData> getDividendData(int32_t market, const char* code);
  // As setStockSeed2, into the dividend table.
  void setDividendData(const tagStockDividendData* records, int32_t count);

  // --- Index components ---------------------------------------------------------------------------
  // Members and weights of an index: the server delivers none, so the table is always empty
  // and setComponentMember stores nothing.
  std::map<std::string, double> getComponentMember(const char* key);
  void setComponentMember(const void* records, int32_t count);

  // --- Factors of one date ------------------------------------------------------------------------
  // For the instrument named `name` (SH600000, wide) and an event on exactly `date`: out[0] = its
  // first factor (mode not 0) or second factor (mode 0), and 1; out[1..4] = the four values of
  // a dividend of the same date when there is one (else untouched). 0 when there is no such
  // event (out untouched).
  int32_t GetRehabilitFactor(int32_t date, std::u16string_view name, tagRehabilitFactor& out,
                             int32_t mode);

 private:
  CRITICAL_SECTION m_lock;                                                  // guards every table
  std::map<std::string, tagFinanceDataBase> m_financeBase;                  // key -> record
  std::map<std::string, tagSecurityMasterCode> m_masterCodes;               // key -> record
  std::map<std::string, std::vector<tagFuquanIndex>> m_seedChains;          // key -> ranges
  std::map<std::string, std::map<int32_t, tagStockSeedData>> m_seeds;       // key -> date -> event
  std::map<std::string, std::map<std::string, double>> m_componentMembers;  // stays empty
  std::map<std::string, std::map<int32_t, tagStockDividendData>> m_dividends;
};
