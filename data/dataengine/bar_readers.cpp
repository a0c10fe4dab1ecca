#include "data/dataengine/bar_readers.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "base/mathbase/market_session.h"
#include "base/mathbase/minute_convert.h"
#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/pool_block.h"
#include "data/dataengine/quote_cache_file.h"

namespace {

using vexo::BarKind;
using vexo::dataengine::PoolBlock;

// The records of a day's file (or the daily file) read whole, up to the kind's limit.
struct FileImage {
  int32_t result = -1;  // -1 failure; 0 read (count may be 0)
  int32_t count = 0;
  std::optional<PoolBlock> block;
};

// Path of the file the readers open for an instrument and date (daily: the date is ignored).
std::optional<std::u16string> reader_path(const tagStockBaseIndex& instrument, BarKind kind,
                                          int date, uint32_t last_trade_date) {
  std::optional<std::u16string> name = vexo::instrument_file_name(instrument);
  if (!name) return std::nullopt;
  if (kind == vexo::BAR_DAILY) return vexo::daily_file_path(*name);
  if (static_cast<uint32_t>(date) == last_trade_date) return vexo::today_file_path(kind, *name);
  return vexo::past_file_path(kind, *name, date);
}

// Require: the caller holds the lock of the market and kind.
void read_image(const std::u16string& path, BarKind kind, int32_t market, FileImage& image) {
  vexo::QuoteCacheFile file(kind);
  if (!file.open_existing(path)) return;
  const int32_t limit = vexo::bar_file_capacity(kind, market);
  int64_t n = file.record_count();
  if (n > limit) {
    write_log(u"bar file %s holds %d records more than its limit %d; the rest is ignored",
              path.c_str(), static_cast<int>(n - limit), limit);
    n = limit;
  }
  image.count = 0;
  image.result = 0;
  if (n == 0) return;
  image.block.emplace(n * vexo::bar_record_size(kind) + 100);
  if (image.block->data() == nullptr) {
    image.result = -1;
    return;
  }
  const int32_t got = file.read(0, image.block->data(), static_cast<int32_t>(n));
  if (got < 0) {
    image.result = -1;
    return;
  }
  image.count = got;
}

// The market of the instrument when it has bar files and the last trade date is known.
bool market_and_date(const tagStockBaseIndex* instrument, int32_t& market, uint32_t& last) {
  if (instrument == nullptr || _dataQuote == nullptr) return false;
  market = instrument->market();
  if (market >= vexo::kMarketCount) return false;
  last = _dataQuote->GetLastTradeDate(market);
  return true;
}

// Copies records [first, last] of the image; -1 (logged) when they exceed the capacity.
template <class T>
int copy_out(const FileImage& image, int first, int last, T* out, int capacity, int& count) {
  const int n = last - first + 1;
  if (n <= 0) return 0;
  if (n > capacity) {
    write_log(u"bar reader: %d records do not fit into the caller's %d", n, capacity);
    return -1;
  }
  std::memcpy(out, image.block->as<T>() + first, static_cast<size_t>(n) * sizeof(T));
  count = n;
  return 0;
}

// Whether `date` (YYYYMMDD) names a day of the calendar.
bool civil_date(uint32_t date) {
  const uint32_t year = date / 10000, month = date / 100 % 100, day = date % 100;
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  static const uint32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

// A daily file holds one bar per day in date order. A file whose dates are not days of the
// calendar in ascending order (one zero-filled or overwritten with garbage) is refused, logged.
bool daily_dates_valid(const std::u16string& path, const FileImage& image) {
  const tagHistoryData* bars = image.block->as<tagHistoryData>();
  for (int i = 0; i < image.count; ++i) {
    const uint32_t date = bars[i].date;
    if (!civil_date(date) || (i > 0 && date <= bars[i - 1].date)) {
      write_log(u"daily file %s: bar %d is dated %u, not a day after the bar before; the file is refused",
                path.c_str(), i, date);
      return false;
    }
  }
  return true;
}

// The ticks of a day's file up to the first record that cannot be a tick of any day (a day kind
// other than 1 to 3, or a time outside the day: a zero-filled or garbled tail), logged.
int usable_ticks(const std::u16string& path, const FileImage& image) {
  constexpr int32_t kTenthsPerDay = 24 * 3600 * 10;
  const tagMARKETDATABase* ticks = image.block->as<tagMARKETDATABase>();
  for (int i = 0; i < image.count; ++i) {
    const int kind = ticks[i].day_kind;
    const int32_t time = ticks[i].time;
    if (kind < 1 || kind > 3 || time < 0 || time >= kTenthsPerDay) {
      write_log(u"tick file %s: record %d (day kind %d, time %d) is no tick of a day; the day ends before it",
                path.c_str(), i, kind, static_cast<int>(time));
      return i;
    }
  }
  return image.count;
}

// Begin time after the defaults and the clamp into the market's trading hours.
int effective_begin_time(int32_t market, int begin) {
  const int first = _marketSessionBounds[market][0];
  const int last = _marketSessionBounds[market][1];
  if (begin == 0) begin = first;
  if (first <= last && begin < first) begin = first;
  if (first > last && last < begin && begin < first) begin = first;
  return begin;
}

}  // namespace

int vexoGetTickData(tagStockBaseIndex* instrument, int date, int beginDayKind, int endDayKind,
                    int beginTime, int endTime, tagMARKETDATABase*& records, int capacity,
                    int& count) {
  if (records == nullptr) return -1;
  count = 0;
  int32_t m = 0;
  uint32_t last_date = 0;
  if (!market_and_date(instrument, m, last_date) || static_cast<uint32_t>(date) > last_date) return -1;
  const std::optional<std::u16string> path = reader_path(*instrument, vexo::BAR_TICK, date, last_date);
  if (!path) return -1;

  vexo::BarFileLock lock(m, vexo::BAR_TICK);
  FileImage image;
  read_image(*path, vexo::BAR_TICK, m, image);
  if (image.result < 0 || image.count == 0) return image.result;

  const int begin_kind = beginDayKind != 0 ? beginDayKind : _marketSessionDayOffset[m][0];
  const int end_kind = endDayKind != 0 ? endDayKind : _marketSessionDayOffset[m][1];
  const int begin = effective_begin_time(m, beginTime);
  const int end = endTime != 0 ? endTime : _marketSessionBounds[m][1];
  const int b = himmss_to_timestamp(begin) * 10;
  const int e = himmss_to_timestamp(end) * 10;

  const tagMARKETDATABase* ticks = image.block->as<tagMARKETDATABase>();
  const int usable = usable_ticks(*path, image);
  int start = -1;
  int stop = -1;
  for (int i = 0; i < usable; ++i) {
    const int k = ticks[i].day_kind;
    const int t = ticks[i].time;
    if (k < begin_kind || (k == begin_kind && t < b)) continue;
    const bool after = k > end_kind || (k == end_kind && t > e);
    if (start < 0) {
      if (after) break;
      start = i;
    } else if (after) {
      stop = i - 1;
      break;
    }
  }
  if (start < 0) return -1;
  if (begin == 0) start = 0;
  if (end == 0 || stop < 0) stop = usable - 1;
  return copy_out(image, start, stop, records, capacity, count);
}

int vexoGetMinuteData(tagStockBaseIndex* instrument, int date, int /*beginDayKind*/,
                      int /*endDayKind*/, int beginTime, int endTime, tagMinuteDataBase*& records,
                      int capacity, int& count) {
  if (records == nullptr) return -1;
  count = 0;
  int32_t m = 0;
  uint32_t last_date = 0;
  if (!market_and_date(instrument, m, last_date) || static_cast<uint32_t>(date) > last_date) return -1;
  const std::optional<std::u16string> path =
      reader_path(*instrument, vexo::BAR_MINUTE, date, last_date);
  if (!path) return -1;

  vexo::BarFileLock lock(m, vexo::BAR_MINUTE);
  FileImage image;
  read_image(*path, vexo::BAR_MINUTE, m, image);
  if (image.result < 0 || image.count == 0) return image.result;

  const int begin = effective_begin_time(m, beginTime) / 100 * 100 + 59;
  const int end = (endTime != 0 ? endTime : _marketSessionBounds[m][1]) / 100 * 100 + 59;
  const int threshold = _dataQuote->GetMinuteTimeFrom();
  const unsigned reserved = static_cast<unsigned>(_dataQuote->GetMinuteTimeTo());
  const int first = get_minute_index_from_himmssms(true, m, begin * 10 + 9, threshold, reserved, 1);
  int last = get_minute_index_from_himmssms(true, m, end * 10 + 9, threshold, reserved, 2);
  if (first < 0 || last < 0 || first >= image.count || first > last) return -1;
  last = std::min(last, image.count - 1);
  return copy_out(image, first, last, records, capacity, count);
}

int vexoGetDailyData(tagStockBaseIndex* instrument, int date, tagHistoryData*& record,
                     int capacity, int& count) {
  if (record == nullptr) return -1;
  count = 0;
  int32_t m = 0;
  uint32_t last_date = 0;
  if (!market_and_date(instrument, m, last_date) || static_cast<uint32_t>(date) > last_date) return -1;
  const std::optional<std::u16string> path = reader_path(*instrument, vexo::BAR_DAILY, 0, last_date);
  if (!path) return -1;

  vexo::BarFileLock lock(m, vexo::BAR_DAILY);
  FileImage image;
  read_image(*path, vexo::BAR_DAILY, m, image);
  if (image.result < 0 || image.count == 0) return image.result;
  if (!daily_dates_valid(*path, image)) return -1;
  const tagHistoryData* bars = image.block->as<tagHistoryData>();
  for (int i = 0; i < image.count; ++i) {
    if (bars[i].date == static_cast<uint32_t>(date)) return copy_out(image, i, i, record, capacity, count);
  }
  return -1;
}

int vexoGetDailyData(tagStockBaseIndex* instrument, int beginDate, int endDate,
                     tagHistoryData*& records, int capacity, int& count) {
  if (records == nullptr) return -1;
  count = 0;
  int32_t m = 0;
  uint32_t last_date = 0;
  if (!market_and_date(instrument, m, last_date) || static_cast<uint32_t>(beginDate) > last_date) {
    return -1;
  }
  const std::optional<std::u16string> path = reader_path(*instrument, vexo::BAR_DAILY, 0, last_date);
  if (!path) return -1;

  vexo::BarFileLock lock(m, vexo::BAR_DAILY);
  FileImage image;
  read_image(*path, vexo::BAR_DAILY, m, image);
  if (image.result < 0 || image.count == 0) return image.result;
  if (!daily_dates_valid(*path, image)) return -1;
  const tagHistoryData* bars = image.block->as<tagHistoryData>();
  int start = -1;
  int stop = image.count;  // one past the range
  for (int i = 0; i < image.count; ++i) {
    const uint32_t d = bars[i].date;
    if (start < 0) {
      if (d < static_cast<uint32_t>(beginDate)) continue;
      start = i;
      if (endDate == 0) break;
    }
    if (d > static_cast<uint32_t>(endDate)) {
      stop = i;
      break;
    }
  }
  if (start < 0) return -1;
  if (beginDate == 0) start = 0;
  return copy_out(image, start, stop - 1, records, capacity, count);
}

int vexoMergeMinuteData(int market, int frequency, tagMinuteDataBase* bars, long count,
                        tagMinuteDataBase*& out, long capacity, long& outCount) {
  outCount = 0;
  if (bars == nullptr || out == nullptr || count <= 0 || capacity <= 0) return 1;
  if (frequency == 1) {
    outCount = std::min(count, capacity);
    std::memmove(out, bars, static_cast<size_t>(outCount) * sizeof(tagMinuteDataBase));
    return 1;
  }
  uint32_t written = 0;
  bool first_bar = true;
  convert_minute_frequency(static_cast<uint32_t>(market), static_cast<uint32_t>(frequency), bars,
                           static_cast<int32_t>(std::min<long>(count, INT32_MAX)), out,
                           static_cast<uint32_t>(std::min<long>(capacity, INT32_MAX)), &written,
                           &first_bar, true);
  outCount = written;
  return 1;
}
