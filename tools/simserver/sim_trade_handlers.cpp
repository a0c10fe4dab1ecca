/*
 * Plays the trading desk behind the order, cancel and cancel-all commands. A request is checked
 * for its exact size, its enciphered text and its account, and answered with a status; an accepted
 * one then changes the kept orders and pushes return records to the connection. Control calls can
 * fill an order or arm a one-time refusal, rejection or cancel failure that a later request uses
 * up. All desk state belongs to the serving thread, so trade_control() and trade_log(), called
 * from other threads, reach it through server.call().
 */
#include "tools/simserver/sim_trade_handlers.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "shared/command_codes.h"
#include "shared/record_io.h"
#include "shared/trade_requests.h"
#include "terminal/shell/blowfish.h"
#include "terminal/shell/cipher_key.h"
#include "terminal/shell/codec_base64.h"
#include "tools/simserver/sim_answer_lies.h"
#include "tools/simserver/sim_link_handlers.h"
#include "tools/simserver/sim_market_data.h"
#include "tools/simserver/sim_return_record.h"

namespace sim {

namespace {

// Answered when a request has the wrong size or a cancel-all count is out of range; kCheckFailed
// is for a text, account or side that does not match.
constexpr int32_t kBadRequest = 75;
constexpr int32_t kCheckFailed = 79;
constexpr int32_t kFirstServerId = 5001;
constexpr int32_t kFirstVersion = 100001;
// Status at 0, the request's local_ref at 4 and a detail number at 34, whose four bytes end the
// answer at 38.
constexpr size_t kOrderAnswer = 38;
constexpr int32_t kStatusOpen = 3;
constexpr int32_t kStatusPart = 4;
constexpr int32_t kStatusFilled = 5;
constexpr int32_t kStatusCancelled = 6;
constexpr int32_t kStatusFailed = 12;
constexpr int32_t kStatusCancelFailed = 13;
// UTF-8 here; the constructor converts it to the GBK that the returns carry.
constexpr const char* kFinishedReason = "该委托已成交或已撤销";

template <class T>
std::optional<T> read_request(const std::string& body) {
  T request{};
  // The size must match exactly, so a longer body is refused as well as a shorter one. T has to be
  // a plain record, since its bytes are copied straight in.
  if (body.size() != sizeof(T)) return std::nullopt;
  std::memcpy(&request, body.data(), sizeof(T));
  return request;
}

std::string status_answer(int32_t status) { return std::string(reinterpret_cast<const char*>(&status), 4); }

std::string hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type matters: a negative char would index before the digits. Byte 0x4f gives
  // "4f".
  for (unsigned char c : bytes) {
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

// Local time as one decimal number: 09:31:05 gives 93105.
int32_t time_of_day() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local.tm_hour * 10000 + local.tm_min * 100 + local.tm_sec;
}

// An order the desk keeps.
struct SimOrder {
  // Id of the connection that placed the order; fills are reported to that connection alone.
  uint32_t session = 0;
  // Cancels are checked against the user and not the connection, so the order can still be
  // cancelled after a new log-on.
  std::string user;
  int32_t local_ref = 0;
  uint8_t market = 0;
  std::string code;
  uint8_t side = 0;
  int32_t quantity = 0;
  double price = 0;
  int32_t filled = 0;
  // Sum of quantity times price over the fills, kept so that changed() can report their average
  // price.
  double filled_amount = 0;
  int32_t status = kStatusOpen;
};

// Covers kStatusOpen and kStatusPart, the states in which an order can still be filled or
// cancelled.
bool open_status(int32_t status) { return status >= 0 && status <= 4; }

}  // namespace

class TradeDesk {
 public:
  TradeDesk(const AccountBooks& books, const std::string& log_path) : log_path_(log_path) {
    for (const auto& [user, book] : books) accounts_[user] = book.account;
    cipher_.SetKey(vexo::shell::kCipherKey, vexo::shell::kCipherKeyLength);
    // Both texts are converted once here. A failed conversion leaves the reason empty and the
    // colon a plain ASCII one.
    finished_reason_ = convert("GBK", "UTF-8", kFinishedReason).value_or("");
    colon_ = convert("GBK", "UTF-8", "：").value_or(":");
  }

  // The handlers capture a bare this, so the desk must live as long as the server can dispatch
  // requests.
  void add_handlers(SimServer& server) {
    server.add_handler(cmd_trade_order, [this](SimServer& s, Session& session, const Request& r) { on_order(s, session, r); });
    server.add_handler(cmd_trade_cancel, [this](SimServer& s, Session& session, const Request& r) { on_cancel(s, session, r); });
    server.add_handler(cmd_trade_cancelall,
                       [this](SimServer& s, Session& session, const Request& r) { on_cancel_all(s, session, r); });
  }

  // --- Control (serving thread) ----------------------------------------------------------------
  void refuse_next(int32_t status, int32_t detail) { refusal_ = {status, detail}; }
  // The next order is still answered with status 0; its failure follows in the pushed return.
  // refuse_next() instead turns the order down in the answer itself, and no order is kept.
  void reject_next(const std::string& reason) { rejection_ = reason; }
  void fail_next_cancel(const std::string& reason) { cancel_failure_ = reason; }
  // 1 when the order was filled, 0 when it is not open or the quantity does not fit.
  int fill(SimServer& server, int32_t id, int32_t quantity, double price) {
    auto found = orders_.find(id);
    if (found == orders_.end()) return 0;
    SimOrder& order = found->second;
    // Nothing is changed unless the whole quantity fits: with 300 ordered and 100 filled, 200 is
    // taken and 201 refused.
    if (!open_status(order.status) || quantity <= 0 || quantity > order.quantity - order.filled) return 0;
    order.filled += quantity;
    order.filled_amount += quantity * price;
    // The last share closes the order; until then it counts as partly filled and takes more fills.
    order.status = order.filled == order.quantity ? kStatusFilled : kStatusPart;
    // A fill makes two returns, the trade (kind 3) and then the changed order (kind 2). The trade
    // record is built first, so it has the lower version number.
    ReturnRecord trade = record(order.user, 3, 104);
    trade.at<int32_t>(0, id).text(4, "T" + std::to_string(++trades_), 21).at<uint8_t>(25, order.market);
    trade.text(26, order.code, 16).at<uint8_t>(42, order.side).at<int32_t>(43, quantity);
    // Sent in thousandths. Adding 0.5 before the cut rounds to the nearest, so a product of
    // 10229.9999 still gives 10230.
    trade.at<int32_t>(47, static_cast<int32_t>(price * 1000 + 0.5)).at<int32_t>(51, time_of_day());
    const std::string records = trade.bytes() + changed(id, order).bytes();
    // When the placing connection is gone no session matches: the fill stands, but no return is
    // pushed for it.
    server.for_each_session([&](Session& session) {
      if (session.id == order.session) push(server, session, records);
    });
    return 1;
  }
  const std::vector<TradeLogEntry>& log() const { return log_; }

 private:
  ReturnRecord record(const std::string& user, uint8_t kind, size_t length) {
    // A user without an account gets a zeroed one. Each record takes the next version number, so
    // the order in which records are built is the order of their versions.
    tagAccountInfo account{};
    auto found = accounts_.find(user);
    if (found != accounts_.end()) account = found->second;
    return ReturnRecord(account, user, kind, next_version_++, length);
  }

  // The order's fields of a kind-1 or kind-2 return.
  ReturnRecord& order_fields(ReturnRecord& r, int32_t id, const SimOrder& order) {
    // The status is written twice, at 12 and at 76, and both must agree. Order 5001 gets the text
    // "W5001". The text fields fill the room up to their neighbours: 37 + 21 = 58 and 59 + 16 =
    // 75.
    r.at<uint8_t>(12, static_cast<uint8_t>(order.status)).at<int32_t>(33, id).text(37, "W" + std::to_string(id), 21);
    r.at<uint8_t>(58, order.market).text(59, order.code, 16).at<uint8_t>(75, order.side);
    r.at<uint8_t>(76, static_cast<uint8_t>(order.status)).at<int32_t>(77, order.quantity).at<double>(81, order.price);
    return r;
  }

  ReturnRecord changed(int32_t id, const SimOrder& order) {
    ReturnRecord r = record(order.user, 2, kLongReturn);
    order_fields(r, id, order).at<int32_t>(89, order.filled);
    // The average fill price, 0 before any fill. 100 at 10.00 and 200 at 10.30 add up to 3060, and
    // 3060 / 300 = 10.20.
    r.at<double>(93, order.filled != 0 ? order.filled_amount / order.filled : 0.0).at<int32_t>(105, time_of_day());
    return r;
  }

  static void push(SimServer& server, Session& session, const std::string& records) {
    // The body is the byte length of all records together, then the records back to back. It goes
    // through reply() with window 0, as no request asked for it, so a silent server sends no
    // returns either.
    std::string body(4, '\0');
    const int32_t length = static_cast<int32_t>(records.size());
    std::memcpy(body.data(), &length, 4);
    server.reply(session, cmd_trade_orderreturn_push, body + records, 0);
  }

  // The deciphered text of a request's enciphered field ("" when it cannot be read).
  std::string decipher(const char* text, size_t room, int32_t length) const {
    // The stated length must equal the real one, counted to the first zero or the end of the
    // field. 88 characters are the base64 form of 64 bytes: 22 groups of 3 bytes, 4 characters
    // each.
    const size_t actual = strnlen(text, room);
    if (length < 0 || static_cast<size_t>(length) != actual || actual > 88) return {};
    if (Base64DecodedLength(text, length) > 64) return {};
    // One byte longer than the decoded text may be and zeroed, so the text has an end even when
    // all 64 bytes are used.
    uint8_t block[65] = {};
    const int decoded = Base64Decode(block, text, length, 64);
    cipher_.Decrypt(block, static_cast<size_t>(decoded));
    return std::string(reinterpret_cast<const char*>(block), strnlen(reinterpret_cast<const char*>(block), 64));
  }

  // The head every text starts with, for the account of the request.
  static std::string text_head(const tagTradeRequestHead& head) {
    char stamp[16];
    // Splits the date number into three pairs of digits and pads each to two, so a leading zero is
    // not lost.
    std::snprintf(stamp, sizeof(stamp), "%02d%02d%02d", kTradeIdDate / 10000, kTradeIdDate % 10000 / 100,
                  kTradeIdDate % 100);
    return std::string(kTradeIdPrefix) + stamp + "," + std::string(vexo::text_field(head.account_id));
  }

  bool own_account(const Session& session, const tagTradeRequestHead& head) const {
    // The request must name the account of the user logged on here; a user the books do not know
    // owns none.
    auto found = accounts_.find(session.user);
    return found != accounts_.end() && vexo::text_field(found->second.account_id) == vexo::text_field(head.account_id);
  }

  void write_log(uint32_t command, const std::string& bytes, const std::string& deciphered) {
    // Refused requests are logged too, with an empty text when it could not be deciphered. The
    // list in memory is kept even without a log file.
    log_.push_back({command, bytes, deciphered});
    if (log_path_.empty()) return;
    // Opened to append and closed again for each entry, so the line has been handed to the file by
    // the time the request is answered.
    std::ofstream out(log_path_, std::ios::app);
    char command_text[16];
    std::snprintf(command_text, sizeof(command_text), "%08x", command);
    out << command_text << ' ' << hex(bytes) << ' ' << hex(deciphered) << '\n';
  }

  // A pending lie of the request's command ("lie <command> <kind>", sim_answer_lies.h): the
  // accepted request's true `answer`, bent, goes out alone; nothing is kept and no return pushed.
  // False when no lie is pending or its kind does not fit the answer (then answered truly).
  static bool answered_with_lie(SimServer& server, Session& session, const Request& request, std::string answer) {
    // Taking the lie uses it up, even when its kind turns out not to fit the answer.
    const std::string kind = server.take_lie(request.command);
    if (kind.empty()) return false;
    char command[16];
    std::snprintf(command, sizeof(command), "0x%x", request.command);
    if (!bend_trade_answer(request.command, kind, answer)) {
      log_line(std::string("answer ") + command + ": no lie \"" + kind + "\" for it, answered truly");
      return false;
    }
    log_line(std::string("answer ") + command + " lying (" + kind + "), the request not kept");
    server.reply(session, request.command, answer, request.reply_hwnd);
    return true;
  }

  // Checks run in a fixed order: size, then text, account and side, then a pending lie, then a
  // pending refusal. A request that fails an early check leaves the lie and the refusal for the
  // next order.
  void on_order(SimServer& server, Session& session, const Request& request) {
    const std::optional<tagOrderRequest> r = read_request<tagOrderRequest>(request.body);
    std::string answer(kOrderAnswer, '\0');
    const auto answer_with = [&](int32_t status, int32_t local_ref, int32_t detail) {
      std::memcpy(answer.data(), &status, 4);
      std::memcpy(answer.data() + 4, &local_ref, 4);
      std::memcpy(answer.data() + 34, &detail, 4);
      server.reply(session, request.command, answer, request.reply_hwnd);
    };
    if (!r) {
      // With the wrong size no field can be relied on, so the answer carries 0 for local_ref.
      write_log(request.command, request.body, "");
      return answer_with(kBadRequest, 0, 0);
    }
    const std::string plain = decipher(r->text, sizeof r->text, r->text_length);
    write_log(request.command, request.body, plain);
    const std::string code(vexo::text_field(r->code));
    const int32_t price = r->price, quantity = r->quantity, local_ref = r->local_ref;
    // The text must repeat the request's own fields in plain decimal, the price as sent: market 1,
    // code 600000, price 10500 and quantity 100 end it with ",1,600000,10500,100". The side is not
    // part of the text and is checked by itself.
    const std::string expected = text_head(r->head) + "," + std::to_string(r->market) + "," + code + "," +
                                 std::to_string(price) + "," + std::to_string(quantity);
    if (plain != expected || !own_account(session, r->head) || (r->side != 1 && r->side != 2)) {
      log_line("order refused: its text or account does not match");
      return answer_with(kCheckFailed, local_ref, 0);
    }
    // The true answer a lie starts from: status 0, the local_ref and nothing else.
    std::string accepted(kOrderAnswer, '\0');
    std::memcpy(accepted.data() + 4, &local_ref, 4);
    if (answered_with_lie(server, session, request, accepted)) return;
    if (refusal_) {
      // Copied out before the reset, which ends the life of the stored pair.
      const auto [status, detail] = *refusal_;
      refusal_.reset();
      return answer_with(status, local_ref, detail);
    }
    // The answer goes out before the return is pushed, so the client knows its request was
    // accepted before it sees the order's record.
    answer_with(0, local_ref, 0);
    // Ids are taken after all checks, so refused orders leave no gap: the first accepted one is
    // 5001.
    const int32_t id = next_id_++;
    SimOrder& order = orders_[id];
    order.session = session.id;
    order.user = session.user;
    order.local_ref = local_ref;
    order.market = r->market;
    order.code = code;
    order.side = r->side;
    order.quantity = quantity;
    // The request gives the price in thousandths: 10500 becomes 10.5.
    order.price = price / 1000.0;
    ReturnRecord placed = record(session.user, 1, kLongReturn);
    if (rejection_) {
      // The failed order stays in the map with a status that is not open, so a later fill or
      // cancel of its id is turned down.
      order.status = kStatusFailed;
      order_fields(placed, id, order);
      // The terminal shows a kind-1 reason right after the status name "委托失败".
      placed.fail(colon_ + *rejection_);
      placed.at<uint8_t>(kFailureRecordAt + 20, order.market).text(kFailureRecordAt + 24, code, 20);
      placed.at<int32_t>(kFailureRecordAt + 44, quantity).at<double>(kFailureRecordAt + 48, order.price);
      placed.at<uint16_t>(224, order.side);
      rejection_.reset();
    } else {
      order_fields(placed, id, order);
    }
    // For a local_ref of 93105007 the value 93105 goes to 4 and 105. changed() puts time_of_day()
    // at 105 in its records.
    placed.at<int32_t>(0, local_ref).at<int32_t>(4, local_ref / 1000).at<int32_t>(105, local_ref / 1000);
    push(server, session, placed.bytes());
  }

  // The return of one cancel: kind 2 with status 6 for an open order, else kind 4 with status 13.
  std::string cancel_return(const Session& session, int32_t id) {
    auto found = orders_.find(id);
    // An unknown id, a finished order and another user's order are treated alike and get the
    // finished reason.
    const bool open = found != orders_.end() && open_status(found->second.status) && found->second.user == session.user;
    if (open && !cancel_failure_) {
      // Set before changed() builds the record, which reads the status from the order. Quantities
      // filled earlier stay and are reported with it.
      found->second.status = kStatusCancelled;
      return changed(id, found->second).bytes();
    }
    ReturnRecord r = record(session.user, 4, kLongReturn);
    r.at<uint8_t>(12, kStatusCancelFailed).at<int32_t>(33, id);
    r.fail(open ? *cancel_failure_ : finished_reason_);
    // A pending failure is used up just by a cancel of an open order; a cancel that fails anyway
    // leaves it armed.
    if (open) cancel_failure_.reset();
    return r.bytes();
  }

  // Reads and logs a cancel request of type T whose enciphered text must end in ",<value>" (the
  // value given by `value_of`, also checked by `valid`). Answers the status (0 when accepted) and
  // returns the value, or nullopt when refused.
  template <class T, class ValueOf, class Valid>
  std::optional<int32_t> accept_cancel(SimServer& server, Session& session, const Request& request,
                                       ValueOf value_of, Valid valid) {
    const std::optional<T> r = read_request<T>(request.body);
    const std::string plain = r ? decipher(r->text, sizeof r->text, r->text_length) : "";
    write_log(request.command, request.body, plain);
    int32_t status = 0;
    // The order of the tests matters: the record is read only once its size has been found right.
    if (!r || !valid(value_of(*r))) {
      status = kBadRequest;
    } else if (plain != text_head(r->head) + "," + std::to_string(value_of(*r)) || !own_account(session, r->head)) {
      status = kCheckFailed;
    }
    // Only a request that passed the checks can be lied about. The caller gets nullopt and so
    // neither cancels anything nor pushes a return.
    if (status == 0 && answered_with_lie(server, session, request, status_answer(0))) return std::nullopt;
    server.reply(session, request.command, status_answer(status), request.reply_hwnd);
    if (status != 0) return std::nullopt;
    return value_of(*r);
  }

  void on_cancel(SimServer& server, Session& session, const Request& request) {
    // Any id passes here. One that is not known is still answered with status 0, and the failure
    // comes in the kind-4 return.
    const std::optional<int32_t> id = accept_cancel<tagCancelOrderRequest>(
        server, session, request, [](const tagCancelOrderRequest& r) { return int32_t{r.server_id}; },
        [](int32_t) { return true; });
    if (id) push(server, session, cancel_return(session, *id));
  }

  void on_cancel_all(SimServer& server, Session& session, const Request& request) {
    const std::optional<int32_t> count = accept_cancel<tagCancelAllRequest>(
        server, session, request, [](const tagCancelAllRequest& r) { return int32_t{r.count}; },
        [](int32_t n) { return n >= 1 && n <= kCancelAllMax; });
    if (!count) return;
    std::string records;
    // Relies on accept_cancel() having checked the body size and the count. Ids are handled in
    // turn, so an open order listed twice gives a kind-2 return and then a kind-4 one.
    for (int32_t i = 0; i < *count; ++i) {
      int32_t id = 0;
      std::memcpy(&id, request.body.data() + offsetof(tagCancelAllRequest, server_ids) + 4 * i, 4);
      records += cancel_return(session, id);
    }
    // All returns travel in one push under a single length.
    push(server, session, records);
  }

  std::map<std::string, tagAccountInfo> accounts_;
  std::string log_path_;
  std::string finished_reason_;  // GBK
  std::string colon_;            // GBK
  Blowfish cipher_;
  // By server id. Finished orders are not removed, so their ids stay known.
  std::map<int32_t, SimOrder> orders_;
  int32_t next_id_ = kFirstServerId;
  int32_t next_version_ = kFirstVersion;
  int32_t trades_ = 0;
  // The status and detail for the next order's answer; emptied once used, as are the two below.
  std::optional<std::pair<int32_t, int32_t>> refusal_;
  std::optional<std::string> rejection_;
  std::optional<std::string> cancel_failure_;
  std::vector<TradeLogEntry> log_;
};

// The caller must hold on to the returned desk while the server runs, since the handlers do not
// share in its ownership.
std::shared_ptr<TradeDesk> add_trade_handlers(SimServer& server, const AccountBooks& books, const std::string& log_path) {
  auto desk = std::make_shared<TradeDesk>(books, log_path);
  desk->add_handlers(server);
  return desk;
}

std::vector<TradeLogEntry> trade_log(SimServer& server, TradeDesk& desk) {
  std::vector<TradeLogEntry> copy;
  // Copies on the serving thread, where the log is written. call() waits for the work, so
  // capturing locals by reference holds; when the server is stopping the copy stays empty.
  server.call([&] {
    copy = desk.log();
    return 1;
  });
  return copy;
}

// Runs one control line and returns its "ok" or "error" text, or an empty string for a verb that
// is not handled here. Must not run on the serving thread, as server.call() would wait for itself.
std::string trade_control(SimServer& server, TradeDesk& desk, const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  // Takes the remainder of the line without its leading spaces, so a reason may hold several
  // words.
  const auto rest = [&words] {
    std::string text;
    std::getline(words, text);
    const size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
  };
  if (verb == "refuse_order") {
    int32_t status = 0, detail = 0;
    // Status 0 would mean accepted, so it cannot serve as a refusal. The detail may be left out
    // and is then 0.
    if (!(words >> status) || status == 0) return "error refuse_order <status> [<detail>]";
    words >> detail;
    server.call([&] {
      desk.refuse_next(status, detail);
      return 1;
    });
    return "ok refuse_order";
  }
  if (verb == "reject_order" || verb == "fail_cancel") {
    const std::string reason = rest();
    if (reason.empty()) return "error " + verb + " <reason>";
    std::optional<std::string> gbk = convert("GBK", "UTF-8", reason);
    // The 2 leaves room for the full-width colon, two bytes in GBK, that on_order() puts before
    // the reason. fail_cancel adds no colon but is held to the same limit.
    if (!gbk || gbk->size() + 2 > kLongestReturn - kReturnHead - kReasonAt - 1) return "error " + verb + ": reason too long";
    server.call([&] {
      verb == "reject_order" ? desk.reject_next(*gbk) : desk.fail_next_cancel(*gbk);
      return 1;
    });
    return "ok " + verb;
  }
  if (verb == "fill") {
    int32_t id = 0, quantity = 0;
    double price = 0;
    // Only the price is checked here; desk.fill() judges the id and the quantity, on the serving
    // thread where the order cannot change meanwhile.
    if (!(words >> id >> quantity >> price) || price <= 0) return "error fill <server id> <quantity> <price>";
    const int filled = server.call([&] { return desk.fill(server, id, quantity, price); });
    return filled == 1 ? "ok fill" : "error fill: no open order " + std::to_string(id) + " with that much left";
  }
  if (verb == "trade_log") {
    return "ok trade_log " + std::to_string(trade_log(server, desk).size());
  }
  return "";
}

}  // namespace sim
