// Command codes of the server protocol (the `command` of tagNetPacketHead) with the names that
// the debug trace of sent requests shows, and the texts that turn a server error code into a
// message for the user.
//
// The name table holds exactly the named commands; a code outside it has no name. The further
// codes below travel with the same framing but have no name in the trace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>

enum CommandCodes : uint32_t {
  rmtcmd_userlogon = 0x2,       // name only; nothing sends or handles it
  rmtcmd_codelist = 0x3,        // name only
  rmtcmd_subscribe = 0x4,       // name only
  rmtcmd_datastream = 0x5,      // name only
  rmtcmd_minuteactive = 0x6,    // name only
  cmd_userlogon = 0x10001,      // log-on with tagUserLogonRequest; answer tagUserLogonAnswer
  cmd_filedown = 0x10002,       // one chunk of an upgrade package (128-byte request)
  cmd_activeping = 0x10003,     // heartbeat, 4-byte zero body
  cmd_codelist = 0x20001,       // the code list of one market (5-byte request)
  cmd_marketsubscribe = 0x20002,  // list of tick subscriptions; the answer carries snapshots
  cmd_publishmarket = 0x20003,  // server push: tick snapshots
  cmd_marketdata = 0x20004,     // today's ticks of one code for a window (28-byte request)
  cmd_marketall = 0x20005,      // the last snapshots of a whole market (9-byte request)
  cmd_listsort = 0x20006,       // name only
  cmd_minutedata = 0x20007,     // today's minute bars of one code (30-byte request)
  cmd_marketprev100 = 0x20008,  // latest snapshots for the quote detail panel (16-byte request)
  cmd_mastercode = 0x20009,     // security master codes (40-byte request)
  cmd_stockseed = 0x2000a,      // price-adjustment seed data (4-byte request)
  cmd_componentmember = 0x2000b,  // name only
  cmd_mflowsubscribe = 0x20011,   // name only (money flow)
  cmd_publishmflow = 0x20012,     // name only (money flow push)
  cmd_marketmflow = 0x20013,      // name only (money flow)
  cmd_minutemflow = 0x20014,      // name only (money flow)
  cmd_minutesubscribe = 0x20015,  // list of minute subscriptions
  cmd_publishminute = 0x20016,    // server push: minute bars
  cmd_mflow_minutesub = 0x20017,  // name only (money flow)
  cmd_pub_minutemflow = 0x20018,  // name only (money flow push)
  cmd_historydata = 0x20021,            // daily history of one code for a window (27 bytes)
  cmd_historydata_collecter = 0x20023,  // daily history for a history collector (27 bytes)
  cmd_minutedata_collecter = 0x20024,   // minute bars for a collector (30 bytes)
  cmd_marketdata_collecter = 0x20025,   // ticks for a collector (28 bytes)
  cmd_historydata_processor = 0x20026,  // daily history for a data-processor request (27 bytes)
  cmd_minutedata_processor = 0x20027,   // today's minute bars for the data processor (30 bytes)
  cmd_marketdata_processor = 0x20028,   // today's ticks for the data processor (28 bytes)
  cmd_period_minutedata = 0x20030,      // minute bars of a past period (54-byte request)
  cmd_marketserial = 0x20031,           // tick series request of the tick pump (224 bytes)
  cmd_minuteserial = 0x20032,           // minute series request of the minute pump (226 bytes)
  cmd_minutedata_nohwnd = 0x20034,      // server: minute data addressed to no window
  cmd_marketdata_nohwnd = 0x20035,      // server: tick data addressed to no window
};

// Codes without a name in the trace.
enum UnnamedCommandCodes : uint32_t {
  cmd_forced_offline = 0x0,            // received: the server forced the user off-line
  cmd_userlogon_long = 0x10000031,     // log-on of type 3, 1242-byte answer
  cmd_changepassword = 0x10004,        // change of password
  cmd_packagelist = 0x10005,           // list of upgrade packages (4-byte zero body)
  cmd_historydata_bydate = 0x20036,    // daily history by trade date for the quote store
  cmd_trade_accountinfo = 0x10000051,  // account information
  cmd_trade_money = 0x10000052,        // positions and money
  cmd_trade_productinfo = 0x10000053,  // product information
  cmd_trade_agentinfo = 0x10000054,    // agent information
  cmd_trade_order = 0x10000061,        // order (292-byte request)
  cmd_trade_cancel = 0x10000062,       // cancel one order
  cmd_trade_orderreturn_subscribe = 0x10000063,  // order-return subscription
  cmd_trade_orderreturn_push = 0x10000064,       // server push: order return
  cmd_trade_cancelall = 0x10000065,    // cancel all orders
};

namespace vexo {

struct CommandName {
  uint32_t code;
  const char16_t* name;
};

// Every named command, in ascending order of code.
inline constexpr CommandName kCommandNames[] = {
    {rmtcmd_userlogon, u"rmtcmd_userlogon"},
    {rmtcmd_codelist, u"rmtcmd_codelist"},
    {rmtcmd_subscribe, u"rmtcmd_subscribe"},
    {rmtcmd_datastream, u"rmtcmd_datastream"},
    {rmtcmd_minuteactive, u"rmtcmd_minuteactive"},
    {cmd_userlogon, u"cmd_userlogon"},
    {cmd_filedown, u"cmd_filedown"},
    {cmd_activeping, u"cmd_activeping"},
    {cmd_codelist, u"cmd_codelist"},
    {cmd_marketsubscribe, u"cmd_marketsubscribe"},
    {cmd_publishmarket, u"cmd_publishmarket"},
    {cmd_marketdata, u"cmd_marketdata"},
    {cmd_marketall, u"cmd_marketall"},
    {cmd_listsort, u"cmd_listsort"},
    {cmd_minutedata, u"cmd_minutedata"},
    {cmd_marketprev100, u"cmd_marketprev100"},
    {cmd_mastercode, u"cmd_mastercode"},
    {cmd_stockseed, u"cmd_stockseed"},
    {cmd_componentmember, u"cmd_componentmember"},
    {cmd_mflowsubscribe, u"cmd_mflowsubscribe"},
    {cmd_publishmflow, u"cmd_publishmflow"},
    {cmd_marketmflow, u"cmd_marketmflow"},
    {cmd_minutemflow, u"cmd_minutemflow"},
    {cmd_minutesubscribe, u"cmd_minutesubscribe"},
    {cmd_publishminute, u"cmd_publishminute"},
    {cmd_mflow_minutesub, u"cmd_mflow_minutesub"},
    {cmd_pub_minutemflow, u"cmd_pub_minutemflow"},
    {cmd_historydata, u"cmd_historydata"},
    {cmd_historydata_collecter, u"cmd_historydata_collecter"},
    {cmd_minutedata_collecter, u"cmd_minutedata_collecter"},
    {cmd_marketdata_collecter, u"cmd_marketdata_collecter"},
    {cmd_historydata_processor, u"cmd_historydata_processor"},
    {cmd_minutedata_processor, u"cmd_minutedata_processor"},
    {cmd_marketdata_processor, u"cmd_marketdata_processor"},
    {cmd_period_minutedata, u"cmd_period_minutedata"},
    {cmd_marketserial, u"cmd_marketserial"},
    {cmd_minuteserial, u"cmd_minuteserial"},
    {cmd_minutedata_nohwnd, u"cmd_minutedata_nohwnd"},
    {cmd_marketdata_nohwnd, u"cmd_marketdata_nohwnd"},
};

// The name of a command code, or nullptr when the code has no name.
constexpr const char16_t* command_name(uint32_t code) {
  for (const CommandName& entry : kCommandNames) {
    if (entry.code == code) return entry.name;
  }
  return nullptr;
}

struct ServerErrorText {
  uint32_t code;
  const char16_t* text;
};

// The messages of the server's error codes (the first 32-bit field of log-on and trade
// answers; 0 = success). Texts 95 and 96 are followed by the quantity the caller appends.
inline constexpr ServerErrorText kServerErrorTexts[] = {
    {1, u"您的帐号不存在，请重新输入！"},
    {2, u"您的账号已存在，请重新输入！"},
    {3, u"输入密码错误，请重新输入！"},
    {6, u"您的帐号被禁用，请联系客服！"},
    {7, u"您的账号权限不够，请联系客服！"},
    {8, u"文件读取失败，请稍候重试！"},
    {9, u"系统版本不匹配，请联系客服！"},
    {11, u"本地缓存问题，请联系客服！"},
    {12, u"连接中断，请检查网络设置！"},
    {13, u"您被迫下线，请重新登录！"},
    {72, u"产品不存在，请联系客服！"},
    {75, u"数据错误，请重新输入！"},
    {76, u"帐号余额不足，请重新操作！"},
    {77, u"交易通道未连接，请联系客服！"},
    {78, u"交易服务器未启动，请联系客服！"},
    {79, u"安全验证失败，请联系客服！"},
    {81, u"代理商金额不足，请重新操作！"},
    {82, u"代理商借款资金不足！"},
    {83, u"代理商保证金不足！"},
    {87, u"该操作只能在清算之后执行，请稍后再试！"},
    {88, u"客户有持仓，不能执行该操作！"},
    {89, u"帐号保证金不足，请重新操作！"},
    {90, u"理财产品资金不足，请重新操作！"},
    {91, u"审核失败，可能不存在或者已经审核！"},
    {92, u"客户仓位不足，请重新操作！"},
    {93, u"代理商未审核，不能执行该操作！"},
    {94, u"代理商持仓汇总获取失败，请稍后再试！"},
    {95, u"超过代理商单票比例，可买股数为:"},
    {96, u"超过代理商板块比例，可买股数为:"},
    {97, u"代理商停止买入，请联系客服！"},
};

// Error codes used by the link itself.
inline constexpr uint32_t kServerErrorLinkLost = 12;       // also the text of a lost link
inline constexpr uint32_t kServerErrorForcedOffline = 13;  // also the text of a forced off-line

// The message of any other code, with the code inserted as a signed decimal ("%d").
inline constexpr const char16_t* kServerErrorDefaultFormat = u"发现网络问题，编号[%d]，请联系客服！";

// The text of a server error code, or nullptr when the table has none (the caller then uses
// kServerErrorDefaultFormat).
constexpr const char16_t* server_error_text(uint32_t code) {
  for (const ServerErrorText& entry : kServerErrorTexts) {
    if (entry.code == code) return entry.text;
  }
  return nullptr;
}

namespace detail {
template <class Table>
constexpr bool codes_ascending(const Table& table) {
  for (std::size_t i = 1; i < std::size(table); ++i) {
    if (table[i - 1].code >= table[i].code) return false;
  }
  return true;
}
}  // namespace detail

// Ascending order rules out a code listed twice.
static_assert(detail::codes_ascending(kCommandNames));
static_assert(detail::codes_ascending(kServerErrorTexts));

}  // namespace vexo
