// The minute and tick collectors, one trading day per request, and what all collectors read from
// the bar files.
#include <algorithm>
#include <cstring>
#include <optional>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/bar_decode.h"
#include "data/dataengine/bar_request_records.h"
#include "data/dataengine/collector_data.h"
#include "data/dataengine/data_collector.h"
#include "data/dataengine/pool_block.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"

namespace vexo::dataengine {

RequestSummary summarize_request(uint32_t command, const void* body, int32_t length) {
  RequestSummary summary;
  const char* begin = static_cast<const char*>(body);
  const char* end = begin + std::max(length, 0);
  std::string_view code;
  if (command == cmd_historydata_collecter) {
    tagReqHistorydata request{};
    if (!read_record(begin, end, request)) return summary;
    code = text_field(request.code);
    summary.code = gbk_to_u16(code, OnInvalid::replace).value_or(u"");
    summary.date = request.begin_date;
    summary.end_date = request.end_date;
  } else if (command == cmd_minutedata_collecter) {
    tagReqMinuteData request{};
    if (!read_record(begin, end, request)) return summary;
    summary.code = gbk_to_u16(text_field(request.code), OnInvalid::replace).value_or(u"");
    summary.date = request.date;
  } else {
    tagReqMarketData request{};
    if (!read_record(begin, end, request)) return summary;
    summary.code = gbk_to_u16(text_field(request.code), OnInvalid::replace).value_or(u"");
    summary.date = request.date;
  }
  if (summary.code.size() > 20) summary.code.resize(20);
  return summary;
}

DailyState daily_state(const std::u16string& name, int32_t market, int32_t to_date) {
  DailyState state;
  const std::optional<std::u16string> path = daily_file_path(name);
  if (!path || _dataQuote == nullptr || market < 0 || market >= kMarketCount) return state;
  state.valid = true;
  vexoCreateFolder(folder_of(*path));
  {
    BarFileLock lock(market, BAR_DAILY);
    QuoteCacheFile file(BAR_DAILY);
    if (file.open_existing(*path)) {
      const int64_t n = std::min<int64_t>(file.record_count(), kMaxDailyBars);
      tagHistoryData bar{};
      if (n > 0 && file.read(n - 1, &bar, 1) == 1) state.last_bar = bar.date;
    }
  }
  const uint32_t target = to_date != 0 ? static_cast<uint32_t>(to_date) : _dataQuote->GetLastTradeDate(market);
  state.needed = state.last_bar < target;
  return state;
}

bool day_file_missing(BarKind kind, const std::u16string& name, int32_t date) {
  const std::optional<std::u16string> path = past_file_path(kind, name, date);
  if (!path) return true;
  return !vexoFileExist(*path) || vexoIsFileEmpyt(path->c_str());
}

std::vector<int32_t> trade_dates(int32_t market, int32_t from, int32_t to, bool with_end) {
  std::vector<int32_t> dates(kMaxTradeDates);
  int32_t count = 0;
  if (_dataQuote != nullptr) {
    _dataQuote->GetTradeDate(market, from, to, dates.data(), kMaxTradeDates, count, with_end ? 1 : 0);
  }
  dates.resize(static_cast<size_t>(std::clamp(count, 0, kMaxTradeDates)));
  return dates;
}

}  // namespace vexo::dataengine

namespace {

using vexo::BarKind;

int hwnd_number(HWND window) { return static_cast<int>(reinterpret_cast<intptr_t>(window)); }

// The recent dates of an instrument that the collector requests: from the later of the fourth
// trade date before the last one and the from date, to the cache date (excluded when it is the
// last trade date).
std::vector<int32_t> recent_dates(vexoDataCollecter& c, int32_t market) {
  int32_t recent_from = 0, cache_date = 0, is_latest = 0;
  c.GetCacheDate(market, recent_from, cache_date, is_latest);
  return vexo::dataengine::trade_dates(market, std::max(recent_from, c.m_nFromDate), cache_date,
                                       is_latest == 0);
}

int32_t scan_days(vexoDataCollecter& c, BarKind kind) {
  c.m_nResult = 0;
  // Old days: reported to the download program, never requested.
  for (const std::u16string& name : c.m_vecStock) {
    tagStockBaseIndex instrument{};
    if (vexoGetStockByName(name, instrument) != 1) continue;
    const int32_t m = instrument.market();
    int32_t recent_from = 0, cache_date = 0, is_latest = 0;
    c.GetCacheDate(m, recent_from, cache_date, is_latest);
    if (c.m_nFromDate >= recent_from) continue;
    const int32_t end = c.m_nToDate == 0 ? recent_from : std::min(recent_from, c.m_nToDate);
    const std::vector<int32_t> dates = vexo::dataengine::trade_dates(m, c.m_nFromDate, end, end != recent_from);
    if (std::any_of(dates.begin(), dates.end(),
                    [&](int32_t d) { return vexo::dataengine::day_file_missing(kind, name, d); })) {
      c.m_nResult |= 4;
      break;
    }
  }
  // Recent days: requested from the server.
  for (const std::u16string& name : c.m_vecStock) {
    tagStockBaseIndex instrument{};
    if (vexoGetStockByName(name, instrument) != 1) continue;
    const std::vector<int32_t> dates = recent_dates(c, instrument.market());
    if (std::any_of(dates.begin(), dates.end(),
                    [&](int32_t d) { return vexo::dataengine::day_file_missing(kind, name, d); })) {
      c.m_nResult |= 2;
      break;
    }
  }
  if (c.m_nResult == 0) c.m_nResult = 1;
  return c.m_nResult;
}

void post_progress(HWND window, const std::u16string& instrument_name, bool minutes) {
  const std::u16string text = minutes ? vexo::format(u"正在下载%s分钟数据,请稍后....", instrument_name.c_str())
                                      : vexo::format(u"正在下载%s秒钟数据,请稍后....", instrument_name.c_str());
  auto* copy = new char16_t[kDownloadProgressChars]();
  std::copy_n(text.begin(), std::min<size_t>(text.size(), kDownloadProgressChars - 1), copy);
  if (!PostMessageW(window, WM_VEXO_DOWNLOAD_PROGRESS, 0, reinterpret_cast<LPARAM>(copy))) delete[] copy;
}

// The trade date of an answer (0: the market's last trade date); 0 when it is unusable.
int32_t answer_date(int32_t market, int32_t date) {
  const int32_t last = static_cast<int32_t>(_dataQuote->GetLastTradeDate(market));
  if (date == 0) date = last;
  return date > 0 && date <= last ? date : 0;
}

}  // namespace

// --- Minute bars --------------------------------------------------------------------------

uint32_t vexoMinuteDataCollecter::command() const { return cmd_minutedata_collecter; }

int32_t vexoMinuteDataCollecter::preRequestData() { return scan_days(*this, vexo::BAR_MINUTE); }

void vexoMinuteDataCollecter::PushReqToQueue() {
  for (const std::u16string& name : m_vecStock) {
    tagStockBaseIndex instrument{};
    if (vexoGetStockByName(name, instrument) != 1) continue;
    const int32_t m = instrument.market();
    const std::vector<int32_t> dates = recent_dates(*this, m);
    post_progress(m_hWnd, instrument.wide_name(), true);
    for (int32_t date : dates) {
      if (!vexo::dataengine::day_file_missing(vexo::BAR_MINUTE, name, date)) continue;
      tagReqMinuteData request{};
      request.market = static_cast<uint8_t>(m);
      vexo::set_text_field(request.code, vexo::text_field(instrument.code));
      request.date = date;
      queue_request(&request, sizeof request);
    }
  }
  if (m_nPending == 0) post_closing_notice();
}

void vexoMinuteDataCollecter::ReceiveData(intptr_t reply, int32_t length) {
  if (reply == 0) return;
  const char* body = reinterpret_cast<const char*>(reply);
  tagAnsMinuteData header{};
  if (length < 0 || !vexo::read_record(body, body + length, header) ||
      header.length > static_cast<uint64_t>(length) - sizeof header) {
    write_log(u"vexoDataCollecter ReceiveData HWND[%d]: minutes answer shorter than its header says, refused",
              hwnd_number(m_hWnd));
  } else {
    const std::string code(vexo::text_field(header.code));
    const int32_t m = header.market;
    const int32_t date = m < vexo::kMarketCount && _dataQuote ? answer_date(m, header.date) : 0;
    const std::u16string wide = vexo::gbk_to_u16(code, vexo::OnInvalid::replace).value_or(u"");
    write_log(u"vexoDataCollecter ReceiveData HWND[%d] symbols[%s] type[%d] tradeDate[%d]...............",
              hwnd_number(m_hWnd), wide.c_str(), 1, header.date);
    tagStockBaseIndex instrument{};
    const std::optional<std::u16string> name = vexo::dataengine::answer_file_name(m, code);
    if (date != 0 && name && _dataQuote->GetIndexAnsi(m, code.c_str(), instrument) == 1) {
      vexo::BarFileLock lock(m, vexo::BAR_MINUTE);
      if (header.length == 0) {
        append_lost(*name, date);
      } else {
        const int32_t slots = _marketMinutesPerDay[m];
        vexo::dataengine::PoolBlock block(static_cast<int64_t>(slots) * sizeof(tagMinuteDataBase) + 100);
        tagMinuteDataBase* day = block.as<tagMinuteDataBase>();
        const int32_t first = header.first_slot;
        const int32_t end =
            day == nullptr ? -1
                           : vexo::dataengine::decode_minutes(m, instrument, _dataQuote->GetStockIndex(m, code.c_str()),
                                                              date, first, body + sizeof header, header.length, day, slots);
        if (end > first) {
          vexo::QuoteCacheFile file(vexo::BAR_MINUTE);
          if (!file.open_always(*vexo::past_file_path(vexo::BAR_MINUTE, *name, date)) ||
              !file.write(first, day + first, end - first)) {
            write_log(u"vexoDataCollecter: minute file of %s %d cannot be written", name->c_str(), date);
          }
        }
      }
    }
  }
  vexo_memory_release(body);
  answered();
}

// --- Ticks --------------------------------------------------------------------------------

uint32_t vexoMarketDataCollecter::command() const { return cmd_marketdata_collecter; }

int32_t vexoMarketDataCollecter::preRequestData() { return scan_days(*this, vexo::BAR_TICK); }

void vexoMarketDataCollecter::PushReqToQueue() {
  for (const std::u16string& name : m_vecStock) {
    tagStockBaseIndex instrument{};
    if (vexoGetStockByName(name, instrument) != 1) continue;
    const int32_t m = instrument.market();
    const std::vector<int32_t> dates = recent_dates(*this, m);
    post_progress(m_hWnd, instrument.wide_name(), false);
    for (int32_t date : dates) {
      if (!vexo::dataengine::day_file_missing(vexo::BAR_TICK, name, date)) continue;
      tagReqMarketData request{};
      request.market = static_cast<uint8_t>(m);
      vexo::set_text_field(request.code, vexo::text_field(instrument.code));
      request.date = date;
      queue_request(&request, sizeof request);
    }
  }
  if (m_nPending == 0) post_closing_notice();
}

void vexoMarketDataCollecter::ReceiveData(intptr_t reply, int32_t length) {
  if (reply == 0) return;
  const char* body = reinterpret_cast<const char*>(reply);
  tagAnsMarketData header{};
  const bool readable = length >= 0 && vexo::read_record(body, body + length, header);
  if (!readable || header.length > static_cast<uint64_t>(length) - sizeof header) {
    write_log(u"vexoDataCollecter ReceiveData HWND[%d]: ticks answer part shorter than its header says, refused",
              hwnd_number(m_hWnd));
    m_bReplyBroken = true;
    if (!readable) header.more = 0;
  } else if (!accumulate(body + sizeof header, header.length)) {
    write_log(u"vexoDataCollecter ReceiveData HWND[%d]: ticks answer too large, refused", hwnd_number(m_hWnd));
    m_bReplyBroken = true;
  }
  if (header.more != 0) {
    vexo_memory_release(body);
    return;
  }
  const std::string code(vexo::text_field(header.code));
  const int32_t m = header.market;
  const std::u16string wide = vexo::gbk_to_u16(code, vexo::OnInvalid::replace).value_or(u"");
  write_log(u"vexoDataCollecter ReceiveData HWND[%d] symbols[%s] type[%d] traddate[%d]...............",
            hwnd_number(m_hWnd), wide.c_str(), 0, header.date);
  const int32_t date = m < vexo::kMarketCount && _dataQuote ? answer_date(m, header.date) : 0;
  tagStockBaseIndex instrument{};
  const std::optional<std::u16string> name =
      readable ? vexo::dataengine::answer_file_name(m, code) : std::nullopt;
  if (!m_bReplyBroken && date != 0 && name && _dataQuote->GetIndexAnsi(m, code.c_str(), instrument) == 1) {
    vexo::BarFileLock lock(m, vexo::BAR_TICK);
    if (m_nReplyLen == 0) {
      append_lost(*name, date);
    } else {
      const int32_t limit = _marketTicksPerDay[m];
      vexo::dataengine::PoolBlock block(static_cast<int64_t>(limit) * sizeof(tagMARKETDATABase) + 100);
      const tagMARKETDATABase zero{};
      const int32_t count =
          block.data() == nullptr
              ? -1
              : vexo::dataengine::decode_ticks(date, instrument, m_pReply, m_nReplyLen, header.suffix != 0,
                                               zero, block.as<tagMARKETDATABase>(), limit);
      if (count > 0) {
        vexo::QuoteCacheFile file(vexo::BAR_TICK);
        if (!file.open_always(*vexo::past_file_path(vexo::BAR_TICK, *name, date)) ||
            !file.write(0, block.data(), count)) {
          write_log(u"vexoDataCollecter: tick file of %s %d cannot be written", name->c_str(), date);
        }
      }
    }
  }
  discard_accumulation();
  vexo_memory_release(body);
  answered();
}
