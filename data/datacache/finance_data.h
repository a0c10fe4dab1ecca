// vexoFinanceData: per-instrument reference data the server delivers once per log-on, published
// through _dataFinance (datacache_globals.h). The terminal creates the one object at log-on,
// fills it from its caches and the server's answers, and deletes it with its main frame.
//
// Held so far: the security master codes (listing date, search text), keyed by the instrument
// key "%s%s" of the market prefix and the code (SH600000).
//
// Threads: every operation holds the finance lock. A pointer returned by a getter stays valid
// until that instrument's record is replaced (the terminal replaces records only at log-on) or
// the object is deleted. The finance lock may be taken while a market lock of the quote store is
// held, never the reverse: nothing here calls back into the quote store.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/kernel.h"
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
#pragma pack(pop)
static_assert(sizeof(tagSecurityMasterCode) == 127);
static_assert(offsetof(tagSecurityMasterCode, code) == 10);
static_assert(offsetof(tagSecurityMasterCode, spell) == 45);
static_assert(offsetof(tagSecurityMasterCode, list_date) == 95);
static_assert(offsetof(tagSecurityMasterCode, end_date) == 105);

class VEXO_EXPORT vexoFinanceData {
 public:
  // Empty tables; initialises the finance lock.
  vexoFinanceData();
  // Frees every record and deletes the lock.
  ~vexoFinanceData();
  // The object owns a lock and its records: it is never copied.
  vexoFinanceData(const vexoFinanceData&) = delete;
  vexoFinanceData& operator=(const vexoFinanceData&) = delete;

  // The master code of the instrument, or null (also for a market without a prefix, 17 to 29,
  // or a null code).
  const tagSecurityMasterCode* getMasterCode(int32_t market, const char* code);
  // Stores a copy of the record under the instrument's key, replacing an older one. Nothing for
  // a market without a prefix or a null code.
  void setMasterCode(int32_t market, const char* code, const tagSecurityMasterCode& record);

 private:
  CRITICAL_SECTION m_lock;                                     // guards every table
  std::map<std::string, tagSecurityMasterCode> m_masterCodes;  // instrument key -> record
};
