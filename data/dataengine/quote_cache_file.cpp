/*
 * Maps an instrument, bar kind and date to the path of its bar file, and reads and writes those
 * files as flat arrays of fixed-size records. A caller builds the name with instrument_file_name,
 * passes it to one of the path functions, opens the result and then addresses bars by record
 * index. The record size follows from the bar kind alone, so the kind given to QuoteCacheFile must
 * match the file. The file methods take no lock themselves; writers are kept apart by holding a
 * BarFileLock for the same market and kind.
 */
#include "data/dataengine/quote_cache_file.h"

#include <algorithm>
#include <cstdio>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/bar_file_locks.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/market_tables.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"

// Indexed by market, then by BarKind.
CRITICAL_SECTION vexo_CacheFile_cs[vexo::kMarketSlots][3];

// Opening and closing time per market as HHMMSS. An opening later than the closing means the
// session crosses midnight: 210000 to 150000 runs from the evening into the next afternoon.
const int32_t _marketSessionBounds[vexo::kMarketCount][2] = {
    {93000, 150000},  {93000, 150000},  {91500, 151500},  {90000, 150000},  {90000, 150000},
    {90000, 150000},  {210000, 150000}, {210000, 153000}, {60000, 40000},   {60000, 40000},
    {91500, 150000},  {91500, 151500},  {90000, 150000},  {91500, 150000},  {0, 240000},
    {60000, 40000},   {60000, 40000},
};

// Day kind of the opening and of the closing, row for row with the bounds above. Times are
// compared by day kind first, so with {1, 2} an opening at 210000 still comes before a closing at
// 150000.
const int32_t _marketSessionDayOffset[vexo::kMarketCount][2] = {
    {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {1, 2}, {1, 2}, {2, 3},
    {2, 3}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 2}, {2, 3}, {2, 3},
};

const int32_t _marketTicksPerDay[vexo::kMarketCount] = {
    5400,  5400,  36000,  32400,  32400, 32400, 72000,  72000,  158400,
    158400, 32400, 36000, 32400, 32400, 158400, 158400, 158400,
};

namespace {

// The 90 sections exist before any export of the library can run, and the cache library (whose
// daily-price lookup appends to daily files) takes the same sections as every writer here.
struct CacheFileLocks {
  CacheFileLocks() {
    for (auto& market : vexo_CacheFile_cs) {
      for (CRITICAL_SECTION& cs : market) InitializeCriticalSection(&cs);
    }
    vexoSetBarFileLocks(vexo_CacheFile_cs);
  }
};
const CacheFileLocks cache_file_locks;

std::u16string home() { return std::u16string(__main_home__, vexo::wlen(__main_home__)); }

// Sixteen chars hold the longest value, -2147483648, with its terminator; the digits are ASCII, so
// each char widens directly.
std::u16string decimal(int32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  return std::u16string(text, text + std::char_traits<char>::length(text));
}

const char16_t* kind_folder(vexo::BarKind kind) {
  return kind == vexo::BAR_TICK ? u"market" : kind == vexo::BAR_MINUTE ? u"minute" : u"daily";
}

}  // namespace

namespace vexo {

// The in-memory struct is the file format: changing one of these structs makes existing files of
// that kind unreadable.
int32_t bar_record_size(BarKind kind) {
  switch (kind) {
    case BAR_TICK: return static_cast<int32_t>(sizeof(tagMARKETDATABase));
    case BAR_MINUTE: return static_cast<int32_t>(sizeof(tagMinuteDataBase));
    case BAR_DAILY: return static_cast<int32_t>(sizeof(tagHistoryData));
  }
  return 0;
}

// The market is checked before either table is indexed, and also for daily bars, whose limit does
// not depend on it.
int32_t bar_file_capacity(BarKind kind, int32_t market) {
  if (market < 0 || market >= kMarketCount) return 0;
  switch (kind) {
    case BAR_TICK: return _marketTicksPerDay[market];
    case BAR_MINUTE: return _marketMinutesPerDay[market];
    case BAR_DAILY: return kMaxDailyBars;
  }
  return 0;
}

// The name serves as both folder and file name, hence the component check. An instrument without a
// code would leave only the market prefix, and is refused.
std::optional<std::u16string> instrument_file_name(const tagStockBaseIndex& instrument) {
  const std::u16string_view prefix = market_prefix(instrument.market());
  if (prefix.empty()) return std::nullopt;
  std::u16string name(prefix);
  name += instrument.wide_code();
  if (!is_safe_component(name) || name.size() == prefix.size()) return std::nullopt;
  return name;
}

std::optional<std::u16string> daily_file_path(std::u16string_view name) {
  if (!is_safe_component(name)) return std::nullopt;
  return path_join(home(), u"data", name, u"daily", std::u16string(name) + u".quote");
}

// Past days are grouped by month: date / 100 turns 20240315 into folder 202403, and the file name
// ends in _20240315.quote. Daily bars are refused because they live in one file for all dates.
std::optional<std::u16string> past_file_path(BarKind kind, std::u16string_view name,
                                             int32_t date) {
  if (kind == BAR_DAILY || !is_safe_component(name)) return std::nullopt;
  return path_join(home(), u"data", name, kind_folder(kind), decimal(date / 100),
                   std::u16string(name) + u"_" + decimal(date) + u".quote");
}

// The path carries no date, so each trading day reuses the same file.
std::optional<std::u16string> today_file_path(BarKind kind, std::u16string_view name) {
  if (kind == BAR_DAILY || !is_safe_component(name)) return std::nullopt;
  return path_join(home(), u"cache", kind_folder(kind), std::u16string(name) + u".quote");
}

// The separator stays on the result. A bare file name gives an empty string, which the callers
// take as no folder to create.
std::u16string folder_of(std::u16string_view path) {
  const size_t cut = path.find_last_of(u"\\/");
  return cut == std::u16string_view::npos ? std::u16string() : std::u16string(path.substr(0, cut + 1));
}

// Neither index is checked, so the market must lie below kMarketSlots. The same thread may nest
// locks on one section, as critical sections are recursive.
BarFileLock::BarFileLock(int32_t market, BarKind kind) : cs_(&vexo_CacheFile_cs[market][kind]) {
  EnterCriticalSection(cs_);
}

BarFileLock::~BarFileLock() { LeaveCriticalSection(cs_); }

QuoteCacheFile::QuoteCacheFile(BarKind kind) : kind_(kind), handle_(INVALID_HANDLE_VALUE) {}

QuoteCacheFile::~QuoteCacheFile() { close(); }

bool QuoteCacheFile::open_existing(std::u16string_view path) {
  close();
  const std::u16string text(path);
  // Sharing for read and write lets other handles open the file meanwhile, so the file system does
  // not exclude a second writer.
  handle_ = CreateFileW(text.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  return is_open();
}

bool QuoteCacheFile::open_always(std::u16string_view path) {
  close();
  const std::u16string folder = folder_of(path);
  // OPEN_ALWAYS creates a missing file but not its folders.
  if (!folder.empty() && !vexoCreateFolder(folder)) return false;
  const std::u16string text(path);
  handle_ = CreateFileW(text.c_str(), GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0, nullptr);
  return is_open();
}

void QuoteCacheFile::close() {
  if (is_open()) CloseHandle(handle_);
  // Resetting the handle makes a repeated close, such as the destructor's, do nothing.
  handle_ = INVALID_HANDLE_VALUE;
}

int64_t QuoteCacheFile::byte_count() const {
  if (!is_open()) return 0;
  DWORD high = 0;
  const DWORD low = ::GetFileSize(handle_, &high);
  // 0xFFFFFFFF is also a valid low half of a size, so only the last error tells a failure. A
  // failure reads as 0, like an empty file.
  if (low == INVALID_FILE_SIZE && GetLastError() != 0) return 0;
  return (static_cast<int64_t>(high) << 32) | low;
}

// A record cut short at the end is not counted: with 40-byte records, 100 bytes would give 2 here
// and 20 in partial_bytes.
int64_t QuoteCacheFile::record_count() const { return byte_count() / bar_record_size(kind_); }

int64_t QuoteCacheFile::partial_bytes() const { return byte_count() % bar_record_size(kind_); }

namespace {

bool seek(HANDLE file, int64_t offset) {
  // The offset is passed in two halves so that files beyond 2 GB can be addressed; 0x100000010
  // becomes high 1, low 0x10.
  LONG high = static_cast<LONG>(offset >> 32);
  const DWORD low = SetFilePointer(file, static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
  return !(low == INVALID_SET_FILE_POINTER && GetLastError() != 0);
}

// Reads or writes `bytes` in pieces a DWORD can count.
bool read_all(HANDLE file, char* out, int64_t bytes, int64_t& done) {
  done = 0;
  while (done < bytes) {
    DWORD got = 0;
    const DWORD want = static_cast<DWORD>(std::min<int64_t>(bytes - done, 1 << 30));
    if (!ReadFile(file, out + done, want, &got, nullptr)) return false;
    // A successful read of zero bytes is the end of the file, which is not an error: done simply
    // stays short.
    if (got == 0) break;
    done += got;
  }
  return true;
}

bool write_all(HANDLE file, const char* data, int64_t bytes) {
  int64_t done = 0;
  while (done < bytes) {
    DWORD put = 0;
    const DWORD want = static_cast<DWORD>(std::min<int64_t>(bytes - done, 1 << 30));
    // Zero bytes written counts as failure, otherwise the loop would never advance.
    if (!WriteFile(file, data + done, want, &put, nullptr) || put == 0) return false;
    done += put;
  }
  return true;
}

}  // namespace

int32_t QuoteCacheFile::read(int64_t first, void* out, int32_t max) const {
  if (!is_open() || first < 0 || max < 0) return -1;
  const int64_t size = bar_record_size(kind_);
  if (!seek(handle_, first * size)) return -1;
  int64_t done = 0;
  if (!read_all(handle_, static_cast<char*>(out), max * size, done)) return -1;
  // Returns whole records, fewer than max near the end of the file and 0 beyond it. Bytes of a cut
  // last record may already be in out but are not counted.
  return static_cast<int32_t>(done / size);
}

// Overwrites in place; when a later piece fails, the earlier ones are already in the file.
bool QuoteCacheFile::write(int64_t first, const void* records, int32_t count) {
  if (!is_open() || first < 0 || count < 0) return false;
  const int64_t size = bar_record_size(kind_);
  return seek(handle_, first * size) &&
         write_all(handle_, static_cast<const char*>(records), count * size);
}

// Rewrites a whole file by path, without an open handle. The count must not be negative, since it
// is converted to an unsigned size.
bool QuoteCacheFile::replace(BarKind kind, std::u16string_view path, const void* records,
                             int32_t count) {
  const std::u16string target(path);
  const std::u16string folder = folder_of(path);
  if (!folder.empty() && !vexoCreateFolder(folder)) return false;
  if (!replace_file_contents(target, records, static_cast<size_t>(count) * bar_record_size(kind))) {
    write_log(u"bar file: cannot replace %s, the old file is kept", target.c_str());
    return false;
  }
  return true;
}

}  // namespace vexo
