// What the login tells the user, word for word, and what it stores of the log-on answer: the
// account's end date, the server's date and time, the trading times and session kinds.
#include <dirent.h>

#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/shell/cipher_key.h"
#include "terminal/shell/tests/shell_fixture.h"

namespace {

using namespace shell_test;

// The fixture starts a server whose accounts differ only in name and end date, and the tests log
// in with good and bad entries and compare every prompt with its full text. The later tests need
// no server: they call the functions that take the log-on answer apart with fixed values and read
// the globals these fill. Those globals outlast a test, so a test without the fixture has to clean
// up what it stored.
constexpr char kEndWarning[] =
    "您的帐号即将到期。\r\n帐号到期之后将导致无法登录。\r\n为了不影响您的正常使用，请及时联系客服！";

// All four accounts share one digest, so the same password opens each of them and only the end
// date decides whether a warning appears.
class LoginPrompts : public ShellHome {
 protected:
  void SetUp() override {
    ShellHome::SetUp();
    const std::string digest = std::string(" ") + kDigest + " ";
    // Each line holds a user, the digest and an end date: far ahead, tomorrow, in ten days, and
    // long past.
    server_.emplace(dir_.path(), std::vector<std::string>{"--server-version", "270"},
                    std::string(kUser) + digest + "20991231\n" + "soon" + digest + std::to_string(date_after(1)) + "\n" +
                        "later" + digest + std::to_string(date_after(10)) + "\n" + "ended" + digest + "20200101\n");
    ASSERT_NE(server_->port(), 0);
    point_at(server_->port());
  }

  // Every log line written so far, decoded.
  std::string log_text() {
    // The files are read as UTF-16 units, so the byte count is halved and an odd last byte is
    // dropped. readdir gives no fixed order, so the result suits a search but not a check of the
    // sequence of lines.
    std::string text;
    DIR* folder = opendir((home_ + "log").c_str());
    if (folder == nullptr) return text;
    while (dirent* entry = readdir(folder)) {
      if (entry->d_name[0] == '.') continue;
      const std::string bytes = vexo::testing::read_file(home_ + "log/" + entry->d_name);
      std::u16string wide_text(bytes.size() / 2, u'\0');
      std::memcpy(wide_text.data(), bytes.data(), wide_text.size() * 2);
      text += narrow(wide_text);
    }
    closedir(folder);
    return text;
  }

  std::optional<SimServer> server_;
};

TEST_F(LoginPrompts, EachOutcomeShowsItsExactText) {
  // The name limit counts two bytes for a Chinese character: six of them make 12 and reach the
  // server, which does not know the name, while one more letter makes 13 and is refused before
  // that. An account already past its end date logs in without a warning, since the warning is for
  // dates still ahead.
  const struct {
    std::string user, password;
    std::vector<std::string> prompts;
    int32_t succeeded;
  } cases[] = {
      {"test", "test123", {}, 1},
      {"soon", "test123", {kEndWarning}, 1},
      {"later", "test123", {}, 1},
      {"ended", "test123", {}, 1},
      {"test", "wrong", {"登录失败：输入密码错误，请重新输入！"}, 0},
      {"ghost", "test123", {"登录失败：您的帐号不存在，请重新输入！"}, 0},
      {"测试用户名字", "test123", {"登录失败：您的帐号不存在，请重新输入！"}, 0},
      {"", "test123", {"登录账户不能为空，请重新输入！"}, 0},
      {"test", "", {"登录密码不能为空，请重新输入！"}, 0},
      {"abcdefghijklm", "test123", {"登录账户不能超过12个字节，请重新输入！"}, 0},
      {"测试用户名字x", "test123", {"登录账户不能超过12个字节，请重新输入！"}, 0},
      {"..", "test123", {"登录账户含有不能使用的字符，请重新输入！"}, 0},
      {"a/b", "test123", {"登录账户含有不能使用的字符，请重新输入！"}, 0},
  };
  for (const auto& c : cases) {
    // The trace shows the length of the password, not its text.
    SCOPED_TRACE(c.user + "/" + std::to_string(c.password.size()));
    prompts_.clear();
    std::shared_ptr<CDlgLogin> dialog = login(c.user, c.password);
    EXPECT_EQ(prompts_.texts(), c.prompts);
    for (const std::string& caption : prompts_.captions()) EXPECT_EQ(caption, "系统提示");
    EXPECT_EQ(dialog->LoginSucceeded(), c.succeeded);
    // Restarts the client after each case, so no login finds what the one before it stored.
    TearDown();
    init();
  }
  // Nothing listens on a free port, so the connection itself fails and the prompt is about the
  // address, not the account.
  point_at(vexo::testing::free_port());
  prompts_.clear();
  login();
  EXPECT_EQ(prompts_.texts(), std::vector<std::string>{"登录失败，请检查服务器地址设置。"});
  // The log holds no password, digest or key.
  const std::string log = log_text();
  // Without this, an empty log would pass the search below.
  EXPECT_FALSE(log.empty());
  // Built with its length, because a binary key may hold a zero byte.
  const std::string key(reinterpret_cast<const char*>(vexo::shell::kCipherKey), vexo::shell::kCipherKeyLength);
  for (const std::string& secret : {std::string(kPassword), std::string(kDigest), key}) {
    EXPECT_EQ(log.find(secret), std::string::npos);
  }
}

TEST_F(LoginPrompts, TheServerClockAndTheMarketTimesAreStored) {
  // The server's clock is read somewhere between these two moments, so the stored values are
  // checked against a range.
  const std::time_t before = std::time(nullptr);
  ASSERT_EQ(login()->LoginSucceeded(), 1);
  const std::time_t after = std::time(nullptr);
  std::tm first{}, last{};
  localtime_r(&before, &first);
  localtime_r(&after, &last);
  auto date_of = [](const std::tm& t) { return (t.tm_year + 1900) * 10000 + (t.tm_mon + 1) * 100 + t.tm_mday; };
  auto time_of = [](const std::tm& t) { return t.tm_hour * 10000 + t.tm_min * 100 + t.tm_sec; };
  EXPECT_GE(_vexoServerDate, date_of(first));
  EXPECT_LE(_vexoServerDate, date_of(last));
  // Across midnight the time falls from 235959 to 0 and the range would be empty, so the times are
  // compared only when both moments are on the same day.
  if (date_of(first) == date_of(last)) {
    EXPECT_GE(_vexoServerTime, time_of(first));
    EXPECT_LE(_vexoServerTime, time_of(last));
    EXPECT_EQ(_vexoMarketTradeTime[0], _vexoServerTime);
  }
  ASSERT_NE(_logonAnswer, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(_logonAnswer->block), "simulated server block");
  // A market version is the date times 100 plus a number, so 2026010507 would give 20260105.
  EXPECT_EQ(_dataQuote->GetLastTradeDate(0), static_cast<uint32_t>(_logonAnswer->market_version[0] / 100));
}

// The end date counts as 08:00 on that day. From 2 January 09:00 to 5 January 08:00 is 71 hours,
// which warns; from 07:59 it is 72 hours and a minute, which does not. The date 19900101 gives no
// warning even 20 hours ahead, and neither does 0.
TEST(LogonAnswer, EndDatesWarnOnlyForTheLastThreeDays) {
  auto at = [](int y, int m, int d, int h, int min) {
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(m);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(min);
    return t;
  };
  const struct {
    uint32_t end;
    SYSTEMTIME now;
    bool warns;
  } cases[] = {
      {20240105, at(2024, 1, 2, 9, 0), true},    // 2 days 23 hours
      {20240105, at(2024, 1, 2, 7, 59), false},  // 3 days and a minute
      {20240105, at(2024, 1, 5, 7, 59), true},   // a minute
      {20240105, at(2024, 1, 5, 8, 1), false},   // passed
      {20240105, at(2024, 2, 1, 8, 0), false},
      {20240301, at(2024, 2, 28, 12, 0), true},  // across 29 February
      {19900101, at(1989, 12, 31, 12, 0), false},
      {0, at(2024, 1, 1, 0, 0), false},
  };
  for (const auto& c : cases) EXPECT_EQ(EndDateNear(c.end, c.now), c.warns) << c.end << " " << c.now.wDay << " " << c.now.wHour;
}

TEST(LogonAnswer, ServerTimeAndMarketSessionsInShanghai) {
  // The clock is shifted by eight hours whatever the zone of the machine: 1704067199 is the last
  // second of 2023 in UTC and 07:59:59 on 1 January 2024 in Shanghai.
  const struct {
    int32_t seconds;
    int32_t date, time;
  } clocks[] = {{1700000000, 20231115, 61320}, {0, 19700101, 80000}, {1704067199, 20240101, 75959}};
  for (const auto& c : clocks) {
    SetServerDateTime(c.seconds);
    EXPECT_EQ(_vexoServerDate, c.date);
    EXPECT_EQ(_vexoServerTime, c.time);
  }
  // Unlike the clock above, these are seconds since midnight and are not shifted: 9:30:05 is 34205
  // and is stored as 93005.
  int32_t seconds[30] = {};
  seconds[0] = 9 * 3600 + 30 * 60 + 5;
  seconds[6] = 21 * 3600;
  seconds[7] = 17 * 3600;
  seconds[8] = 4 * 3600 + 59 * 60 + 59;
  seconds[9] = 5 * 3600;
  SetMarketTradeTimes(seconds);
  const int32_t times[] = {93005, 0, 0, 0, 0, 0, 210000, 170000, 45959, 50000};
  // The hour picks the kind: 5:00 up to and including 17:00 gives 2, 21:00 gives 1, and 4:59:59
  // gives 3. A market whose time is 0 gets 0.
  const int32_t sections[] = {2, 0, 0, 0, 0, 0, 1, 2, 3, 2};
  for (int m = 0; m < 10; ++m) {
    EXPECT_EQ(_vexoMarketTradeTime[m], times[m]) << m;
    EXPECT_EQ(_vexoMarketTMSection[m], sections[m]) << m;
  }
}

TEST(LogonAnswer, TheBlockIsKeptDecodedAndAnOverlongBlockIsNoAnswer) {
  tagUserLogonAnswer answer{};
  answer.server_version = 270;
  const char text[] = "c2VydmVyIGJsb2Nr";  // "server block"
  // Copied without its final zero, as the block is measured by block_length: 16 characters decode
  // to 12 bytes, and the 13th byte compared below is the zero put after them.
  std::memcpy(answer.block, text, sizeof text - 1);
  answer.block_length = sizeof text - 1;
  ASSERT_TRUE(LogonAnswerUsable(answer));
  StoreLogonAnswer(answer);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(_logonAnswer->block), 13), std::string("server block\0", 13));
  // In base64 the letter A stands for zero bits, so 200 of them decode to 150 zero bytes. Index
  // 149 is the last of these and index 150 the closing zero; 200 is the longest block accepted.
  std::memset(answer.block, 'A', sizeof answer.block);
  answer.block_length = 200;
  StoreLogonAnswer(answer);
  EXPECT_EQ(_logonAnswer->block[149], 0);
  EXPECT_EQ(_logonAnswer->block[150], 0);
  for (int32_t bad : {201, -1, 300}) {
    answer.block_length = bad;
    EXPECT_FALSE(LogonAnswerUsable(answer));
  }
  answer.block_length = 0;
  answer.server_version = 0;
  EXPECT_FALSE(LogonAnswerUsable(answer));
  // No fixture cleans up here, so the stored answer is deleted and the pointer cleared for the
  // tests that follow.
  delete _logonAnswer;
  _logonAnswer = nullptr;
}

}  // namespace
