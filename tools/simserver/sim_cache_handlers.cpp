#include "tools/simserver/sim_cache_handlers.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <sstream>

#include "link/zipunit/zip_codelist.h"
#include "link/zipunit/zip_snapshot.h"
#include "shared/command_codes.h"
#include "tools/simserver/sim_link_handlers.h"

namespace sim {

// The data the handlers answer from; serving thread only.
class CacheState {
 public:
  explicit CacheState(CacheOptions options) : options_(std::move(options)) {}

  int32_t data_date() const {
    return options_.last_trade_date != 0 ? options_.last_trade_date : local_date(std::time(nullptr));
  }
  MarketData& data() {
    if (!data_) data_ = std::make_unique<MarketData>(make_market_data(options_.codes, data_date()));
    return *data_;
  }
  size_t packet_records() const { return options_.packet_records; }

 private:
  CacheOptions options_;
  std::unique_ptr<MarketData> data_;
};

namespace {

constexpr size_t kMaxInflated = 1u << 20;  // a seed packet inflates to at most 1 MiB

void put8(std::string& out, uint8_t v) { out.push_back(static_cast<char>(v)); }
void put32(std::string& out, int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); }
int32_t get32(const std::string& body, size_t at) {
  int32_t v;
  std::memcpy(&v, body.data() + at, 4);
  return v;
}
void set32(std::string& out, size_t at, int32_t v) { std::memcpy(out.data() + at, &v, 4); }

std::string deflated(const std::string& plain) {
  uLongf size = compressBound(static_cast<uLong>(plain.size()));
  std::string out(size, '\0');
  compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
            static_cast<uLong>(plain.size()), 9);
  out.resize(size);
  return out;
}

template <class Record>
std::string bytes_of(const std::vector<Record>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(Record));
}

void log_request(const Session& session, const char* what, const std::string& detail) {
  log_line("connection " + std::to_string(session.id) + " " + what + " " + detail);
}

// cmd_codelist. Lies: count (6001 codes announced), packed (a packed length 1000 bytes past the
// answer), capacity (a capacity below the count), garbage (the packed bytes replaced by 0xFF).
void answer_codelist(SimServer& server, CacheState& state, Session& session, const Request& request) {
  if (request.body.size() != 5 || static_cast<uint8_t>(request.body[0]) >= kMarketSlotCount) {
    log_request(session, "cmd_codelist", "refused: a request of " + std::to_string(request.body.size()) + " bytes");
    return;
  }
  const int market = static_cast<uint8_t>(request.body[0]);
  const std::vector<tagStockBaseIndex>& list = state.data().lists[static_cast<size_t>(market)];
  std::string packed(list.size() * ZIP_CODELIST_RECORD_MAX, '\0');
  const int length = list.empty() ? 0
                                  : zip_codelist(list.data(), sizeof(tagStockBaseIndex), static_cast<int>(list.size()),
                                                 reinterpret_cast<unsigned char*>(packed.data()));
  packed.resize(static_cast<size_t>(length));
  int32_t count = static_cast<int32_t>(list.size());
  int32_t capacity = count == 0 ? 0 : count + 100;
  int32_t packed_length = length;
  const std::string lie = server.take_lie(request.command);
  if (lie == "count") {
    count = 6001;
    capacity = 7000;
  } else if (lie == "packed") {
    packed_length += 1000;
  } else if (lie == "capacity") {
    capacity = count;
    count += 1;
  } else if (lie == "garbage") {
    packed.assign(packed.size() + 8, '\xff');
    packed_length = static_cast<int32_t>(packed.size());
  }
  std::string answer;
  put8(answer, static_cast<uint8_t>(market));
  put8(answer, 0);
  put32(answer, market_version(server.options(), market, local_date(std::time(nullptr))));
  put32(answer, capacity);
  put32(answer, count);
  put32(answer, packed_length);
  answer += packed;
  answer.resize(std::max<size_t>(answer.size(), 19), '\0');  // the client reads 19 bytes at least
  log_request(session, "cmd_codelist", "market " + std::to_string(market) + " client version " +
                                           std::to_string(get32(request.body, 1)) + ": " + std::to_string(count) +
                                           " codes" + (lie.empty() ? "" : ", lying (" + lie + ")"));
  server.reply(session, request.command, answer, request.reply_hwnd);
}

// cmd_marketall. Lies: count (5 more snapshots announced than sent), capacity (70000),
// garbage (the last item cut in half).
void answer_marketall(SimServer& server, CacheState& state, Session& session, const Request& request) {
  if (request.body.size() != 9 || static_cast<uint8_t>(request.body[0]) >= kMarketSlotCount) {
    log_request(session, "cmd_marketall", "refused: a request of " + std::to_string(request.body.size()) + " bytes");
    return;
  }
  const int market = static_cast<uint8_t>(request.body[0]);
  MarketData& data = state.data();
  const std::vector<tagMARKETDATABase>& snapshots = data.snapshots[static_cast<size_t>(market)];
  std::string items;
  for (const tagMARKETDATABase& s : snapshots) {
    char item[64];
    const int n = zip_marketdata_spohlc(&s, item);
    items.append(item, static_cast<size_t>(n));
  }
  int32_t count = static_cast<int32_t>(snapshots.size());
  int32_t capacity = count == 0 ? 0 : count + 100;
  const std::string lie = server.take_lie(request.command);
  if (lie == "count") count += 5;
  if (lie == "capacity") capacity = 70000;
  if (lie == "garbage" && !items.empty()) items.resize(items.size() - 2);
  std::string answer;
  put8(answer, static_cast<uint8_t>(market));
  put32(answer, market_version(server.options(), market, local_date(std::time(nullptr))));
  put32(answer, data.snapshot_version[static_cast<size_t>(market)]);
  put32(answer, count);
  put32(answer, capacity);
  put32(answer, 0);
  answer += items;
  answer.resize(std::max<size_t>(answer.size(), 22), '\0');  // the client reads 22 bytes at least
  log_request(session, "cmd_marketall", "market " + std::to_string(market) + ": " + std::to_string(count) +
                                            " snapshots" + (lie.empty() ? "" : ", lying (" + lie + ")"));
  server.reply(session, request.command, answer, request.reply_hwnd);
}

// cmd_mastercode. Lies: length (part 0 announced 1000 bytes longer), zlib (part 0 not a zlib
// stream), size (part 0 one byte longer than whole records), huge (part 0 inflating past 1 MiB).
void answer_mastercode(SimServer& server, CacheState& state, Session& session, const Request& request) {
  if (request.body.size() != 40) {
    log_request(session, "cmd_mastercode", "refused: a request of " + std::to_string(request.body.size()) + " bytes");
    return;
  }
  MarketData& data = state.data();
  const std::string lie = server.take_lie(request.command);
  std::string header(80, '\0'), parts;
  std::string sent;
  for (int p = 0; p < kMasterParts; ++p) {
    set32(header, static_cast<size_t>(p) * 4, data.master_version[static_cast<size_t>(p)]);
    std::string part;
    if (get32(request.body, static_cast<size_t>(p) * 4) != data.master_version[static_cast<size_t>(p)] || (p == 0 && !lie.empty())) {
      std::string plain = bytes_of(data.master[static_cast<size_t>(p)]);
      if (p == 0 && lie == "size") plain.push_back('x');
      if (p == 0 && lie == "huge") plain.assign(kMaxInflated + 127 * 10, '\0');
      part = p == 0 && lie == "zlib" ? std::string("not a zlib stream") : deflated(plain);
      sent += " " + std::to_string(p);
    }
    int32_t length = static_cast<int32_t>(part.size());
    if (p == 0 && lie == "length") length += 1000;
    set32(header, 40 + static_cast<size_t>(p) * 4, length);
    parts += part;
  }
  log_request(session, "cmd_mastercode", "parts sent:" + (sent.empty() ? std::string(" none") : sent) +
                                             (lie.empty() ? "" : ", lying (" + lie + ")"));
  std::string answer = header + parts;
  answer.resize(std::max<size_t>(answer.size(), 81), '\0');  // the client reads 81 bytes at least
  server.reply(session, request.command, answer, request.reply_hwnd);
}

// One answer packet of the seed or dividend commands.
std::string event_packet(int32_t version, bool more, const std::string& stream) {
  std::string packet;
  put32(packet, version);
  put8(packet, more ? 1 : 0);
  put32(packet, static_cast<int32_t>(stream.size()));
  packet += stream;
  packet.resize(std::max<size_t>(packet.size(), 10), '\0');  // the client reads 10 bytes at least
  return packet;
}

// cmd_stockseed and 0x2000e. Lies: restart (version -1), length (the first packet announces
// 1000 bytes more than it carries), zlib (the first stream is no zlib stream), size (one byte
// more than whole records), huge (a packet inflating past 1 MiB), flood (eleven full packets,
// more than 10 MiB of records in all).
template <class Record>
void answer_events(SimServer& server, Session& session, const Request& request, const char* name,
                   const std::vector<EventGroup<Record>>& groups, int32_t newest, size_t packet_records) {
  if (request.body.size() != 4) {
    log_request(session, name, "refused: a request of " + std::to_string(request.body.size()) + " bytes");
    return;
  }
  const int32_t client = get32(request.body, 0);
  const std::string lie = server.take_lie(request.command);
  std::vector<Record> records;
  for (const auto& group : groups) {
    if (group.version > client) records.insert(records.end(), group.records.begin(), group.records.end());
  }
  std::vector<std::string> packets;
  if (lie == "restart" || client > newest) {
    packets.push_back(event_packet(-1, false, ""));
  } else if (lie == "flood") {
    const std::vector<Record> full(kMaxInflated / sizeof(Record), records.empty() ? Record{} : records.front());
    for (int i = 0; i < 11; ++i) packets.push_back(event_packet(newest, i < 10, deflated(bytes_of(full))));
  } else {
    for (size_t at = 0; at < records.size() || packets.empty(); at += packet_records) {
      const size_t end = std::min(records.size(), at + packet_records);
      std::string plain = at < end ? bytes_of(std::vector<Record>(records.begin() + static_cast<long>(at),
                                                                  records.begin() + static_cast<long>(end)))
                                   : std::string();
      const bool more = end < records.size();
      const bool first = packets.empty();
      if (first && lie == "size") plain.push_back('x');
      if (first && lie == "huge") plain.assign(kMaxInflated + sizeof(Record) * 10, '\0');
      std::string stream = plain.empty() ? std::string() : deflated(plain);
      if (first && lie == "zlib") stream = "not a zlib stream";
      std::string packet = event_packet(newest, more, stream);
      if (first && lie == "length") set32(packet, 5, static_cast<int32_t>(stream.size()) + 1000);
      packets.push_back(packet);
    }
  }
  log_request(session, name, "client version " + std::to_string(client) + ": " + std::to_string(records.size()) +
                                 " records in " + std::to_string(packets.size()) + " packets" +
                                 (lie.empty() ? "" : ", lying (" + lie + ")"));
  for (const std::string& packet : packets) server.reply(session, request.command, packet, request.reply_hwnd);
}

bool parse_word(const std::string& word, long& value) {
  if (word.empty()) return false;
  char* end = nullptr;
  value = std::strtol(word.c_str(), &end, 0);
  return *end == '\0';
}

// Runs a "version ..." line on the serving thread; false for a malformed one.
bool set_version(SimServer& server, CacheState& state, std::istringstream& words) {
  std::string what, first, second;
  words >> what >> first >> second;
  long a = 0, b = 0;
  if (!parse_word(first, a)) return false;
  const bool two = parse_word(second, b);
  Options& options = server.mutable_options();
  MarketData& data = state.data();
  if (what == "system" || what == "updater" || what == "cache") {
    (what == "system" ? options.server_version : what == "updater" ? options.updater_version : options.cache_version) =
        static_cast<int32_t>(a);
  } else if ((what == "market" || what == "snapshot") && two && a >= 0 && a < kMarketSlotCount) {
    (what == "market" ? options.market_running : data.snapshot_version)[static_cast<size_t>(a)] = static_cast<int32_t>(b);
  } else if (what == "master" && two && a >= 0 && a < kMasterParts) {
    data.master_version[static_cast<size_t>(a)] = static_cast<int32_t>(b);
  } else if (what == "seed" && !data.seeds.empty()) {
    data.seed_version = data.seeds.front().version = static_cast<int32_t>(a);
  } else if (what == "dividend" && !data.dividends.empty()) {
    data.dividend_version = data.dividends.front().version = static_cast<int32_t>(a);
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::shared_ptr<CacheState> add_cache_handlers(SimServer& server, CacheOptions options) {
  auto state = std::make_shared<CacheState>(std::move(options));
  server.add_handler(cmd_codelist, [state](SimServer& s, Session& session, const Request& request) {
    answer_codelist(s, *state, session, request);
  });
  server.add_handler(cmd_marketall, [state](SimServer& s, Session& session, const Request& request) {
    answer_marketall(s, *state, session, request);
  });
  server.add_handler(cmd_mastercode, [state](SimServer& s, Session& session, const Request& request) {
    answer_mastercode(s, *state, session, request);
  });
  server.add_handler(cmd_stockseed, [state](SimServer& s, Session& session, const Request& request) {
    MarketData& data = state->data();
    answer_events(s, session, request, "cmd_stockseed", data.seeds, data.seed_version, state->packet_records());
  });
  server.add_handler(kDividendCommand, [state](SimServer& s, Session& session, const Request& request) {
    MarketData& data = state->data();
    answer_events(s, session, request, "dividends", data.dividends, data.dividend_version, state->packet_records());
  });
  return state;
}

std::string cache_control(SimServer& server, CacheState& state, const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "version") {
    const int ok = server.call([&] { return set_version(server, state, words) ? 1 : 0; });
    return ok ? "ok version 0" : "error usage: version system|updater|cache|seed|dividend <n> | market|snapshot|master <i> <n>";
  }
  if (verb == "lie") {
    std::string command_word, kind;
    words >> command_word >> kind;
    long command = 0;
    if (!parse_word(command_word, command) || command < 0 || kind.empty()) return "error usage: lie <command> <kind>";
    server.call([&] {
      server.set_lie(static_cast<uint32_t>(command), kind);
      return 1;
    });
    return "ok lie 0";
  }
  if (verb == "export") {
    std::string folder;
    words >> folder;
    const int ok = server.call([&] { return !folder.empty() && export_market_data(state.data(), folder) ? 1 : 0; });
    return ok ? "ok export 0" : "error usage: export <existing folder>";
  }
  return "";
}

}  // namespace sim
