// The server list: the page's lines, the address of a user, the pick, and the fetch from
// python3's http.server (one line, a dead first line, 404, a silent server: each falls back in
// time to a server that answers).
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/shell/tests/shell_fixture.h"

namespace {

using namespace shell_test;
using vexo::testing::write_file;

TEST(ServerListPage, KeepsTheLinesOfFourUsableFields) {
  const struct {
    std::string page;
    // Kept as found, with inner spaces and a leading CRLF. A record with three or five fields, an
    // empty host, or a port that is 0, 65536 or not a number is dropped, while 65535 stays. The
    // bytes D6 F7 must come out as 主, which is their GBK reading. A last record without '>' still
    // counts.
    std::vector<std::u16string> lines;
  } cases[] = {
      {"no records at all", {}},
      {"<1,main,10.0.0.1,8633><2,backup,host.example,9000>", {u"<1,main,10.0.0.1,8633", u"<2,backup,host.example,9000"}},
      {"<1,a, 10.0.0.1 , 8633 >\r\n<2,b,10.0.0.2,1>", {u"<1,a, 10.0.0.1 , 8633 ", u"\r\n<2,b,10.0.0.2,1"}},
      {"<1,a,10.0.0.1><1,a,,8633><1,a,h,0><1,a,h,65536><1,a,h,86x3><1,a,h,8633,extra><1,a,h,65535>",
       {u"<1,a,h,65535"}},
      {"<1,\xd6\xf7,10.0.0.1,8633>", {u"<1,主,10.0.0.1,8633"}},
      {"<1,a,10.0.0.1,8633", {u"<1,a,10.0.0.1,8633"}},
      {"<<1,a,10.0.0.1,8633>", {u"<<1,a,10.0.0.1,8633"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    const std::optional<std::vector<std::u16string>> lines = ParseServerListPage(c.page, nullptr);
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, c.lines);
  }
  // A stop flag that is already set gives no value at all, unlike a page without records, which
  // gives an empty list.
  std::atomic<bool> stop{true};
  EXPECT_FALSE(ParseServerListPage("<1,a,h,1>", &stop));
  const std::optional<ServerAddress> address = ParseServerLine(u"<1,a, 10.0.0.1 , 8633 ");
  ASSERT_TRUE(address);
  EXPECT_EQ(address->host, "10.0.0.1");
  EXPECT_EQ(address->port, 8633);
  EXPECT_FALSE(ParseServerLine(u"<1,a," + std::u16string(64, u'h') + u",1"));
}

TEST(ServerListPage, TheUserNameIsPercentEncodedIntoTheAddress) {
  // Each placeholder in the address is replaced, not just the first.
  EXPECT_EQ(ServerListAddress(u"http://h/list?u=#USERID#&again=#USERID#", u"test"), u"http://h/list?u=test&again=test");
  EXPECT_EQ(ServerListAddress(u"http://h/#USERID#", u"a b&c/d?e#"), u"http://h/a%20b%26c%2Fd%3Fe%23");
  // The name is encoded byte by byte from its UTF-8 form: 用 becomes %E7%94%A8.
  EXPECT_EQ(ServerListAddress(u"http://h/#USERID#", u"用户"), u"http://h/%E7%94%A8%E6%88%B7");
  // A name that spells the placeholder is encoded and not substituted again.
  EXPECT_EQ(ServerListAddress(u"http://h/#USERID#", u"#USERID#"), u"http://h/%23USERID%23");
  EXPECT_EQ(ServerListAddress(u"http://h/plain", u"x"), u"http://h/plain");
}

TEST(ServerListPick, OneLineIsAlwaysPickedAndAnEmptyListPicksNone) {
  ServerAddress address;
  _serverList.Replace({});
  EXPECT_EQ(PickServer(address), -1);
  _serverList.Replace({u"<1,a,10.0.0.9,77"});
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(PickServer(address), 0);
    EXPECT_EQ(address.host, "10.0.0.9");
    EXPECT_EQ(address.port, 77);
  }
  // With one line, index 1 is already past the end.
  EXPECT_EQ(GetServerAt(address, 1), -1);
  _serverList.Replace({});
}

class ServerListFetch : public ShellHome {
 protected:
  void SetUp() override {
    ShellHome::SetUp();
    server_.emplace(std::vector<std::string>{"--server-version", "270"});
    ASSERT_NE(server_->port(), 0);
    pages_ = dir_.path() + "/pages";
    vexo::testing::run({"/bin/mkdir", "-p", pages_});
    // The port is chosen before the child starts, so the wait below is needed: a fetch made
    // earlier could find nobody listening.
    http_port_ = vexo::testing::free_port();
    http_.emplace(std::vector<std::string>{vexo::testing::python(), "-m", "http.server", std::to_string(http_port_),
                                           "--bind", "127.0.0.1", "--directory", pages_});
    ASSERT_TRUE(vexo::testing::wait_for_port(http_port_, 10000));
    // Picked once both servers are listening, so it cannot be the port of either one.
    dead_port_ = vexo::testing::free_port();
  }
  std::string page_address(const std::string& name) {
    return "http://127.0.0.1:" + std::to_string(http_port_) + "/" + name;
  }
  std::string line(int port) { return "<1,srv,127.0.0.1," + std::to_string(port) + ">"; }

  std::optional<SimServer> server_;
  std::optional<vexo::testing::ChildProcess> http_;
  std::string pages_;
  uint16_t http_port_ = 0;
  uint16_t dead_port_ = 0;
};

TEST_F(ServerListFetch, TheListedServerIsUsedAndADeadFirstLineFallsBackToTheNext) {
  const struct {
    std::string page;
    int32_t index;
  } cases[] = {
      {line(server_->port()), 0},
      {line(dead_port_) + "\n" + line(server_->port()), 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    write_file(pages_ + "/servers.txt", c.page);
    // Set anew in each round, because a login writes the port it used back to the configuration.
    // Without the reset, the second round would start with the live port configured and could pass
    // without the list.
    set_config("remote", "http_servernet", page_address("servers.txt"));
    set_config("remote", "url", "127.0.0.1");
    set_config("remote", "port", std::to_string(dead_port_));
    std::shared_ptr<CDlgLogin> dialog = login();
    EXPECT_EQ(dialog->LoginSucceeded(), 1) << testing::PrintToString(prompts_.texts());
    EXPECT_EQ(dialog->ListState(), CDlgLogin::kListWithoutUser);
    // Each page holds exactly index + 1 lines: the live server alone at 0, or after the dead line
    // at 1.
    EXPECT_EQ(_serverList.Count(), c.index + 1u);
    EXPECT_EQ(_serverIndex.load(), c.index);
    EXPECT_EQ(config("remote", "port"), std::to_string(server_->port()));
    // Puts the globals back and starts up again on the same home, so the next round begins with an
    // empty list. The framework runs TearDown once more after the last round.
    TearDown();
    init();
  }
}

TEST_F(ServerListFetch, ASuccessfulFetchReplacesTheListAndAFailedOneKeepsIt) {
  // No login runs here, so ports 1 to 3 are never contacted. The two records need no line break
  // between them, as '>' ends each.
  write_file(pages_ + "/one.txt", line(1) + line(2));
  write_file(pages_ + "/two.txt", line(3));
  std::shared_ptr<CDlgLogin> dialog = CDlgLogin::Create(nullptr);
  dialog->FetchServerList(wide(page_address("one.txt")));
  EXPECT_EQ(_serverList.Count(), 2u);
  dialog->FetchServerList(wide(page_address("two.txt")));
  EXPECT_EQ(_serverList.Lines(), std::vector<std::u16string>{u"<1,srv,127.0.0.1,3"});
  dialog->FetchServerList(wide(page_address("missing.txt")));
  // The line from two.txt survives the 404, and the failed fetch still counts as done.
  EXPECT_EQ(_serverList.Count(), 1u);
  EXPECT_TRUE(dialog->ListDone());
}

TEST_F(ServerListFetch, TheTypedUserNamesTheListWhenNoneWasStored) {
  // The file name has to match the demo user that login() types. The configured port is dead, so
  // only a list fetched under that name can make the login succeed.
  write_file(pages_ + "/test.txt", line(server_->port()));
  set_config("remote", "http_servernet", page_address("#USERID#.txt"));
  set_config("remote", "username", "");
  point_at(dead_port_);
  std::shared_ptr<CDlgLogin> dialog = login();
  EXPECT_EQ(dialog->LoginSucceeded(), 1) << testing::PrintToString(prompts_.texts());
  EXPECT_EQ(_serverIndex.load(), 0);
}

TEST_F(ServerListFetch, A404OrASilentServerFallsBackToTheConfiguredServer) {
  SilentServer silent;
  ASSERT_TRUE(silent.ready());
  // The two failures differ: the 404 answers at once, while the silent server accepts and sends
  // nothing, so that fetch cannot end through a reply.
  for (const std::string& address : {page_address("missing.txt"), silent.page()}) {
    SCOPED_TRACE(address);
    set_config("remote", "http_servernet", address);
    point_at(server_->port());
    std::shared_ptr<CDlgLogin> dialog = login();
    EXPECT_EQ(dialog->LoginSucceeded(), 1) << testing::PrintToString(prompts_.texts());
    EXPECT_TRUE(dialog->ListDone());
    // A failed fetch keeps the old list, so zero lines here also depends on the reset between
    // rounds. Index -1 means that no listed server was used.
    EXPECT_EQ(_serverList.Count(), 0u);
    EXPECT_EQ(_serverIndex.load(), -1);
    TearDown();
    init();
  }
}

}  // namespace
