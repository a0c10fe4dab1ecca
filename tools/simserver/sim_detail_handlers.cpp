#include "tools/simserver/sim_detail_handlers.h"

#include <atomic>
#include <cstring>
#include <ctime>
#include <sstream>

#include "link/zipunit/zip_snapshot.h"
#include "shared/command_codes.h"
#include "tools/simserver/sim_bar_handlers.h"
#include "tools/simserver/sim_link_handlers.h"

namespace sim {

namespace {

constexpr size_t kRequest = 16;
constexpr size_t kSeriesHeader = 21;
constexpr size_t kStatistics = 63;
constexpr uint32_t kIndexStatistics = 0x2000c;

template <class T>
void put(std::string& out, size_t at, T value) {
  std::memcpy(out.data() + at, &value, sizeof value);
}

}  // namespace

class DetailDesk {
 public:
  DetailDesk(CodePositions codes, int32_t date) : codes_(std::move(codes)), date_(date) {}

  std::atomic<bool> changes_only{false};
  std::atomic<bool> gaps{false};

  void on_series(SimServer& server, Session& session, const Request& request) {
    if (!valid(session, request)) return;
    const int32_t market = static_cast<uint8_t>(request.body[0]);
    const std::string code = code_of(request);
    auto found = codes_.find({market, code});
    if (market > 1 || found == codes_.end()) {
      log_line("latest snapshots of " + std::to_string(market) + " " + code + " not generated");
      return;
    }
    const int position = static_cast<int>(found->second);
    const bool changes = changes_only.load();
    const bool with_gaps = gaps.load();
    std::string records;
    tagMARKETDATABase before{};
    for (int32_t count = 1; count <= kTicksPerDay; ++count) {
      const tagMARKETDATABase tick = generated_tick(code, day(), count);
      if (count == 1 && !changes) {
        tagStockBaseIndex instrument{};
        instrument.key = static_cast<uint64_t>(market);
        char item[ZIP_SNAPSHOT_ITEM_MAX];
        const int n = zip_snapshot_client(position, &tick, &instrument, item);
        if (n <= 0) return;
        records.append(item, static_cast<size_t>(n));
      } else {
        records += zip_stock_change(market, position, before, tick, false);
        if (with_gaps) records += std::string(4, '\0');
      }
      before = tick;
    }
    std::string answer = request.body.substr(0, 15) + std::string(kSeriesHeader - 15, '\0');
    answer[15] = changes ? 1 : 0;
    answer[16] = with_gaps ? 1 : 0;
    put(answer, 17, static_cast<int32_t>(records.size()));
    server.reply(session, request.command, answer + records, request.reply_hwnd);
  }

  void on_statistics(SimServer& server, Session& session, const Request& request) {
    if (!valid(session, request)) return;
    const std::string code = code_of(request);
    std::string answer(kStatistics, '\0');
    answer[0] = request.body[0];
    std::memcpy(answer.data() + 1, code.data(), code.size());
    int32_t market = -1;
    for (int32_t m : {0, 1}) {
      if (codes_.count({m, code}) != 0) {
        market = m;
        break;
      }
    }
    if (market >= 0) {
      int64_t bids = 0, asks = 0;
      int32_t rising = 0, falling = 0, flat = 0;
      for (const auto& [key, position] : codes_) {
        if (key.first != market || key.second == code) continue;
        const tagMARKETDATABase tick = generated_tick(key.second, day(), kTicksPerDay);
        (tick.last >= tick.pre_close ? bids : asks) += tick.volume;
        (tick.last > tick.pre_close ? rising : tick.last < tick.pre_close ? falling : flat) += 1;
      }
      put(answer, 16, int32_t{1});
      put(answer, 35, bids);
      put(answer, 43, asks);
      put(answer, 51, rising);
      put(answer, 55, falling);
      put(answer, 59, flat);
    }
    server.reply(session, request.command, answer, request.reply_hwnd);
  }

 private:
  static std::string code_of(const Request& request) {
    return std::string(request.body.data() + 1, strnlen(request.body.data() + 1, 15));
  }
  static bool valid(const Session& session, const Request& request) {
    const std::string& body = request.body;
    const char* why = body.size() < kRequest                              ? "shorter than 16 bytes"
                      : std::memchr(body.data() + 1, 0, 15) == nullptr ? "with a code without its terminator"
                                                                         : nullptr;
    if (why == nullptr) return true;
    log_line("connection " + std::to_string(session.id) + ": detail request " + why + " dropped");
    return false;
  }
  int32_t day() const { return date_ != 0 ? date_ : local_date(std::time(nullptr)); }

  CodePositions codes_;
  int32_t date_;
};

std::shared_ptr<DetailDesk> add_detail_handlers(SimServer& server, CodePositions codes, int32_t last_trade_date) {
  auto desk = std::make_shared<DetailDesk>(std::move(codes), last_trade_date);
  server.add_handler(cmd_marketprev100, [desk](SimServer& s, Session& session, const Request& request) {
    desk->on_series(s, session, request);
  });
  server.add_handler(kIndexStatistics, [desk](SimServer& s, Session& session, const Request& request) {
    desk->on_statistics(s, session, request);
  });
  return desk;
}

std::string detail_control(DetailDesk& desk, const std::string& line) {
  std::istringstream in(line);
  std::string word, what, state, extra;
  in >> word >> what >> state;
  if (word != "detail") return "";
  if ((what != "changes" && what != "gaps") || (state != "on" && state != "off") || (in >> extra)) {
    return "error usage: detail changes|gaps on|off";
  }
  (what == "changes" ? desk.changes_only : desk.gaps).store(state == "on");
  return "ok detail " + what + " " + state;
}

}  // namespace sim
