// The simulated server's own pieces: the accounts file, the log-on answer, the frame cutter and
// the serving loop steered through its control hooks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "testing/support.h"
#include "tools/simserver/sim_accounts.h"
#include "tools/simserver/sim_control.h"
#include "tools/simserver/sim_frame.h"
#include "tools/simserver/sim_link_handlers.h"
#include "tools/simserver/sim_server.h"

namespace {

constexpr const char* kDigest = "CC03E747A6AFBBCBF8BE7668ACFEBEE5";

TEST(SimAccounts, ReadsDigestsAndRefusesMalformedLines) {
  vexo::testing::TempDir dir;
  struct Case {
    const char* text;
    bool ok;
  } cases[] = {
      {"# accounts\r\n\r\ntest CC03E747A6AFBBCBF8BE7668ACFEBEE5 20301231\r\n", true},
      {"test cc03e747a6afbbcbf8be7668acfebee5\n", false},              // lower-case digest
      {"test test123\n", false},                                       // a clear password
      {"a_name_of_16_byte CC03E747A6AFBBCBF8BE7668ACFEBEE5\n", false}, // longer than the record holds
      {"test CC03E747A6AFBBCBF8BE7668ACFEBEE5 2030\n", false},
      {"test CC03E747A6AFBBCBF8BE7668ACFEBEE5 20301231 extra\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    vexo::testing::write_file(dir.file("accounts.txt"), c.text);
    std::string error;
    auto accounts = sim::load_accounts(dir.file("accounts.txt"), error);
    ASSERT_EQ(accounts.has_value(), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(accounts->at("test").digest, kDigest);
      EXPECT_EQ(accounts->at("test").end_date, 20301231);
    }
  }
}

TEST(SimLogon, AnswersWithTheCodeOfTheRefusalOrTheSessionData) {
  sim::Options options;
  options.accounts["test"] = sim::Account{kDigest, 20301231};
  options.server_version = 5;
  auto request = [](const char* user, const char* digest) {
    tagUserLogonRequest logon{};
    std::strcpy(logon.user_name, user);
    std::strcpy(logon.password_digest, digest);
    logon.logon_type = 4;
    return std::string(reinterpret_cast<const char*>(&logon), sizeof logon);
  };
  struct Case {
    std::string body;
    size_t size;
    int32_t code;
  } cases[] = {
      {request("test", kDigest), 557, 0},
      {request("test", kDigest), 1242, 0},
      {request("test", "0123456789ABCDEF0123456789ABCDEF"), 557, 3},
      {request("ghost", kDigest), 557, 1},
      {request("test", kDigest).substr(0, 112), 557, 75},
  };
  const std::time_t now = 1700000000;  // 2023-11-15 06:13:20 in Shanghai
  for (const Case& c : cases) {
    std::string user;
    std::string answer = sim::logon_answer(options, c.body, c.size, now, user);
    ASSERT_EQ(answer.size(), c.size);
    tagUserLogonAnswer record;
    std::memcpy(&record, answer.data(), sizeof record);
    EXPECT_EQ(+record.error_code, c.code);
    if (c.code == 0) {
      EXPECT_EQ(user, "test");
      EXPECT_EQ(+record.server_version, 5);
      EXPECT_EQ(+record.end_date, 20301231);
      EXPECT_EQ(+record.server_time, 1700000000);
      EXPECT_EQ(+record.market_version[0], 2023111501);
      EXPECT_EQ(+record.market_time[29], 6 * 3600 + 13 * 60 + 20);
      EXPECT_EQ(+record.upgrade_param, 8);
      EXPECT_EQ(+record.data_version, 8);
      EXPECT_EQ(+record.trade_id_date, 102030);
      EXPECT_EQ(+record.block_length, 32);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.block), 32), "c2ltdWxhdGVkIHNlcnZlciBibG9jaw==");
    } else {
      EXPECT_EQ(user, "");
      EXPECT_EQ(+record.server_version, 5);
      EXPECT_EQ(answer.substr(8), std::string(c.size - 8, '\0'));
    }
  }
}

TEST(SimFrame, CutsFramesOutOfAnyChunkingAndRefusesLies) {
  const std::string stream = sim::encode_frame(cmd_userlogon, std::string(113, 'a'), 9, sim::BodyForm::compressed) +
                             sim::encode_frame(cmd_activeping, std::string(4, '\0'), 0, sim::BodyForm::plain) +
                             sim::encode_frame(cmd_activeping, "", 0, sim::BodyForm::compressed);
  for (size_t chunk : {size_t{1}, size_t{7}, stream.size()}) {
    std::string pending;
    std::vector<sim::Frame> frames;
    for (size_t at = 0; at < stream.size(); at += chunk) {
      pending += stream.substr(at, chunk);
      sim::Frame frame;
      std::string why;
      while (sim::take_frame(pending, frame, why) == sim::TakeResult::frame) frames.push_back(frame);
    }
    ASSERT_EQ(frames.size(), 3u) << chunk;
    EXPECT_EQ(frames[0].body, std::string(113, 'a'));
    EXPECT_EQ(frames[0].reply_hwnd, 9u);
    EXPECT_TRUE(frames[0].was_compressed);
    EXPECT_EQ(frames[2].body, "");
    EXPECT_TRUE(pending.empty());
  }
  std::string huge = sim::encode_frame(1, "", 0, sim::BodyForm::plain);
  const uint32_t too_long = 0xFFFFFFF0u;
  std::memcpy(huge.data() + 4, &too_long, 4);
  std::string longer = sim::encode_frame(1, "abcd", 0, sim::BodyForm::compressed);
  const uint32_t three = 3;
  std::memcpy(longer.data() + 4, &three, 4);
  for (std::string bad : {huge, longer}) {
    sim::Frame frame;
    std::string why;
    EXPECT_EQ(sim::take_frame(bad, frame, why), sim::TakeResult::broken);
  }
}

// A raw client of the in-process server.
int connect_to(uint16_t port) {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  return fd;
}

// Reads frames until one is whole (or 5 s pass).
std::optional<sim::Frame> receive_frame(int fd, std::string& pending) {
  for (;;) {
    sim::Frame frame;
    std::string why;
    if (sim::take_frame(pending, frame, why) == sim::TakeResult::frame) return frame;
    pollfd entry{fd, POLLIN, 0};
    char chunk[4096];
    if (poll(&entry, 1, 5000) != 1) return std::nullopt;
    ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return std::nullopt;
    pending.append(chunk, static_cast<size_t>(got));
  }
}

TEST(SimServerLoop, ServesTheLogOnAndObeysItsControls) {
  sim::Options options;
  options.accounts["test"] = sim::Account{kDigest, 20301231};
  sim::SimServer server(options);
  sim::add_link_handlers(server);
  ASSERT_TRUE(server.listen(0));
  std::thread serving([&] { server.run(); });

  int fd = connect_to(server.port());
  std::string pending;
  // A heartbeat before the log-on is not answered; the log-on is, then the heartbeat.
  tagUserLogonRequest logon{};
  std::strcpy(logon.user_name, "test");
  std::strcpy(logon.password_digest, kDigest);
  std::string bytes = sim::encode_frame(cmd_activeping, std::string(4, '\0'), 0, sim::BodyForm::compressed) +
                      sim::encode_frame(cmd_userlogon, std::string(reinterpret_cast<char*>(&logon), sizeof logon), 0x42,
                                        sim::BodyForm::compressed) +
                      sim::encode_frame(cmd_activeping, std::string(4, '\0'), 0, sim::BodyForm::plain);
  send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  auto answer = receive_frame(fd, pending);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->command, static_cast<uint32_t>(cmd_userlogon));
  EXPECT_EQ(answer->reply_hwnd, 0x42u);
  EXPECT_EQ(answer->body.size(), sizeof(tagUserLogonAnswer));
  auto pong = receive_frame(fd, pending);
  ASSERT_TRUE(pong);
  EXPECT_EQ(pong->command, static_cast<uint32_t>(cmd_activeping));

  EXPECT_EQ(sim::control(server, "push 0x20003 plain 3"), "ok push 1");
  auto pushed = receive_frame(fd, pending);
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->body, sim::pattern_body(3));
  EXPECT_EQ(sim::control(server, "offline"), "ok offline 1");
  auto offline = receive_frame(fd, pending);
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->command, 0u);
  EXPECT_EQ(sim::control(server, "push 1 packed 3").rfind("error", 0), 0u);

  // A frame that lies about its length ends that connection only.
  int second = connect_to(server.port());
  std::string lie = sim::encode_frame(1, "", 0, sim::BodyForm::plain);
  const uint32_t too_long = 0xFFFFFFF0u;
  std::memcpy(lie.data() + 4, &too_long, 4);
  for (int i = 0; i < 500 && server.connections() < 2; ++i) usleep(10 * 1000);  // until accepted
  EXPECT_EQ(server.connections(), 2);
  send(second, lie.data(), lie.size(), MSG_NOSIGNAL);
  char c;
  EXPECT_EQ(recv(second, &c, 1, 0), 0);  // closed by the server
  EXPECT_EQ(server.connections(), 1);

  EXPECT_EQ(sim::control(server, "drop"), "ok drop 1");
  EXPECT_EQ(recv(fd, &c, 1, 0), 0);
  close(fd);
  close(second);
  server.stop();
  serving.join();
}

// Log-ons refused on demand (a re-log-on after a drop): a refused connection gets nothing more.
TEST(SimServerLoop, RefusesLogOnsOnDemand) {
  sim::Options options;
  options.accounts["test"] = sim::Account{kDigest, 20301231};
  sim::SimServer server(options);
  sim::add_link_handlers(server);
  ASSERT_TRUE(server.listen(0));
  std::thread serving([&] { server.run(); });
  tagUserLogonRequest logon{};
  std::strcpy(logon.user_name, "test");
  std::strcpy(logon.password_digest, kDigest);
  const std::string logon_frame = sim::encode_frame(
      cmd_userlogon, std::string(reinterpret_cast<char*>(&logon), sizeof logon), 0, sim::BodyForm::compressed);
  struct Case {
    const char* control;
    int32_t code;
  } cases[] = {{"refuse 6", 6}, {"refuse 0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(sim::control(server, c.control).rfind("ok refuse", 0), 0u);
    int fd = connect_to(server.port());
    std::string pending;
    std::string bytes = logon_frame + sim::encode_frame(cmd_activeping, std::string(4, '\0'), 0, sim::BodyForm::plain);
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    auto answer = receive_frame(fd, pending);
    ASSERT_TRUE(answer);
    int32_t code = -1;
    std::memcpy(&code, answer->body.data(), sizeof code);
    EXPECT_EQ(code, c.code);
    // A refused connection gets nothing more: the heartbeat needs the log-on.
    auto next = receive_frame(fd, pending);
    EXPECT_EQ(next.has_value(), c.code == 0);
    close(fd);
  }
  EXPECT_EQ(sim::control(server, "refuse x").rfind("error", 0), 0u);
  server.stop();
  serving.join();
}

}  // namespace
