// vexoCustomManager: computes a custom code's values day by day from the bar files of its related
// instruments and writes them into the custom code's own bar files (one file per trading day, at
// the tick path for frequency 0 and the minute path for frequencies 1 to 99; records are the
// 88-byte tagCustomFormulaValue in time order, one per time point of the main code).
//
// The definition (tagCustomCodeInfo) comes from the custom-code table of _commonData, keyed
// "%I64d_%s" (market, 8-bit code). The first related name is the main code: every record of it
// gives one value, once each other related instrument has a record of the same date at or before
// it; the latest record of every other instrument is used.
//
// Threads: the owner drives the manager from one thread (SetCustomInfo, GetRelationCode,
// MakeAllCustomData and the steps below). Stop() may be called from any thread: the computation
// polls it before each date and each group; a stopped manager computes nothing more.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/dataengine/custom_formula.h"
#include "data/dataengine/data_processor.h"
#include "shared/export.h"
#include "shared/market_records.h"

class VEXO_EXPORT vexoCustomManager {
 public:
  // Empty containers, the formula object and a zeroed work request; not stopped.
  vexoCustomManager();
  // Gives back the work request and the pool blocks of the merged records.
  ~vexoCustomManager();
  vexoCustomManager(const vexoCustomManager&) = delete;
  vexoCustomManager& operator=(const vexoCustomManager&) = delete;

  // Makes the manager describe custom code `custom` for the dates [beginDate, endDate] (endDate
  // 0: the begin date only, or the definition's last date when it has one), the daily time
  // window (HHMMSS, 0 = the market's default) and the frequency (0 ticks, 1-99 minutes, 100
  // daily, which is not computed). The dates are clamped to the definition's first and last
  // date. 1 when the code is defined; 0 (nothing changed) when not or when custom is null.
  int32_t SetCustomInfo(const tagStockBaseIndex* custom, int32_t beginDate, int32_t endDate,
                        int32_t beginTime, int32_t endTime, int32_t frequency);
  // Appends the related names of definition `key` in definition order: 1, or 0 when the key is
  // not defined or has no related names.
  int32_t GetRelationCode(const std::string& key, std::vector<std::string>& names);
  // Computes the whole date range set by SetCustomInfo (nothing for frequency 100 or when no
  // code was set).
  void MakeAllCustomData();
  // Computes every trade date of the custom code's market in [beginDate, endDate] (endDate 0:
  // beginDate only) whose file is missing, and the last trade date always.
  void MakeCustomData(int32_t beginDate, int32_t endDate);
  // 1 when the custom code's file of `date` exists and the date is not the last trade date.
  int32_t CustomDataExit(int32_t date);
  // 1 when `name` (market prefix and code) is one of the custom code's related names.
  int32_t IsSelfRequest(const std::string& name);
  // Computes one live value from a new record (a 492-byte tick for frequency 0, a 227-byte minute
  // bar for 1-99) of related instrument `name`: 1 with `value` when the record is the main code's
  // and every related instrument has a live record; else 0.
  int32_t UpdateCache(const std::string& name, const void* record, tagCustomFormulaValue& value);

  // Asks a running computation to stop (any thread); never cleared again.
  void Stop() { m_bStop.store(1); }
  bool IsStopped() const { return m_bStop.load() != 0; }

  // The steps of MakeCustomData, public for tests.
  // Reads the related instruments' records of `date` and merges them into m_vecQuote. 1.
  int32_t ReadSubQuoteDataByDate(int32_t date, const tagCPlusSubscribeQuote* request);
  // Builds the groups of related records waiting for the formulas. 1.
  int32_t HandleDataProc();
  // Computes the groups' values and writes them, one file per date.
  void HandleCustomData();
  // Replaces the custom code's file of `date` by `count` values (under the bar-file lock of the
  // code's market and kind, through vexo::replace_file_contents, so a shorter day leaves no tail
  // of an older file, a failure or a kill keeps the old file, and two processes writing the file
  // leave the whole file of one of them). False on failure (logged).
  bool WriteCustomData(const tagCustomFormulaValue* values, int32_t count, int32_t date);

 private:
  // One related instrument's records of a date, merged by SortQuoteDataArrayAndPushToQueue.
  struct DayRecords {
    uint8_t* pData;            // pool block with nCount records
    int32_t nCount;
    int32_t nCursor;           // next record to merge
    int32_t nRecordSize;       // 492 or 227
    std::string szCode;        // market prefix and code
  };
  // K-way merge of the arrays into m_vecQuote by (date, day kind, time); on equal keys the
  // earlier array wins. The arrays' blocks are given back. 1.
  int32_t SortQuoteDataArrayAndPushToQueue(std::vector<DayRecords>& arrays);
  // Gives back the pool blocks of m_vecQuote and empties it.
  void ClearQuoteVector();
  // The definition of `key` from the common data's custom-code table (copied).
  static bool FindDefinition(const std::string& key, tagCustomCodeInfo& out);
  // "%I64d_%s" of the custom code (at most 19 characters).
  std::string CustomKey() const;
  // The custom code's file path of `date` (today's file for the last trade date); empty for a
  // code that cannot name a file.
  std::u16string CustomFilePath(int32_t date) const;

  std::atomic<uint8_t> m_bStop;       // 1: stop the computation
  char m_szMainCode[20];              // first related name (SH600000)
  int32_t m_nBeginDate, m_nEndDate;   // YYYYMMDD; m_nEndDate 0 = the begin date only
  int32_t m_nBeginTime, m_nEndTime;   // HHMMSS; 0 = the market's default
  int32_t m_nFrequency;               // 0 ticks, 1-99 minutes, 100 daily
  int32_t m_nRelateCount;             // related names of the definition
  tagCPlusSubscribeQuote* m_pRequest; // owned work request (szName = key, szCodes = legs, main last)
  std::map<std::string, tagMARKETDATABase> m_mapTick;      // latest tick of each other leg (this date)
  std::map<std::string, tagMinuteDataBase> m_mapMinute;    // latest minute bar of each other leg
  std::vector<tagRelateCodeInfo> m_vecRelate;              // groups, each ending with the main code
  std::map<std::string, tagMARKETDATABase> m_mapLiveTick;  // latest live tick of every leg
  std::map<std::string, tagMinuteDataBase> m_mapLiveMinute;
  CreateCustomCode m_formula;
  tagStockBaseIndex m_stock;          // the custom code itself
  std::vector<ans_sub_quote_data> m_vecQuote;  // merged records of the date (own their blocks)
};
