#include "tools/simserver/sim_link_handlers.h"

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
  if (server.logon_refusal() != 0) {
    answer.assign(answer_size, '\0');
    const int32_t refusal = server.logon_refusal();
    std::memcpy(answer.data(), &refusal, sizeof refusal);
    user.clear();
  }
  int32_t code;
  std::memcpy(&code, answer.data(), sizeof code);
  session.logged_on = code == 0;
  session.user = user;
  log_line("connection " + std::to_string(session.id) + " log-on " +
           (code == 0 ? "of " + user + " accepted" : "refused with code " + std::to_string(code)));
  server.reply(session, request.command, answer, request.reply_hwnd);
}

}  // namespace

std::string logon_answer(const Options& options, const std::string& request, size_t answer_size,
                         std::time_t now, std::string& user) {
  std::string bytes(answer_size, '\0');
  user.clear();
  tagUserLogonAnswer answer{};
  answer.error_code = 0;
  tagUserLogonRequest logon;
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
      const int32_t today = (local.tm_year + 1900) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
      const int32_t seconds = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
      answer.server_version = options.server_version;
      for (int market = 0; market < kMarketCount; ++market) {
        answer.market_version[market] = today * 100 + 1;
        answer.market_time[market] = seconds;
      }
      std::memcpy(answer.trade_id_prefix, "SIM", 3);
      answer.end_date = account->second.end_date;
      answer.server_time = static_cast<int32_t>(now);
      answer.data_version = 1;
      answer.trade_id_date = today;
    }
  }
  std::memcpy(bytes.data(), &answer, std::min(sizeof answer, answer_size));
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
    s.reply(session, cmd_activeping, std::string(4, '\0'), request.reply_hwnd);
  });
}

}  // namespace sim
