#include "tools/vexoDataDownload/history_fetch.h"

#include <cstring>
#include <map>
#include <vector>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/datacache_globals.h"
#include "data/datacache/folder_utils.h"
#include "data/datacache/market_tables.h"
#include "data/datacache/quote_data.h"
#include "data/dataengine/bar_request_records.h"
#include "data/dataengine/bar_requests.h"
#include "data/dataengine/quote_cache_file.h"
#include "link/socketcomm/vexo_socket.h"
#include "platform/config/profile.h"
#include "platform/text/text.h"
#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "shared/record_io.h"

namespace vexo::download {

namespace {

// Closes the connection on every path.
struct Connection {
  vexoSocket socket;
  ~Connection() { socket.close(); }
};

struct Instrument {
  std::string name;   // SH600000
  int32_t market = 0;
  tagStockBaseIndex record{};
};

// The calendar day after `date` (YYYYMMDD); months and leap years counted.
int32_t next_day(int32_t date) {
  int32_t y = date / 10000, m = date / 100 % 100, d = date % 100;
  static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  const int month_days = kDays[m - 1] + (m == 2 && leap ? 1 : 0);
  if (++d > month_days) {
    d = 1;
    if (++m > 12) {
      m = 1;
      ++y;
    }
  }
  return y * 10000 + m * 100 + d;
}

bool day_file_present(BarKind kind, const std::u16string& name, int32_t date) {
  const std::optional<std::u16string> path = past_file_path(kind, name, date);
  return path && vexoFileExist(*path) && !vexoIsFileEmpyt(path->c_str());
}

bool log_on(vexoSocket& socket, const ServerAddress& address, const Credentials& who,
            tagUserLogonAnswer& answer) {
  tagNetConnInfo info{};
  set_text_field(info.server_host, address.host);
  info.server_port = address.port;
  if (socket.connect_server(&info) != 1) {
    write_log(u"vexoDataDownload: cannot connect to the server");
    return false;
  }
  tagUserLogonRequest logon{};
  set_text_field(logon.user_name, who.user);
  set_text_field(logon.password_digest, who.digest);
  logon.logon_type = kLogonTypeTerminal;
  unsigned long command = cmd_userlogon;
  unsigned long length = 0;
  const char* body = socket.send_command(command, &logon, sizeof logon, sizeof answer, length, nullptr);
  if (body == nullptr || !read_record(body, body + length, answer)) {
    write_log(u"vexoDataDownload: the log-on got no answer");
    return false;
  }
  if (answer.error_code != 0) {
    write_log(u"vexoDataDownload: the server refused the log-on (error %d)", static_cast<int>(answer.error_code));
    return false;
  }
  return true;
}

// One day of minute bars: true when answered and written (or answered without data).
bool fetch_minutes(vexoSocket& socket, const Instrument& item, int32_t date) {
  tagReqMinuteData request{};
  request.market = static_cast<uint8_t>(item.market);
  set_text_field(request.code, text_field(item.record.code));
  request.date = date;
  unsigned long command = cmd_minutedata_collecter;
  unsigned long length = 0;
  char* body = socket.send_command(command, &request, sizeof request, sizeof(tagAnsMinuteData), length, nullptr);
  if (body == nullptr) return false;
  tagAnsMinuteData header{};
  if (!read_record(body, body + length, header)) return false;
  if (header.length == 0) return true;
  return vexoRecvMinuteData(reinterpret_cast<tagAnsMinuteData*>(body), static_cast<long>(length)) == 1;
}

// One day of ticks, its parts joined: true when answered and written (or answered without data).
bool fetch_ticks(vexoSocket& socket, const Instrument& item, int32_t date) {
  tagReqMarketData request{};
  request.market = static_cast<uint8_t>(item.market);
  set_text_field(request.code, text_field(item.record.code));
  request.date = date;
  unsigned long command = cmd_marketdata_collecter;
  std::vector<char> joined;
  tagAnsMarketData header{};
  uint32_t first_sequence = 0;
  for (int part = 0;; ++part) {
    unsigned long length = 0;
    const char* body = part == 0
        ? socket.send_command(command, &request, sizeof request, sizeof header, length, nullptr)
        : socket.send_command(command = 0, nullptr, 0, sizeof header, length, nullptr);
    if (body == nullptr || !read_record(body, body + length, header) ||
        header.length > length - sizeof header) {
      write_log(u"vexoDataDownload: a ticks answer is missing or shorter than its header says");
      return false;
    }
    if (part == 0) first_sequence = header.first_sequence;
    if (joined.size() + header.length > kMaxFrameBody) return false;
    joined.insert(joined.end(), body + sizeof header, body + sizeof header + header.length);
    if (header.more == 0) break;
  }
  if (joined.empty()) return true;
  return vexoRecvMarketData(&header, joined.data(), static_cast<long>(joined.size()),
                            static_cast<long>(first_sequence)) == 1;
}

}  // namespace

std::optional<ServerAddress> read_server_address(const std::u16string& folder) {
  const std::u16string file = folder + u"/config/vexotrader.conf";
  char16_t url[256] = {};
  GetPrivateProfileStringW(u"remote", u"url", u"", url, 256, file.c_str());
  const UINT port = GetPrivateProfileIntW(u"remote", u"port", 0, file.c_str());
  const std::optional<std::string> host = u16_to_gbk(std::u16string_view(url, wlen(url)));
  if (!host || host->empty() || host->size() > 63 || port == 0 || port > 65535) {
    write_log(u"vexoDataDownload: config/vexotrader.conf names no usable server ([remote] url, port)");
    return std::nullopt;
  }
  return ServerAddress{*host, static_cast<int32_t>(port)};
}

bool fetch_missing(const MissingRequest& request, const ServerAddress& address, const Credentials& who) {
  if (_dataQuote == nullptr) return false;
  const BarKind kind = request.frequency == 1 ? BAR_MINUTE : BAR_TICK;

  // The instruments, installed in the quote store market by market.
  std::vector<Instrument> items;
  std::map<int32_t, std::vector<tagStockBaseIndex>> lists;
  for (const std::string& name : request.names) {
    const std::u16string wide = gbk_to_u16(name).value_or(u"");
    const int32_t market = market_from_prefix(wide);
    if (name.size() < 3 || name.size() - 2 >= sizeof(tagReqMinuteData::code)) {
      write_log(u"vexoDataDownload: %s is no code the requests can carry", wide.c_str());
      return false;
    }
    if (market < 0 || market_minutes_per_day(market) <= 0) {
      write_log(u"vexoDataDownload: %s names no market with bar files", wide.c_str());
      return false;
    }
    Instrument item;
    item.name = name;
    item.market = market;
    std::memset(&item.record, 0, sizeof item.record);
    item.record.key = make_stock_key(static_cast<uint8_t>(market), 1, 2);
    set_text_field(item.record.code, name.substr(2));
    item.record.set_wide_code(wide.substr(2));
    item.record.multiplier = 1;
    item.record.list_index = static_cast<uint16_t>(lists[market].size());
    lists[market].push_back(item.record);
    items.push_back(item);
  }
  for (auto& [market, list] : lists) {
    const int32_t count = static_cast<int32_t>(list.size());
    _dataQuote->SetStockCodeList(market, list.data(), count, count);
  }

  Connection link;
  tagUserLogonAnswer answer{};
  if (!log_on(link.socket, address, who, answer)) return false;
  for (auto& [market, list] : lists) {
    const int32_t last = answer.market_version[market] / 100;
    if (last <= 0) {
      write_log(u"vexoDataDownload: the log-on answer gives no last trade date of market %d", market);
      return false;
    }
    _dataQuote->SetLastTradeDate(market, static_cast<uint32_t>(last));
  }

  bool ok = true;
  for (const Instrument& item : items) {
    const std::u16string wide = gbk_to_u16(item.name).value_or(u"");
    const int32_t last = static_cast<int32_t>(_dataQuote->GetLastTradeDate(item.market));
    for (int32_t date = request.from; date <= request.to && date < last; date = next_day(date)) {
      if (day_file_present(kind, wide, date)) continue;
      const std::optional<std::u16string> path = past_file_path(kind, wide, date);
      if (!path) return false;
      vexoCreateFolder(folder_of(*path));
      const bool done = kind == BAR_MINUTE ? fetch_minutes(link.socket, item, date)
                                           : fetch_ticks(link.socket, item, date);
      if (!done) {
        write_log(u"vexoDataDownload: %s %d could not be fetched", wide.c_str(), date);
        ok = false;
        if (link.socket.m_socket < 0) return false;  // the link is gone
      }
    }
  }
  return ok;
}

}  // namespace vexo::download
