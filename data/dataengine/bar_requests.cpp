#include "data/dataengine/bar_requests.h"

#include <optional>
#include <string>

#include "base/mathbase/market_session.h"
#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/bar_decode.h"
#include "data/dataengine/pool_block.h"
#include "data/dataengine/quote_cache_file.h"
#include "data/dataengine/socket_request.h"
#include "platform/files/path.h"
#include "platform/text/text.h"
#include "shared/record_io.h"

namespace {

using vexo::BarFileLock;
using vexo::QuoteCacheFile;
using vexo::dataengine::PoolBlock;

// The market of a request's instrument when it has bar files.
bool request_market(const tagStockBaseIndex* instrument, int32_t& market) {
  if (instrument == nullptr || _dataQuote == nullptr) return false;
  market = instrument->market();
  return market < vexo::kMarketCount;
}

}  // namespace

int vexoReqTodayMarketData(tagStockBaseIndex* instrument, unsigned long command, HWND window) {
  int32_t m = 0;
  if (!request_market(instrument, m)) return 0;
  const std::optional<std::u16string> name = vexo::instrument_file_name(*instrument);
  if (!name) return 0;
  tagReqMarketData request{};
  request.market = static_cast<uint8_t>(m);
  vexo::set_text_field(request.code, vexo::text_field(instrument->code));
  request.date = static_cast<int32_t>(_dataQuote->GetLastTradeDate(m));
  {
    BarFileLock lock(m, vexo::BAR_TICK);
    QuoteCacheFile file(vexo::BAR_TICK);
    if (file.open_always(*vexo::today_file_path(vexo::BAR_TICK, *name)) && file.record_count() > 0) {
      tagMARKETDATABase last{};
      if (file.read(file.record_count() - 1, &last, 1) == 1) request.sequence = static_cast<uint32_t>(last.tick_count);
    }
  }
  return vexo::dataengine::socket_request(window, command, &request, sizeof request);
}

int vexoReqTodayMinuteData(tagStockBaseIndex* instrument, unsigned long command, HWND window) {
  int32_t m = 0;
  if (!request_market(instrument, m)) return 0;
  const std::optional<std::u16string> name = vexo::instrument_file_name(*instrument);
  if (!name) return 0;
  tagReqMinuteData request{};
  request.market = static_cast<uint8_t>(m);
  vexo::set_text_field(request.code, vexo::text_field(instrument->code));
  request.date = static_cast<int32_t>(_dataQuote->GetLastTradeDate(m));
  {
    BarFileLock lock(m, vexo::BAR_MINUTE);
    QuoteCacheFile file(vexo::BAR_MINUTE);
    file.open_always(*vexo::today_file_path(vexo::BAR_MINUTE, *name));
  }
  return vexo::dataengine::socket_request(window, command, &request, sizeof request);
}

int vexoReqHistoryData(tagStockBaseIndex* instrument, unsigned long command, HWND window) {
  int32_t m = 0;
  if (!request_market(instrument, m)) return 0;
  const std::optional<std::u16string> name = vexo::instrument_file_name(*instrument);
  if (!name) return 0;
  const std::u16string path = *vexo::daily_file_path(*name);
  const int32_t last_trade = static_cast<int32_t>(_dataQuote->GetLastTradeDate(m));
  uint32_t last_bar = 0;
  {
    BarFileLock lock(m, vexo::BAR_DAILY);
    vexoCreateFolder(vexo::folder_of(path));
    QuoteCacheFile file(vexo::BAR_DAILY);
    if (file.open_existing(path) && file.record_count() > 0) {
      tagHistoryData bar{};
      if (file.read(file.record_count() - 1, &bar, 1) == 1) last_bar = bar.date;
    }
  }
  if (last_bar >= static_cast<uint32_t>(last_trade)) return 0;
  tagReqHistorydata request{};
  request.market = m;
  vexo::set_text_field(request.code, vexo::text_field(instrument->code));
  int32_t begin = 0;
  if (last_bar != 0) _dataQuote->GetNextTradeDate(m, static_cast<int32_t>(last_bar), begin, 1);
  request.begin_date = begin;
  request.end_date = last_trade;
  return vexo::dataengine::socket_request(window, command, &request, sizeof request);
}

int vexoRecvMarketData(tagAnsMarketData* header, char* data, long length, long firstSequence) {
  if (header == nullptr || _dataQuote == nullptr) return 1;
  const int32_t m = header->market;
  if (length < 0 || (length > 0 && data == nullptr) || firstSequence < 0) {
    write_log(u"ticks answer with a bad length or sequence, refused");
    return 0;
  }
  const std::optional<std::u16string> name = vexo::dataengine::answer_file_name(m, vexo::text_field(header->code));
  if (!name) return 0;
  const int32_t last_trade = static_cast<int32_t>(_dataQuote->GetLastTradeDate(m));
  const int32_t date = header->date != 0 ? header->date : last_trade;
  if (date > last_trade) {
    write_log(u"ticks answer for %s dated %d after the last trade date, refused", name->c_str(), date);
    return 0;
  }
  const int32_t limit = _marketTicksPerDay[m];
  const bool today = date == last_trade;
  const std::u16string path =
      today ? *vexo::today_file_path(vexo::BAR_TICK, *name) : *vexo::past_file_path(vexo::BAR_TICK, *name, date);

  BarFileLock lock(m, vexo::BAR_TICK);
  QuoteCacheFile file(vexo::BAR_TICK);
  tagMARKETDATABase base{};
  if (!today) {
    if (firstSequence > 1) {
      write_log(u"ticks answer for %s %d starts at %d, refused", name->c_str(), date, static_cast<int>(firstSequence));
      return 0;
    }
    firstSequence = 0;
  } else {
    int64_t stored_sequence = 0;
    if (file.open_existing(path) && file.record_count() > 0) {
      tagMARKETDATABase last{};
      if (file.read(file.record_count() - 1, &last, 1) == 1) stored_sequence = last.tick_count;
    }
    if (stored_sequence + 1 < firstSequence || firstSequence > limit) {
      write_log(u"ticks answer for %s starts at %d after stored %d: a gap, refused", name->c_str(),
                static_cast<int>(firstSequence), static_cast<int>(stored_sequence));
      return 0;
    }
    if (firstSequence >= 2 && file.read(firstSequence - 2, &base, 1) != 1) {
      write_log(u"ticks answer for %s: stored tick %d cannot be read, refused", name->c_str(),
                static_cast<int>(firstSequence - 1));
      return 0;
    }
  }
  const std::string code(vexo::text_field(header->code));
  tagStockBaseIndex instrument{};
  if (_dataQuote->GetIndexAnsi(m, code.c_str(), instrument) != 1) return 1;

  const int32_t start = static_cast<int32_t>(firstSequence == 0 ? 0 : firstSequence - 1);
  PoolBlock block(static_cast<int64_t>(limit - start) * sizeof(tagMARKETDATABase) + 100);
  if (block.data() == nullptr) return 0;
  const int32_t count = vexo::dataengine::decode_ticks(date, instrument, data, length, header->suffix != 0,
                                                       base, block.as<tagMARKETDATABase>(), limit - start);
  if (count < 0) return 0;
  if (!file.open_always(path) || !file.write(start, block.data(), count)) {
    write_log(u"ticks answer for %s: file cannot be written", name->c_str());
  }
  return 1;
}

int vexoRecvMinuteData(tagAnsMinuteData* answer, long answerLength) {
  if (answer == nullptr || _dataQuote == nullptr) return 1;
  tagAnsMinuteData header{};
  const char* body = reinterpret_cast<const char*>(answer);
  if (answerLength < 0 || !vexo::read_record(body, body + answerLength, header) ||
      header.length > static_cast<uint64_t>(answerLength) - sizeof header) {
    write_log(u"minutes answer shorter than its header says, refused");
    return 0;
  }
  if (header.length == 0) return 1;
  const int32_t m = header.market;
  const std::optional<std::u16string> name = vexo::dataengine::answer_file_name(m, vexo::text_field(header.code));
  if (!name) return 0;
  const int32_t last_trade = static_cast<int32_t>(_dataQuote->GetLastTradeDate(m));
  const int32_t date = header.date != 0 ? header.date : last_trade;
  if (date > last_trade) {
    write_log(u"minutes answer for %s dated %d after the last trade date, refused", name->c_str(), date);
    return 0;
  }
  const int32_t slots = _marketMinutesPerDay[m];
  const int32_t first = header.first_slot;
  if (first < 0 || first >= slots) {
    write_log(u"minutes answer for %s: first slot %d outside the day, refused", name->c_str(), first);
    return 0;
  }
  const bool today = date == last_trade;
  const std::u16string path = today ? *vexo::today_file_path(vexo::BAR_MINUTE, *name)
                                    : *vexo::past_file_path(vexo::BAR_MINUTE, *name, date);

  BarFileLock lock(m, vexo::BAR_MINUTE);
  QuoteCacheFile file(vexo::BAR_MINUTE);
  if (today && file.open_existing(path) && file.record_count() > 0) {
    tagMinuteDataBase last{};
    if (file.read(file.record_count() - 1, &last, 1) == 1) {
      const int32_t last_slot = get_minute_index_from_timestamp(
          true, static_cast<unsigned>(m), last.time, _dataQuote->GetMinuteTimeFrom(),
          static_cast<unsigned>(_dataQuote->GetMinuteTimeTo()), 1);
      if (first > last_slot + 1) {
        write_log(u"minutes answer for %s from slot %d after stored slot %d: a gap, refused",
                  name->c_str(), first, last_slot);
        return 0;
      }
    }
  }
  const std::string code(vexo::text_field(header.code));
  tagStockBaseIndex instrument{};
  if (_dataQuote->GetIndexAnsi(m, code.c_str(), instrument) != 1) return 1;
  const int32_t position = _dataQuote->GetStockIndex(m, code.c_str());

  PoolBlock block(static_cast<int64_t>(slots) * sizeof(tagMinuteDataBase) + 100);
  if (block.data() == nullptr) return 0;
  tagMinuteDataBase* day = block.as<tagMinuteDataBase>();
  const char* packed = body + sizeof header;
  const int32_t end = vexo::dataengine::decode_minutes(m, instrument, position, date, first, packed,
                                                       header.length, day, slots);
  if (end < 0) return 0;
  _dataQuote->UpdateMinuteData(day, m, position, first, end);
  const int32_t to_file = end - first - (header.open_bar != 0 ? 1 : 0);
  if (to_file > 0 && !(file.open_always(path) && file.write(first, day + first, to_file))) {
    write_log(u"minutes answer for %s: file cannot be written", name->c_str());
  }
  return 1;
}

int vexoRecvHistoryData(tagAnsHistorydata* header, char* data, long length, long count,
                        long beginDate) {
  if (header == nullptr || data == nullptr || count == 0 || _dataQuote == nullptr) return 1;
  if (length < 0 || count < 0) {
    write_log(u"daily answer with a bad length or count, refused");
    return 0;
  }
  const int32_t m = header->market;
  if (m < 0 || m >= vexo::kMarketCount) {
    write_log(u"daily answer for market %d, refused", m);
    return 0;
  }
  const std::optional<std::u16string> name = vexo::dataengine::answer_file_name(m, vexo::text_field(header->code));
  if (!name) return 0;
  const std::string code(vexo::text_field(header->code));
  tagStockBaseIndex instrument{};
  if (_dataQuote->GetIndexAnsi(m, code.c_str(), instrument) != 1) return 1;
  return vexo::dataengine::write_daily_answer(m, instrument, *vexo::daily_file_path(*name), data,
                                              length, static_cast<int32_t>(count),
                                              static_cast<uint32_t>(beginDate))
             ? 1
             : 0;
}
