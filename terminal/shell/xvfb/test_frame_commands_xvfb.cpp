// Commands of the real vexoTrader's main frame that the first log-on session does not send, on
// the shared Xvfb server against simserver: the minute bars of past days (0x20030, 54 bytes)
// after the K-line chart's right-button menu switched its period to one minute; the change of
// password (0x10004, 113 bytes) from the title bar's menu; then, after simserver dropped the
// link, the re-log-on with the new password, the heartbeat (0x10003) the link sends at once
// after it, the code list, seeds and dividends (0x20001, 0x2000a, 0x2000e) of a market whose
// version the heartbeat answer raised, and the tick series request (0x20031, 224 bytes) of the
// resubscription; the reconnect question that the lost link asked is closed by that re-log-on,
// so its notice "用户重新登录成功。" is the one prompt left.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/shell/xvfb/terminal_xvfb_fixture.h"

namespace frame_commands_xvfb {

using terminal_xvfb::first_line;
using terminal_xvfb::xdotool;
using vexo::testing::read_file;
using vexo::testing::run;

// A point inside the chart area; the rows of the chart's right-button menu are 27 pixels high
// from 1 pixel below its top, its first row the period sub-menu "分析周期". The sub-menu's rows:
// five daily periods, a separator of 5 pixels, then "1分钟".
constexpr int kChartX = 500, kChartY = 300;
constexpr int kMenuItemHeight = 27;
constexpr int kOneMinuteRowY = 1 + 5 * kMenuItemHeight + 5 + kMenuItemHeight / 2;
// The main frame's title-bar menu button; its menu's four rows (the first "修改密码") are about
// 25 pixels high; in "修改密码" the three edits (old, new, new again) and OK; "关闭" of the
// prompt that follows.
constexpr int kMenuButtonX = 1174, kMenuButtonY = 18;
constexpr int kTitleMenuRows = 4, kTitleMenuRowHeight = 25;
constexpr int kPwdEditX = 220;
constexpr int kPwdEditY[] = {62, 100, 138};
constexpr int kPwdOkX = 190, kPwdOkY = 187;
constexpr int kPromptOkX = 200, kPromptOkY = 133;

class FrameCommandsXvfb : public terminal_xvfb::TerminalXvfb {
 protected:
  // Whether a request of `command` with a body of `length` bytes is in the request log.
  bool requested(uint32_t command, int length) {
    char line[32];
    std::snprintf(line, sizeof line, "0x%x %d\n", command, length);
    return ("\n" + terminal_xvfb::logged_commands(requests_)).find(std::string("\n") + line) != std::string::npos;
  }

  // The program's untitled windows (its menus) shown now, with their screen rectangles.
  struct Placed {
    std::string id;
    int x = 0, y = 0, width = 0, height = 0;
  };
  std::vector<Placed> menus() {
    std::vector<Placed> found;
    const std::string ids = run({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "vexoTrader"}).out;
    for (size_t at = 0; at < ids.size();) {
      const size_t end = std::min(ids.find('\n', at), ids.size());
      const std::string id = ids.substr(at, end - at);
      at = end + 1;
      if (id.empty() || run({"/usr/bin/xdotool", "getwindowname", id}).out != "\n") continue;
      Placed placed{id};
      const std::string shell = run({"/usr/bin/xdotool", "getwindowgeometry", "--shell", id}).out;
      if (std::sscanf(shell.c_str(), "WINDOW=%*d\nX=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &placed.x, &placed.y, &placed.width,
                      &placed.height) == 4) {
        found.push_back(placed);
      }
    }
    return found;
  }

  // The program's windows titled `title` exactly.
  std::vector<std::string> all_titled(const std::string& title) {
    std::vector<std::string> found;
    const std::string ids = run({"/usr/bin/xdotool", "search", "--class", "vexoTrader"}).out;
    for (size_t at = 0; at < ids.size();) {
      const size_t end = std::min(ids.find('\n', at), ids.size());
      const std::string id = ids.substr(at, end - at);
      at = end + 1;
      if (!id.empty() && run({"/usr/bin/xdotool", "getwindowname", id}).out == title + "\n") found.push_back(id);
    }
    return found;
  }

  // Cuts the chart pane (left of the detail panel, above the order section; no clock in it) out
  // of a screenshot of the frame, as raw pixels.
  static bool chart_pane(const std::string& shot, const std::string& pane) {
    return run({"/usr/bin/convert", shot, "-crop", "880x380+64+110", "+repage", "rgb:" + pane}).exit_code == 0;
  }

  std::string requests_;
};

TEST_F(FrameCommandsXvfb, MinutePeriodPasswordAndReconnectRequestsReachTheServer) {
  requests_ = dir_.file("requests.txt");
  const std::string demo = vexo::testing::source_dir() + "/tools/simserver/demo/";
  shell_test::SimServer server(
      {"--book", demo + "book.txt", "--server-version", "270", "--request-log", requests_});
  ASSERT_NE(server.port(), 0);
  const std::string window = start_on(server.port());
  ASSERT_FALSE(window.empty()) << "the login dialog shows and has the keyboard";
  ASSERT_TRUE(type_demo_log_on());
  std::string frame;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    frame = first_line(run({"/usr/bin/xdotool", "search", "--name", "^Solvik"}).out);
    return !frame.empty() && frame != window;
  })) << "the main frame shows";
  // Yesterday's settlement follows the account answers: the frame's start-up requests are out.
  ASSERT_TRUE(vexo::testing::wait_until(
      [&] { return ("\n" + terminal_xvfb::logged_commands(requests_)).find("\n0x3000039 ") != std::string::npos; }))
      << read_file(requests_);

  // The K-line chart: a click into the minute chart, Enter. Without a window manager the
  // desktop's keyboard may rest with no window; the frame takes it as a window manager would
  // give it on that click.
  ASSERT_TRUE(click(frame, kChartX, kChartY));
  if (focused() != frame) {
    ASSERT_TRUE(xdotool({"windowfocus", "--sync", frame}));
  }
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(vexo::testing::wait_until([&] { return requested(0x20021, 27); })) << read_file(requests_);

  // The daily candles drawn: the chart pane as it stands before the switch.
  const std::string daily = dir_.file("daily.rgb"), minute = dir_.file("minute.rgb");
  std::string before;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    if (!screenshot_drawn(frame, "kline_daily_xvfb.png") || !chart_pane(shots_ + "kline_daily_xvfb.png", daily)) {
      return false;
    }
    const std::string now = read_file(daily);
    const bool steady = now == before;
    before = now;
    return steady;
  })) << "the daily chart settles";

  // Its right-button menu: "分析周期" opens on hovering, then "1分钟".
  ASSERT_TRUE(click(frame, kChartX, kChartY, "3"));
  // The menu opens at the pointer (the frame fills the screen from 0, 0), the sub-menu to its
  // right; other untitled windows (a tooltip) are not taken for them.
  Placed top, sub;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    for (const Placed& menu : menus()) {
      if (menu.x == kChartX && menu.y == kChartY) top = menu;
    }
    return !top.id.empty();
  })) << "the chart's menu opens";
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(top.x + top.width / 2),
                       std::to_string(top.y + 1 + kMenuItemHeight / 2)}));
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    for (const Placed& menu : menus()) {
      if (menu.id != top.id && menu.x >= top.x + top.width - 2 && menu.height > kOneMinuteRowY) sub = menu;
    }
    return !sub.id.empty();
  })) << "the period menu opens";
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(sub.x + sub.width / 2), std::to_string(sub.y + kOneMinuteRowY),
                       "click", "1"}));
  EXPECT_TRUE(vexo::testing::wait_until([&] { return requested(0x20030, 54); })) << read_file(requests_);
  // The chart redraws with the minute bars.
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    return screenshot_drawn(frame, "kline_one_minute_xvfb.png") &&
           chart_pane(shots_ + "kline_one_minute_xvfb.png", minute) && read_file(minute) != read_file(daily);
  })) << "see " << shots_ << "kline_one_minute_xvfb.png";
  // The password change: the title bar's menu button, its first row "修改密码"; in the dialog
  // the old password (the file the log-on typed), the new one twice, OK. The request goes out,
  // the prompt "密码修改成功！" shows and, once closed, the dialog closes too (a refusal leaves it
  // open). The server takes the new digest, so the re-log-on below only succeeds when the
  // terminal keeps it for later log-ons.
  ASSERT_TRUE(click(frame, kMenuButtonX, kMenuButtonY));
  Placed title_menu;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    for (const Placed& menu : menus()) {
      // Below the button, reaching to its left; not the button's tooltip (one row).
      if (menu.x < kMenuButtonX && menu.y > kMenuButtonY && menu.height >= kTitleMenuRows * kTitleMenuRowHeight) {
        title_menu = menu;
      }
    }
    return !title_menu.id.empty();
  })) << "the title bar's menu opens";
  ASSERT_TRUE(screenshot_drawn(title_menu.id, "title_menu_xvfb.png"));
  ASSERT_TRUE(xdotool({"mousemove", std::to_string(title_menu.x + title_menu.width / 2),
                       std::to_string(title_menu.y + kTitleMenuRowHeight / 2), "click", "1"}));
  const std::string change = wait_titled("修改密码");
  ASSERT_FALSE(change.empty()) << "the password dialog shows";
  ASSERT_TRUE(screenshot_drawn(change, "change_pwd_xvfb.png"));
  const std::string new_password_file = program_dir_.path() + "/new_password.txt";
  vexo::testing::write_file(new_password_file, "pwd2026");
  const std::string typed[] = {program_dir_.path() + "/password.txt", new_password_file, new_password_file};
  for (int row = 0; row < 3; ++row) {
    ASSERT_TRUE(click(change, kPwdEditX, kPwdEditY[row]));
    ASSERT_TRUE(xdotool({"type", "--delay", "20", "--file", typed[row]}));
  }
  ASSERT_TRUE(click(change, kPwdOkX, kPwdOkY));
  EXPECT_TRUE(vexo::testing::wait_until([&] { return requested(0x10004, 113); })) << read_file(requests_);
  const std::string done = wait_titled("系统提示");
  ASSERT_FALSE(done.empty()) << "the success prompt shows";
  ASSERT_TRUE(screenshot_drawn(done, "change_pwd_done_xvfb.png"));
  ASSERT_TRUE(click(done, kPromptOkX, kPromptOkY));
  ASSERT_TRUE(vexo::testing::wait_until([&] { return titled("系统提示").empty() && titled("修改密码").empty(); }))
      << "the prompt and, the change being taken, the dialog close";

  // A lost link: simserver raises market 1's code-list version and drops the connection; the
  // frame asks whether to reconnect while the link logs on again by itself.
  // After the re-log-on the link sends the heartbeat at once, not at the wall clock's next
  // minute; its answer's new version of market 1 has the frame ask for that market's code list
  // and reload the seeds and dividends, and the tick pump asks for today's series of the
  // instrument the chart shows (000001 of market 0, whose version stayed).
  const size_t before_drop = terminal_xvfb::logged_commands(requests_).size();
  ASSERT_EQ(server.control("bump 1"), "ok bump 1");
  ASSERT_EQ(server.control("drop"), "ok drop 1");
  const char* const after_logon[] = {"0x10003 4\n", "0x20001 5\n", "0x2000a 4\n", "0x2000e 4\n", "0x20031 224\n"};
  std::string after_drop;
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    after_drop = terminal_xvfb::logged_commands(requests_).substr(before_drop);
    const size_t logon = after_drop.find("0x10001 113\n");
    return logon != std::string::npos && std::all_of(std::begin(after_logon), std::end(after_logon), [&](const char* sent) {
             return after_drop.find(sent, logon) != std::string::npos;
           });
  })) << after_drop;
  run({"/bin/cp", requests_, shots_ + "requests_frame_commands_xvfb.txt"});  // kept beside the screenshots
  // The re-log-on closed the question: its notice is the one prompt, and closing it leaves none.
  std::vector<std::string> prompts;
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    prompts = all_titled("系统提示");
    return prompts.size() == 1;
  })) << prompts.size() << " prompts";
  ASSERT_FALSE(prompts.empty());
  ASSERT_TRUE(screenshot_drawn(prompts[0], "relogon_notice_xvfb.png"));
  ASSERT_TRUE(click(prompts[0], kPromptOkX, kPromptOkY));
  EXPECT_TRUE(vexo::testing::wait_until([&] { return all_titled("系统提示").empty(); }))
      << "a prompt stays after the notice closed";
}

}  // namespace frame_commands_xvfb
