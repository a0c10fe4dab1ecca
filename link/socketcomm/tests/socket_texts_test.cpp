// Error texts and command names.
#include "link/socketcomm/socket_texts.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The default text prints the code as a signed int, so 0x80000000 comes out as -2147483648. Code 0
// has no entry of its own and gets the default text too.
TEST(SocketTexts, ServerErrorTextsComeFromTheTableOrTheDefaultWithTheCode) {
  struct Case {
    unsigned code;
    std::u16string text;
  } cases[] = {
      {3, u"输入密码错误，请重新输入！"},
      {12, u"连接中断，请检查网络设置！"},
      {13, u"您被迫下线，请重新登录！"},
      {97, u"代理商停止买入，请联系客服！"},
      {0, u"发现网络问题，编号[0]，请联系客服！"},
      {98, u"发现网络问题，编号[98]，请联系客服！"},
      {0x80000000u, u"发现网络问题，编号[-2147483648]，请联系客服！"},
  };
  for (const Case& c : cases) {
    char16_t buffer[kServerErrorTextChars];
    EXPECT_EQ(std::u16string(GetServerErrorText(c.code, buffer)), c.text) << c.code;
  }
}

// A code without a name must yield an empty string and not a null pointer, because the result goes
// straight into a std::u16string, which can't be built from null.
TEST(SocketTexts, CommandNamesAndTheEmptyNameOfUnnamedCodes) {
  struct Case {
    unsigned code;
    std::u16string name;
  } cases[] = {
      {0x10001, u"cmd_userlogon"},
      {0x20026, u"cmd_historydata_processor"},
      {0x2, u"rmtcmd_userlogon"},
      {0x10000061, u""},
      {0, u""},
  };
  for (const Case& c : cases) {
    char16_t buffer[kCommandNameChars];
    EXPECT_EQ(std::u16string(GetCommandName(c.code, buffer)), c.name) << c.code;
  }
}

}  // namespace
