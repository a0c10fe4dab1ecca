#include "terminal/shell/cache_loaders.h"

#include <cstring>
#include <optional>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/command_runtime.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/file_utilities.h"
#include "data/datacache/finance_data.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_data.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "shared/command_codes.h"
#include "terminal/shell/dlg_login.h"
#include "terminal/shell/file_replace.h"
#include "terminal/shell/logon_answer.h"

using namespace vexo::shell;

namespace {

constexpr int32_t kCacheErrorCode = 11;  // "本地缓存问题，请联系客服！"
constexpr uint8_t kEndOfMarkets = 0xF4;
constexpr size_t kMaxCodeListFile = 2 + kCacheMarkets * (24 + size_t{kMaxListCount} * sizeof(tagStockBaseIndex));
constexpr size_t kMaxLastMarketFile = kCacheMarkets * (31 + size_t{kMaxListCount} * sizeof(tagMARKETDATABase));
constexpr size_t kMaxMasterFile = 16u << 20;
constexpr size_t kMaxTradingDayFile = 1u << 20;
constexpr int32_t kMaxTradeDays = 9000;
constexpr int kMaxDrainedPackets = 1024;

// One request and its answer over the login's connection; nullopt when none came.
std::optional<std::string> exchange(uint32_t command, const void* body, size_t length, size_t expected) {
  unsigned long cmd = command, answer_length = 0;
  const char* answer = _mySocket.send_command(cmd, const_cast<void*>(body), length, expected, answer_length, nullptr);
  if (answer == nullptr) return std::nullopt;
  return std::string(answer, answer_length);
}

// The next answer of the last request.
std::optional<std::string> next_answer(size_t expected) { return exchange(0, nullptr, 0, expected); }

void set_count_text(std::array<char, 2>& text, int32_t count) {
  if (count < 10) {
    text = {static_cast<char>('0' + count), '\0'};
  } else {
    text = {static_cast<char>('0' + count / 10), static_cast<char>('0' + count % 10)};
  }
}

void delete_market_files(int32_t market) {
  const std::u16string_view prefix = vexo::market_prefix(market);
  if (prefix.empty()) return;
  const std::u16string pattern = std::u16string(prefix) + u"*.*";
  vexoDeleteFiles(vexo::format(u"%scache\\minute", __main_home__).c_str(), pattern.c_str());
  vexoDeleteFiles(vexo::format(u"%scache\\market", __main_home__).c_str(), pattern.c_str());
}

std::u16string cache_error() { return ServerErrorMessage(kCacheErrorCode); }

// Groups the events, hands each group to the finance data and writes the file.
template <class Record, class Deliver>
int32_t write_event_cache(const EventBuffer& buffer, const char16_t* name, std::u16string* error, Deliver deliver) {
  const std::u16string path = CacheFilePath(name);
  if (buffer.records.empty()) return ReplaceFile(path, "") ? 0 : -2;
  if (buffer.records.size() % sizeof(Record) != 0 || _dataFinance == nullptr) {
    if (error != nullptr) *error = cache_error();
    ReplaceFile(path, "");
    return -2;
  }
  const std::vector<EventGroup> groups = GroupEvents(buffer);
  for (const EventGroup& group : groups) {
    const int32_t count = static_cast<int32_t>(group.records.size() / sizeof(Record));
    std::vector<Record> records(static_cast<size_t>(count));
    std::memcpy(records.data(), group.records.data(), group.records.size());
    deliver(records.data(), count);
  }
  if (!ReplaceFile(path, WriteEventFile(buffer, groups))) {
    if (error != nullptr) *error = cache_error();
    return -2;
  }
  return 0;
}

}  // namespace

std::u16string CacheFilePath(const char16_t* name) { return vexo::format(u"%scache\\%s", __main_home__, name); }

int32_t WriteStockSeedCache(const EventBuffer& seeds, std::u16string* error) {
  return write_event_cache<tagStockSeedData>(seeds, u"stockseed.cache", error, [](const tagStockSeedData* r, int32_t n) {
    _dataFinance->setStockSeed(r, n);
    _dataFinance->setStockSeed2(r, n);
  });
}

int32_t WriteStockDividendCache(const EventBuffer& dividends, std::u16string* error) {
  return write_event_cache<tagStockDividendData>(dividends, u"stockdividend.cache", error,
                                                 [](const tagStockDividendData* r, int32_t n) { _dataFinance->setDividendData(r, n); });
}

// --- Code lists ----------------------------------------------------------------------------------

bool CDlgLogin::LoadCodeList(std::u16string& error) {
  const std::u16string path = CacheFilePath(u"codelist.cache");
  const std::optional<std::string> bytes = ReadWholeFile(path, kMaxCodeListFile);
  if (!bytes) {
    error = cache_error();
    return false;
  }
  beginStatisticCommandRuntime(m_window, cmd_codelist);
  CodeListFile file = ReadCodeListFile(*bytes);
  for (size_t market = 0; market < file.entries.size(); ++market) {
    const CodeListEntry& entry = file.entries[market];
    _dataQuote->SetStockCodeList(static_cast<int32_t>(market), entry.records.data(),
                                 static_cast<int32_t>(entry.records.size()), entry.capacity());
  }
  if (!file.valid) {
    write_log(u"codelist.cache is damaged: every list is fetched whole");
    for (CodeListEntry& entry : file.entries) entry.request.fill(0);
  }
  CodeListFile written;
  written.count_text = file.count_text;
  for (int32_t market = 0; market < kCacheMarkets; ++market) {
    CodeListEntry entry = static_cast<size_t>(market) < file.entries.size() ? file.entries[static_cast<size_t>(market)]
                                                                            : CodeListEntry{};
    entry.request[0] = static_cast<uint8_t>(market);
    const std::optional<std::string> answer = exchange(cmd_codelist, entry.request.data(), kCodeListRequestBytes,
                                                       kCodeListKeptHeader);
    if (answer && static_cast<uint8_t>((*answer)[0]) == kEndOfMarkets) break;
    set_count_text(written.count_text, market + 1);
    const std::optional<CodeListAnswer> parsed = answer ? ParseCodeListAnswer(*answer) : std::nullopt;
    if (answer && (!parsed || parsed->market != market)) write_log(u"code list of market %d: the answer is refused", market);
    if (parsed && parsed->market == market && parsed->version != entry.version()) {
      std::optional<std::vector<tagStockBaseIndex>> records = UnpackCodeList(*parsed);
      if (records) {
        _dataQuote->SetStockCodeList(market, records->data(), parsed->count, parsed->capacity);
        delete_market_files(market);
        std::memcpy(entry.request.data() + 1, &parsed->version, 4);
        entry.header = parsed->header;
        entry.records = std::move(*records);
      } else {
        write_log(u"code list of market %d: the packed list does not decode", market);
      }
    }
    written.entries.push_back(std::move(entry));
  }
  const bool ok = ReplaceFile(path, WriteCodeListFile(written));
  endStatisticCommandRuntime(m_window, cmd_codelist);
  if (!ok) error = cache_error();
  return ok;
}

// --- Last snapshots ------------------------------------------------------------------------------

bool CDlgLogin::LoadLastMarket(std::u16string& error) {
  const std::u16string path = CacheFilePath(u"lastmarket.cache");
  const std::optional<std::string> bytes = ReadWholeFile(path, kMaxLastMarketFile);
  if (!bytes) {
    error = cache_error();
    return false;
  }
  beginStatisticCommandRuntime(m_window, cmd_marketall);
  LastMarketFile file = ReadLastMarketFile(*bytes);
  for (size_t market = 0; market < file.entries.size(); ++market) {
    const LastMarketEntry& entry = file.entries[market];
    if (entry.records.empty()) continue;
    _dataQuote->SetMarketSnapShot(static_cast<int32_t>(market), entry.records.data(),
                                  static_cast<int32_t>(entry.records.size()), entry.capacity());
  }
  if (!file.valid) {
    write_log(u"lastmarket.cache is damaged: every market's snapshots are fetched whole");
    for (LastMarketEntry& entry : file.entries) entry.request.fill(0);
  }
  LastMarketFile written;
  for (int32_t market = 0; market < kCacheMarkets; ++market) {
    LastMarketEntry entry = static_cast<size_t>(market) < file.entries.size() ? file.entries[static_cast<size_t>(market)]
                                                                              : LastMarketEntry{};
    entry.request[0] = static_cast<uint8_t>(market);
    const std::optional<std::string> answer = exchange(cmd_marketall, entry.request.data(), kMarketAllRequestBytes,
                                                       kMarketAllKeptHeader);
    if (answer && static_cast<uint8_t>((*answer)[0]) == kEndOfMarkets) break;
    std::optional<MarketAllAnswer> parsed = answer ? ParseMarketAllAnswer(*answer) : std::nullopt;
    if (answer && (!parsed || parsed->market != market)) {
      write_log(u"snapshots of market %d: the answer is refused", market);
    } else if (parsed && (parsed->first_version != entry.first_version() || parsed->second_version != entry.second_version())) {
      _dataQuote->SetMarketSnapShot(market, parsed->records.data(), static_cast<int32_t>(parsed->records.size()),
                                    parsed->capacity);
      std::memcpy(entry.request.data() + 1, &parsed->first_version, 4);
      std::memcpy(entry.request.data() + 5, &parsed->second_version, 4);
      entry.header = parsed->header;
      entry.records = std::move(parsed->records);
    }
    written.entries.push_back(std::move(entry));
  }
  const bool ok = ReplaceFile(path, WriteLastMarketFile(written));
  endStatisticCommandRuntime(m_window, cmd_marketall);
  if (!ok) error = cache_error();
  return ok;
}

int32_t CDlgLogin::InitMinuteSnapshots() {
  for (int32_t market = 0; market < kCacheMarkets; ++market) {
    const int32_t count = _dataQuote->GetStockNumByIndex(market);
    if (count <= 0) continue;
    const std::vector<tagMinuteDataBase> bars(static_cast<size_t>(count), tagMinuteDataBase{});
    _dataQuote->SetMinuteSnapShot(market, bars.data(), count, _dataQuote->GetStockAllByIndex(market));
  }
  return 1;
}

// --- Trading days --------------------------------------------------------------------------------

int32_t CDlgLogin::LoadTradingDays(std::u16string& error) {
  (void)error;
  const std::optional<std::string> bytes =
      ReadWholeFile(vexo::format(u"%sconfig\\trading.day", __main_home__), kMaxTradingDayFile);
  if (!bytes || bytes->empty()) return 0;
  std::vector<int32_t> dates;
  size_t at = 0;
  while (at < bytes->size() && static_cast<int32_t>(dates.size()) < kMaxTradeDays) {
    size_t end = bytes->find('\n', at);
    if (end == std::string::npos) end = bytes->size();
    std::string line = bytes->substr(at, end - at);
    at = end + 1;
    for (size_t doubled; (doubled = line.find("  ")) != std::string::npos;) line.erase(doubled, 1);
    if (!line.empty() && line[0] == ' ') line.erase(0, 1);
    std::erase(line, '\r');
    if (line.empty()) continue;
    dates.push_back(std::atoi(line.c_str()));
  }
  for (int32_t market = 0; market < kCacheMarkets; ++market) {
    _dataQuote->AddTradeDate(market, static_cast<int32_t>(dates.size()), dates.data());
  }
  return 1;
}

// --- Master codes --------------------------------------------------------------------------------

int32_t CDlgLogin::LoadMasterCodes(std::u16string& error) {
  const std::u16string path = CacheFilePath(u"mastercode.cache");
  const std::optional<std::string> bytes = ReadWholeFile(path, kMaxMasterFile);
  if (!bytes) {
    error = cache_error();
    return -1;
  }
  beginStatisticCommandRuntime(m_window, cmd_mastercode);
  const std::optional<MasterCodeFile> stored = ParseMasterCodes(*bytes);
  std::string request(40, '\0');
  if (stored) std::memcpy(request.data(), stored->versions.data(), 12);
  const std::optional<std::string> answer = exchange(cmd_mastercode, request.data(), request.size(), kMasterHeaderBytes + 1);
  const std::optional<MasterCodeFile> fresh = answer ? ParseMasterCodes(*answer) : std::nullopt;
  if (answer && !fresh) write_log(u"master codes: the answer is refused");
  endStatisticCommandRuntime(m_window, cmd_mastercode);
  MasterCodeFile use;
  if (fresh) {
    use.versions = fresh->versions;
    for (int p = 0; p < kMasterParts; ++p) {
      const std::string& part = fresh->parts[static_cast<size_t>(p)];
      use.parts[static_cast<size_t>(p)] = !part.empty() ? part : stored ? stored->parts[static_cast<size_t>(p)] : std::string();
    }
    const bool none = use.parts[0].empty() && use.parts[1].empty() && use.parts[2].empty();
    if (!ReplaceFile(path, none ? std::string() : WriteMasterCodeFile(use))) {
      error = cache_error();
      return -1;
    }
    if (none) return 0;
  } else if (stored) {
    use = *stored;
  } else {
    return 0;
  }
  for (const std::string& part : use.parts) {
    if (part.empty()) continue;
    const std::optional<std::string> records = InflateMasterPart(part);
    if (!records) {
      write_log(u"mastercode.cache: a part does not inflate to whole records; the file is emptied");
      error = cache_error();
      ReplaceFile(path, "");
      return -2;
    }
    for (size_t at = 0; at < records->size(); at += kMasterRecordBytes) {
      tagSecurityMasterCode record;
      std::memcpy(&record, records->data() + at, sizeof record);
      const std::string end_date(record.end_date, strnlen(record.end_date, sizeof record.end_date));
      const std::string code(record.code, strnlen(record.code, sizeof record.code));
      if (record.market < 0 || record.market >= kCacheMarkets) continue;
      if (!end_date.empty() && std::atoll(end_date.c_str()) < _dataQuote->GetLastTradeDate(record.market)) continue;
      _dataFinance->setMasterCode(record.market, code.c_str(), record);
    }
  }
  return 0;
}

// --- Seeds ---------------------------------------------------------------------------------------

int32_t CDlgLogin::LoadStockSeeds(std::u16string& error) {
  const std::u16string path = CacheFilePath(u"stockseed.cache");
  const std::optional<std::string> bytes = ReadWholeFile(path, kMaxEventBytes + 4);
  if (!bytes) {
    error = cache_error();
    return -1;
  }
  EventBuffer seeds(kSeedRecordBytes);
  ReadEventFile(*bytes, seeds);
  const EventBuffer stored = seeds;
  const int32_t version = seeds.version;
  std::optional<std::string> answer = exchange(cmd_stockseed, &version, 4, kEventHeaderBytes + 1);
  while (answer) {
    const EventPacket result = AppendEventPacket(*answer, seeds);
    if (result == EventPacket::restart) {
      DeleteFileW(path.c_str());
      return -2;
    }
    if (result == EventPacket::last) break;
    if (result == EventPacket::refused) {
      write_log(u"seeds: a packet is refused; the stored seeds are kept");
      std::optional<EventPacketHeader> header = ParseEventPacket(*answer);
      for (int drained = 0; header && header->more && drained < kMaxDrainedPackets; ++drained) {
        answer = next_answer(kEventHeaderBytes + 1);
        header = answer ? ParseEventPacket(*answer) : std::nullopt;
      }
      if (header && header->more) _mySocket.close();
      seeds = stored;
      break;
    }
    answer = next_answer(kEventHeaderBytes + 1);
    if (!answer) seeds = stored;  // the stream broke off: nothing half-received is kept
  }
  return WriteStockSeedCache(seeds, &error);
}
