// The login worker against the simulated server: the five cache files checked byte for byte by a
// Python reader against the server's own data, their second writing, a changed market, damaged
// files, the seed restart, another server, and every lying cache answer of the server.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/command_codes.h"
#include "terminal/shell/cache_loaders.h"
#include "terminal/shell/tests/shell_fixture.h"

namespace {

using namespace shell_test;
using vexo::testing::read_file;
using vexo::testing::run_python;
using vexo::testing::write_file;

// Each test logs in once to fill the cache folder and keeps the bytes of the files. It then
// changes something on the server or on the disk, restarts the client with TearDown() and init(),
// and logs in again. What the second login leaves behind is compared with the kept bytes, or read
// by the Python reader against the server's own export. The simulated server keeps running across
// these restarts, so a version or a lie set through control() before the restart is what the next
// login meets.
constexpr uint32_t kDividendCommand = 0x2000e;
// The order is shared: cache_bytes() returns the contents in this order, changed_files() names
// them by index, and the tests use first[0] to first[4]. The dividend file must stay last, because
// one test drops it with pop_back().
const char* const kCacheFiles[] = {"codelist.cache", "lastmarket.cache", "mastercode.cache", "stockseed.cache",
                                   "stockdividend.cache"};

// TearDown() is not overridden, so a test that calls it in the middle closes the client's side
// only and leaves server_ running.
class LoginCaches : public ShellHome {
 protected:
  void SetUp() override {
    ShellHome::SetUp();
    // The 250 events of one code checked below are more than the 100 given as packet records, so
    // that group has to be put together from several packets.
    server_.emplace(dir_.path(), std::vector<std::string>{"--server-version", "270", "--packet-records", "100"});
    ASSERT_NE(server_->port(), 0);
    point_at(server_->port());
  }

  // A login that must succeed, followed by the dividend refresh the main frame runs with the
  // dividend file's version (the fifth cache file).
  void login_ok() {
    // The dialog is kept so that its result and percent can be read after the login has run.
    std::shared_ptr<CDlgLogin> dialog = login();
    ASSERT_EQ(dialog->LoginSucceeded(), 1) << testing::PrintToString(prompts_.texts());
    EXPECT_EQ(dialog->Percent(), 100);
    refresh_dividends();
  }

  // Sends the version of the stored file, adds each packet to the records read from that file, and
  // writes the result back. It returns void because the ASSERT macros need that.
  void refresh_dividends() {
    vexo::shell::EventBuffer dividends(vexo::shell::kDividendRecordBytes);
    vexo::shell::ReadEventFile(file("cache/stockdividend.cache"), dividends);
    // Copied out before the loop, since AppendEventPacket changes the buffer the version is read
    // from.
    const int32_t version = dividends.version;
    unsigned long command = kDividendCommand, length = 0;
    const char* answer = _mySocket.send_command(command, const_cast<int32_t*>(&version), 4, 10, length, nullptr);
    while (answer != nullptr) {
      const vexo::shell::EventPacket result = vexo::shell::AppendEventPacket(std::string_view(answer, length), dividends);
      ASSERT_NE(result, vexo::shell::EventPacket::refused);
      if (result != vexo::shell::EventPacket::more) break;
      // Command 0 with no body asks for the next packet of the answer already begun; the first
      // request alone carries the command and the version.
      command = 0;
      answer = _mySocket.send_command(command, nullptr, 0, 10, length, nullptr);
    }
    ASSERT_EQ(WriteStockDividendCache(dividends, nullptr), 0);
  }

  // The names of the cache files whose bytes differ from `expected` (empty when none does).
  std::vector<std::string> changed_files(const std::vector<std::string>& expected) {
    // Compares up to the shorter of the two lists, so a caller can leave files out of the check by
    // passing fewer entries: four entries check the first four files and ignore the dividends.
    std::vector<std::string> names;
    const std::vector<std::string> now = cache_bytes();
    for (size_t i = 0; i < now.size() && i < expected.size(); ++i) {
      if (now[i] != expected[i]) names.push_back(kCacheFiles[i]);
    }
    return names;
  }

  std::vector<std::string> cache_bytes() {
    std::vector<std::string> bytes;
    for (const char* name : kCacheFiles) bytes.push_back(file(std::string("cache/") + name));
    return bytes;
  }

  // Runs the Python reader over the cache folder against the server's exported data.
  std::string python_check() {
    // The export is made anew at each call, so it shows the server's data after any control()
    // change. The checks here are EXPECT because a function that returns a string cannot use
    // ASSERT.
    const std::string exported = dir_.path() + "/export";
    vexo::testing::run({"/bin/mkdir", "-p", exported});
    EXPECT_EQ(server_->control("export " + exported), "ok export 0");
    const vexo::testing::RunResult result =
        run_python(read_file(vexo::testing::source_dir() + "/terminal/shell/tests/cache_reader.py"),
                   {home_ + "cache", exported});
    EXPECT_EQ(result.exit_code, 0);
    return result.out;
  }

  // Optional because the server needs the temporary folder, which exists only once
  // ShellHome::SetUp() has run.
  std::optional<SimServer> server_;
};

TEST_F(LoginCaches, FirstLoginWritesTheFiveFilesAsTheServerHoldsThemAndASecondRewritesTheSameBytes) {
  login_ok();
  EXPECT_EQ(python_check(), "ok\n");
  // Index 0 is SH and index 1 is SZ, here and in the calls below.
  EXPECT_EQ(_dataQuote->GetStockNumByIndex(0), 8);
  EXPECT_EQ(_dataQuote->GetStockNumByIndex(1), 14);
  tagSecurityMasterCode master;
  EXPECT_TRUE(_dataFinance->getMasterCode(0, "600000", master));
  EXPECT_FALSE(_dataFinance->getMasterCode(0, "600999", master)) << "a code that ended is left out";
  // Equal codes of SH and SZ keep their own events; a group of 250 events arrives whole.
  EXPECT_EQ(_dataFinance->getStockSeed2(0, "000001").size(), 2u);
  // The same code has 2 events in SH and 3 in SZ; a store keyed by the code alone would give both
  // the same number.
  EXPECT_EQ(_dataFinance->getStockSeed2(1, "000001").size(), 3u);
  EXPECT_EQ(_dataFinance->getStockSeed2(1, "000005").size(), 250u);
  EXPECT_FALSE(exists("data")) << "a login ends by deleting the data folder";
  tagMinuteDataBase bar;
  // 13 is the last index of the 14 SZ codes.
  EXPECT_EQ(_dataQuote->GetMinuteSnapShotByIndex(1, 13, bar), 1) << "every code has a minute snapshot";
  EXPECT_EQ(_dataQuote->BinSearch(5, 20260105, -1), 2) << "the shipped calendar reaches every market";

  // Taken before the restart, since the second login writes the same paths.
  const std::vector<std::string> first = cache_bytes();
  TearDown();
  init();
  login_ok();
  EXPECT_EQ(changed_files(first), std::vector<std::string>{});
}

TEST_F(LoginCaches, AChangedMarketIsFetchedAgainAndItsFilesOfTodayGo) {
  login_ok();
  // The contents do not matter, only whether the files survive: two belong to SZ, whose version
  // changes below, and one to SH, whose version does not.
  for (const char* name : {"cache/minute/SZ000001.quote", "cache/market/SZ000002.quote", "cache/minute/SH600000.quote"}) {
    write_file(home_ + name, "bars");
  }
  const std::string before = file("cache/codelist.cache");
  ASSERT_EQ(server_->control("version market 1 7"), "ok version 0");
  TearDown();
  init();
  login_ok();
  EXPECT_FALSE(exists("cache/minute/SZ000001.quote"));
  EXPECT_FALSE(exists("cache/market/SZ000002.quote"));
  EXPECT_TRUE(exists("cache/minute/SH600000.quote"));
  // Compared inside EXPECT_TRUE so that a failure does not print the binary contents.
  EXPECT_TRUE(file("cache/codelist.cache") != before);
  EXPECT_EQ(python_check(), "ok\n");
  // The last two digits of a market version are its number within the day and the rest is the
  // date, so the 7 set above comes back as the remainder by 100.
  EXPECT_EQ(_dataQuote->GetLastMarketVersion(1) % 100, 7u);
}

TEST_F(LoginCaches, DamagedFilesAreDiscardedAndFetchedWhole) {
  login_ok();
  const std::vector<std::string> first = cache_bytes();
  std::string codelist = first[0];
  // The 8 records of market 0 take 172 bytes each after 2 + 24 leading bytes, so they end at 1402
  // and the changed byte is at 1400. The file keeps its size, so only a check of the contents can
  // find this.
  codelist[2 + 24 + 172 * 8 - 2] = 5;  // market 0's last record: a position that is not 7
  // Each file is damaged in its own way: one wrong byte, 100 bytes cut off, everything after byte
  // 80 overwritten at the same size, and a single missing byte. The dividend file is left whole,
  // as the login does not fetch it.
  const struct {
    const char* name;
    std::string bytes;
  } damaged[] = {
      {"cache/codelist.cache", codelist},
      {"cache/lastmarket.cache", first[1].substr(0, first[1].size() - 100)},
      {"cache/mastercode.cache", first[2].substr(0, 80) + std::string(first[2].size() - 80, 'x')},
      {"cache/stockseed.cache", first[3].substr(0, first[3].size() - 1)},
  };
  for (const auto& d : damaged) write_file(home_ + d.name, d.bytes);
  TearDown();
  init();
  login_ok();
  EXPECT_EQ(changed_files(first), std::vector<std::string>{});
}

TEST_F(LoginCaches, ASeedRestartDeletesTheFileAndTheSecondRequestFetchesEverything) {
  login_ok();
  const std::vector<std::string> first = cache_bytes();
  // Set after the first login, so the kept bytes come from honest answers.
  ASSERT_EQ(server_->control("lie 0x2000a restart"), "ok lie 0");
  TearDown();
  init();
  login_ok();
  EXPECT_EQ(changed_files(first), std::vector<std::string>{});
}

TEST_F(LoginCaches, AnotherServerEmptiesTheSnapshotCachesAndIsRemembered) {
  login_ok();
  write_file(home_ + "cache/minute/SH600000.quote", "bars");
  write_file(home_ + "cache/market/SZ000001.quote", "ticks");
  write_file(home_ + "cache/other.file", "x");
  // The second server has its own folder and port while the first still runs, so the login could
  // reach either one.
  vexo::testing::TempDir other_dir;
  SimServer other(other_dir.path(), {"--server-version", "270"});
  ASSERT_NE(other.port(), 0);
  TearDown();
  init();
  // The list names the other server; [remote] still names the first one.
  _serverList.Replace({wide("<a,b,127.0.0.1," + std::to_string(other.port()))});
  std::shared_ptr<CDlgLogin> dialog = CDlgLogin::Create(nullptr);
  ASSERT_TRUE(dialog->PrepareLogon(u"test", u"test123"));
  // Called directly after the entries are accepted, so the result can be read as soon as it
  // returns.
  dialog->LoginWorker();
  ASSERT_EQ(dialog->LoginSucceeded(), 1);
  // The list has one entry, so index 0 is the other server.
  EXPECT_EQ(_serverIndex.load(), 0);
  EXPECT_FALSE(exists("cache/minute/SH600000.quote"));
  EXPECT_FALSE(exists("cache/market/SZ000001.quote"));
  // A file directly in the cache folder goes as well, while the emptied subfolder stays for later
  // writes.
  EXPECT_FALSE(exists("cache/other.file"));
  EXPECT_TRUE(exists("cache/minute"));
  EXPECT_EQ(config("remote", "url"), "127.0.0.1");
  EXPECT_EQ(config("remote", "port"), std::to_string(other.port()));
}

TEST_F(LoginCaches, ANewCacheVersionEmptiesDataAndCacheAndIsWritten) {
  login_ok();
  write_file(home_ + "cache/market/SH600000.quote", "ticks");
  vexo::testing::run({"/bin/mkdir", "-p", home_ + "data/SH600000/daily"});
  ASSERT_EQ(server_->control("version cache 9"), "ok version 0");
  TearDown();
  init();
  std::shared_ptr<CDlgLogin> dialog = CDlgLogin::Create(nullptr);
  ASSERT_TRUE(dialog->PrepareLogon(u"test", u"test123"));
  dialog->LoginWorker();
  ASSERT_EQ(dialog->LoginSucceeded(), 1);
  EXPECT_FALSE(exists("cache/market/SH600000.quote"));
  EXPECT_TRUE(exists("cache/market"));
  EXPECT_EQ(_localCacheVersion.load(), 9);
  WCHAR cache[16] = {};
  // The default is an empty string, so a missing file or key fails the comparison with 9.
  GetPrivateProfileStringW(u"version", u"cache", u"", cache, 16, (wide(home_) + u"update/version.cache").c_str());
  EXPECT_EQ(narrow(cache), "9");
}

// The main frame's code-list writer: a whole list installed and its entry rewritten in place.
TEST_F(LoginCaches, ACodeListAnswerOfTheDayRewritesItsMarketsEntry) {
  login_ok();
  const std::string before = file("cache/codelist.cache");
  const char request[5] = {1, 0, 0, 0, 0};
  unsigned long command = cmd_codelist, length = 0;
  const char* body = _mySocket.send_command(command, const_cast<char*>(request), 5, 19, length, nullptr);
  ASSERT_NE(body, nullptr);
  // Copied with its length because the body is binary and may hold zero bytes; both calls below
  // work on this copy.
  const std::string answer(body, length);
  // Market 1 is emptied in memory first, so the 14 codes found afterwards can only come from the
  // answer.
  _dataQuote->releaseCache(1);
  ASSERT_EQ(_dataQuote->GetStockNumByIndex(1), 0);
  ASSERT_TRUE(UpdateCodeListCache(answer, false));
  EXPECT_EQ(_dataQuote->GetStockNumByIndex(1), 14);
  EXPECT_TRUE(file("cache/codelist.cache") == before) << "the same list and version write the same entry";
  // An answer cut to 10 bytes must be refused, and the reader's check after it shows that the file
  // was not harmed.
  EXPECT_FALSE(UpdateCodeListCache(answer.substr(0, 10), false));
  EXPECT_EQ(python_check(), "ok\n");
}

// Each lying answer counts as no answer: the login goes on and every cache file stays as it was.
TEST_F(LoginCaches, EveryLyingCacheAnswerLeavesTheLoginAndTheFilesAsTheyWere) {
  login_ok();
  const std::vector<std::string> first = cache_bytes();
  // Each entry is the command whose answer is falsified, followed by the kind of lie.
  const char* const lies[] = {
      "0x20001 count",   "0x20001 packed",  "0x20001 capacity", "0x20001 garbage",
      "0x20005 count",   "0x20005 capacity", "0x20005 garbage",
      "0x20009 length",  "0x20009 zlib",    "0x20009 size",     "0x20009 huge",
      "0x2000a length",  "0x2000a zlib",    "0x2000a size",     "0x2000a huge",   "0x2000a flood",
  };
  for (const char* lie : lies) {
    SCOPED_TRACE(lie);
    ASSERT_EQ(server_->control(std::string("lie ") + lie), "ok lie 0");
    TearDown();
    init();
    std::shared_ptr<CDlgLogin> dialog = login();
    // EXPECT rather than ASSERT, so one failing lie does not hide the results of the rest.
    EXPECT_EQ(dialog->LoginSucceeded(), 1) << testing::PrintToString(prompts_.texts());
    std::vector<std::string> login_files = first;
    login_files.pop_back();  // the dividend file is not the login's
    EXPECT_EQ(changed_files(login_files), std::vector<std::string>{});
  }
  // The login does not ask for dividends, so these lies are met by sending the request and feeding
  // the packets to AppendEventPacket by hand.
  for (const char* lie : {"length", "zlib", "size", "huge", "flood"}) {
    SCOPED_TRACE(lie);
    vexo::shell::EventBuffer dividends(vexo::shell::kDividendRecordBytes);
    vexo::shell::ReadEventFile(first[4], dividends);
    // A copy of the good records, to show that a refused packet adds nothing and removes nothing.
    const vexo::shell::EventBuffer kept = dividends;
    ASSERT_EQ(server_->control(std::string("lie 0x2000e ") + lie), "ok lie 0");
    const int32_t version = 0;
    unsigned long command = kDividendCommand, length = 0;
    const char* answer = _mySocket.send_command(command, const_cast<int32_t*>(&version), 4, 10, length, nullptr);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(vexo::shell::AppendEventPacket(std::string_view(answer, length), dividends),
              std::string(lie) == "flood" ? vexo::shell::EventPacket::more : vexo::shell::EventPacket::refused);
    // Each flood packet is well formed, so the first one is accepted with more to come. Only the
    // limit on the total can stop it, and that has to happen within the next 10 packets.
    if (std::string(lie) == "flood") {
      int refused = 0;
      for (int i = 0; i < 10; ++i) {
        command = 0;
        answer = _mySocket.send_command(command, nullptr, 0, 10, length, nullptr);
        ASSERT_NE(answer, nullptr);
        refused += vexo::shell::AppendEventPacket(std::string_view(answer, length), dividends) ==
                   vexo::shell::EventPacket::refused;
      }
      EXPECT_GE(refused, 1) << "more than 10 MiB of records are refused";
    } else {
      EXPECT_EQ(dividends.records, kept.records);
    }
  }
  TearDown();
  init();
  // This lie is in the log-on answer itself, so unlike the cache lies it makes the login fail. All
  // five files are compared, as nothing here rewrites the dividends.
  ASSERT_EQ(server_->control("lie 0x10001 block"), "ok lie 0");
  std::shared_ptr<CDlgLogin> dialog = login();
  EXPECT_EQ(dialog->LoginSucceeded(), 0);
  EXPECT_EQ(prompts_.texts().back(), "登录失败，请检查服务器地址设置。");
  EXPECT_EQ(changed_files(first), std::vector<std::string>{});
}

}  // namespace
