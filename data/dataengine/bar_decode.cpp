#include "data/dataengine/bar_decode.h"

#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/market_tables.h"
#include "data/dataengine/pool_block.h"
#include "data/dataengine/quote_cache_file.h"
#include "link/zipunit/zip_bars.h"
#include "link/zipunit/zip_snapshot.h"
#include "platform/files/path.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"

namespace vexo::dataengine {

std::optional<std::u16string> answer_file_name(int32_t market, std::string_view code) {
  const std::u16string_view prefix = market_prefix(market);
  std::optional<std::u16string> wide = gbk_to_u16(code);
  if (prefix.empty() || !wide || wide->empty()) {
    write_log(u"answer for market %d with an unusable code, refused", market);
    return std::nullopt;
  }
  std::u16string name = std::u16string(prefix) + *wide;
  if (!is_safe_component(name)) {
    write_log(u"answer code %s cannot name a file, refused", name.c_str());
    return std::nullopt;
  }
  return name;
}

int32_t decode_ticks(int32_t date, const tagStockBaseIndex& instrument, const char* data,
                     int64_t length, bool suffix, const tagMARKETDATABase& base,
                     tagMARKETDATABase* out, int32_t max) {
  tagMARKETDATABase tick = base;
  const char* end = data + length;
  int64_t offset = 0;
  int32_t count = 0;
  while (offset < length) {
    if (count >= max) {
      write_log(u"ticks answer: more than the %d ticks the day holds, refused", max);
      return -1;
    }
    if (length - offset < 4) {
      write_log(u"ticks answer: body ends inside a tick at %d, refused", static_cast<int>(offset));
      return -1;
    }
    uint32_t word = 0;
    std::memcpy(&word, data + offset, 4);
    const uint32_t family = (word >> 14) & 0x1F;
    int used = 0;
    if (family <= 1) {
      used = unzip_snapshot_incre2(date, data + offset, end, &tick, &instrument, (word >> 3) & 1, true);
    } else if (family <= 6) {
      used = unzip_future_incre(date, data + offset, end, &tick, &instrument, true);
    } else {
      used = unzip_commodity_incre(date, data + offset, end, &tick, &instrument, true);
    }
    if (used <= 0) {
      write_log(u"ticks answer: tick at %d does not decode (%d), refused", static_cast<int>(offset), used);
      return -1;
    }
    offset += used + (suffix ? 4 : 0);
    if (offset > length) {
      write_log(u"ticks answer: body ends inside a tick's suffix, refused");
      return -1;
    }
    out[count++] = tick;
  }
  return count;
}

int32_t decode_minutes(int32_t market, const tagStockBaseIndex& instrument, int32_t position,
                       int32_t date, int32_t first_slot, const char* data, int64_t length,
                       tagMinuteDataBase* day, int32_t slots) {
  const char* end = data + length;
  int64_t consumed = 0;
  int32_t slot = first_slot;
  while (consumed < length) {
    if (slot < 0 || slot >= slots) {
      write_log(u"minutes answer: slot %d outside the day's %d slots, refused", slot, slots);
      return -1;
    }
    int decoded_slot = -1;
    const int used = unzip_minutedata(market, instrument.security_type(), &day[slot], date,
                                      &decoded_slot, data + consumed, end);
    if (used <= 0) {
      write_log(u"minutes answer: bar at %d does not decode (%d), refused", static_cast<int>(consumed), used);
      return -1;
    }
    if (decoded_slot != slot) {
      write_log(u"unzip_minutedata->fromMin!=minIndex error,%d-%d", market, position);
    }
    consumed += used;
    ++slot;
  }
  return slot;
}

bool write_daily_answer(int32_t market, const tagStockBaseIndex& instrument,
                        const std::u16string& path, const char* data, int64_t length,
                        int32_t count, uint32_t begin) {
  if (count <= 0) return true;
  BarFileLock lock(market, BAR_DAILY);
  // Other processes' writers of the file wait from the read of the stored bars to the
  // replacement, so neither loses the other's bars.
  const std::u16string folder = folder_of(path);
  if (!folder.empty()) vexoCreateFolder(folder);
  FileWriteLock file_lock(path);
  if (!file_lock.held()) {
    write_log(u"daily answer: %s cannot be locked, refused", path.c_str());
    return false;
  }
  PoolBlock block(static_cast<int64_t>(kMaxDailyBars) * sizeof(tagHistoryData) + 100);
  if (block.data() == nullptr) return false;
  tagHistoryData* bars = block.as<tagHistoryData>();
  int32_t stored = 0;
  {
    QuoteCacheFile file(BAR_DAILY);
    if (file.open_existing(path)) {
      stored = file.read(0, bars, kMaxDailyBars);
      if (stored < 0) stored = 0;
    }
  }
  int32_t kept = 0;
  while (kept < stored && bars[kept].date < begin) ++kept;
  if (count > kMaxDailyBars - kept) {
    write_log(u"daily answer: %d bars after %d kept exceed %d, refused", count, kept, kMaxDailyBars);
    return false;
  }
  std::memset(static_cast<void*>(bars + kept), 0,
              static_cast<size_t>(kMaxDailyBars - kept) * sizeof(tagHistoryData));
  int consumed = 0;
  const int decoded = unzip_hisdata(instrument.security_type(), bars + kept, count, data,
                                    data + length, &consumed);
  if (decoded != count) {
    write_log(u"daily answer: %d of %d bars decode, refused", decoded, count);
    return false;
  }
  return QuoteCacheFile::replace(BAR_DAILY, path, bars, kept + decoded);
}

}  // namespace vexo::dataengine
