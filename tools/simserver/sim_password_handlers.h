// The password change of the simulated server (command 0x10004). The request is the terminal's
// 113-byte record:
//   0 u8 open-API flag, 1 open-API account (13), 14 u8 kind (3), 15 user name (16),
//   31 account key (16), 47 old digest (32 hex digits), 79 new digest (32), 111 zero (2)
// The answer is 20 bytes: the user name (16, as the request had it) and at 16 the int32 status:
// 0 changed (the account's digest becomes the new one, so the next log-on needs the new
// password), 75 a short or malformed record, 1 a user other than the connection's, 3 a wrong old
// digest, or the code a "pwdrefuse" control line set for the next change. After "pwdshort" the
// next answer is cut to 12 bytes (no status).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "tools/simserver/sim_server.h"

namespace sim {

inline constexpr uint32_t kCmdChangePassword = 0x10004;
inline constexpr size_t kChangePasswordRequestSize = 113;
inline constexpr size_t kChangePasswordAnswerSize = 20;

struct PasswordState {
  std::atomic<int32_t> refuse_next{0};  // error code of the next change (0: none)
  std::atomic<bool> short_next{false};  // cut the next answer
  std::mutex lock;                      // guards the two below (serving and control threads)
  int requests = 0;                     // change requests received
  std::string last;                     // the body of the last one
};

// Registers the handler; the state takes the control line.
std::shared_ptr<PasswordState> add_password_handlers(SimServer& server);

// The control lines:
//   pwdrefuse <code>   the next password change is answered with the code and changes nothing
//   pwdshort           the next answer is cut to 12 bytes
//   pwdlast            answers "ok pwdlast <requests received> <hex of the last body>"
// Returns the answer line, or "" for a line that is none of these.
std::string password_control(PasswordState& state, const std::string& line);

}  // namespace sim
