// Names of command codes and texts of server error codes.
#include <gtest/gtest.h>

#include <string>

#include "shared/command_codes.h"

namespace {

std::u16string or_null(const char16_t* text) { return text ? text : u"<null>"; }

TEST(CommandNames, KnownAndUnknownCodes) {
  const struct {
    uint32_t code;
    const char16_t* name;  // nullptr: the code has no name
  } cases[] = {
      {0x2, u"rmtcmd_userlogon"},
      {0x10001, u"cmd_userlogon"},
      {0x10003, u"cmd_activeping"},
      {0x2000a, u"cmd_stockseed"},
      {0x20021, u"cmd_historydata"},
      {0x20035, u"cmd_marketdata_nohwnd"},
      {0x0, nullptr},                  // forced off-line has no name
      {0x1, nullptr},
      {0x20036, nullptr},              // daily history by trade date: framed, not named
      {0x10000061, nullptr},           // trade commands are not named
      {0x20033, nullptr},
      {0xFFFFFFFF, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(or_null(vexo::command_name(c.code)), or_null(c.name)) << std::hex << c.code;
  }
  static_assert(vexo::command_name(cmd_marketserial) != nullptr);
  EXPECT_EQ(std::size(vexo::kCommandNames), 39u);
}

TEST(CommandNames, EveryNameIsItsConstant) {
  // Spot the table against the enumerators it is built from.
  EXPECT_EQ(or_null(vexo::command_name(cmd_minutesubscribe)), u"cmd_minutesubscribe");
  EXPECT_EQ(or_null(vexo::command_name(cmd_pub_minutemflow)), u"cmd_pub_minutemflow");
  EXPECT_EQ(cmd_trade_order, 0x10000061u);
  EXPECT_EQ(cmd_trade_cancel, 0x10000062u);
  EXPECT_EQ(cmd_trade_cancelall, 0x10000065u);
}

TEST(ServerErrorTexts, KnownAndUnknownCodes) {
  const struct {
    uint32_t code;
    const char16_t* text;
  } cases[] = {
      {1, u"您的帐号不存在，请重新输入！"},
      {3, u"输入密码错误，请重新输入！"},
      {12, u"连接中断，请检查网络设置！"},
      {13, u"您被迫下线，请重新登录！"},
      {87, u"该操作只能在清算之后执行，请稍后再试！"},
      {95, u"超过代理商单票比例，可买股数为:"},
      {97, u"代理商停止买入，请联系客服！"},
      {0, nullptr},
      {4, nullptr},
      {80, nullptr},
      {98, nullptr},
      {0xFFFFFFFF, nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(or_null(vexo::server_error_text(c.code)), or_null(c.text)) << c.code;
  }
  EXPECT_EQ(std::size(vexo::kServerErrorTexts), 30u);
  EXPECT_EQ(or_null(vexo::server_error_text(vexo::kServerErrorLinkLost)), u"连接中断，请检查网络设置！");
  EXPECT_EQ(std::u16string(vexo::kServerErrorDefaultFormat), u"发现网络问题，编号[%d]，请联系客服！");
}

}  // namespace
