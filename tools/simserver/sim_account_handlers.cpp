/*
 * Answers account commands from the loaded books and pushes notices and order returns to logged-on
 * connections. add_handlers routes a command to its handler, which finds the session's book,
 * checks the request against it and replies with a status or raw record bytes. Returns are
 * governed by two counters: released_ says how far the scripted days have been let out, sent_ how
 * far a subscribed connection has got, and push_released closes the gap. Control text is parsed on
 * the caller's thread, but its work runs through server.call, since the desk has no lock.
 */
#include "tools/simserver/sim_account_handlers.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "shared/record_io.h"

namespace sim {

namespace {

constexpr uint32_t kCmdAccountNotice = 0x10000035;
constexpr uint32_t kCmdQuery = 0x3000031;
constexpr uint32_t kCmdSettlement = 0x3000039;
constexpr int32_t kRefused = 1;
constexpr size_t kNoticePayload = 68;
constexpr size_t kMaxNoticePayload = 4096;

// Overwrites four bytes in place in the machine's byte order; the string must already reach at +
// 4.
void put32(std::string& out, size_t at, int32_t value) { std::memcpy(out.data() + at, &value, 4); }

// Copies the object's memory as it stands, so it suits flat records without pointers. Given a char
// array it yields the whole field, including the bytes after the terminator.
template <class T>
std::string bytes_of(const T& value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The more specialised overload wins for vectors; the general one would copy the vector object
// instead of its elements. An empty vector gives an empty string.
template <class T>
std::string bytes_of(const std::vector<T>& values) {
  return std::string(reinterpret_cast<const char*>(values.data()), values.size() * sizeof(T));
}

std::string status_only(int32_t status) { return bytes_of(status); }

// The 8-bit text of a field of the request at `offset` (up to its NUL or the field's end).
std::string request_text(const std::string& body, size_t offset, size_t field) {
  if (offset >= body.size()) return {};
  // The field is cut to what the body really holds: with a 20-byte body, a 13-byte field at offset
  // 13 has room for 7 bytes, and strnlen stops there if no NUL comes first.
  const size_t room = std::min(field, body.size() - offset);
  const char* begin = body.data() + offset;
  return std::string(begin, strnlen(begin, room));
}

template <class Row>
std::vector<Row> rows_between(const std::vector<Row>& rows, int32_t from, int32_t to) {
  std::vector<Row> out;
  for (const Row& row : rows) {
    const int32_t date = row.date;
    // Both ends are included. YYYYMMDD integers sort like the dates themselves, so 20240131 comes
    // before 20240201, and a range whose start lies after its end yields no rows.
    if (date >= from && date <= to) out.push_back(row);
  }
  return out;
}

}  // namespace

// Its counters are unguarded, so notice and release have to run on the serving thread;
// account_control sees to that with server.call.
class AccountDesk {
 public:
  explicit AccountDesk(AccountBooks books) : books_(std::move(books)) {}

  void add_handlers(SimServer& server) {
    const auto route = [this, &server](uint32_t command, void (AccountDesk::*handler)(SimServer&, Session&, const Request&)) {
      // The stored lambda keeps a plain pointer to the desk, so the desk must live as long as the
      // server can still dispatch commands.
      server.add_handler(command, [this, handler](SimServer& s, Session& session, const Request& request) {
        (this->*handler)(s, session, request);
      });
    };
    route(cmd_trade_accountinfo, &AccountDesk::on_account);
    route(cmd_trade_money, &AccountDesk::on_money);
    route(cmd_trade_productinfo, &AccountDesk::on_product);
    route(cmd_trade_agentinfo, &AccountDesk::on_agent);
    route(kCmdSettlement, &AccountDesk::on_settlement);
    route(kCmdQuery, &AccountDesk::on_query);
    route(cmd_trade_orderreturn_subscribe, &AccountDesk::on_subscribe);
  }

  // "notice ..." on the serving thread; the number of connections or -1 for a bad line.
  int notice(SimServer& server, uint8_t kind, const std::vector<std::pair<size_t, int32_t>>& values) {
    int count = 0;
    server.for_each_session([&](Session& session) {
      const AccountBook* book = book_of(session);
      // Connections that are not logged on, or whose user has no book, get no notice and are not
      // counted.
      if (book == nullptr) return;
      std::string payload;
      switch (kind) {
        case 2: payload = std::string(1, '\2') + bytes_of(book->product); break;
        case 4: payload = std::string(15, '\0') + bytes_of(book->account); break;
        case 6:
        case 7: payload = bytes_of(book->agent); break;
        case 24: payload = std::string(13, '\0') + bytes_of(book->account.account_id); break;
        default: payload.assign(kNoticePayload, '\0'); break;
      }
      // Overrides are applied in the order given, so a later one wins where they overlap. Growth
      // is filled with zeros: offset 100 on a 68-byte payload makes it 104 bytes long.
      for (const auto& [offset, value] : values) {
        if (payload.size() < offset + 4) payload.resize(offset + 4, '\0');
        put32(payload, offset, value);
      }
      std::string body(5, '\0');
      body[0] = static_cast<char>(kind);
      // Written after the overrides because they may have lengthened the payload. The five-byte
      // head is the kind followed by this length.
      put32(body, 1, static_cast<int32_t>(payload.size()));
      server.reply(session, kCmdAccountNotice, body + payload, 0);
      ++count;
    });
    return count;
  }

  // "returns ..." on the serving thread: releases up to `n` more returns of each day.
  int release(SimServer& server, size_t n) {
    // The sum stops at SIZE_MAX instead of wrapping, which "returns all" depends on: it passes
    // SIZE_MAX, and any sum beyond that would restart near zero. The counter moves even with
    // nobody subscribed; a later subscriber catches up by replay.
    released_ = n > SIZE_MAX - released_ ? SIZE_MAX : released_ + n;
    int count = 0;
    server.for_each_session([&](Session& session) {
      if (push_released(server, session)) ++count;
    });
    return count;
  }

 private:
  const AccountBook* book_of(const Session& session) const {
    if (!session.logged_on) return nullptr;
    auto found = books_.find(session.user);
    return found == books_.end() ? nullptr : &found->second;
  }

  // The book of the session's user when the request names that user at `user_at` (13 bytes).
  const AccountBook* book_for(const Session& session, const Request& request, size_t user_at) const {
    // Being logged on is not enough: the name inside the request must equal the session's user, or
    // the caller gets null and answers with a refusal.
    const AccountBook* book = book_of(session);
    if (book == nullptr || request_text(request.body, user_at, 13) != session.user) return nullptr;
    return book;
  }

  void on_account(SimServer& server, Session& session, const Request& request) {
    const AccountBook* book = book_for(session, request, 13);
    server.reply(session, request.command, book ? status_only(0) + bytes_of(book->account) : status_only(kRefused),
                 request.reply_hwnd);
  }

  void on_money(SimServer& server, Session& session, const Request& request) {
    const AccountBook* book = book_for(session, request, 13);
    if (book == nullptr) {
      // Pads the refusal to 34 bytes, the same head size as a successful answer, leaving the
      // money-record length at 30 zero.
      server.reply(session, request.command, status_only(kRefused) + std::string(30, '\0'), request.reply_hwnd);
      return;
    }
    tagMoneyRecord head{};
    head.total_assets = book->total_assets;
    head.cash_balance = book->cash;
    head.position_bytes = static_cast<int32_t>(book->positions.size() * sizeof(tagPositionEntry));
    const std::string money = bytes_of(head) + bytes_of(book->positions);
    std::string answer(34, '\0');
    // Echoes up to 26 request bytes behind the status; a shorter request leaves zeros. The length
    // at 30 then covers the money record together with its positions.
    std::memcpy(answer.data() + 4, request.body.data(), std::min<size_t>(request.body.size(), 26));
    put32(answer, 30, static_cast<int32_t>(money.size()));
    server.reply(session, request.command, answer + money, request.reply_hwnd);
  }

  void on_product(SimServer& server, Session& session, const Request& request) {
    const AccountBook* book = book_of(session);
    const bool ok = book != nullptr && request_text(request.body, 0, 13) == vexo::text_field(book->product.product_code);
    server.reply(session, request.command, ok ? status_only(0) + bytes_of(book->product) : status_only(kRefused),
                 request.reply_hwnd);
  }

  void on_agent(SimServer& server, Session& session, const Request& request) {
    const AccountBook* book = book_of(session);
    const bool ok = book != nullptr && request_text(request.body, 0, 13) == vexo::text_field(book->agent.agent_code);
    server.reply(session, request.command, ok ? status_only(0) + bytes_of(book->agent) : status_only(kRefused),
                 request.reply_hwnd);
  }

  void on_settlement(SimServer& server, Session& session, const Request& request) {
    const AccountBook* book = book_for(session, request, 13);
    if (book == nullptr) {
      server.reply(session, request.command, status_only(kRefused), request.reply_hwnd);
      return;
    }
    // The zero fill already supplies status 0 in the first four bytes, so just the account id and
    // the record length are written.
    std::string answer(34, '\0');
    std::memcpy(answer.data() + 17, book->account.account_id, sizeof book->account.account_id);
    const std::string records = bytes_of(book->settlement);
    put32(answer, 30, static_cast<int32_t>(records.size()));
    server.reply(session, request.command, answer + records, request.reply_hwnd);
  }

  void on_query(SimServer& server, Session& session, const Request& request) {
    const AccountBook* book = book_of(session);
    // Kind starts at -1 so that a body shorter than 25 bytes, which is 13 for the account id and
    // three int32 values, ends in the refusal below.
    int32_t kind = -1, from = 0, to = 0;
    if (request.body.size() >= 25) {
      std::memcpy(&kind, request.body.data() + 13, 4);
      std::memcpy(&from, request.body.data() + 17, 4);
      std::memcpy(&to, request.body.data() + 21, 4);
    }
    if (book == nullptr || kind < 0 || kind > 2 ||
        request_text(request.body, 0, 13) != vexo::text_field(book->account.account_id)) {
      server.reply(session, request.command, status_only(kRefused), request.reply_hwnd);
      return;
    }
    std::string rows;
    if (kind == 0) rows = bytes_of(rows_between(book->history_orders, from, to));
    if (kind == 1) rows = bytes_of(rows_between(book->history_trades, from, to));
    if (kind == 2) rows = bytes_of(rows_between(book->statement, from, to));
    // An empty range is still a success: the 26-byte head goes out with status 0, the kind and a
    // length of 0.
    std::string answer(26, '\0');
    put32(answer, 17, kind);
    put32(answer, 22, static_cast<int32_t>(rows.size()));
    server.reply(session, request.command, answer + rows, request.reply_hwnd);
  }

  void on_subscribe(SimServer& server, Session& session, const Request& request) {
    int32_t n = -1;
    if (request.body.size() >= 4) std::memcpy(&n, request.body.data(), 4);
    constexpr size_t kItem = sizeof(tagSubscribeOrderItem);
    // The test for a negative n must come first. It also catches a body under four bytes, where n
    // is still -1 and size() - 4 would wrap. With 26-byte items a 56-byte body holds (56 - 4) / 26
    // = 2 of them, so n = 3 is refused.
    if (n < 0 || static_cast<uint64_t>(n) > (request.body.size() - 4) / kItem) {
      log_line("connection " + std::to_string(session.id) + ": order-return list of " + std::to_string(n) +
               " items in " + std::to_string(request.body.size()) + " bytes refused");
      server.reply(session, request.command, status_only(kRefused), request.reply_hwnd);
      return;
    }
    const AccountBook* book = book_of(session);
    int32_t subscribed = 0, cancelled = 0;
    std::string items;
    bool replay = false;
    for (int32_t i = 0; i < n; ++i) {
      tagSubscribeOrderItem item;
      std::memcpy(&item, request.body.data() + 4 + static_cast<size_t>(i) * kItem, kItem);
      // The key may fill its field without a terminator, so its length is bounded by the field
      // size.
      const std::string key(item.key, strnlen(item.key, sizeof item.key));
      // Items for another user are passed over without failing the list; they show up only as
      // missing from the two counts.
      if (key.empty() || book == nullptr || key != session.user) continue;
      if (item.operation == SUBSCRIBE_OP_ADD) {
        ++subscribed;
        replay = true;
        char text[13] = {};
        vexo::set_text_field(text, key);
        items += std::string(text, sizeof text) + bytes_of(base_version(*book));
      } else if (item.operation == SUBSCRIBE_OP_REMOVE) {
        ++cancelled;
        sent_.erase(session.id);
      }
    }
    std::string answer(12, '\0');
    put32(answer, 4, subscribed);
    put32(answer, 8, cancelled);
    server.reply(session, request.command, answer + items, request.reply_hwnd);
    if (replay) {
      // Resetting the mark to 0 replays the released returns from the start, also for a connection
      // that was subscribed before. This comes after the reply, so the client has its answer
      // before the first push.
      sent_[session.id] = 0;
      push_released(server, session);
    }
  }

  // The version the subscription answer reports: that of the newest released return.
  int32_t base_version(const AccountBook& book) const {
    const size_t released = std::min(released_, book.day.size());
    // None and one released both give 1001, the day's first version; three released give 1003.
    return kFirstReturnVersion + static_cast<int32_t>(released == 0 ? 0 : released - 1);
  }

  // Pushes the released returns the session has not had yet; true when something went out.
  bool push_released(SimServer& server, Session& session) {
    auto sent = sent_.find(session.id);
    const AccountBook* book = book_of(session);
    if (sent == sent_.end() || book == nullptr) return false;
    // released_ is shared by users whose days differ in length, so it is cut to this day: with 5
    // released and a day of 3, a connection that has had 2 gets just the third.
    const size_t released = std::min(released_, book->day.size());
    std::string records;
    for (size_t i = sent->second; i < released; ++i) records += book->day[i];
    sent->second = released;
    // Nothing new means no push, and release then leaves this connection out of its count.
    if (records.empty()) return false;
    std::string body(4, '\0');
    put32(body, 0, static_cast<int32_t>(records.size()));
    server.reply(session, cmd_trade_orderreturn_push, body + records, 0);
    return true;
  }

  // Filled by the constructor and only read afterwards, so the pointers book_of returns stay
  // valid.
  AccountBooks books_;
  size_t released_ = 0;                // returns of the day released so far
  std::map<uint32_t, size_t> sent_;    // subscribed connection -> returns pushed to it
};

// The caller has to hold on to the returned pointer, because the registered handlers do not share
// ownership of the desk.
std::shared_ptr<AccountDesk> add_account_handlers(SimServer& server, AccountBooks books) {
  auto desk = std::make_shared<AccountDesk>(std::move(books));
  desk->add_handlers(server);
  return desk;
}

std::string account_control(SimServer& server, AccountDesk& desk, const std::string& line) {
  std::istringstream words(line);
  std::string verb;
  words >> verb;
  if (verb == "notice") {
    std::string word;
    // 256 marks a bad kind: a missing word, trailing text and a number that is too large all fail
    // the single test below. Base 0 accepts decimal and hex, so 24 and 0x18 are the same kind.
    unsigned long kind = 256;
    if (words >> word) {
      char* end = nullptr;
      kind = std::strtoul(word.c_str(), &end, 0);
      if (*end != '\0') kind = 256;
    }
    std::vector<std::pair<size_t, int32_t>> values;
    bool ok = kind < 256;
    while (ok && words >> word) {
      const size_t equals = word.find('=');
      char* end = nullptr;
      const std::string offset_word = word.substr(0, equals);
      const unsigned long offset = std::strtoul(offset_word.c_str(), &end, 0);
      ok = equals != std::string::npos && equals > 0 && *end == '\0' && offset + 4 <= kMaxNoticePayload;
      if (!ok) break;
      const std::string number = word.substr(equals + 1);
      const long long value = std::strtoll(number.c_str(), &end, 0);
      // The range spans signed and unsigned 32-bit values, so -1 and 0xFFFFFFFF are both accepted
      // and store the same four bytes.
      ok = !number.empty() && *end == '\0' && value >= INT32_MIN && value <= UINT32_MAX;
      values.emplace_back(offset, static_cast<int32_t>(static_cast<uint32_t>(value)));
    }
    if (!ok) return "error usage: notice <kind 0..255> [<offset>=<int32>...]";
    const auto k = static_cast<uint8_t>(kind);
    // The lambda refers to locals of this function, which works because the call's result is
    // needed here before the function returns.
    return "ok notice " + std::to_string(server.call([&] { return desk.notice(server, k, values); }));
  }
  if (verb == "returns") {
    std::string word;
    words >> word;
    size_t n = SIZE_MAX;
    if (word != "all") {
      char* end = nullptr;
      const long value = std::strtol(word.c_str(), &end, 10);
      // A missing count leaves the word empty and gets the usage text, as do zero and negative
      // numbers.
      if (word.empty() || *end != '\0' || value < 1) return "error usage: returns <n> | returns all";
      n = static_cast<size_t>(value);
    }
    return "ok returns " + std::to_string(server.call([&] { return desk.release(server, n); }));
  }
  // The empty text tells the caller that the verb belongs to someone else, whereas a known verb
  // with bad arguments gets an error line.
  return {};
}

}  // namespace sim
