// ShellExecuteW: which addresses reach the opener, as exactly one argument and without a shell,
// and when the opener starts at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/shell/shell_execute.h"
#include "platform/shell/tests/shell_test_util.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using shell_test::ScopedEnv;
using vexo::testing::read_file;
using vexo::testing::TempDir;
using vexo::testing::write_file;

INT_PTR code_of(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result); }

// A stand-in opener that appends each argument it gets, in brackets, one per line, to a file.
class StubOpener {
 public:
  StubOpener() {
    write_file(path(), "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\" >> '" + record() + "'; done\n");
    chmod(path().c_str(), 0755);
  }
  std::string path() const { return dir_.file("opener"); }
  std::string record() const { return dir_.file("record"); }
  std::u16string program() const { return vexo::utf8_to_u16(path()).value(); }

 private:
  TempDir dir_;
};

class ShellExecute : public ::testing::Test {
 protected:
  // The stub's lines, sorted: the openers run side by side and append in any order.
  std::vector<std::string> recorded_lines() const {
    std::vector<std::string> lines;
    std::istringstream in(read_file(stub_.record()));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
  }

  void SetUp() override { vexo::testing::clear_shell_opens(); }
  void TearDown() override { vexo::set_url_opener(u""); }

  StubOpener stub_;
  TempDir work_;
};

TEST_F(ShellExecute, OnlyWebAddressesReachTheOpenerAsOneArgument) {
  vexo::set_url_opener(stub_.program());
  // Would create this file if any text went through a shell.
  const std::string canary = work_.file("pwned");
  const std::u16string shell_text = u"https://a.example/';touch${IFS}" + vexo::utf8_to_u16(canary).value() + u";'";
  struct Case {
    const char16_t* verb;
    std::u16string file;
    const char16_t* parameters;
    bool opens;
  };
  const Case cases[] = {
      {u"open", u"https://example.com/login?a=1&b=2#top", nullptr, true},
      {nullptr, u"HTTP://EXAMPLE.COM/", u"", true},
      {u"open", u"http://例子.测试/页面", nullptr, true},
      {u"open", shell_text, nullptr, true},
      {u"open", u"file:///etc/passwd", nullptr, false},
      {u"open", u"calc.exe", nullptr, false},
      {u"open", u"http://a\nb", nullptr, false},
      {u"open", u"javascript:alert(1)", nullptr, false},
      {u"open", u"/usr/bin/xterm", nullptr, false},
      {u"open", u"ftp://example.com/", nullptr, false},
      {u"open", u"https://", nullptr, false},
      {u"open", u"http:///etc/passwd", nullptr, false},
      {u"open", u"https://example.com/a b", nullptr, false},
      {u"open", u" https://example.com/", nullptr, false},
      {u"open", u"", nullptr, false},
      {u"edit", u"https://example.com/", nullptr, false},
      {u"open", u"https://example.com/", u"--new-window", false},
  };
  std::vector<std::string> expected_record;
  for (const Case& c : cases) {
    INT_PTR code = code_of(ShellExecuteW(nullptr, c.verb, c.file.c_str(), c.parameters, nullptr, 5));
    EXPECT_EQ(code > 32, c.opens) << vexo::u16_to_utf8(c.file).value();
    if (c.opens) {
      expected_record.push_back("[" + vexo::u16_to_utf8(c.file).value() + "]");
    } else {
      EXPECT_EQ(code, SE_ERR_NOASSOC);
    }
  }
  EXPECT_EQ(code_of(ShellExecuteW(nullptr, u"open", nullptr, nullptr, nullptr, 5)), SE_ERR_NOASSOC);

  ASSERT_TRUE(vexo::testing::wait_for_openers(10000));
  std::sort(expected_record.begin(), expected_record.end());
  EXPECT_EQ(recorded_lines(), expected_record);
  EXPECT_EQ(vexo::testing::shell_opens().size(), 4u);
  struct stat st;
  EXPECT_NE(stat(canary.c_str(), &st), 0);
}

TEST_F(ShellExecute, WithoutADisplayOnlyAnOpenerSetByATestStarts) {
  ScopedEnv opener("VEXO_URL_OPENER", stub_.path());
  ScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
  ScopedEnv mode("VEXO_DISPLAY", nullptr);
  {
    ScopedEnv display("DISPLAY", nullptr);
    EXPECT_GT(code_of(ShellExecuteW(nullptr, u"open", u"https://example.com/headless", nullptr, nullptr, 5)), 32);
  }
  {
    ScopedEnv display("DISPLAY", ":99");
    ScopedEnv headless("VEXO_DISPLAY", "headless");
    EXPECT_GT(code_of(ShellExecuteW(nullptr, u"open", u"https://example.com/forced-headless", nullptr, nullptr, 5)), 32);
  }
  {
    ScopedEnv display("DISPLAY", ":99");  // a display: the configured opener starts
    EXPECT_GT(code_of(ShellExecuteW(nullptr, u"open", u"https://example.com/shown", nullptr, nullptr, 5)), 32);
  }
  std::vector<vexo::testing::ShellOpen> opens = vexo::testing::shell_opens();
  ASSERT_EQ(opens.size(), 3u);
  EXPECT_EQ(opens[0].pid, 0);  // recorded, nothing started
  EXPECT_EQ(opens[1].pid, 0);
  EXPECT_NE(opens[2].pid, 0);
  ASSERT_TRUE(vexo::testing::wait_for_openers(10000));
  EXPECT_EQ(read_file(stub_.record()), "[https://example.com/shown]\n");

  vexo::set_url_opener(u"/nonexistent/opener");
  EXPECT_EQ(code_of(ShellExecuteW(nullptr, u"open", u"https://example.com/", nullptr, nullptr, 5)), SE_ERR_FNF);
}

}  // namespace
