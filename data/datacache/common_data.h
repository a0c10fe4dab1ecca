// vexoCommonData: user-level data shared by the libraries and programs of the process, published
// through _commonData (datacache_globals.h): the drawing-tool state the chart panes share and the
// ring of status messages for the terminal's main frame. The terminal creates the one object at
// log-on and deletes it when its main frame is destroyed.
//
// Status ring: 300 entries of a code, a title (at most 49 characters) and a text (at most 99).
// postMainframeStatusMessage fills the next entry and posts WM_VEXO_STATUS_NOTICE (wParam the
// code, lParam the entry) to the main-frame window registered with vexoMainFrameDataCache; the
// main frame reads the entry back with getMainframeStatusMessage. An entry is reused after 300
// further messages, so a reader has 299 messages' time to read it.
//
// Threads: any thread posts; the ring's lock guards every entry, so posting and reading never
// race. The drawing-tool fields have no lock: the chart panes use them on the UI thread only.
#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>

#include "data/datacache/user_records.h"
#include "platform/kernel/kernel.h"
#include "platform/types.h"
#include "shared/export.h"
#include "shared/market_records.h"

namespace vexo {
inline constexpr int32_t kStatusRingSlots = 300;
inline constexpr int32_t kStatusTextChars = 100;   // a text holds at most 99 characters
inline constexpr int32_t kStatusTitleChars = 50;   // a title holds at most 49 characters
inline constexpr int32_t kGuidTextBytes = 39;      // "{8-4-4-4-12}" and a NUL
}  // namespace vexo

class VEXO_EXPORT vexoCommonData {
 public:
  // Drawing-tool state 0, 0, -1, 0xFFFF00; ring position 0 with every entry empty; ring lock
  // initialised. Reads no file.
  vexoCommonData();
  // Writes back custom.data and indicator.data when they were loaded (see below), then deletes
  // the ring lock.
  ~vexoCommonData();
  // The object owns a lock: it is never copied.
  vexoCommonData(const vexoCommonData&) = delete;
  vexoCommonData& operator=(const vexoCommonData&) = delete;

  // Drawing-tool state shared by all chart panes of the process; the panes read them when a click
  // may create or delete a tool and clear m_drawArmed and m_drawDelete when a tool is placed,
  // deleted or cancelled.
  int32_t m_drawArmed;    // 1: a tool is armed for the next click in any pane
  int32_t m_drawDelete;   // 1 (with m_drawArmed): the next click on a tool deletes it
  int32_t m_drawType;     // tool type to create, -1 none
  COLORREF m_drawColor;   // colour of the next tool

  // Puts a message into the next ring entry: the code, the title (cut to 49 characters; null or
  // empty gives "系统提示") and the text (cut to 99 characters; null gives an empty text), then
  // posts WM_VEXO_STATUS_NOTICE (code, entry) to the main-frame window. A failed post (no window
  // registered, or a dead one) is ignored. Any thread.
  void postMainframeStatusMessage(uint32_t code, LPCWSTR title, LPCWSTR text);

  // Copies ring entry `slot` (0 to 299, the lParam of the notice): true, or false for a slot
  // outside the ring (outputs untouched). Any thread.
  bool getMainframeStatusMessage(int32_t slot, uint32_t& code, std::u16string& title,
                                 std::u16string& text);

  // Writes a new random GUID as "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}" (upper-case,
  // 38 characters and a NUL) into `out` of `size` bytes and returns 38; -1 (nothing written)
  // when out is null, size is below kGuidTextBytes or no GUID can be made.
  static int32_t GenerateGUID(char* out, int32_t size);


  // --- User files (user_files.cpp) ---------------------------------------------------------------
  //
  // The watch list is the text file __optionalStockConfig__, one entry (1 to 19 bytes) per CR LF
  // line; every change is written through at once. Results 0 success, 1 failure (the file cannot
  // be read or written, or the entry cannot be a line of it); a failed change leaves the list as
  // it was. UI thread.
  //
  // Reads the file into the list (an absent file is created empty); lines that cannot be entries
  // are skipped, the others kept. 1 (the list unchanged) when the file cannot be opened.
  int32_t GetOptStock();
  // Rewrites the file from the list.
  int32_t UpdateOptStock();
  // Appends the entry (duplicates allowed) and rewrites the file.
  int32_t AddOptStock(const char* entry);
  // Removes the first equal entry, if any, and rewrites the file.
  int32_t DelOptStock(const char* entry);
  // 1 when an equal entry is in the list, else 0.
  int32_t SearchOptStock(const char* entry);

  // The binary files "<home><user>\config\account.data", "custom.data" and "indicator.data"
  // (records in user_records.h). Readers empty their tables, then read the file (creating it
  // empty when absent) as far as it holds whole records; writers replace the file with the table
  // in key order. Both give up silently (logged) when the file cannot be opened or the user name
  // cannot be a folder name. One thread at a time.
  //
  // Writes every account in name order, each followed by its commission records in key order,
  // with its length field set to 107 x their number. Nothing when either table is empty.
  void saveTradingAccount();
  // Reads the accounts and their commission tables; an account named "普通测试账号" is filed as
  // "股票测试账号". A length field that runs past the end of the file is cut to the records the
  // file holds, and the reading stops there.
  void ReadTradingAccount();
  // custom.data, keyed "%d_%s" (market, code); a later record of a key replaces an earlier one.
  void saveCustomCode();
  void readCustomCode();
  // indicator.data, keyed by the indicator name.
  void SaveIndicatorInfo();
  void ReadIndicatorInfo();

  // --- Trading computations (trading_compute.cpp) ---------------------------------------------------
  //
  // They read the tables above and the code lists of _dataQuote; no lock. Directions: 1 buy,
  // 2 sell.
  //
  // Commission money of a trade of `quantity` at `price`: amount x 0.025 % (at least 5.0), plus
  // for a stock 0.1 % of the amount on a sale and, in Shanghai, 0.06 per started hundred shares;
  // a fund pays the commission only, other types nothing. 0 for a quantity of 0 or less or a
  // code _dataQuote does not know.
  double GetCommissionMoney(int32_t direction, int32_t market, const char* code,
                            int32_t quantity, double price);
  // Money an order freezes: the commission of the whole order less that of the dealt part, and
  // for a buy the amount of the undealt part.
  double GetTradeFreezeMoney(int32_t direction, int32_t market, const char* code,
                             int32_t quantity, int32_t dealt_quantity, double price,
                             double deal_price);
  // The margin and commission record that applies to the instrument, from the account
  // "期货测试账号" (security types 5 to 9) or "股票测试账号": per market and type for an account of
  // kind other than 1; per product (the code at byte 136) for kind 1, with the multiplier taken
  // from the instrument, the product being added first (AddFutureCode) when it has no record.
  // 1 with out filled; 0 when no record applies (out then untouched).
  int32_t getMarginCommission(const tagStockBaseIndex& instrument,
                              tagMarginCommissionData& out, const char* unused = nullptr);
  // Adds a record with the default rates for a product to the kind-1 accounts in name order;
  // the walk stops at an account without a commission table or one that already has the product.
  void AddFutureCode(int32_t market, int32_t type, const char* product);
  // The instrument's conversion rate in an account: -1.0 for an unknown account or a kind-2
  // account without a commission table; 1.0 for an account of another kind or without a record.
  double GetConversionRate(const tagStockBaseIndex& instrument, const char* account);

  // The tables. The data engine and the charts read them directly; callers keep writers and
  // readers apart.
  std::map<std::string, tagTradingAccount> m_accounts;           // account name -> record
  std::map<std::string, std::map<std::string, tagMarginCommissionData>>
      m_commissions;                                              // account -> key -> record
  std::map<std::string, tagCustomCodeInfo> m_customCodes;        // "%d_%s" -> definition
  std::map<std::string, tagIndicatorInfo> m_indicators;          // name -> settings
  std::list<std::string> m_optStocks;                            // watch list, in order

 private:
  // Written back by the destructor only when set: readCustomCode / ReadIndicatorInfo read the
  // file, so the table holds the file and the changes made since (an object that never loaded
  // the files leaves them alone).
  bool m_customCodesLoaded = false;
  bool m_indicatorsLoaded = false;
  // Writes back the loaded tables (user_files.cpp); called by the destructor.
  void saveUserFilesOnExit();

  CRITICAL_SECTION m_statusLock;                                    // guards the ring
  int32_t m_statusPosition;                                         // the entry the next message takes
  WCHAR m_statusText[vexo::kStatusRingSlots][vexo::kStatusTextChars];
  WCHAR m_statusTitle[vexo::kStatusRingSlots][vexo::kStatusTitleChars];
  uint32_t m_statusCode[vexo::kStatusRingSlots];
};
