// The simulated server's own pieces: the accounts file, the log-on answer, the frame cutter and
// the serving loop steered through its control hooks.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <utility>
#include <vector>

#include "shared/command_codes.h"
#include "shared/net_records.h"
#include "testing/demo_account.h"
#include "testing/loopback.h"
#include "testing/support.h"
#include "testing/wait_until.h"
#include "tools/simserver/sim_accounts.h"
#include "tools/simserver/sim_control.h"
#include "tools/simserver/sim_frame.h"
#include "tools/simserver/sim_link_handlers.h"
#include "tools/simserver/sim_server.h"
#include "tools/simserver/tests/in_process_server.h"

namespace {

using vexo::testing::kDemoDigest;

// Each case overwrites the same file and loads it afresh. The accepted text shows that comment
// lines, blank lines and CRLF endings are tolerated; in the others a single bad line makes the
// whole load return no accounts. The ASSERT on has_value must stay ahead of the lookups, which
// would otherwise read an empty optional.
TEST(SimAccounts, ReadsDigestsAndRefusesMalformedLines) {
  vexo::testing::TempDir dir;
  const std::string digest = kDemoDigest;
  struct Case {
    std::string text;
    bool ok;
  } cases[] = {
      {"# accounts\r\n\r\ntest " + digest + " 20301231\r\n", true},
      {"test " + vexo::testing::demo_digest_in_lower_case() + "\n", false},                // lower-case digest
      {"test test123\n", false},                               // a clear password
      {"a_name_of_16_byte " + digest + "\n", false},           // longer than the record holds
      {"test " + digest + " 2030\n", false},
      {"test " + digest + " 20301231 extra\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    vexo::testing::write_file(dir.file("accounts.txt"), c.text);
    std::string error;
    auto accounts = sim::load_accounts(dir.file("accounts.txt"), error);
    ASSERT_EQ(accounts.has_value(), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(accounts->at("test").digest, kDemoDigest);
      EXPECT_EQ(accounts->at("test").end_date, 20301231);
    }
  }
}

// The cases pair a request body with the answer size asked for, and the answer must have exactly
// that size, 557 or 1242, whether the log-on succeeds or not. Codes: 0 for a match, 3 for a known
// user with another digest, 1 for a user the accounts do not hold, 75 for a body cut to 112 bytes.
TEST(SimLogon, AnswersWithTheCodeOfTheRefusalOrTheSessionData) {
  sim::Options options;
  options.accounts["test"] = sim::Account{kDemoDigest, 20301231};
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
      {request("test", kDemoDigest), 557, 0},
      {request("test", kDemoDigest), 1242, 0},
      {request("test", "0123456789ABCDEF0123456789ABCDEF"), 557, 3},
      {request("ghost", kDemoDigest), 557, 1},
      {request("test", kDemoDigest).substr(0, 112), 557, 75},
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
      // The version is the Shanghai date times 100 plus a running number: 20231115 * 100 + 1. The
      // time counts seconds since local midnight, 22400 for 06:13:20. In UTC it is still 22:13:20
      // on the 14th, so a wrong time zone would break both values.
      EXPECT_EQ(+record.market_version[0], 2023111501);
      EXPECT_EQ(+record.market_time[29], 6 * 3600 + 13 * 60 + 20);
      EXPECT_EQ(+record.upgrade_param, 8);
      EXPECT_EQ(+record.data_version, 8);
      EXPECT_EQ(+record.trade_id_date, 102030);
      EXPECT_EQ(+record.block_length, 32);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.block), 32), "c2ltdWxhdGVkIHNlcnZlciBibG9jaw==");
    } else {
      // A refusal leaves the user name empty and fills only the first eight bytes, the error code
      // and the server version. Everything after them must be zero, so no session data goes out to
      // a client that was turned away.
      EXPECT_EQ(user, "");
      EXPECT_EQ(+record.server_version, 5);
      EXPECT_EQ(answer.substr(8), std::string(c.size - 8, '\0'));
    }
  }
}

// One stream holds a compressed, a plain and an empty frame, and is fed in pieces of 1 byte, 7
// bytes and all at once. However it is split, the same three frames must come out in order and
// leave nothing in the buffer.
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
      // take_frame removes the frame it returns from pending, so this loops until no whole frame
      // is left. With the stream in one piece a single append yields all three; with 1-byte pieces
      // most appends yield none.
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
  // Both frames get a false length in the word at offset 4: one claims 0xFFFFFFF0 bytes for an
  // empty body, the other 3 for the four bytes of abcd. They must be reported as broken rather
  // than as incomplete, or a reader would go on waiting for bytes that never come.
  std::string huge = sim::encode_frame(1, "", 0, sim::BodyForm::plain);
  const uint32_t too_long = 0xFFFFFFF0u;
  std::memcpy(huge.data() + 4, &too_long, 4);
  std::string longer = sim::encode_frame(1, "abcd", 0, sim::BodyForm::compressed);
  const uint32_t three = 3;
  std::memcpy(longer.data() + 4, &three, 4);
  // Taken by value because take_frame needs a buffer it can modify, and the elements of an
  // initializer list are const.
  for (std::string bad : {huge, longer}) {
    sim::Frame frame;
    std::string why;
    EXPECT_EQ(sim::take_frame(bad, frame, why), sim::TakeResult::broken);
  }
}

// Reads frames until one is whole (at most the test patience).
std::optional<sim::Frame> receive_frame(int fd, std::string& pending) {
  // The buffer is tried before the socket is polled, because one recv may have brought several
  // frames and the later ones would not wake poll again. For the same reason a caller must pass
  // the same pending string for the whole life of a connection. A timeout, a close and a socket
  // error all come back as nothing.
  for (;;) {
    sim::Frame frame;
    std::string why;
    if (sim::take_frame(pending, frame, why) == sim::TakeResult::frame) return frame;
    pollfd entry{fd, POLLIN, 0};
    char chunk[4096];
    if (poll(&entry, 1, static_cast<int>(vexo::testing::kPatienceMs)) != 1) return std::nullopt;
    ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) return std::nullopt;
    pending.append(chunk, static_cast<size_t>(got));
  }
}

TEST(SimServerLoop, ServesTheLogOnAndObeysItsControls) {
  sim::InProcessServer served;
  ASSERT_TRUE(served.start());
  sim::SimServer& server = served.server();

  int fd = vexo::testing::connect_loopback(server.port());
  std::string pending;
  // A heartbeat before the log-on is not answered; the log-on is, then the heartbeat.
  tagUserLogonRequest logon{};
  std::strcpy(logon.user_name, "test");
  std::strcpy(logon.password_digest, kDemoDigest);
  // All three frames go out in one send, so the server gets the early heartbeat ahead of the
  // log-on. Had it been answered, the first frame read below would be a heartbeat and not the
  // log-on answer with 0x42 echoed in reply_hwnd.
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
  // Only the start of the reply is compared, so the wording after "error" is free to change.
  EXPECT_EQ(sim::control(server, "push 1 packed 3").rfind("error", 0), 0u);

  // A frame that lies about its length ends that connection only.
  int second = vexo::testing::connect_loopback(server.port());
  std::string lie = sim::encode_frame(1, "", 0, sim::BodyForm::plain);
  const uint32_t too_long = 0xFFFFFFF0u;
  std::memcpy(lie.data() + 4, &too_long, 4);
  // connect can succeed while the connection still sits in the kernel's queue, before the server
  // has accepted it. Waiting for a count of 2 makes the 1 checked below mean that a connection was
  // dropped, not that the second was never counted.
  EXPECT_TRUE(vexo::testing::wait_until([&] { return server.connections() == 2; })) << "not accepted";
  send(second, lie.data(), lie.size(), MSG_NOSIGNAL);
  char c;
  EXPECT_EQ(recv(second, &c, 1, 0), 0);  // closed by the server
  EXPECT_EQ(server.connections(), 1);

  EXPECT_EQ(sim::control(server, "drop"), "ok drop 1");
  // A result of 0 is an orderly close with nothing left to read, so the push refused above sent no
  // bytes to this client either.
  EXPECT_EQ(recv(fd, &c, 1, 0), 0);
  close(fd);
  close(second);
}

// Log-ons refused on demand (a re-log-on after a drop): a refused connection gets nothing more.
TEST(SimServerLoop, RefusesLogOnsOnDemand) {
  sim::InProcessServer served;
  ASSERT_TRUE(served.start());
  sim::SimServer& server = served.server();
  tagUserLogonRequest logon{};
  std::strcpy(logon.user_name, "test");
  std::strcpy(logon.password_digest, kDemoDigest);
  const std::string logon_frame = sim::encode_frame(
      cmd_userlogon, std::string(reinterpret_cast<char*>(&logon), sizeof logon), 0, sim::BodyForm::compressed);
  // Both cases run against the same server, so the order matters: "refuse 6" stays in force until
  // "refuse 0" lifts it. With 6, the frames read are two log-on answers, the heartbeat between
  // them being ignored. With 0, they are a log-on answer and then the heartbeat's answer; the
  // second log-on's answer is left unread.
  struct Case {
    const char* control;
    int32_t code;
  } cases[] = {{"refuse 6", 6}, {"refuse 0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.control);
    EXPECT_EQ(sim::control(server, c.control).rfind("ok refuse", 0), 0u);
    int fd = vexo::testing::connect_loopback(server.port());
    std::string pending;
    // The log-on, a heartbeat, and the log-on again: the second answer comes after whatever the
    // heartbeat earned.
    std::string bytes =
        logon_frame + sim::encode_frame(cmd_activeping, std::string(4, '\0'), 0, sim::BodyForm::plain) + logon_frame;
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    auto answer = receive_frame(fd, pending);
    ASSERT_TRUE(answer);
    int32_t code = -1;
    std::memcpy(&code, answer->body.data(), sizeof code);
    EXPECT_EQ(code, c.code);
    // A refused connection gets nothing for its heartbeat, which needs the log-on.
    auto next = receive_frame(fd, pending);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->command, c.code == 0 ? static_cast<uint32_t>(cmd_activeping) : static_cast<uint32_t>(cmd_userlogon));
    close(fd);
  }
  EXPECT_EQ(sim::control(server, "refuse x").rfind("error", 0), 0u);
}

// The backlog of a listening socket on 127.0.0.1:port as ss shows it (its Send-Q), or -1.
int listen_backlog(uint16_t port) {
  // The options ask for listening TCP sockets, numeric, without a header line. The columns read
  // are state, Recv-Q and Send-Q, and for a listening socket Send-Q is the backlog limit: "LISTEN
  // 0 4096 ..." gives 4096. If nothing listens on the port the output is empty, the extraction
  // fails and the result is -1.
  const vexo::testing::RunResult ss =
      vexo::testing::run({"/usr/bin/ss", "-Hltn", "sport = :" + std::to_string(port)});
  std::istringstream fields(ss.out);
  std::string state;
  int queued = -1, backlog = -1;
  if (ss.exit_code != 0 || !(fields >> state >> queued >> backlog)) return -1;
  return backlog;
}

// A burst of clients connecting at once is accepted in full: the server listens with the longest
// queue the system allows and empties it on each pass. A client logs on right after the burst.
TEST(SimServerLoop, AcceptsABurstOfConnectionsAndALogOnAfterIt) {
  constexpr int kBurst = 500;
  sim::InProcessServer server;
  ASSERT_TRUE(server.start());
  int system_max = 0;
  std::istringstream(vexo::testing::read_file("/proc/sys/net/core/somaxconn")) >> system_max;
  // The kernel cuts a larger backlog down to somaxconn, so equality shows that the server asked
  // for at least that much.
  EXPECT_EQ(listen_backlog(server.port()), system_max);

  std::vector<int> burst;
  // The sockets stay open until the end of the test, since the wait below needs all 500 counted at
  // the same moment. Both ends of each connection belong to this process, so the burst takes about
  // 1000 descriptors; a larger kBurst has to fit the limit on open files.
  for (int i = 0; i < kBurst; ++i) {
    const int fd = vexo::testing::start_connect_loopback(server.port());
    ASSERT_GE(fd, 0) << std::strerror(errno);
    burst.push_back(fd);
  }
  EXPECT_TRUE(vexo::testing::wait_until([&] { return server.server().connections() == kBurst; }))
      << server.server().connections() << " of " << kBurst << " accepted";

  // This is connection 501, made while the burst is still open and silent, so idle clients that
  // never log on must not hold up one that does.
  const int fd = vexo::testing::connect_loopback(server.port());
  ASSERT_GE(fd, 0);
  tagUserLogonRequest logon{};
  std::strcpy(logon.user_name, vexo::testing::kDemoUser);
  std::strcpy(logon.password_digest, kDemoDigest);
  const std::string frame = sim::encode_frame(
      cmd_userlogon, std::string(reinterpret_cast<char*>(&logon), sizeof logon), 0, sim::BodyForm::compressed);
  send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
  std::string pending;
  auto answer = receive_frame(fd, pending);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->command, static_cast<uint32_t>(cmd_userlogon));
  int32_t code = -1;
  std::memcpy(&code, answer->body.data(), sizeof code);
  EXPECT_EQ(code, 0);
  close(fd);
  for (int b : burst) close(b);
}

}  // namespace

// Checks the answer's bytes at fixed offsets with a separate decoder, so a shifted field is caught
// even if the C++ side would read back what it wrote. Only slot 2 gets a running number, 3; slot 0
// shows the default, 1.
TEST(SimHeartbeat, AnswerCarriesVersionsTimesAndTheSettlementCounter) {
  sim::Options options;
  options.server_version = 270;
  options.market_running[2] = 3;
  options.settlement = 4;
  const std::time_t now = 1704159000;  // 2024-01-02 09:30:00 in Asia/Shanghai
  const std::string answer = sim::heartbeat_answer(options, now);
  ASSERT_EQ(answer.size(), sim::kHeartbeatAnswerSize);
  vexo::testing::TempDir dir;
  const std::string path = dir.path() + "/heartbeat.bin";
  vexo::testing::write_file(path, answer);
  // The "<" prefix means little-endian with no padding. The version is at 0, thirty market
  // versions at 4, thirty market times at 124, twelve zero bytes at 244, then the server time at
  // 256 and the settlement counter at 260. Only sample slots are printed, on one line to compare
  // as text; if the script fails, its output is not that line and the test fails.
  const std::string script =
      "import struct,sys\n"
      "b=open(sys.argv[1],'rb').read()\n"
      "v=struct.unpack_from('<I',b,0)[0]\n"
      "m=struct.unpack_from('<30i',b,4)\n"
      "t=struct.unpack_from('<30I',b,124)\n"
      "s,c=struct.unpack_from('<ii',b,256)\n"
      "print(v,m[0],m[2],t[0],t[29],s,c,b[244:256]==bytes(12))\n";
  const auto out = vexo::testing::run({"/usr/bin/python3", "-c", script, path});
  const int32_t date = sim::local_date(now);
  std::ostringstream expected;
  // For 2024-01-02 the versions are 2024010201 and 2024010203. 34200 is 9 * 3600 + 30 * 60, the
  // seconds since midnight in Shanghai, and True stands for the twelve zero bytes.
  expected << "270 " << date * 100 + 1 << " " << date * 100 + 3 << " 34200 34200 1704159000 4 True\n";
  EXPECT_EQ(out.out, expected.str());
}
