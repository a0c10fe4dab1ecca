/*
 * Reads a book file line by line into one AccountBook per user, checking numbers, ranges and text
 * lengths on the way. load_account_books wraps a line in a Words cursor; a section line switches
 * the current user, other lines go to parse_line. That function fills the fixed-layout records or,
 * for the day's order returns, hands over to parse_return, which appends a byte record to
 * book.day. File order matters: returns are numbered by the count already in book.day, and
 * position lines copy the account id read before them. The first malformed line ends the load, so
 * a half-filled book does not reach the caller.
 */
#include "tools/simserver/sim_account_book.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "shared/record_io.h"
#include "tools/simserver/sim_market_data.h"
#include "tools/simserver/sim_return_record.h"

namespace sim {

namespace {

constexpr int kMarkets = 30;

// The words of one line and a cursor over them.
class Words {
 public:
  // Splits at runs of whitespace, so several blanks or tabs count as one separator and no stored
  // word is empty. The number and text readers below rely on that.
  explicit Words(const std::string& line) {
    std::istringstream in(line);
    std::string word;
    while (in >> word) words_.push_back(word);
  }
  bool empty() const { return words_.empty(); }
  // Needs a non-empty line; load_account_books skips blank lines before it asks for the verb.
  const std::string& verb() const { return words_[0]; }
  bool done() const { return next_ >= words_.size(); }
  bool text(std::string& out) {
    if (done()) return false;
    out = words_[next_++];
    return true;
  }
  // The rest of the line's words joined by blanks ("" when none).
  std::string rest() {
    std::string out;
    while (!done()) out += (out.empty() ? "" : " ") + words_[next_++];
    return out;
  }
  // Parses into a long long first, so a uint8_t target receives the number and not a character
  // code. The end test refuses trailing text such as "12x". strtoll clamps an overflowing word to
  // the limits of long long, which then lies outside the ranges used here. The target changes only
  // on success, though the word is consumed either way.
  template <class T>
  bool integer(T& out, long long low, long long high) {
    std::string word;
    if (!text(word)) return false;
    char* end = nullptr;
    const long long value = std::strtoll(word.c_str(), &end, 10);
    if (*end != '\0' || value < low || value > high) return false;
    out = static_cast<T>(value);
    return true;
  }
  // The finite test refuses "nan", "inf" and a word such as 1e999 that overflows to infinity.
  // Unlike integer(), this writes the target even when it returns false.
  bool real(double& out) {
    std::string word;
    if (!text(word)) return false;
    char* end = nullptr;
    out = std::strtod(word.c_str(), &end);
    return *end == '\0' && std::isfinite(out);
  }
  bool market(uint8_t& out) { return integer(out, 0, kMarkets - 1); }

 private:
  std::vector<std::string> words_;
  // Starts at 1 because word 0 is the verb, which verb() reads without moving the cursor.
  size_t next_ = 1;
};

// Copies a value into a member of a packed record, which may sit at any address.
template <class R, class T>
void store(R& record, T R::*member, const T& value) {
  // The member's offset is worked out from the record itself and the value is copied as bytes,
  // since a typed write would need an address aligned for T.
  std::memcpy(reinterpret_cast<char*>(&record) + (reinterpret_cast<const char*>(&(record.*member)) -
                                                  reinterpret_cast<const char*>(&record)),
              &value, sizeof(T));
}

// A number into a member of a packed record.
template <class R, class T>
bool scan(Words& words, R& record, T R::*member, long long low, long long high) {
  // T comes from the member, so the limits a caller passes must fit that type. The record is
  // touched only after the word has passed.
  T value{};
  if (!words.integer(value, low, high)) return false;
  store(record, member, value);
  return true;
}
template <class R>
bool scan_real(Words& words, R& record, double R::*member) {
  double value = 0;
  if (!words.real(value)) return false;
  store(record, member, value);
  return true;
}
template <class R>
bool scan_date(Words& words, R& record, int32_t R::*member) {
  // Dates are plain YYYYMMDD integers. The test covers the numeric range and does not consult a
  // calendar.
  return scan(words, record, member, 19000101, 29991231);
}

// Stores GBK of a UTF-8 word in a field, leaving room for the terminator.
template <size_t N>
bool gbk_field(char (&field)[N], const std::string& utf8) {
  // The length that counts is the one after conversion: a char[16] field takes at most 15 GBK
  // bytes, which is seven two-byte characters and one ASCII character.
  const std::optional<std::string> gbk = convert("GBK", "UTF-8", utf8);
  if (!gbk || gbk->size() >= N) return false;
  vexo::set_text_field(field, *gbk);
  return true;
}

template <size_t N>
bool code_word(Words& words, char (&field)[N]) {
  std::string code;
  return words.text(code) && !code.empty() && code.size() < N && gbk_field(field, code);
}

// Counters of one user, kept by load_account_books across lines, so a user whose section is
// reopened further down goes on counting where it stopped.
struct DayState {
  int32_t placed = 0;  // placed orders so far (their server ids)
  int32_t trades = 0;
};

// Parses one of the day's order returns onto the book; false for a malformed line.
bool parse_return(Words& words, const std::string& user, AccountBook& book, DayState& day) {
  const std::string verb = words.verb();
  // Version and time both derive from the returns already stored, before this one is added. The
  // third return of a day finds two stored and gets version 1003 and time 93002.
  const int32_t version = kFirstReturnVersion + static_cast<int32_t>(book.day.size());
  const int32_t time = 93000 + static_cast<int32_t>(book.day.size());
  uint8_t market = 0, side = 0, status = 0;
  char code[16] = {};
  int32_t id = 0, quantity = 0;
  double price = 0;
  if (verb == "placed" || verb == "changed") {
    const bool placed = verb == "placed";
    // The words shared by both verbs are read first; a changed line then has the filled quantity
    // and average price before its optional reason.
    if (!words.integer(id, 0, INT32_MAX) || !words.market(market) || !code_word(words, code) ||
        !words.integer(side, 1, 2) || !words.integer(quantity, 0, INT32_MAX) || !words.real(price) ||
        !words.integer(status, 0, 255)) {
      return false;
    }
    int32_t filled = 0;
    double average = 0;
    if (!placed && (!words.integer(filled, 0, INT32_MAX) || !words.real(average))) return false;
    // The first number means different things: on a placed line it is the local reference and the
    // server id is counted up here, while a changed line names an existing server id directly.
    const int32_t server_id = placed ? ++day.placed : id;
    ReturnRecord r(book.account, user, placed ? 1 : 2, version, kLongReturn);
    // Integer division drops the last three digits of the local reference: 93015250 is stored at 0
    // and 93015 at 4. The same quotient goes to 105 below, where a changed order carries the
    // return's time instead.
    if (placed) r.at<int32_t>(0, id).at<int32_t>(4, id / 1000);
    r.at<uint8_t>(12, status).at<int32_t>(33, server_id).text(37, "N" + std::to_string(server_id), 21);
    r.at<uint8_t>(58, market).text(59, code, 16).at<uint8_t>(75, side).at<uint8_t>(76, status);
    r.at<int32_t>(77, quantity).at<double>(81, price).at<int32_t>(105, placed ? id / 1000 : time);
    if (!placed) r.at<int32_t>(89, filled).at<double>(93, average);
    // Must come after the numbers have been read, because it takes whatever words are left. With
    // none left the order did not fail and the failure part is not filled.
    const std::string reason = words.rest();
    if (!reason.empty()) {
      const std::optional<std::string> gbk = convert("GBK", "UTF-8", reason);
      if (!gbk || !r.fail(*gbk)) return false;
      // The failure record repeats the order's market, code, quantity and price at offsets counted
      // from its own start, so these must agree with the values written above.
      r.at<uint8_t>(kFailureRecordAt + 20, market).text(kFailureRecordAt + 24, code, 20);
      r.at<int32_t>(kFailureRecordAt + 44, quantity).at<double>(kFailureRecordAt + 48, price);
      r.at<uint16_t>(224, side);
    }
    book.day.push_back(r.bytes());
    return true;
  }
  if (verb == "trade") {
    // The price arrives already multiplied by 1000 as a whole number, so 12.34 is written as 12340
    // and is stored without conversion.
    int32_t milli = 0;
    if (!words.integer(id, 0, INT32_MAX) || !words.market(market) || !code_word(words, code) ||
        !words.integer(side, 1, 2) || !words.integer(quantity, 0, INT32_MAX) || !words.integer(milli, 0, INT32_MAX) ||
        !words.done()) {
      return false;
    }
    ReturnRecord r(book.account, user, 3, version, 104);
    // Trade numbers have their own counter, apart from the placed orders: the first trade of a day
    // is T1 whatever number its order has.
    r.at<int32_t>(0, id).text(4, "T" + std::to_string(++day.trades), 21).at<uint8_t>(25, market).text(26, code, 16);
    r.at<uint8_t>(42, side).at<int32_t>(43, quantity).at<int32_t>(47, milli).at<int32_t>(51, time);
    book.day.push_back(r.bytes());
    return true;
  }
  if (verb == "cancel") {
    if (!words.integer(id, 0, INT32_MAX) || !words.integer(status, 0, 255)) return false;
    ReturnRecord r(book.account, user, 4, version, kLongReturn);
    r.at<uint8_t>(12, status).at<int32_t>(33, id);
    const std::string reason = words.rest();
    if (!reason.empty()) {
      const std::optional<std::string> gbk = convert("GBK", "UTF-8", reason);
      if (!gbk || !r.fail(*gbk)) return false;
    }
    book.day.push_back(r.bytes());
    return true;
  }
  // money_change
  int32_t operation = 0, date = 0, sequence = 0;
  uint32_t amount = 0;
  // parse_line passes on five verbs and four have returned above, so what arrives here is
  // money_change. The amount is unsigned and may go up to 4294967295.
  if (!words.integer(operation, 0, 9) || !words.integer(amount, 0, UINT32_MAX) || !words.integer(date, 19000101, 29991231) ||
      !words.integer(sequence, 0, INT32_MAX) || !words.done()) {
    return false;
  }
  ReturnRecord r(book.account, user, 5, version, 117);
  r.at<int32_t>(52, operation).at<uint32_t>(56, amount).at<int32_t>(60, date).at<int32_t>(64, sequence);
  book.day.push_back(r.bytes());
  return true;
}

// Parses one record line onto the book; false for a malformed line.
bool parse_line(Words& words, const std::string& user, AccountBook& book, DayState& day) {
  // The branches write into the book while they read, and the && chains must keep the word order
  // of the line. A line that fails halfway can leave a partly filled record, which does no harm
  // because the loader then drops the books.
  const std::string& verb = words.verb();
  tagAccountInfo& a = book.account;
  std::string text;
  if (verb == "account") {
    std::string holder, product;
    // The product code goes into two records: the account record carries it to the client, and
    // on_product compares requests with the copy in the product record.
    return words.text(text) && gbk_field(a.account_id, text) && words.text(holder) && gbk_field(a.holder_name, holder) &&
           words.text(product) && gbk_field(a.product_code, product) && gbk_field(book.product.product_code, product) &&
           scan_date(words, a, &tagAccountInfo::end_date) && words.done();
  }
  if (verb == "risk") {
    return scan(words, a, &tagAccountInfo::risk_kind, 0, 4) && scan(words, a, &tagAccountInfo::warn_line, 0, INT32_MAX) &&
           scan(words, a, &tagAccountInfo::loss_line, 0, INT32_MAX) &&
           scan(words, a, &tagAccountInfo::risk_a, 0, UINT32_MAX) &&
           scan(words, a, &tagAccountInfo::risk_b, 0, UINT32_MAX) &&
           scan(words, a, &tagAccountInfo::risk_c, 0, UINT32_MAX) &&
           scan(words, a, &tagAccountInfo::reserved_money, 0, UINT32_MAX) && words.done();
  }
  if (verb == "ratios") {
    uint32_t single[3] = {}, board[3] = {};
    for (uint32_t& v : single) {
      if (!words.integer(v, 0, 100000)) return false;
    }
    for (uint32_t& v : board) {
      if (!words.integer(v, 0, 100000)) return false;
    }
    // Both groups are complete before anything is copied, so a bad number leaves the limits as
    // they were. The three-element arrays must match the layout of the record's members.
    std::memcpy(a.stock_limit, single, sizeof(single));
    std::memcpy(a.total_limit, board, sizeof(board));
    return words.done();
  }
  if (verb == "money_mark") return scan_date(words, a, &tagAccountInfo::money_date) && scan(words, a, &tagAccountInfo::money_sequence, 0, INT32_MAX) && words.done();
  if (verb == "phone") return words.text(text) && gbk_field(a.service_phone, text) && words.done();
  if (verb == "fees") {
    return scan(words, a, &tagAccountInfo::commission_sh, 0, 1000000) &&
           scan(words, a, &tagAccountInfo::commission_sz, 0, 1000000) &&
           scan(words, a, &tagAccountInfo::commission_min, 0, 1000000) && words.done();
  }
  if (verb == "agent") {
    // Stored twice like the product code; on_agent compares requests with the copy in the agent
    // record.
    return words.text(text) && gbk_field(book.agent.agent_code, text) && gbk_field(a.agent_code, text) &&
           scan(words, book.agent, &tagAgentInfo::buy_stopped, 0, 1) && words.done();
  }
  if (verb == "rules") {
    // A word cannot be empty, so "-" stands for no rules and leaves the field as it is, zeroed in
    // a fresh book.
    return words.text(text) && (text == "-" || gbk_field(book.product.code_rules, text)) && words.done();
  }
  if (verb == "money") return words.real(book.total_assets) && words.real(book.cash) && words.done();
  if (verb == "position") {
    tagPositionEntry p{};
    // Copies the account id as read so far, so the account line has to stand above the position
    // lines of its user.
    std::memcpy(p.account_id, a.account_id, sizeof p.account_id);
    p.byte30 = 1;
    if (!words.market(p.market) || !code_word(words, p.code) || !scan(words, p, &tagPositionEntry::quantity, 0, INT32_MAX) ||
        !scan_real(words, p, &tagPositionEntry::cost_price) || !words.done()) {
      return false;
    }
    book.positions.push_back(p);
    return true;
  }
  if (verb == "settlement") {
    tagSettlementRecord s{};
    if (!words.market(s.market) || !code_word(words, s.code) ||
        !scan(words, s, &tagSettlementRecord::first_quantity, 0, INT32_MAX) ||
        !scan(words, s, &tagSettlementRecord::second_quantity, 0, INT32_MAX) ||
        !scan_real(words, s, &tagSettlementRecord::frozen_amount) || !words.done()) {
      return false;
    }
    book.settlement.push_back(s);
    return true;
  }
  if (verb == "history_order") {
    tagQueryOrderRecord o{};
    using O = tagQueryOrderRecord;
    if (!scan_date(words, o, &O::date) || !scan(words, o, &O::time, 0, 235959) || !words.market(o.market) ||
        !code_word(words, o.code) || !scan(words, o, &O::side, 1, 2) || !scan(words, o, &O::quantity, 0, INT32_MAX) ||
        !scan_real(words, o, &O::price) || !scan(words, o, &O::filled, 0, INT32_MAX) ||
        !scan_real(words, o, &O::average_price) || !scan(words, o, &O::status, 0, 255) ||
        !words.done()) {
      return false;
    }
    // Rows are kept in file order, and a history query returns them in that order without sorting.
    book.history_orders.push_back(o);
    return true;
  }
  if (verb == "history_trade") {
    tagQueryTradeRecord t{};
    using T = tagQueryTradeRecord;
    if (!scan_date(words, t, &T::date) || !scan(words, t, &T::time, 0, 235959) || !words.market(t.market) ||
        !code_word(words, t.code) || !scan(words, t, &T::side, 1, 2) || !scan(words, t, &T::quantity, 0, INT32_MAX) ||
        !scan_real(words, t, &T::price) || !scan_real(words, t, &T::amount) || !scan_real(words, t, &T::commission) || !words.done()) {
      return false;
    }
    book.history_trades.push_back(t);
    return true;
  }
  if (verb == "statement") {
    tagStatementRecord s{};
    using S = tagStatementRecord;
    // Side may be 0 here, unlike in orders and trades, where it has to be 1 or 2.
    if (!scan_date(words, s, &S::date) || !scan(words, s, &S::operation, 0, 10) || !words.market(s.market) ||
        !code_word(words, s.code) || !scan(words, s, &S::side, 0, 2) || !scan(words, s, &S::quantity, 0, INT32_MAX) ||
        !scan_real(words, s, &S::price) || !scan_real(words, s, &S::amount) || !words.done()) {
      return false;
    }
    book.statement.push_back(s);
    return true;
  }
  if (verb == "placed" || verb == "changed" || verb == "trade" || verb == "cancel" || verb == "money_change") {
    return parse_return(words, user, book, day);
  }
  return false;
}

}  // namespace

std::optional<AccountBooks> load_account_books(const std::string& path, std::string& error) {
  std::ifstream in(path);
  if (!in) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  AccountBooks books;
  std::map<std::string, DayState> days;
  std::string user;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    // Counted before blank and comment lines are skipped, so the number in the error text matches
    // the line in an editor.
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Words words(line);
    if (words.empty() || words.verb()[0] == '#') continue;
    const std::string& verb = words.verb();
    bool ok = false;
    // "[ann]" yields the user "ann". An empty "[]" is refused, and so is a name with a blank,
    // because it splits into two words.
    if (verb.size() > 2 && verb.front() == '[' && verb.back() == ']' && words.done()) {
      user = verb.substr(1, verb.size() - 2);
      // Twelve bytes plus the terminator fill the 13-byte user name field of requests and
      // subscription answers.
      ok = user.size() <= 12;
      // Creates the book even if no line follows, so the user is known with zeroed records. A
      // repeated section finds the existing book and adds to it.
      books[user];
    } else if (!user.empty()) {
      // An item line above the first section does not get here; ok stays false and the load fails.
      ok = parse_line(words, user, books[user], days[user]);
    }
    if (!ok) {
      error = path + ":" + std::to_string(number) + ": malformed book line (see sim_account_book.h)";
      return std::nullopt;
    }
  }
  return books;
}

}  // namespace sim
