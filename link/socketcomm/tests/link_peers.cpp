#include "link_peers.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>

#include "testing/wait_until.h"

namespace linktest {

using vexo::testing::free_port;
using vexo::testing::wait_for_port;
using vexo::testing::write_file;

Danted::Danted(const std::string& method) {
  port_ = free_port();
  std::string conf = "logoutput: stderr\ninternal: 127.0.0.1 port = " + std::to_string(port_) +
                     "\nexternal: 127.0.0.1\nsocksmethod: " + method + "\nclientmethod: none\n";
  if (geteuid() == 0) conf += "user.privileged: root\nuser.unprivileged: nobody\n";
  conf += "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
          "socks pass { from: 127.0.0.0/8 to: 0.0.0.0/0 command: connect }\n";
  write_file(dir_.file("danted.conf"), conf);
  process_.emplace(std::vector<std::string>{"/usr/sbin/danted", "-f", dir_.file("danted.conf")});
  ready_ = process_->running() && wait_for_port(port_, vexo::testing::kPatienceMs);
}

TestUser::TestUser() {
  if (geteuid() != 0) return;
  name_ = "vxlink" + std::to_string(getpid());
  std::random_device random;
  const char* letters = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (int i = 0; i < 16; ++i) password_.push_back(letters[random() % 57]);
  if (vexo::testing::run({"/usr/sbin/useradd", "-M", "-s", "/usr/sbin/nologin", name_}).exit_code != 0) return;
  created_ = vexo::testing::run({"/usr/sbin/chpasswd"}, name_ + ":" + password_ + "\n").exit_code == 0;
}

TestUser::~TestUser() {
  if (!name_.empty() && geteuid() == 0) vexo::testing::run({"/usr/sbin/userdel", name_});
}

ScriptedPeer::ScriptedPeer(Script script) {
  EXPECT_TRUE(listener_.ok()) << "the scripted peer cannot listen";
  thread_ = std::thread([this, script = std::move(script)] {
    const int fd = listener_.accept_one(10000);
    if (fd < 0) return;
    script(fd);
    ::close(fd);
  });
}

ScriptedPeer::~ScriptedPeer() { join(); }

void ScriptedPeer::join() {
  if (thread_.joinable()) thread_.join();
}

std::string read_bytes(int fd, size_t n) {
  std::string bytes;
  while (bytes.size() < n) {
    pollfd entry{fd, POLLIN, 0};
    if (poll(&entry, 1, 2000) != 1) break;
    char chunk[4096];
    ssize_t got = recv(fd, chunk, std::min(sizeof chunk, n - bytes.size()), 0);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  return bytes;
}

std::string read_head(int fd) {
  std::string head;
  while (head.find("\r\n\r\n") == std::string::npos) {
    std::string c = read_bytes(fd, 1);
    if (c.empty()) break;
    head += c;
  }
  return head;
}

void send_bytes(int fd, const std::string& bytes) { send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL); }

tagNetConnInfo conn_info(uint32_t proxy_type, uint16_t server_port, uint16_t proxy_port,
                         const std::string& user, const std::string& password,
                         const std::string& server_host) {
  tagNetConnInfo info{};
  info.proxy_type = proxy_type;
  std::strncpy(info.server_host, server_host.c_str(), sizeof info.server_host - 1);
  info.server_port = server_port;
  std::strncpy(info.proxy_host, "127.0.0.1", sizeof info.proxy_host - 1);
  info.proxy_port = proxy_port;
  std::strncpy(info.proxy_user, user.c_str(), sizeof info.proxy_user - 1);
  std::strncpy(info.proxy_password, password.c_str(), sizeof info.proxy_password - 1);
  return info;
}

std::string pattern_body(size_t length) {
  std::string body(length, '\0');
  for (size_t i = 0; i < length; ++i) body[i] = static_cast<char>((i * 31 + 7) & 0xFF);
  return body;
}

}  // namespace linktest
