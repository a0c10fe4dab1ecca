// StrategyDataFeed: the nodes, the request, the pre-handler and processor runs, and the chart's
// forwarded messages.
#include "ui/windowbase/minute/strategy_feed.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>

#include "base/mathbase/market_session.h"
#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/data_prehandle.h"
#include "data/dataengine/quote_cache_file.h"
#include "data/dataengine/quote_condition.h"
#include "link/socketcomm/socket_answers.h"
#include "platform/files/files.h"
#include "platform/files/path.h"
#include "platform/files/whole_file.h"
#include "platform/text/text.h"
#include "platform/window/messagebox.h"
#include "platform/window/window.h"
#include "shared/command_codes.h"
#include "shared/messages.h"
#include "shared/record_io.h"

namespace {

// Unaligned reads and writes of packed record fields.
template <class T>
T feed_read(const void* base, size_t offset) {
  T v;
  std::memcpy(&v, static_cast<const char*>(base) + offset, sizeof v);
  return v;
}
template <class T>
void feed_write(void* base, size_t offset, T v) {
  std::memcpy(static_cast<char*>(base) + offset, &v, sizeof v);
}

}  // namespace

namespace strategy_feed {

// The exponent is capped at 7, so 9 decimals still give 10,000,000; zero or a negative count gives
// 1.
int64_t power_of_ten(int32_t decimals) {
  int64_t p = 1;
  for (int32_t i = 0; i < decimals && i < 7; ++i) p *= 10;
  return p;
}

// Turns a price into a scaled integer, cutting the fraction instead of rounding: 12.345 with 2
// decimals and extra 1 gives 1234. NaN becomes 0, and values outside the range stop at the 32-bit
// limits, because casting such a double would be undefined.
int32_t scale_price(double value, int32_t decimals, int32_t extra) {
  const double scaled = value * static_cast<double>(power_of_ten(decimals)) * extra;
  if (std::isnan(scaled)) return 0;
  if (scaled >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (scaled <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(scaled);
}

// Both records are addressed by byte offset, so a change to either layout must be repeated here.
// Zeroing first leaves every field not written below at 0.
void tick_to_market(const tagAnsCPlusSubQuoteTick& tick, int32_t d, tagMARKETDATABase& out) {
  std::memset(&out, 0, sizeof out);
  feed_write<int32_t>(&out, 346, tick.nDate);
  feed_write<int32_t>(&out, 1, himmssms_to_timestamp(tick.nTime));
  // The five slots lie in parallel arrays: for i = 2 the first price is read at byte 148 and
  // written at byte 13. The 32-bit integers are widened to 64 bits on the way.
  for (int i = 0; i < 5; ++i) {
    feed_write<int32_t>(&out, 5 + 4 * i, scale_price(feed_read<double>(&tick, 132 + 8 * i), d));
    feed_write<int64_t>(&out, 25 + 8 * i, feed_read<int32_t>(&tick, 180 + 4 * i));
    feed_write<int32_t>(&out, 105 + 4 * i, scale_price(feed_read<double>(&tick, 200 + 8 * i), d));
    feed_write<int64_t>(&out, 145 + 8 * i, feed_read<int32_t>(&tick, 240 + 4 * i));
    feed_write<int32_t>(&out, 225 + 4 * i, scale_price(feed_read<double>(&tick, 260 + 8 * i), d));
  }
  // The extra factor 10 keeps one more decimal here than in the prices above.
  feed_write<int32_t>(&out, 383, scale_price(feed_read<double>(&tick, 172), d, 10));
  std::memcpy(reinterpret_cast<char*>(&out) + 371, reinterpret_cast<const char*>(&tick) + 300, 8);
  std::memcpy(reinterpret_cast<char*>(&out) + 269, reinterpret_cast<const char*>(&tick) + 308, 8);
}

void minute_to_bar(const tagAnsCPlusSubQuoteMinute& minute, int32_t d, tagMinuteDataBase& out) {
  std::memset(&out, 0, sizeof out);
  const auto* in = reinterpret_cast<const char*>(&minute);
  auto* to = reinterpret_cast<char*>(&out);
  // The target is one byte wide, so only the low byte survives: 300 would be stored as 44.
  to[0] = static_cast<char>(feed_read<int32_t>(in, 124) & 0xFF);
  feed_write<int32_t>(to, 1, himmssms_to_timestamp(feed_read<int32_t>(in, 128)));
  to[5] = in[212];
  // Four prices in a row: i = 3 reads byte 164 and writes byte 18, the same double that
  // OnQuoteRecord takes as the overlay price.
  for (int i = 0; i < 4; ++i) feed_write<int32_t>(to, 6 + 4 * i, scale_price(feed_read<double>(in, 140 + 8 * i), d));
  feed_write<int32_t>(to, 22, scale_price(feed_read<double>(in, 172), d, 10));
  std::memcpy(to + 26, in + 180, 8);
  std::memcpy(to + 50, in + 196, 8);
  std::memcpy(to + 58, in + 204, 8);
  feed_write<int32_t>(to, 66, feed_read<int32_t>(in, 120));
  feed_write<int32_t>(to, 70, scale_price(feed_read<double>(in, 132), d));
  feed_write<int32_t>(to, 74, scale_price(feed_read<double>(in, 221), d));
  std::memcpy(to + 82, in + 213, 8);
}

// Joins the names with commas into a fixed field and returns those that did not fit. A null or
// zero-sized field returns the full list.
std::vector<std::string> write_code_list(const std::vector<std::string>& names, char* field, size_t size) {
  std::vector<std::string> left_out;
  if (field == nullptr || size == 0) return names;
  std::memset(field, 0, size);
  size_t used = 0;
  for (const std::string& n : names) {
    if (n.empty()) continue;
    const size_t need = n.size() + (used > 0 ? 1 : 0);
    // One byte stays free for the terminator. In a 12-byte field an 8-byte name is followed by a
    // 6-byte one that needs 15 bytes and is left out; a 2-byte name after it still fits, as 8 + 1
    // + 2 = 11.
    if (used + need > size - 1) {
      left_out.push_back(n);
      continue;
    }
    if (used > 0) field[used++] = ',';
    std::memcpy(field + used, n.data(), n.size());
    used += n.size();
  }
  return left_out;
}

// This text is the key of code_nodes and m_related and also the name of a node's folder: market 1
// with code 600000 gives 1_600000.
std::string key_text(const tagStockBaseIndex& item) {
  return vexo::format_a("%lld_%s", static_cast<long long>(item.market()),
                        std::string(vexo::text_field(item.code)).c_str());
}

}  // namespace strategy_feed

namespace {

// The feeds the processor's callback may reach. A callback runs under the registry's lock, so
// a feed withdrawn from it is never entered again and none is still inside.
std::mutex& feed_registry_lock() {
  static std::mutex m;
  return m;
}
std::set<StrategyDataFeed*>& feed_registry() {
  // The set is allocated once and not freed, so a feed destroyed while the program exits can still
  // withdraw itself.
  static auto* feeds = new std::set<StrategyDataFeed*>();
  return *feeds;
}

// The 30-byte GBK form of the strategy name: at most 29 bytes, cut at a character boundary.
void name_to_request(const WCHAR* name, char* out, size_t size) {
  std::memset(out, 0, size);
  std::u16string text(name, std::find(name, name + StrategyDataFeed::kStrategyNameChars, u'\0'));
  const std::string gbk = vexo::u16_to_gbk(text, vexo::OnInvalid::replace).value_or("");
  size_t n = 0;
  for (size_t i = 0; i < gbk.size();) {
    // A byte from 0x81 up that has a successor starts a two-byte character. With 28 bytes taken
    // and 29 allowed, such a character no longer fits and the copy ends there, not in the middle
    // of it.
    const size_t width = static_cast<uint8_t>(gbk[i]) >= 0x81 && i + 1 < gbk.size() ? 2 : 1;
    if (n + width > size - 1) break;
    n += width;
    i += width;
  }
  std::memcpy(out, gbk.data(), n);
}

// The text of a char field up to its terminator or end.
template <size_t N>
std::string field_text(const char (&field)[N]) {
  return std::string(vexo::text_field(field));
}

bool same_code(const char* field, size_t size, const std::string& code) {
  return std::string(field, strnlen(field, size)) == code;
}

// The instrument of a prefixed GBK name; zeroed when unknown.
tagStockBaseIndex instrument_of(const std::string& name) {
  // The name is cut to 20 characters for the lookup. A failed lookup clears the item again, so
  // callers do not see a partly filled one.
  tagStockBaseIndex item{};
  auto wide = vexo::gbk_to_u16(name, vexo::OnInvalid::replace);
  if (!wide || wide->empty() || vexoGetStockByName(std::u16string_view(*wide).substr(0, 20), item) != 1) {
    item = tagStockBaseIndex{};
  }
  return item;
}

void release_answer_block(LPARAM buffer) {
  void* block = reinterpret_cast<void*>(buffer);
  if (block != nullptr && vexoSocketAnswerLength(block) >= 0) vexoSocketAnswerRelease(block);
}

// This is 176,000,000 bytes, the largest file LoadCustomPoints reads.
constexpr size_t kMaxPointFileBytes = size_t{88} * 2'000'000;

}  // namespace

// The feed enters the registry last, when its lock, processor and request exist, because a
// callback may reach it from then on.
StrategyDataFeed::StrategyDataFeed() {
  InitializeCriticalSection(&lock);
  processor = new vexoDataProcessor();
  request = new tagCPlusSubscribeQuote;
  std::memset(request, 0, sizeof *request);
  std::lock_guard<std::mutex> hold(feed_registry_lock());
  feed_registry().insert(this);
}

// The order matters: the producers stop first, then the feed leaves the registry, and only then
// are the processor and nodes freed. The lock goes last because ClearFeedData still takes it.
StrategyDataFeed::~StrategyDataFeed() {
  DropPreHandler();
  delete request;
  request = nullptr;
  processor->StopDataProcessor();
  {
    // A callback still inside finishes before the feed leaves the registry.
    std::lock_guard<std::mutex> hold(feed_registry_lock());
    feed_registry().erase(this);
  }
  delete processor;
  processor = nullptr;
  ClearFeedData();
  DeleteCriticalSection(&lock);
}

// Gives an empty path when the home is empty or when the user or strategy name is not one plain
// folder name. Nothing is put between home and user, so the home must bring its own trailing
// separator.
std::u16string StrategyDataFeed::FeedFolder() const {
  const std::u16string home(__main_home__, vexo::wlen(__main_home__));
  const std::u16string user(__user_name__, vexo::wlen(__user_name__));
  const std::u16string strategy(name, std::find(name, name + kStrategyNameChars, u'\0'));
  if (home.empty() || !vexo::is_safe_component(user) || !vexo::is_safe_component(strategy)) return {};
  return home + user + u"\\" + strategy;
}

std::u16string StrategyDataFeed::NodeFolder(const std::string& key) const {
  const std::u16string folder = FeedFolder();
  const auto wide_key = vexo::gbk_to_u16(key);
  if (folder.empty() || !wide_key || !vexo::is_safe_component(*wide_key)) return {};
  return folder + u"\\" + *wide_key;
}

// Folder creation and the definition lookup run before the lock is taken, so the lock covers just
// the change of the shared maps and the custom code's state. The map owns the node from then on.
void StrategyDataFeed::AddOverlayCode(const tagStockBaseIndex& item) {
  const std::string key = strategy_feed::key_text(item);
  auto* node = new FeedCodeNode;
  node->item = item;
  const std::u16string folder = NodeFolder(key);
  if (folder.empty()) {
    write_log(u"strategy feed: %s keeps its values in memory only (strategy or user name not one folder name)",
              vexo::gbk_to_u16(key, vexo::OnInvalid::replace).value_or(u"").c_str());
  } else {
    if (!FolderExist(folder)) {
      // Only a folder created here is remembered, so ClearFeedData does not delete one that
      // already existed.
      if (vexoCreateFolder(folder) == 1) m_madeFolders.insert(folder);
      else write_log(u"strategy feed: the folder %s could not be made", folder.c_str());
    }
    node->overlay_values.SetFileName(folder.c_str());
    node->formula_values.SetFileName(folder.c_str());
  }

  tagCustomCodeInfo definition{};
  bool defined = false;
  if (item.custom == 1 && _commonData != nullptr) {
    const auto found = _commonData->m_customCodes.find(key);
    if (found != _commonData->m_customCodes.end()) {
      definition = found->second;
      defined = true;
    }
  }

  vexo::CriticalSectionLock hold(lock);
  // emplace leaves an existing entry as it is, so for a code added twice the older node and its
  // collected values are deleted and the new node takes its place.
  auto [at, added] = code_nodes.emplace(key, node);
  if (!added) {
    delete at->second;
    at->second = node;
  }
  // Dropped for every added code, so a code that comes back without a definition does not keep its
  // former related codes.
  m_related.erase(key);
  if (item.custom != 1) return;
  custom_item = item;
  if (!defined) return;
  std::vector<std::string>& related = m_related[key];
  const int32_t count = definition.related_count;
  // The loop stays within the definition's array even when the stored count is larger.
  // related_count keeps the stored number, and OnQuoteRecord checks its range before using it.
  for (int32_t i = 0; i < count && i < vexo::kCustomRelated; ++i) {
    related.push_back(std::string(definition.related[i], strnlen(definition.related[i], 20)));
  }
  related_count = count;
  std::memcpy(first_related_code, definition.related[0], sizeof first_related_code);
  first_related_code[sizeof first_related_code - 1] = 0;
  formula.RefreshFormula(definition);
}

// Returns the feed to its state without codes. Zeroing custom_item also makes the next
// StartProcessorRun skip the stored points.
void StrategyDataFeed::ClearFeedData() {
  const std::u16string folder = FeedFolder();
  for (const std::u16string& made : m_madeFolders) {
    if (vexoDeleteDirectory(made.c_str()) != 1) write_log(u"strategy feed: the folder %s could not be deleted", made.c_str());
  }
  m_madeFolders.clear();
  // The strategy's folder goes only when nothing else is left in it.
  if (!folder.empty() && FolderExist(folder)) RemoveDirectoryW(folder.c_str());

  vexo::CriticalSectionLock hold(lock);
  for (auto& [key, node] : code_nodes) delete node;
  code_nodes.clear();
  m_related.clear();
  custom_item = tagStockBaseIndex{};
  std::memset(first_related_code, 0, sizeof first_related_code);
  related_count = 0;
  last_ticks.clear();
  last_minutes.clear();
  pending.clear();
}

// Starts a history run from the current codes and period. It returns -1 without codes or without a
// pre-handler, and in those cases leaves `done` as it was; 0 means the run has begun and `done`
// tells when it ends.
int32_t StrategyDataFeed::RequestHistory() {
  std::vector<std::string> names;
  {
    vexo::CriticalSectionLock hold(lock);
    if (code_nodes.empty()) return -1;
    for (const auto& [key, node] : code_nodes) {
      // A request name is the market prefix plus the code in GBK, cut to 20 bytes. The names are
      // gathered under the lock, and the request is filled in after its release.
      const std::u16string prefix(vexo::market_prefix(node->item.market()));
      std::string text = vexo::u16_to_gbk(prefix + node->item.wide_code(), vexo::OnInvalid::replace).value_or("");
      if (text.size() > 20) text.resize(20);
      names.push_back(text);
    }
  }
  request->nBeginDate = begin_date;
  request->nEndDate = end_date;
  request->nBeginTime = begin_time;
  request->nEndTime = end_time;
  request->nFrequency = frequency;
  name_to_request(name, request->szName, kRequestNameBytes);
  for (const std::string& n : strategy_feed::write_code_list(names, request->szCodes, sizeof request->szCodes)) {
    write_log(u"strategy feed: %s left out of the request (the code list is full)",
              vexo::gbk_to_u16(n, vexo::OnInvalid::replace).value_or(u"").c_str());
  }
  vexoDataPreHandle* pre = vexoCreateDataPreHandle(hwnd);
  if (pre == nullptr) return -1;
  pre->AddSubQuote(request);
  pre->StartPreHandle();
  done = 0;
  return 0;
}

void StrategyDataFeed::DropPreHandler() {
  if (hwnd != nullptr) vexoCleanDataPreHandle(hwnd);
}

// Drives a run by messages. Collector notices and socket answers feed the pre-handler; its report
// starts the processor; the publish message sets `done`. The failure branches set `done` as well,
// since a waiting chart would otherwise not learn that the run is over.
int32_t StrategyDataFeed::OnFeedMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_VEXO_COLLECTOR_NOTICE: {
      vexoDataPreHandle* pre = vexoGetDataPreHandle(hwnd);
      if (pre != nullptr && pre->OnReceive(msg, wParam, lParam) == -1) {
        DropPreHandler();
        // Nothing else would end the run: the chart's wait ends here.
        if (done == 0) write_log(u"strategy feed: the history could not be collected; the run ends");
        done = 1;
      }
      return 1;
    }
    case WM_VEXO_PREHANDLE_REPORT:
      // The pre-handler is finished in both cases. A wParam of 0 means success; otherwise it
      // points to an error text that this branch owns and frees after logging.
      DropPreHandler();
      if (wParam == 0) {
        StartProcessorRun();
      } else {
        const auto* text = reinterpret_cast<char16_t*>(wParam);
        write_log(u"strategy feed: %s", text);
        delete[] text;
        done = 1;
      }
      return 1;
    case WM_COPYDATA: {
      // wParam is the sender's window; the status is the block's dwData. The pre-handler waits
      // for the download program's answer, so it is handed on first.
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
      if (vexoDataPreHandle* pre = vexoGetDataPreHandle(hwnd)) pre->OnReceive(msg, wParam, lParam);
      if (data == nullptr) return 0;
      int32_t status = -1;
      if (data->dwData == vexo::kDownloadDoneData) status = kDownloadWritten;
      if (data->dwData == vexo::kDownloadFailedData) status = kDownloadFailed;
      // A pending status of 1 or 2 is kept until the posted message resets it to -1, so a second
      // report cannot replace it.
      if (status < 0 || download_status == 1 || download_status == 2) return 0;
      download_status = status;
      // Posted instead of handled here, because the sender of WM_COPYDATA waits until this call
      // returns and would be held up by the message box.
      PostMessageW(hwnd, WM_VEXO_DOWNLOAD_STATUS, static_cast<WPARAM>(status), 0);
      return 0;
    }
    case WM_VEXO_DOWNLOAD_STATUS: {
      download_status = -1;
      // With no download being watched the status is cleared and otherwise ignored.
      if (download_watch == 0) return 1;
      const auto status = static_cast<int32_t>(wParam);
      if (status == 0) {
        // Status 0 is passed to the pre-handler as a collector notice with wParam 1, so the run
        // goes on from there.
        if (vexoDataPreHandle* pre = vexoGetDataPreHandle(hwnd)) pre->OnReceive(WM_VEXO_COLLECTOR_NOTICE, 1, 0);
      } else if (status == 1) {
        MessageBoxW(hwnd, u"下载历史数据失败", u"历史数据下载!", MB_OKCANCEL);
        DropPreHandler();
        done = 1;
      } else if (status == 2) {
        DropPreHandler();
      }
      return 1;
    }
    case WM_VEXO_PUBLISH_DONE:
      done = 1;
      return 0;
    case WM_VEXO_SOCKET_ANSWER: {
      const auto command = static_cast<uint32_t>(wParam);
      switch (command) {
        case cmd_historydata_collecter:
        case cmd_minutedata_collecter:
        case cmd_marketdata_collecter:
        case cmd_historydata:
        case cmd_minutedata:
        case cmd_marketdata:
          if (vexoDataPreHandle* pre = vexoGetDataPreHandle(hwnd)) pre->OnReceive(msg, wParam, lParam);
          else release_answer_block(lParam);
          return 1;
        case cmd_historydata_processor:
        case cmd_minutedata_processor:
        case cmd_marketdata_processor:
        case cmd_marketsubscribe:
        case cmd_publishmarket:
        case cmd_minutesubscribe:
        case cmd_publishminute:
          OnProcessorAnswer(command, lParam);
          return 1;
        default:
          release_answer_block(lParam);
          return 1;
      }
    }
    default:
      return 0;
  }
}

// For a custom code the stored points are loaded first, because their last date and time decide
// which live records OnQuoteRecord still computes.
void StrategyDataFeed::StartProcessorRun() {
  bool custom = false;
  tagStockBaseIndex custom_copy{};
  {
    vexo::CriticalSectionLock hold(lock);
    custom = custom_item.code[0] != 0;
    custom_copy = custom_item;
  }
  if (custom) {
    int32_t date = stored_date, time = stored_time;
    LoadCustomPoints(custom_copy, begin_date, end_date, date, time);
    vexo::CriticalSectionLock hold(lock);
    stored_date = date;
    stored_time = time;
  }
  // The processor gets a copy, so expanding the custom codes leaves the feed's own request with
  // the codes as they were asked for.
  auto copy = std::make_unique<tagCPlusSubscribeQuote>(*request);
  processor_state = 0;
  // A former run is stopped before the processor is set up again. The callback is set before the
  // start, so that records published early already find it.
  processor->StopDataProcessor();
  const int32_t init = processor->InitDataProcessor(this, hwnd);
  ExpandCustomCodes(*copy);
  const int32_t added = processor->AddRequestQuote(copy.get());
  processor->SetCallbackFcn(&StrategyDataFeed::OnSubQuote);
  processor->SetNotifyForReqOver(1);
  const int32_t started = processor->StartDataProcessor();
  // The three results are checked together after the start; any one that is not 1 ends the run.
  if (init != 1 || added != 1 || started != 1) {
    write_log(u"strategy feed: the data processor did not start (init %d, request %d, start %d); the run ends",
              init, added, started);
    done = 1;
  }
}

// Replaces each custom code by the codes it is computed from, without duplicates. If C is built
// from A and B, the request "A,C" becomes "A,B".
void StrategyDataFeed::ExpandCustomCodes(tagCPlusSubscribeQuote& copy) {
  std::vector<std::string> split;
  std::string list = field_text(copy.szCodes);
  vexoGetStockNameFromCode(split, list.data());
  std::vector<std::string> out;
  for (const std::string& code : split) {
    const tagStockBaseIndex item = instrument_of(code);
    if (item.custom != 1) {
      out.push_back(code);
      continue;
    }
    std::vector<std::string> related;
    // A custom code without known related codes is dropped from the list, as there is nothing to
    // request for it.
    if (custom_manager.GetRelationCode(strategy_feed::key_text(item), related) != 1 || related.empty()) continue;
    custom_manager.SetCustomInfo(&item, copy.nBeginDate, copy.nEndDate, copy.nBeginTime, copy.nEndTime,
                                 copy.nFrequency);
    // Holds the first related code; with several custom codes in the list the last one handled
    // wins.
    std::memset(copy.szStdSymbol, 0, sizeof copy.szStdSymbol);
    std::memcpy(copy.szStdSymbol, related[0].data(), std::min(related[0].size(), sizeof copy.szStdSymbol - 1));
    for (const std::string& r : related) {
      // Checking `split` as well as `out` covers a related code that stands later in the request:
      // the outer loop adds it when it gets there.
      if (std::find(split.begin(), split.end(), r) == split.end() &&
          std::find(out.begin(), out.end(), r) == out.end()) {
        out.push_back(r);
      }
    }
  }
  for (const std::string& n : strategy_feed::write_code_list(out, copy.szCodes, sizeof copy.szCodes)) {
    write_log(u"strategy feed: %s left out of the processor's request (the code list is full)",
              vexo::gbk_to_u16(n, vexo::OnInvalid::replace).value_or(u"").c_str());
  }
}

// Until processor_state is -1 the processor takes the answers. The answer on which it returns -1
// goes on into the switch below, and later ones go there directly, until StartProcessorRun sets
// the state back to 0.
void StrategyDataFeed::OnProcessorAnswer(uint32_t command, LPARAM buffer) {
  if (processor_state != -1) {
    processor_state = static_cast<int32_t>(processor->RecvRequestQuote(command, static_cast<intptr_t>(buffer)));
    if (processor_state != -1) return;
  }
  // The processor has published everything: the feed reads live data itself.
  switch (command) {
    case cmd_marketsubscribe:
    case cmd_publishmarket: {
      tagAnsCPlusSubQuoteTick tick{};
      if (processor->AnalyzeQuoteData(command, static_cast<int32_t>(buffer), &tick) != 0) {
        OnQuoteRecord(vexo::kSubQuoteTick, &tick, 1);
      }
      return;
    }
    case cmd_minutesubscribe:
    case cmd_publishminute: {
      tagAnsCPlusSubQuoteMinute minute{};
      if (processor->AnalyzeQuoteData(command, static_cast<int32_t>(buffer), &minute) != 0) {
        OnQuoteRecord(vexo::kSubQuoteMinute, &minute, 1);
      }
      return;
    }
    case cmd_historydata_processor: {
      // The daily intake takes the answer block on every path.
      tagAnsCPlusSubQuoteDaily daily{};
      if (processor->AnalyzeQuoteData(command, static_cast<intptr_t>(buffer), &daily) != 0) {
        OnQuoteRecord(vexo::kSubQuoteDaily, &daily, 1);
      }
      return;
    }
    default:
      // An answer the processor no longer wants: nobody else will release it.
      release_answer_block(buffer);
      return;
  }
}

// The context is compared as a plain pointer with the registry and used only when found there, so
// one that belongs to a destroyed feed is not followed. The registry lock is held through
// OnQuoteRecord, which then takes the feed's lock; code that holds the feed's lock must not ask
// for the registry's.
int32_t StrategyDataFeed::OnSubQuote(void* context, uint32_t code, intptr_t record, int32_t last) {
  if (context == nullptr) return 1;
  std::lock_guard<std::mutex> hold(feed_registry_lock());
  auto* feed = static_cast<StrategyDataFeed*>(context);
  if (feed_registry().count(feed) == 0) return 1;
  return feed->OnQuoteRecord(code, reinterpret_cast<const void*>(record), last);
}

// Returns 1 for a code with its own node, 2 for one that only feeds a custom code, 3 for both and
// -1 for neither. It reads code_nodes and m_related, so the caller must hold the lock.
int32_t StrategyDataFeed::ClassifyCode(const std::string& key, const std::string& code) {
  int32_t result = code_nodes.count(key) != 0 ? 1 : -1;
  for (const auto& [node_key, node] : code_nodes) {
    if (node->item.custom != 1) continue;
    const auto found = m_related.find(node_key);
    if (found == m_related.end()) continue;
    if (std::find(found->second.begin(), found->second.end(), code) != found->second.end()) {
      result = (result == 1 || result == 3) ? 3 : 2;
    }
  }
  return result;
}

// Sorts one tick or minute record into the overlay values of its own node, the inputs of the
// custom formula, or both.
int32_t StrategyDataFeed::OnQuoteRecord(uint32_t code, const void* record, int32_t) {
  if (record == nullptr) return -1;
  const uint32_t type = code & 0xFFFF;
  // The low 16 bits carry the record type. Other types, and codes with a bit set in the high half,
  // are passed over with 0.
  if (type != vexo::kSubQuoteTick && type != vexo::kSubQuoteMinute) return 0;
  if ((code >> 16) != 0) return 0;
  const auto* bytes = static_cast<const char*>(record);
  const std::string code_text(bytes + 100, strnlen(bytes + 100, 20));
  const tagStockBaseIndex item = instrument_of(code_text);
  const std::string key = strategy_feed::key_text(item);
  const int32_t d = item.price_decimals();
  const int32_t date = feed_read<int32_t>(bytes, 120);
  const int32_t time = feed_read<int32_t>(bytes, 128);

  vexo::CriticalSectionLock hold(lock);
  const int32_t cls = ClassifyCode(key, code_text);
  // Frequency 0 builds custom points from ticks and 1 to 99 from minute bars; any other frequency
  // builds none.
  const bool fits = type == vexo::kSubQuoteTick ? frequency == 0 : frequency >= 1 && frequency <= 99;
  if ((cls == 2 || cls == 3) && fits) {
    tagRelateCodeInfo info;
    std::memset(&info, 0, sizeof info);
    std::memcpy(info.szCode, code_text.data(), std::min<size_t>(code_text.size(), 19));
    if (type == vexo::kSubQuoteTick) {
      strategy_feed::tick_to_market(*static_cast<const tagAnsCPlusSubQuoteTick*>(record), d, info.tick);
    } else {
      strategy_feed::minute_to_bar(*static_cast<const tagAnsCPlusSubQuoteMinute*>(record), d, info.minute);
    }
    // The first related code sets the pace: the other codes just replace their latest record, and
    // its arrival triggers a computation.
    if (code_text == field_text(first_related_code)) {
      // Strictly later, so a point already loaded from file is not computed twice; a record with
      // the stored date and time itself does not count.
      const bool later = date > stored_date || (date == stored_date && time > stored_time);
      const size_t held = type == vexo::kSubQuoteTick ? last_ticks.size() : last_minutes.size();
      // The group is complete when each other code has delivered once: with three related codes,
      // two records must be held. The range test comes first because a count of 0 would make
      // related_count - 1 negative and the cast huge.
      if (later && related_count >= 1 && related_count <= vexo::kCustomRelated &&
          held == static_cast<size_t>(related_count - 1)) {
        // The first related code leads its group: the formulas take a point's date and time
        // from the group's first slot.
        pending.push_back(info);
        if (type == vexo::kSubQuoteTick) {
          for (const auto& [other, tick] : last_ticks) {
            tagRelateCodeInfo entry;
            std::memset(&entry, 0, sizeof entry);
            std::memcpy(entry.szCode, other.data(), std::min<size_t>(other.size(), 19));
            entry.tick = tick;
            pending.push_back(entry);
          }
        } else {
          for (const auto& [other, bar] : last_minutes) {
            tagRelateCodeInfo entry;
            std::memset(&entry, 0, sizeof entry);
            std::memcpy(entry.szCode, other.data(), std::min<size_t>(other.size(), 19));
            entry.minute = bar;
            pending.push_back(entry);
          }
        }
        ComputeCustomPoints();
      }
    } else if (type == vexo::kSubQuoteTick) {
      last_ticks[code_text] = info.tick;
    } else {
      last_minutes[code_text] = info.minute;
    }
  }
  // Class 3 comes through both blocks, so a code that feeds the formula also keeps its own overlay
  // line.
  if (cls == 1 || cls == 3) {
    const auto found = code_nodes.find(key);
    if (found != code_nodes.end()) {
      // Byte 164 holds the fifth price of a tick and the fourth of a minute bar, so one read
      // serves both record types.
      const tagOverlayData value{date, time, strategy_feed::scale_price(feed_read<double>(bytes, 164), d)};
      found->second->overlay_values.AddObject(value);
    }
  }
  return 0;
}

// Turns the pending records into formula values and empties the list. The caller holds the lock.
// Writing F for the first related code, the list F A B F A gives two groups, F A B and F A.
void StrategyDataFeed::ComputeCustomPoints() {
  const std::string key = strategy_feed::key_text(custom_item);
  const auto node = code_nodes.find(key);
  const std::string first = field_text(first_related_code);
  size_t i = 0;
  while (i < pending.size()) {
    // A group starts with the first related code and takes the others' latest records after
    // it, up to the next entry of the first related code.
    if (!same_code(pending[i].szCode, sizeof pending[i].szCode, first)) {
      // A record that stands before the first leader belongs to no group and is skipped.
      ++i;
      continue;
    }
    tagRelateCodeInfo slots[vexo::kCustomRelated];
    std::memset(slots, 0, sizeof slots);
    slots[0] = pending[i++];
    int32_t next = 1;
    for (; i < pending.size() && !same_code(pending[i].szCode, sizeof pending[i].szCode, first); ++i) {
      // Slot 0 is the leader's; records beyond the last slot are dropped, and slots without a
      // record stay zeroed.
      if (next < vexo::kCustomRelated) slots[next++] = pending[i];
    }
    tagCustomFormulaValue value;
    std::memset(&value, 0, sizeof value);
    // The formula must receive the group before it is asked for the value.
    formula.RefreshRelateCodeData(slots);
    formula.ReturnCodeMarketData(value);
    if (node != code_nodes.end()) node->second->formula_values.AddObject(value);
  }
  pending.clear();
}

// Reads the custom code's stored points day by day from `first` to `last` and hands back the date
// and time of the last one read. Without any point the two outputs keep what the caller put in.
void StrategyDataFeed::LoadCustomPoints(const tagStockBaseIndex& custom, int32_t first, int32_t last,
                                        int32_t& storedDate, int32_t& storedTime) {
  if (_dataQuote == nullptr || frequency == 100) return;
  const std::string key = strategy_feed::key_text(custom);
  const int32_t market = custom.market();
  const auto file_name = vexo::instrument_file_name(custom);
  if (!file_name) {
    write_log(u"strategy feed: the custom code %s names no file", vexo::gbk_to_u16(key, vexo::OnInvalid::replace).value_or(u"").c_str());
    return;
  }
  const vexo::BarKind kind = frequency == 0 ? vexo::BAR_TICK : vexo::BAR_MINUTE;
  const int32_t last_trade = static_cast<int32_t>(_dataQuote->GetLastTradeDate(market));
  // Held for the whole walk, so `node` stays valid while values are added to it.
  vexo::CriticalSectionLock hold(lock);
  const auto node = code_nodes.find(key);
  for (int32_t day = first; day <= last;) {
    // The last trading day is kept in the today file; each earlier day has a file of its own.
    const auto path = day == last_trade ? vexo::today_file_path(kind, *file_name)
                                        : vexo::past_file_path(kind, *file_name, day);
    if (path) {
      std::optional<std::string> bytes;
      {
        // The file lock covers just the read; the points are unpacked from memory after its
        // release.
        vexo::BarFileLock file_lock(market, kind);
        bytes = vexo::read_file_bytes(*path, kMaxPointFileBytes);
      }
      // A refused file is logged, while a day whose file cannot be read for another reason is
      // passed over silently.
      if (!bytes && GetLastError() == ERROR_INVALID_DATA) {
        write_log(u"strategy feed: %s refused: larger than %d points or not a file", path->c_str(),
                  static_cast<int32_t>(kMaxPointFileBytes / sizeof(tagCustomFormulaValue)));
      }
      if (bytes && !bytes->empty()) {
        // Only complete points are counted: a fragment at the end is logged and ignored, and the
        // points before it still load.
        const size_t whole = bytes->size() / sizeof(tagCustomFormulaValue);
        const size_t rest = bytes->size() % sizeof(tagCustomFormulaValue);
        if (rest != 0) {
          write_log(u"strategy feed: %s ends in a partial point of %d bytes, left out", path->c_str(),
                    static_cast<int32_t>(rest));
        }
        for (size_t r = 0; r < whole; ++r) {
          tagCustomFormulaValue value;
          std::memcpy(&value, bytes->data() + r * sizeof value, sizeof value);
          if (node != code_nodes.end()) node->second->formula_values.AddObject(value);
          // Overwritten by each point, so the last one in file order sets the limit that
          // OnQuoteRecord compares with.
          storedDate = value.nDate;
          storedTime = value.nTime;
        }
      }
    }
    // Starts at 0 so that a call which leaves it untouched also ends the walk below.
    int32_t next = 0;
    _dataQuote->GetNextTradeDate(market, day, next, 1);
    // A date past the calendar does not advance: the walk ends there.
    if (next <= day) break;
    day = next;
  }
}
