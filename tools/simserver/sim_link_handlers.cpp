/*
 * Answers log-on and heartbeat requests with fixed-size records filled from the server's options
 * and the local clock. logon_answer and heartbeat_answer only build bytes for the moment they are
 * given; the handlers around them fetch the current time, apply a lie or refusal set on the server
 * and send the reply. A log-on also sets the session's user and logged_on, and the live feed tests
 * the latter before it pushes.
 */
#include "tools/simserver/sim_link_handlers.h"

#include <cstddef>
#include <cstring>

#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "shared/record_io.h"

namespace sim {

namespace {

constexpr int32_t kErrorUnknownUser = 1;
constexpr int32_t kErrorWrongPassword = 3;
constexpr int32_t kErrorBadData = 75;
constexpr int kMarketCount = 30;

void logon(SimServer& server, Session& session, const Request& request, size_t answer_size) {
  std::string user;
  std::string answer = logon_answer(server.options(), request.body, answer_size, std::time(nullptr), user);
  // Only the stated length is falsified; the block text itself stays as built, so the length no
  // longer matches it.
  if (server.take_lie(request.command) == "block") {
    const int32_t lying_length = 300;
    std::memcpy(answer.data() + offsetof(tagUserLogonAnswer, block_length), &lying_length, sizeof lying_length);
  }
  // A refusal set on the server wins over a correct log-on and over the lie above: the whole
  // answer is wiped, then gets the code at byte 0 and the program version at byte 4. Clearing user
  // keeps the refused name out of the session.
  if (server.logon_refusal() != 0) {
    answer.assign(answer_size, '\0');
    const int32_t refusal = server.logon_refusal();
    std::memcpy(answer.data(), &refusal, sizeof refusal);
    std::memcpy(answer.data() + 4, &server.options().server_version, 4);
    user.clear();
  }
  int32_t code;
  // The code is read back from the finished bytes, so the session state follows what the client is
  // really told, whichever branch produced it.
  std::memcpy(&code, answer.data(), sizeof code);
  session.logged_on = code == 0;
  session.user = user;
  log_line("connection " + std::to_string(session.id) + " log-on " +
           (code == 0 ? "of " + user + " accepted" : "refused with code " + std::to_string(code)));
  server.reply(session, request.command, answer, request.reply_hwnd);
}

// The Base64 text of `bytes` (standard alphabet, padded).
std::string base64(const std::string& bytes) {
  static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    // The cast to uint8_t comes before the shift because a signed char of 0x80 or above would
    // spread its sign bits over the whole group.
    uint32_t group = static_cast<uint8_t>(bytes[i]) << 16;
    if (i + 1 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    if (i + 2 < bytes.size()) group |= static_cast<uint8_t>(bytes[i + 2]);
    out += alphabet[group >> 18 & 63];
    out += alphabet[group >> 12 & 63];
    out += i + 1 < bytes.size() ? alphabet[group >> 6 & 63] : '=';
    out += i + 2 < bytes.size() ? alphabet[group & 63] : '=';
  }
  return out;
}

}  // namespace

int32_t local_date(std::time_t now) {
  std::tm local{};
  localtime_r(&now, &local);
  // tm_year counts from 1900 and tm_mon from 0: 5 March 2024 gives (124 + 1900) * 10000 + (2 + 1)
  // * 100 + 5 = 20240305.
  return (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

int32_t market_version(const Options& options, int market, int32_t date) {
  // Date 20240305 with running number 7 gives 2024030507, which still fits an int32. The running
  // number has two decimal digits of room; 100 would read as number 0 of the next day. The market
  // is not range-checked here.
  return date * 100 + options.market_running[static_cast<size_t>(market)];
}

std::string logon_answer(const Options& options, const std::string& request, size_t answer_size,
                         std::time_t now, std::string& user) {
  std::string bytes(answer_size, '\0');
  user.clear();
  tagUserLogonAnswer answer{};
  answer.error_code = 0;
  tagUserLogonRequest logon;
  // A longer body is accepted and its tail ignored; only a shorter one could not fill the record.
  if (request.size() < sizeof logon) {
    answer.error_code = kErrorBadData;
  } else {
    std::memcpy(&logon, request.data(), sizeof logon);
    const std::string name(vexo::text_field(logon.user_name));
    auto account = options.accounts.find(name);
    if (account == options.accounts.end()) {
      answer.error_code = kErrorUnknownUser;
    } else if (vexo::text_field(logon.password_digest) != account->second.digest) {
      answer.error_code = kErrorWrongPassword;
    } else {
      user = name;
      std::tm local{};
      localtime_r(&now, &local);
      const int32_t today = local_date(now);
      // Seconds since local midnight, the same for every market: 09:30:05 gives 34205.
      const int32_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
      answer.server_version = options.server_version;
      for (int market = 0; market < kMarketCount; ++market) {
        answer.market_version[market] = market_version(options, market, today);
        answer.market_time[market] = seconds;
      }
      std::memcpy(answer.trade_id_prefix, kTradeIdPrefix, sizeof(kTradeIdPrefix) - 1);
      const std::string block = base64(kLogonBlock);
      // The 22 bytes of kLogonBlock make 32 characters, the last two being padding. The copy takes
      // its length from the text, so a changed block must still fit answer.block; no terminator is
      // copied.
      std::memcpy(answer.block, block.data(), block.size());
      answer.block_length = static_cast<int32_t>(block.size());
      answer.end_date = account->second.end_date;
      answer.server_time = static_cast<int32_t>(now);
      answer.upgrade_param = options.updater_version;
      answer.data_version = options.cache_version;
      answer.trade_id_date = kTradeIdDate;
    }
  }
  // An error answer carries the program version too: a client takes an answer without one as no
  // answer at all.
  answer.server_version = options.server_version;
  // The record is cut to a smaller answer_size; with a larger one, as in the long log-on, the
  // bytes after the record stay zero.
  std::memcpy(bytes.data(), &answer, std::min(sizeof answer, answer_size));
  return bytes;
}

std::string heartbeat_answer(const Options& options, std::time_t now) {
  std::string bytes(kHeartbeatAnswerSize, '\0');
  const auto put = [&bytes](size_t offset, int32_t value) { std::memcpy(bytes.data() + offset, &value, 4); };
  std::tm local{};
  localtime_r(&now, &local);
  const int32_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
  const int32_t today = local_date(now);
  put(0, options.server_version);
  for (int market = 0; market < 30; ++market) {
    // The two arrays adjoin: market 29 has its version at byte 120 and its time at byte 240, so
    // bytes 244 to 255 are never written and keep their zeros.
    put(4 + 4 * static_cast<size_t>(market), market_version(options, market, today));
    put(124 + 4 * static_cast<size_t>(market), seconds);
  }
  put(256, static_cast<int32_t>(now));
  put(260, options.settlement);
  return bytes;
}

void add_link_handlers(SimServer& server) {
  server.add_handler(
      cmd_userlogon,
      [](SimServer& s, Session& session, const Request& request) {
        logon(s, session, request, sizeof(tagUserLogonAnswer));
      },
      false);
  server.add_handler(
      cmd_userlogon_long,
      [](SimServer& s, Session& session, const Request& request) {
        logon(s, session, request, vexo::kUserLogonLongAnswerSize);
      },
      false);
  server.add_handler(cmd_activeping, [](SimServer& s, Session& session, const Request& request) {
    std::string answer = heartbeat_answer(s.options(), std::time(nullptr));
    if (s.take_lie(cmd_activeping) == "short") answer.resize(200);
    s.reply(session, cmd_activeping, answer, request.reply_hwnd);
  });
}

}  // namespace sim
