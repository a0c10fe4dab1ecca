// Logging a link on to the simulated trading server as the demo user: the first step of every
// test that runs the link against tools/simserver (in its own process or inside the test).
#pragma once

#include <cstdint>
#include <string>

#include "link/socketcomm/socket_worker.h"
#include "link/socketcomm/vexo_socket.h"
#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "shared/record_io.h"
#include "testing/demo_account.h"

namespace linktest {

// The log-on record of a user with a password digest, as the terminal sends it.
inline tagUserLogonRequest logon_record(const std::string& user, const std::string& digest) {
  tagUserLogonRequest logon{};
  vexo::set_text_field(logon.user_name, user);
  vexo::set_text_field(logon.password_digest, digest);
  vexo::set_text_field(logon.client_id, "vexotrader");
  logon.logon_type = vexo::kLogonTypeTerminal;
  return logon;
}

// Connects `socket` to 127.0.0.1:port and logs on as the demo user (the record is kept for a
// re-log-on). True when the server accepted the log-on.
inline bool log_on_demo(vexoSocket& socket, uint16_t port) {
  tagNetConnInfo info{};
  vexo::set_text_field(info.server_host, "127.0.0.1");
  info.server_port = port;
  if (socket.connect_server(&info) != 1) return false;
  tagUserLogonRequest logon = logon_record(vexo::testing::kDemoUser, vexo::testing::kDemoDigest);
  socket.set_logon(logon);
  unsigned long command = cmd_userlogon;
  unsigned long length = 0;
  const char* answer = socket.send_command(command, &logon, sizeof logon, sizeof(tagUserLogonAnswer), length, nullptr);
  tagUserLogonAnswer record{};
  return answer != nullptr && vexo::read_record(answer, answer + length, record) && record.error_code == 0;
}

// log_on_demo, then the link thread started on the socket (stopped with vexoSocketExit).
inline bool start_demo_link(vexoSocket& socket, uint16_t port) {
  return log_on_demo(socket, port) && vexoSocketInit(&socket) == 1;
}

}  // namespace linktest
