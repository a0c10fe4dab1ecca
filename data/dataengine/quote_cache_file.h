// Bar files: the headerless files of fixed-size records in which the system keeps market history
// on disk, their per-market locks and tables, and QuoteCacheFile, the one way this library (and
// any other that links it) opens, reads and writes them.
//
//   daily bars          <home>data\<N>\daily\<N>.quote                 tagHistoryData    122 bytes
//   ticks of a past day <home>data\<N>\market\<YYYYMM>\<N>_<date>.quote tagMARKETDATABase 492 bytes
//   minutes of a day    <home>data\<N>\minute\<YYYYMM>\<N>_<date>.quote tagMinuteDataBase 227 bytes
//   ticks of today      <home>cache\market\<N>.quote
//   minutes of today    <home>cache\minute\<N>.quote
//
// N is the joined name: the market prefix and the instrument's code (SH600000). The code comes
// from the server, so a name becomes a path component only after is_safe_component; an unsafe
// name gives no path at all. Daily files hold one bar per trading day in date order; tick files
// hold record i = the tick whose count of the day is i + 1; minute files hold record i = minute
// slot i (unfilled slots zero).
//
// Locks: vexo_CacheFile_cs[market][kind] (kind 0 ticks, 1 minutes, 2 daily bars) is held by every
// reader and writer from before it opens a file until after it closes it. Writers that replace a
// file whole also hold its vexo::FileWriteLock (platform/files/whole_file.h), which other
// processes' writers take too, across their whole read-modify-write; it is taken after the
// bar-file lock, never before. The library
// initialises all 90 sections when it is loaded; they are never destroyed at exit (threads may
// still use them). No call holds two of these locks; a bar-file lock is taken before any lock of
// the cache library, never after one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/kernel.h"
#include "platform/types.h"
#include "shared/export.h"
#include "shared/market_records.h"

// The 30 x 3 bar-file locks: [market][0] tick files, [1] minute files, [2] daily files.
VEXO_EXPORT extern CRITICAL_SECTION vexo_CacheFile_cs[vexo::kMarketSlots][3];

// First and last trading time (HHMMSS) of each market's day, the default time window of the tick
// and minute readers, and the day kinds of those two times.
VEXO_EXPORT extern const int32_t _marketSessionBounds[vexo::kMarketCount][2];
VEXO_EXPORT extern const int32_t _marketSessionDayOffset[vexo::kMarketCount][2];
// The most ticks one trading day of the market holds (the length limit of a tick file).
VEXO_EXPORT extern const int32_t _marketTicksPerDay[vexo::kMarketCount];

namespace vexo {

enum BarKind : int32_t {
  BAR_TICK = 0,    // tagMARKETDATABase
  BAR_MINUTE = 1,  // tagMinuteDataBase
  BAR_DAILY = 2,   // tagHistoryData
};

// Most bars a daily file holds.
inline constexpr int32_t kMaxDailyBars = 36500;

// The record size of a kind (492, 227, 122).
VEXO_EXPORT int32_t bar_record_size(BarKind kind);
// The most records a file of the kind holds for a market 0..16 (ticks per day, minutes per day,
// 36,500); 0 for any other market.
VEXO_EXPORT int32_t bar_file_capacity(BarKind kind, int32_t market);

// The joined name of an instrument (prefix and wide code, SH600000), or nullopt when the market
// has no prefix or the name is not a safe path component.
VEXO_EXPORT std::optional<std::u16string> instrument_file_name(const tagStockBaseIndex& instrument);

// Paths of the bar files of joined name `name` under __main_home__ (nullopt for an unsafe name).
VEXO_EXPORT std::optional<std::u16string> daily_file_path(std::u16string_view name);
// A past day's tick (BAR_TICK) or minute (BAR_MINUTE) file.
VEXO_EXPORT std::optional<std::u16string> past_file_path(BarKind kind, std::u16string_view name,
                                                         int32_t date);
// Today's tick or minute file.
VEXO_EXPORT std::optional<std::u16string> today_file_path(BarKind kind, std::u16string_view name);
// The folder part of a path (up to and including its last separator).
VEXO_EXPORT std::u16string folder_of(std::u16string_view path);

// Holds vexo_CacheFile_cs[market][kind] for its lifetime. Require: market 0..29.
class VEXO_EXPORT BarFileLock {
 public:
  BarFileLock(int32_t market, BarKind kind);
  ~BarFileLock();
  BarFileLock(const BarFileLock&) = delete;
  BarFileLock& operator=(const BarFileLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};

// One open bar file. The caller holds the file's BarFileLock for as long as the object is open.
// Reads and writes are in whole records of `record_size` bytes; a trailing partial record is
// ignored. Closes the file when destroyed.
class VEXO_EXPORT QuoteCacheFile {
 public:
  explicit QuoteCacheFile(BarKind kind);
  ~QuoteCacheFile();
  QuoteCacheFile(const QuoteCacheFile&) = delete;
  QuoteCacheFile& operator=(const QuoteCacheFile&) = delete;

  // Opens an existing file for reading and writing. False when it does not exist or cannot be
  // opened.
  bool open_existing(std::u16string_view path);
  // Opens the file, creating its folder (with every parent) and the file when missing.
  bool open_always(std::u16string_view path);
  void close();
  bool is_open() const { return handle_ != INVALID_HANDLE_VALUE; }

  // Whole records in the file (0 when closed).
  int64_t record_count() const;
  // Bytes after the last whole record: not 0 when the file ends in a partial record.
  int64_t partial_bytes() const;
  // Reads records [first, first + max) into `out` (room for `max` records); returns the number
  // read (fewer at the end of the file), or -1 on a read error.
  int32_t read(int64_t first, void* out, int32_t max) const;
  // Writes `count` records at record position `first`; false on failure.
  bool write(int64_t first, const void* records, int32_t count);

  // Replaces the file at `path` by `count` records through vexo::replace_file_contents (a
  // temporary file of this writer renamed over the file, under the file's cross-process
  // FileWriteLock), so a failure or a kill leaves the old file whole and two processes never mix
  // their records. The folder is created when missing. False on failure (the old file unchanged).
  static bool replace(BarKind kind, std::u16string_view path, const void* records, int32_t count);

 private:
  int64_t byte_count() const;

  BarKind kind_;
  HANDLE handle_;
};

}  // namespace vexo
