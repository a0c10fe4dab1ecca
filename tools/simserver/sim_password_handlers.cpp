/*
 * Handles password change requests and the control lines that steer and inspect them, both through
 * one shared PasswordState. The handler records the body, lets change() choose the status and
 * update the account's digest, then builds the answer. password_control arms a refusal or a cut
 * answer, each used once, and reports the recorded body.
 */
#include "tools/simserver/sim_password_handlers.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <sstream>

namespace sim {

namespace {

constexpr int32_t kErrorUnknownUser = 1;
constexpr int32_t kErrorWrongPassword = 3;
constexpr int32_t kErrorBadData = 75;

// Letters must be upper case; a lower-case digest ends in status 75.
bool is_digest(const std::string& text) {
  if (text.size() != 32) return false;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'A' && c <= 'F')) return false;
  }
  return true;
}

// The text of a fixed field up to its first NUL.
std::string field(const std::string& body, size_t offset, size_t size) {
  const std::string raw = body.substr(offset, size);
  return raw.substr(0, raw.find('\0'));
}

int32_t change(SimServer& server, PasswordState& state, const Session& session, const std::string& body) {
  // The length test comes first because the reads below depend on it: the last digest ends at 79 +
  // 32 = 111.
  if (body.size() < kChangePasswordRequestSize || body[14] != 3) return kErrorBadData;
  const std::string user = field(body, 15, 16);
  const std::string old_digest = body.substr(47, 32);
  const std::string new_digest = body.substr(79, 32);
  if (!is_digest(old_digest) || !is_digest(new_digest)) return kErrorBadData;
  if (user != session.user) return kErrorUnknownUser;
  auto account = server.mutable_options().accounts.find(user);
  if (account == server.mutable_options().accounts.end()) return kErrorUnknownUser;
  if (account->second.digest != old_digest) return kErrorWrongPassword;
  // The armed code is taken only once the other checks have passed, so a request with a wrong
  // digest leaves it for a later one.
  if (const int32_t refusal = state.refuse_next.exchange(0)) return refusal;
  account->second.digest = new_digest;
  return 0;
}

}  // namespace

std::shared_ptr<PasswordState> add_password_handlers(SimServer& server) {
  auto state = std::make_shared<PasswordState>();
  server.add_handler(kCmdChangePassword, [state](SimServer& s, Session& session, const Request& request) {
    {
      std::lock_guard<std::mutex> hold(state->lock);
      ++state->requests;
      state->last = request.body;
    }
    std::string answer(kChangePasswordAnswerSize, '\0');
    const int32_t status = change(s, *state, session, request.body);
    // Sixteen bytes replace sixteen, so the status offset stays put; a body too short to hold the
    // name leaves zeros.
    if (request.body.size() >= 31) answer.replace(0, 16, request.body.substr(15, 16));
    std::memcpy(answer.data() + 16, &status, sizeof status);
    // Used up by the next answer whatever its status.
    if (state->short_next.exchange(false)) answer.resize(12);
    log_line("password change of " + session.user + ": status " + std::to_string(status));
    s.reply(session, kCmdChangePassword, answer, request.reply_hwnd);
  });
  return state;
}

std::string password_control(PasswordState& state, const std::string& line) {
  std::istringstream words(line);
  std::string command;
  long code = 0;
  if (!(words >> command)) return "";
  if (command == "pwdshort") {
    state.short_next = true;
    return "ok pwdshort 0";
  }
  if (command == "pwdlast") {
    std::lock_guard<std::mutex> hold(state.lock);
    std::string hex;
    // Unsigned, so that bytes above 127 do not give negative table indexes.
    for (const unsigned char c : state.last) {
      static const char digits[] = "0123456789abcdef";
      hex += digits[c >> 4];
      hex += digits[c & 15];
    }
    return "ok pwdlast " + std::to_string(state.requests) + " " + (hex.empty() ? "-" : hex);
  }
  if (command != "pwdrefuse") return "";
  std::string rest;
  // Zero is refused because refuse_next uses it for no refusal; a trailing extra word is refused
  // too.
  if (!(words >> code) || words >> rest || code == 0 || code < INT32_MIN || code > INT32_MAX) {
    return "error pwdrefuse needs one non-zero code";
  }
  state.refuse_next = static_cast<int32_t>(code);
  return "ok pwdrefuse 0";
}

}  // namespace sim
