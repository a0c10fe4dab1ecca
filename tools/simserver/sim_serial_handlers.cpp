/*
 * Serves a day's generated ticks and minute bars of one code as packed series, starting at the
 * item the client asks for. Both handlers share one SerialDesk: parse checks the request, served
 * looks up the code's list position, and the generated records are then packed with that position.
 * Ticks go out as changes against the previous tick, split over as many answers as needed, while
 * minutes fit in a single answer.
 */
#include "tools/simserver/sim_serial_handlers.h"

#include <cstring>
#include <ctime>
#include <memory>
#include <optional>

#include "link/zipunit/zip_bars.h"
#include "shared/command_codes.h"
#include "tools/simserver/sim_link_handlers.h"

namespace sim {

namespace {

// Besides being the minimum length, these sizes tell how much of the request is echoed at the
// front of the answer.
constexpr size_t kTickRequest = 224;
constexpr size_t kMinuteRequest = 226;
constexpr int32_t kLastSlot = 252;

void put32(std::string& out, size_t at, int32_t value) { std::memcpy(out.data() + at, &value, 4); }

struct SerialRequest {
  int32_t market = 0;
  std::string code;
  int32_t first = 0;
};

// Market, code and first wanted item of a series request; nothing (logged) for a malformed one.
std::optional<SerialRequest> parse(const Session& session, const Request& request, size_t size) {
  const std::string& body = request.body;
  const char* why = nullptr;
  // Length is tested first, since the other tests and the read of bytes 16 to 19 need those bytes
  // to exist.
  if (body.size() < size) {
    why = "shorter than its record";
  } else if (static_cast<uint8_t>(body[0]) >= 30) {
    why = "of market 30 or above";
  } else if (std::memchr(body.data() + 1, 0, 15) == nullptr) {
    why = "with a code without its terminator";
  }
  if (why != nullptr) {
    log_line("connection " + std::to_string(session.id) + ": series request " + why + " dropped");
    return std::nullopt;
  }
  SerialRequest out;
  out.market = static_cast<uint8_t>(body[0]);
  out.code = std::string(body.data() + 1, strnlen(body.data() + 1, 15));
  std::memcpy(&out.first, body.data() + 16, 4);
  return out;
}

class SerialDesk {
 public:
  SerialDesk(CodePositions codes, int32_t date) : codes_(std::move(codes)), date_(date) {}

  void on_ticks(SimServer& server, Session& session, const Request& request) {
    const std::optional<SerialRequest> req = parse(session, request, kTickRequest);
    const std::optional<uint32_t> position = req ? served(*req) : std::nullopt;
    if (!position) return;
    // Read once, so that all chunks of a series use the same date even when midnight passes.
    const int32_t date = day();
    const int32_t first = std::max(req->first, 1);
    // The base for the first change is the tick before it, or an all-zero record when the series
    // starts at tick 1. The min keeps a request past the end of the day on the last tick.
    tagMARKETDATABase before = first > 1 ? generated_tick(req->code, date, std::min(first - 1, kTicksPerDay))
                                         : tagMARKETDATABase{};
    const std::string head = request.body.substr(0, kTickRequest) +
                             std::string(reinterpret_cast<const char*>(&before), sizeof before);
    int32_t count = first;
    // The body runs at least once, so a request past the last tick still gets an answer, with an
    // empty chunk. The head repeats the same base record in each answer, but the changes continue
    // from the last tick of the preceding chunk.
    do {
      std::string chunk;
      for (int32_t n = 0; n < kSerialChunkRecords && count <= kTicksPerDay; ++n, ++count) {
        const tagMARKETDATABase after = generated_tick(req->code, date, count);
        chunk += zip_stock_change(req->market, static_cast<int>(*position), before, after, false);
        before = after;
      }
      std::string answer = head + std::string(6, '\0');
      // 1 announces that another chunk follows, 0 marks the last one.
      answer[717] = count <= kTicksPerDay ? 1 : 0;
      put32(answer, 718, static_cast<int32_t>(chunk.size()));
      server.reply(session, request.command, answer + chunk, request.reply_hwnd);
    } while (count <= kTicksPerDay);
  }

  void on_minutes(SimServer& server, Session& session, const Request& request) {
    const std::optional<SerialRequest> req = parse(session, request, kMinuteRequest);
    const std::optional<uint32_t> position = req ? served(*req) : std::nullopt;
    if (!position) return;
    std::string bars;
    int32_t count = 0;
    // A negative start means slot 0; a start above 252 yields an answer with no bars.
    for (int32_t slot = std::max(req->first, 0); slot <= kLastSlot; ++slot) {
      const tagMinuteDataBase bar = generated_minute(req->code, day(), slot);
      char item[ZIP_MINUTE_ITEM_MAX];
      const int n = zip_minutedata(req->market, static_cast<int>(*position), 1, slot, &bar, item);
      // Slots that pack to nothing are left out of the count as well, so it matches the items in
      // the bytes.
      if (n <= 0) continue;
      bars.append(item, static_cast<size_t>(n));
      ++count;
    }
    std::string answer = request.body.substr(0, kMinuteRequest) + std::string(8, '\0');
    put32(answer, kMinuteRequest, count);
    put32(answer, kMinuteRequest + 4, static_cast<int32_t>(bars.size()));
    server.reply(session, request.command, answer + bars, request.reply_hwnd);
  }

 private:
  // A configured date of 0 means the current local day, worked out at each call.
  int32_t day() const { return date_ != 0 ? date_ : local_date(std::time(nullptr)); }

  std::optional<uint32_t> served(const SerialRequest& req) const {
    auto found = codes_.find({req.market, req.code});
    // Markets above 1 are turned away even when their codes are in the list.
    if (req.market > 1 || found == codes_.end()) {
      log_line("series of " + std::to_string(req.market) + " " + req.code + " not generated");
      return std::nullopt;
    }
    return found->second;
  }

  CodePositions codes_;
  int32_t date_;
};

}  // namespace

void add_serial_handlers(SimServer& server, CodePositions codes, int32_t last_trade_date) {
  // Both handlers hold the shared pointer, which keeps the desk alive as long as either exists.
  auto desk = std::make_shared<SerialDesk>(std::move(codes), last_trade_date);
  server.add_handler(cmd_marketserial, [desk](SimServer& s, Session& session, const Request& request) {
    desk->on_ticks(s, session, request);
  });
  server.add_handler(cmd_minuteserial, [desk](SimServer& s, Session& session, const Request& request) {
    desk->on_minutes(s, session, request);
  });
}

}  // namespace sim
