// vexoQuoteData: the daily price of an instrument on a past trade date, read from its daily bar
// file, with missing bars fetched from the server (0x20036) and stored by quoteCallback.
//
//   lookup thread                                 UI thread (main frame's answer handler)
//   GetQuoteByTradedate                           quoteCallback
//     daily-price lock held throughout
//     wait.expect(market, code), ResetEvent
//     vexoSocketRequest(0x20036) ---- server ---> each part: bars appended under the daily-file
//     WaitForSingleObject(event, 3000)            lock, only those after the file's last bar;
//     wait.clear()                   <----------- last part of the awaited request: SetEvent
//     read the file under the daily-file lock
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/bar_file_locks.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/dataengine/bar_request_records.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_store.h"
#include "link/socketcomm/request_queue.h"
#include "link/socketcomm/socket_answers.h"
#include "link/zipunit/zip_bars.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"
#include "shared/command_codes.h"
#include "shared/record_io.h"

namespace {

constexpr DWORD kAnswerWaitMs = 3000;
constexpr int64_t kMaxLookupBars = 9000;   // bars of a file the lookup reads (its latest ones)
constexpr int32_t kMaxAnswerBars = 36500;  // bars one answer part may carry
constexpr std::size_t kMaxCodeBytes = 14;

// The daily folder "<home>data\<prefix><code>\daily\" and file "...\<prefix><code>.quote" of an
// instrument, or std::nullopt when the market has no prefix or the name cannot be a file name.
struct DailyFile {
  std::u16string folder;
  std::u16string path;
};

std::optional<DailyFile> daily_file(int32_t market, std::u16string_view wide_code) {
  const std::u16string_view prefix = vexo::market_prefix(market);
  if (prefix.empty() || wide_code.empty()) return std::nullopt;
  const std::u16string name = std::u16string(prefix) + std::u16string(wide_code);
  if (!vexo::is_safe_component(name)) return std::nullopt;
  const std::u16string_view home(__main_home__, vexo::wlen(__main_home__));
  if (home.empty()) return std::nullopt;
  DailyFile file;
  file.folder = vexo::path_join(home, u"data", name, u"daily") + u"/";
  file.path = vexo::path_join(file.folder, name + u".quote");
  return file;
}

// The last `kMaxLookupBars` whole bars of the file (fewer when it holds fewer); std::nullopt when
// it cannot be opened. Require: the market's daily-file lock held.
std::optional<std::vector<tagHistoryData>> read_bars(const std::u16string& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  const int64_t size = (int64_t{high} << 32) | low;
  const int64_t total = size / static_cast<int64_t>(sizeof(tagHistoryData));
  const int64_t first = std::max<int64_t>(total - kMaxLookupBars, 0);
  std::vector<tagHistoryData> bars(static_cast<std::size_t>(total - first));
  LONG offset_high = static_cast<LONG>((first * sizeof(tagHistoryData)) >> 32);
  bool ok = SetFilePointer(file, static_cast<LONG>(first * sizeof(tagHistoryData)), &offset_high,
                           FILE_BEGIN) != INVALID_SET_FILE_POINTER ||
            GetLastError() == NO_ERROR;
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(bars.size() * sizeof(tagHistoryData));
  if (ok && want > 0) ok = ReadFile(file, bars.data(), want, &got, nullptr) && got == want;
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bars;
}

std::optional<std::vector<tagHistoryData>> read_bars_locked(int32_t market, const std::u16string& path) {
  vexo::datacache::DailyFileLock lock(market);
  return read_bars(path);
}

// Appends the bars dated after the file's last bar (the file and its folder are created when
// missing), so a repeated or overlapping answer adds nothing twice. Returns the bars appended,
// -1 when the file cannot be written.
int32_t append_new_bars(int32_t market, const DailyFile& daily, const std::vector<tagHistoryData>& bars) {
  vexo::datacache::DailyFileLock lock(market);
  if (FolderExist(daily.folder) != 1) vexoCreateFolder(daily.folder);
  // Writers in other processes replace the file whole; they wait while it grows here.
  vexo::FileWriteLock file_lock(daily.path);
  if (!file_lock.held()) return -1;
  HANDLE file = CreateFileW(daily.path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return -1;
  DWORD high = 0;
  const DWORD low = GetFileSize(file, &high);
  const int64_t whole = ((int64_t{high} << 32) | low) / static_cast<int64_t>(sizeof(tagHistoryData));
  uint32_t last_date = 0;
  if (whole > 0) {
    const int64_t at = (whole - 1) * static_cast<int64_t>(sizeof(tagHistoryData));
    LONG at_high = static_cast<LONG>(at >> 32);
    SetFilePointer(file, static_cast<LONG>(at), &at_high, FILE_BEGIN);
    tagHistoryData last;
    DWORD got = 0;
    if (ReadFile(file, &last, sizeof last, &got, nullptr) && got == sizeof last) last_date = last.date;
  }
  std::vector<tagHistoryData> fresh;
  for (const tagHistoryData& bar : bars) {
    if (bar.date > last_date) {
      fresh.push_back(bar);
      last_date = bar.date;
    }
  }
  // Whole bars only: a partial bar at the end (a write cut short earlier) is overwritten.
  const int64_t end = whole * static_cast<int64_t>(sizeof(tagHistoryData));
  LONG end_high = static_cast<LONG>(end >> 32);
  SetFilePointer(file, static_cast<LONG>(end), &end_high, FILE_BEGIN);
  DWORD written = 0;
  const DWORD bytes = static_cast<DWORD>(fresh.size() * sizeof(tagHistoryData));
  const bool ok = fresh.empty() || (WriteFile(file, fresh.data(), bytes, &written, nullptr) && written == bytes);
  CloseHandle(file);
  return ok ? static_cast<int32_t>(fresh.size()) : -1;
}

}  // namespace

bool vexoQuoteData::GetQuoteByTradedate(int32_t market, const char* code, const tagStockBaseIndex&,
                                        uint32_t date, int32_t& price) {
  if (code == nullptr || std::strlen(code) > kMaxCodeBytes) return false;
  const std::optional<std::u16string> wide_code = vexo::gbk_to_u16(code);
  if (!wide_code) return false;
  const std::optional<DailyFile> daily = daily_file(market, *wide_code);
  if (!daily) return false;

  Store& store = *m_store;
  vexo::CriticalSectionLock guard(store.daily_price_lock);
  int32_t target = 0;
  GetPreTradeDate(market, static_cast<int32_t>(date), target, 1);
  if (static_cast<uint32_t>(target) >= GetLastTradeDate(market)) return false;

  if (FolderExist(daily->folder) != 1) vexoCreateFolder(daily->folder);

  // Asks for the bars from `begin` on and waits for the last part of the answer.
  const auto fetch = [&](int32_t begin) {
    tagReqHistorydata request;
    std::memset(&request, 0, sizeof request);
    request.market = market;
    vexo::set_text_field(request.code, code);
    request.begin_date = begin;
    store.daily_price_wait.expect(market, code);
    ResetEvent(store.daily_price_event);
    bool answered = vexoSocketRequest(nullptr, cmd_historydata_bydate, &request, sizeof request, 0) == 1 &&
                    WaitForSingleObject(store.daily_price_event, kAnswerWaitMs) == WAIT_OBJECT_0;
    store.daily_price_wait.clear();
    return answered;
  };

  if (vexoFileExist(daily->path) != 1 && !fetch(0)) return false;
  std::optional<std::vector<tagHistoryData>> bars = read_bars_locked(market, daily->path);
  if (!bars) return false;
  const auto last_date = [&] { return bars->empty() ? 0u : bars->back().date; };
  if (last_date() < static_cast<uint32_t>(target)) {
    const int32_t begin = bars->empty() ? 0 : getPreNaturalDay(static_cast<int32_t>(last_date()), -1);
    if (!fetch(begin)) return false;
    bars = read_bars_locked(market, daily->path);
    if (!bars || last_date() < static_cast<uint32_t>(target)) return false;
  }
  auto bar = bars->rbegin();
  while (bar != bars->rend() && bar->date > static_cast<uint32_t>(target)) ++bar;
  if (bar == bars->rend()) return false;

  tagStockBaseIndex instrument;
  const bool known = GetIndexAnsi(market, code, instrument) == 1;
  const uint8_t type = known ? instrument.security_type() : 0;
  price = type >= 5 && type <= 8 ? bar->settle : bar->close;
  return true;
}

void vexoQuoteData::quoteCallback(uint32_t command, char* answer) {
  void* block = answer;
  if (block == nullptr) return;
  const int32_t length = vexoSocketAnswerLength(block);
  tagAnsHistorydata head;
  if (command != cmd_historydata_bydate || length < 0 ||
      !vexo::read_record(answer, answer + length, head)) {
    if (command == cmd_historydata_bydate) {
      write_log(u"quoteCallback: a daily-bar answer of %d bytes is shorter than its head", length);
    }
    vexoSocketAnswerRelease(block);
    return;
  }
  const int32_t market = head.market;
  const std::string code(vexo::text_field(head.code));
  Store& store = *m_store;
  tagStockBaseIndex instrument;
  const bool awaited = store.daily_price_wait.matches(market, code);
  const std::optional<DailyFile> daily =
      awaited && GetIndexAnsi(market, code.c_str(), instrument) == 1
          ? daily_file(market, instrument.wide_code())
          : std::nullopt;
  const int32_t count = head.count;
  const uint32_t packed = head.length;
  if (daily && packed != 0 && count > 0 && count <= kMaxAnswerBars &&
      packed <= static_cast<uint32_t>(length) - sizeof head) {
    std::vector<tagHistoryData> bars(static_cast<std::size_t>(count));
    const char* data = answer + sizeof head;
    const int decoded = unzip_hisdata(instrument.security_type(), bars.data(), count, data,
                                      data + packed, nullptr);
    bars.resize(static_cast<std::size_t>(std::max(decoded, 0)));
    if (decoded != count) {
      write_log(u"quoteCallback: %d of %d daily bars of %S could be unpacked", decoded, count, code.c_str());
    }
    if (append_new_bars(market, *daily, bars) < 0) {
      write_log(u"quoteCallback: the daily file %s could not be written", daily->path.c_str());
    }
  } else if (daily && packed > static_cast<uint32_t>(length) - sizeof head) {
    write_log(u"quoteCallback: the daily bars of %S claim %u packed bytes, the answer holds %d",
              code.c_str(), packed, static_cast<int>(length - static_cast<int32_t>(sizeof head)));
  }
  if (awaited && head.more == 0) SetEvent(store.daily_price_event);
  vexoSocketAnswerRelease(block);
}
