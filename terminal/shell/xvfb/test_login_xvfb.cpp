// The real vexoTrader on the shared Xvfb server, started from a temporary program folder (the
// program, its resources, the skin and its configuration copied there): the login dialog shows
// as an SDL2 window titled with the edition's product, xdotool clicks its buttons and types into
// its edits. The forgot-password button of edition 3 starts the address opener with [url]
// title_2 of the link file, and the close button ends the program. Against tools/simserver, a
// wrong password leaves the failed display, whose screenshot (ImageMagick import) equals the
// same state rendered headless in this process; the demo password then logs on. The main frame
// gets its account records from the server's book without a prompt and keeps the link; its close
// button and the close question's OK end the program, which stores the show type.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/testing.h"
#include "platform/user/caret.h"
#include "platform/user/input.h"
#include "terminal/shell/dlg_login_window.h"
#include "terminal/shell/tests/shell_fixture.h"
#include "terminal/shell/tests/skin_fixture.h"
#include "testing/peers.h"
#include "testing/support.h"
#include "testing/wait_until.h"
#include "ui/guibase/core/exports.h"

namespace {

using shell_test::kDemoPassword;
using shell_test::kDemoUser;
using shell_test::wide;
using vexo::testing::read_file;
using vexo::testing::run;
using vexo::testing::write_file;

std::string first_line(std::string text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv).exit_code == 0;
}

// Window-relative centres of the login dialog's buttons in the skin eskin (the dialog is the
// skin window "login_dlg", 420 x 320).
constexpr int kForgetPwdX = 40 + 130 + 40, kForgetPwdY = 62 + 116 + 11;
constexpr int kCloseX = 420 - 32 + 14, kCloseY = 4 + 12;
// The main frame's close button (the frame fills the 1280-pixel screen) and the OK button of the
// close question "dlg_close_mainfrm_wnd" (330 x 170).
constexpr int kFrameCloseX = 1264, kFrameCloseY = 18;
constexpr int kCloseOkX = 130 + 40, kCloseOkY = 128 + 15;
// A point inside the frame's chart area, and the keyboard wizard below the search box
// "edit_self_choose_stock" (470, 6, 180 x 24), reaching 110 pixels further left.
constexpr int kChartX = 500, kChartY = 300;
constexpr int kWizardLeft = 470 - 110, kWizardTop = 6 + 24, kWizardWidth = 180 + 110, kWizardHeight = 236;
// The left bar's buy and query radios, and on the query page the query type's drop list and
// the query button.
constexpr int kSearchRadioX = 2 + 30, kSearchRadioY = 82 + 6 + 2 * 62 + 28;
constexpr int kBuyRadioX = 2 + 30, kBuyRadioY = 82 + 6 + 28;
constexpr int kQueryTypeX = 64 + 8 + 60, kQueryTypeY = 82 + 8 + 12;
constexpr int kQueryButtonX = 64 + 376 + 40, kQueryButtonY = 82 + 8 + 12;

// tools/simserver with the demo user, its account book and the demo code list; its log (standard
// error) and its request log kept in files.
class LoggedSimServer {
 public:
  explicit LoggedSimServer(const vexo::testing::TempDir& dir)
      : log_(dir.path() + "/simserver.log"), requests_(dir.path() + "/requests.txt") {
    const std::string accounts = dir.path() + "/accounts.txt";
    const std::string demo = vexo::testing::source_dir() + "/tools/simserver/demo/";
    write_file(accounts, vexo::testing::demo_account_line());
    process_.emplace(std::vector<std::string>{"/bin/sh", "-c", "exec \"$@\" 2>\"$0\"", log_,
                                              vexo::testing::bin_dir() + "/simserver", "--accounts", accounts, "--codes",
                                              demo + "codes.txt", "--book", demo + "book.txt", "--request-log",
                                              requests_, "--server-version", "270", "0"});
    const std::optional<std::string> line = process_->read_line(static_cast<int>(vexo::testing::kPatienceMs));
    const std::string prefix = "simserver listening on 127.0.0.1:";
    if (line && line->rfind(prefix, 0) == 0) port_ = std::stoi(line->substr(prefix.size()));
  }
  int port() const { return port_; }
  std::string log() const { return read_file(log_); }
  const std::string& request_log() const { return requests_; }
  // Whether a request of `command` came in (on any connection), with a body of `length` bytes
  // when that is given.
  bool requested(uint32_t command, int length = -1) const {
    char word[32];
    if (length < 0) {
      std::snprintf(word, sizeof word, " 0x%x ", command);
    } else {
      std::snprintf(word, sizeof word, " 0x%x %d\n", command, length);
    }
    return read_file(requests_).find(word) != std::string::npos;
  }

 private:
  std::string log_, requests_;
  std::optional<vexo::testing::ChildProcess> process_;
  int port_ = 0;
};

// The test's home (shell_test::ShellHome: the shipped configuration, made the terminal's in this
// process) and a program folder of its own for the real program.
class LoginXvfb : public shell_test::ShellHome {
 protected:
  void SetUp() override {
    ShellHome::SetUp();
    display_ = vexo::testing::xvfb_display();
    ASSERT_FALSE(display_.empty()) << "no Xvfb server: run through ctest -L xvfb";
    setenv("DISPLAY", display_.c_str(), 1);
    folder_ = program_dir_.path() + "/";
    const std::string bin = vexo::testing::bin_dir();
    for (const char* sub : {"config", "res"}) ASSERT_EQ(run({"/bin/mkdir", "-p", folder_ + sub}).exit_code, 0);
    ASSERT_EQ(run({"/bin/cp", bin + "/vexoTrader", folder_}).exit_code, 0);
    ASSERT_EQ(run({"/bin/cp", "-r", bin + "/res/vexoTrader", folder_ + "res/"}).exit_code, 0);
    ASSERT_EQ(run({"/bin/cp", "-r", bin + "/eskin", folder_}).exit_code, 0);
  }

  // The program folder gets the configuration of the test's home as it stands.
  void copy_home_configuration() {
    ASSERT_EQ(run({"/bin/cp", "-r", home_ + "config", home_ + "update", folder_}).exit_code, 0);
  }

  // Starts the program with the SDL2 display on the Xvfb server and `opener` as the address
  // opener; returns the id of its login window, whose title matches `title` ("" when it did not
  // show). xdotool matches titles byte-wise without a UTF-8 locale: tests give an ASCII pattern.
  std::string start(const std::string& title, const std::string& opener = "") {
    setenv("VEXO_DISPLAY", "sdl", 1);
    setenv("VEXO_URL_OPENER", opener.c_str(), 1);
    program_.emplace(std::vector<std::string>{folder_ + "vexoTrader"});
    std::string window;
    vexo::testing::wait_until([&] {
      window = first_line(run({"/usr/bin/xdotool", "search", "--name", title}).out);
      return !window.empty();
    });
    return window;
  }

  bool click(const std::string& window, int x, int y) {
    return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"});
  }

  // The first of the program's windows titled `title` (the whole title), "" when none is.
  // xdotool's own title pattern does not match a title of Chinese characters in this process's
  // locale: the titles are compared here.
  std::string titled(const std::string& title) {
    std::string ids = run({"/usr/bin/xdotool", "search", "--class", "vexoTrader"}).out;
    for (size_t at = 0; at < ids.size();) {
      const size_t end = std::min(ids.find('\n', at), ids.size());
      const std::string id = ids.substr(at, end - at);
      at = end + 1;
      if (!id.empty() && run({"/usr/bin/xdotool", "getwindowname", id}).out == title + "\n") return id;
    }
    return "";
  }

  // The first shown window of the program that is w x h pixels ("" when none is).
  std::string shown_window_sized(int w, int h) {
    const std::string ids = run({"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "vexoTrader"}).out;
    const std::string want = "Geometry: " + std::to_string(w) + "x" + std::to_string(h) + "\n";
    for (size_t at = 0; at < ids.size();) {
      const size_t end = std::min(ids.find('\n', at), ids.size());
      const std::string id = ids.substr(at, end - at);
      at = end + 1;
      if (!id.empty() && run({"/usr/bin/xdotool", "getwindowgeometry", id}).out.find(want) != std::string::npos) return id;
    }
    return "";
  }

  // The window that has the desktop's keyboard.
  std::string focused() { return first_line(run({"/usr/bin/xdotool", "getwindowfocus"}).out); }

  // The window's pixels as the X server shows them, saved as PNG.
  bool screenshot(const std::string& window, const std::string& path) {
    return run({"/usr/bin/import", "-window", window, path}).exit_code == 0;
  }

  // Runs a check of screen_checks.py on a screenshot: exit code 0 when it holds, and what it
  // found on standard output.
  static vexo::testing::RunResult screen_check(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/python3",
                                     vexo::testing::source_dir() + "/terminal/shell/xvfb/screen_checks.py"};
    argv.insert(argv.end(), args.begin(), args.end());
    return run(argv);
  }

  // Whether every pixel of the picture is black (a window not drawn yet).
  static bool all_black(const std::string& png) {
    const vexo::testing::RunResult r =
        run({"/usr/bin/convert", png, "-format", "%[fx:maxima.r+maxima.g+maxima.b]", "info:"});
    return r.exit_code != 0 || r.out == "0";
  }

  // The number of pixels in which two pictures differ (ImageMagick compare), -1 when they
  // cannot be compared (other sizes, a missing file).
  static long difference(const std::string& a, const std::string& b) {
    const vexo::testing::RunResult r =
        run({"/bin/sh", "-c", "/usr/bin/compare -metric AE \"$0\" \"$1\" null: 2>&1", a, b});
    if (r.exit_code != 0 && r.exit_code != 1) return -1;
    try {
      return std::stol(r.out);
    } catch (const std::exception&) {
      return -1;
    }
  }

  vexo::testing::TempDir program_dir_;
  std::string folder_, display_;
  std::optional<vexo::testing::ChildProcess> program_;
};

TEST_F(LoginXvfb, EditionThreesForgotPasswordOpensItsAddressAndCloseEndsTheProgram) {
  write_file(folder_ + "config/vexotrader.conf",
             "[remote]\nusername=\nhttp_servernet=\nurl=127.0.0.1\nport=1\nusertype=3\n");
  const std::string address = "https://example.com/forgot?from=vexo";
  write_file(folder_ + "config/qorurl.conf", "[url]\ntitle_2=" + address + "\ntitle_3=https://example.com/reg\n");
  const std::string opened = folder_ + "opened.txt";
  const std::string opener = folder_ + "opener.sh";
  write_file(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + opened + "'\n");
  ASSERT_EQ(chmod(opener.c_str(), 0755), 0);

  const std::string window = start("^Kolder", opener);
  ASSERT_FALSE(window.empty()) << "the login dialog of edition 3 shows";
  ASSERT_TRUE(click(window, kForgetPwdX, kForgetPwdY));
  EXPECT_TRUE(vexo::testing::wait_until([&] { return !read_file(opened).empty(); }));
  EXPECT_EQ(read_file(opened), address + "\n") << "the opener got the address as its one argument";

  ASSERT_TRUE(click(window, kCloseX, kCloseY));
  EXPECT_EQ(program_->wait(), 0) << "the closed login ends the program";
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    return run({"/usr/bin/xdotool", "search", "--name", "^Kolder"}).out.empty();
  })) << "its window is gone";
}

// The failed display rendered headless in this process, on the test's home: the user name and
// the wrong password typed as keys, Enter after each. Saves it with the caret of the password
// edit shown (`with_caret`) and hidden (`without_caret`).
void render_failed_display_headless(duWindowManager* skin, const std::string& with_caret,
                                    const std::string& without_caret) {
  ASSERT_TRUE(vexo::testing::set_screen(1280, 800));
  CDlgLoginWindow dialog(skin);
  ASSERT_TRUE(dialog.Create(CDlgLoginWindow::kTemplateId));
  dialog.ShowWindow(SW_SHOW);
  vexo::testing::run_until_idle();
  vexo::testing::inject_text(u"test");
  vexo::testing::inject_key(VK_RETURN, u"\r");
  vexo::testing::inject_text(u"wrong");
  vexo::testing::inject_key(VK_RETURN, u"\r");
  vexo::testing::run_until_idle();
  EXPECT_EQ(dialog.Result(), -1) << "the dialog stays after the failure";
  // Hidden, the caret is erased; shown again, it is drawn at once (and blinks anew).
  ASSERT_TRUE(HideCaret(dialog.m_hWnd)) << "the password edit has the caret";
  EXPECT_TRUE(vexo::testing::save_window_png(dialog.m_hWnd, wide(without_caret)));
  ShowCaret(dialog.m_hWnd);
  EXPECT_TRUE(vexo::testing::save_window_png(dialog.m_hWnd, wide(with_caret)));
  dialog.DestroyWindow();
  vexo::testing::run_until_idle();
}

TEST_F(LoginXvfb, TypedLogOnFailsWithAWrongPasswordThenLogsOn) {
  vexo::testing::TempDir server_dir;
  LoggedSimServer server(server_dir);
  ASSERT_NE(server.port(), 0);
  set_config("remote", "username", "");
  set_config("remote", "usertype", "");
  set_config("remote", "servicephone", "400-820-0000");
  set_config("remote", "showtype", "7");  // outside 1 to 3: the frame starts with show type 2
  point_at(server.port());
  copy_home_configuration();
  init();

  // The failed display headless first, on the same configuration.
  duWindowManager* skin = LoadStyleW(wide(skin_fixture::eskin_folder() + "config.xml").c_str());
  ASSERT_NE(skin, nullptr);
  const std::string shots = vexo::testing::binary_dir() + "/eskin_png/";
  ASSERT_EQ(run({"/bin/mkdir", "-p", shots}).exit_code, 0);
  const std::string with_caret = shots + "login_dlg_failed_typed_caret.png";
  const std::string without_caret = shots + "login_dlg_failed_typed.png";
  render_failed_display_headless(skin, with_caret, without_caret);
  ReleaseStyle(skin);
  ASSERT_EQ(prompts_.texts().size(), 1u);
  EXPECT_EQ(prompts_.texts()[0].rfind("登录失败：", 0), 0u) << prompts_.texts()[0];
  EXPECT_NE(server.log().find("refused with code"), std::string::npos) << server.log();

  // The real program: the user name and the wrong password typed, Enter after each.
  ASSERT_TRUE(xdotool({"mousemove", "0", "0"}));  // the pointer away from the dialog: nothing shows hot
  const std::string window = start("^Solvik");
  ASSERT_FALSE(window.empty()) << "the login dialog shows";
  ASSERT_TRUE(vexo::testing::wait_until([&] { return focused() == window; })) << "the dialog has the keyboard";
  ASSERT_TRUE(xdotool({"type", "--delay", "20", kDemoUser}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "wrong"}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  // The worker's prompt takes the keyboard; Escape answers it.
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    const std::string now = focused();
    return !now.empty() && now != window && now == titled("系统提示");
  })) << "the failure prompt shows";
  ASSERT_TRUE(xdotool({"key", "Escape"}));
  // Keys typed before the dialog has the keyboard again would go to the closing prompt.
  ASSERT_TRUE(vexo::testing::wait_until([&] { return titled("系统提示").empty(); })) << "the failure prompt closes";
  ASSERT_TRUE(vexo::testing::wait_until([&] { return focused() == window; })) << "the dialog has the keyboard again";

  // The failed display: each screenshot shows the caret on or off, and both show in turn.
  const std::string shot = shots + "login_dlg_failed_typed_xvfb.png";
  bool seen_with = false, seen_without = false;
  long last_with = -1, last_without = -1;
  vexo::testing::wait_until([&] {
    if (!screenshot(window, shot)) return false;
    last_with = difference(shot, with_caret);
    last_without = difference(shot, without_caret);
    seen_with = seen_with || last_with == 0;
    seen_without = seen_without || last_without == 0;
    return seen_with && seen_without;
  });
  EXPECT_TRUE(seen_without) << "differing pixels: " << last_without << " (see " << shot << ")";
  EXPECT_TRUE(seen_with) << "differing pixels: " << last_with << " (see " << shot << ")";

  // The demo password, from a file, over the wrong one: the log-on, then the main frame.
  const std::string password_file = program_dir_.path() + "/password.txt";
  write_file(password_file, kDemoPassword);
  ASSERT_TRUE(xdotool({"key", "--delay", "20", "BackSpace", "BackSpace", "BackSpace", "BackSpace", "BackSpace"}));
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "--file", password_file}));
  ASSERT_TRUE(xdotool({"key", "Return"}));
  // Bounded: a log-on that never comes fails here and the program is ended with the fixture.
  ASSERT_TRUE(vexo::testing::wait_until(
      [&] { return server.log().find("log-on of test accepted") != std::string::npos; }))
      << server.log();
  // The main frame replaces the login dialog and draws itself (its window is black until then);
  // the fixture ends the program.
  std::string frame;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    frame = first_line(run({"/usr/bin/xdotool", "search", "--name", "^Solvik"}).out);
    return !frame.empty() && frame != window;
  })) << "the main frame shows";
  const std::string frame_shot = shots + "mainframe_xvfb.png";
  ASSERT_TRUE(vexo::testing::wait_until([&] { return screenshot(frame, frame_shot) && !all_black(frame_shot); }))
      << "the main frame draws itself (see " << frame_shot << ")";
  WCHAR user[64] = {};
  GetPrivateProfileStringW(u"remote", u"username", u"", user, 64, wide(folder_ + "config/vexotrader.conf").c_str());
  EXPECT_EQ(shell_test::narrow(user), kDemoUser) << "the user is recorded";
  struct stat st{};
  EXPECT_EQ(stat((folder_ + kDemoUser + "/config").c_str(), &st), 0) << "the user's folder is made";

  // The account records come from the server's book. The request for yesterday's settlement
  // follows the first money answer the frame accepted, which comes after the account and agent
  // answers: by then a refused one would have opened its prompt, or a money answer without its
  // record would have ended the link.
  ASSERT_TRUE(vexo::testing::wait_until([&] { return server.requested(0x3000039); })) << server.log();
  EXPECT_EQ(titled("系统提示"), "") << "no prompt opened";
  // The log-on's line is "simserver: connection <n> log-on of test accepted".
  const std::string log = server.log();
  const size_t accepted = log.rfind(" log-on of test accepted");
  ASSERT_NE(accepted, std::string::npos);
  const size_t line_start = log.rfind('\n', accepted) + 1;  // npos + 1 is 0: the first line
  const std::string connection = log.substr(line_start, accepted - line_start);
  EXPECT_EQ(log.find(connection + " closed", accepted), std::string::npos) << "the link stays up:\n" << log;
  ASSERT_TRUE(screenshot(frame, frame_shot));

  // The status bar's network icon is the skin's "ok" image.
  const vexo::testing::RunResult icon =
      screen_check({"icon", frame_shot, folder_ + "eskin/img/net_status_ok.png", "10", "779"});
  EXPECT_EQ(icon.exit_code, 0) << icon.out;

  // "600000" typed after a click into the index's minute chart goes to the search box: the
  // keyboard wizard opens below it at the first key and stays open while the rest are typed,
  // the frame keeping the keyboard.
  ASSERT_TRUE(click(frame, kChartX, kChartY));
  ASSERT_TRUE(xdotool({"type", "--delay", "20", "600000"}));
  std::string wizard;
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    wizard = shown_window_sized(kWizardWidth, kWizardHeight);
    return !wizard.empty();
  })) << "the keyboard wizard shows";
  // It lists the one match of the whole code (a lost first key would list the many codes
  // holding "00000", a lost later one 600004 and 600009 too).
  const std::string wizard_shot = shots + "keynav_600000_xvfb.png";
  vexo::testing::RunResult rows;
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    if (!screenshot("root", wizard_shot)) return false;
    rows = screen_check({"lines", wizard_shot, std::to_string(kWizardLeft + 2), std::to_string(kWizardTop + 1),
                         std::to_string(kWizardLeft + kWizardWidth - 3), std::to_string(kWizardTop + kWizardHeight - 3), "1"});
    return rows.exit_code == 0;
  })) << rows.out << " (see " << wizard_shot << ")";
  EXPECT_NE(shown_window_sized(kWizardWidth, kWizardHeight), "") << "the wizard stays open";
  EXPECT_TRUE(vexo::testing::wait_until([&] { return focused() == frame; })) << "the frame keeps the keyboard";
  // Enter picks the wizard's first row and shows its minute chart.
  ASSERT_TRUE(xdotool({"key", "Return"}));
  const std::string minute_shot = shots + "minute_600000_xvfb.png";
  vexo::testing::RunResult minute;
  vexo::testing::wait_until([&] {
    if (!screenshot(frame, minute_shot)) return false;
    minute = screen_check({"line", minute_shot, "124", "112", "943", "360"});
    return minute.exit_code == 0;
  });
  EXPECT_EQ(minute.exit_code, 0) << minute.out << " (see " << minute_shot << ")";

  // A click into the chart shows its cross cursor; Enter then hands the instrument to the
  // K-line chart, which asks for the daily history and draws its candles in the chart's up and
  // down colours (uwpEnv's candle pens: red 0x3232FF and cyan 0xC7C046 as COLORREFs).
  ASSERT_TRUE(click(frame, kChartX, kChartY));
  vexo::testing::RunResult cross;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    if (!screenshot(frame, minute_shot)) return false;
    cross = screen_check({"cross", minute_shot, std::to_string(kChartX), "113", "359"});
    return cross.exit_code == 0;
  })) << cross.out << " (see " << minute_shot << ")";
  // The wizard closed with the pick; the frame kept the keyboard.
  EXPECT_EQ(shown_window_sized(kWizardWidth, kWizardHeight), "") << "the wizard is gone";
  EXPECT_EQ(focused(), frame) << "the frame has the keyboard after the search";
  ASSERT_TRUE(xdotool({"key", "Return"}));
  EXPECT_TRUE(vexo::testing::wait_until([&] { return server.requested(0x20021); })) << server.log();
  // The K-line chart takes the minute chart's place with the day's candles, up and down.
  const std::string kline_shot = shots + "kline_600000_xvfb.png";
  vexo::testing::RunResult candles;
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    if (!screenshot(frame, kline_shot) || all_black(kline_shot)) return false;
    candles = screen_check({"candles", kline_shot, "70", "130", "940", "340", "FF3232", "46C0C7"});
    return candles.exit_code == 0;
  })) << candles.out << " (see " << kline_shot << ")";

  // The query page: "历史委托" chosen in the query type's drop list, then the query button.
  ASSERT_TRUE(click(frame, kSearchRadioX, kSearchRadioY));
  // The drop list is a child of the frame: the keys reach it in their order after the click.
  ASSERT_TRUE(click(frame, kQueryTypeX, kQueryTypeY));
  ASSERT_TRUE(xdotool({"key", "Down", "Down", "Return"}));
  ASSERT_TRUE(click(frame, kQueryButtonX, kQueryButtonY));
  EXPECT_TRUE(vexo::testing::wait_until([&] { return server.requested(0x3000031, 25); })) << server.log();
  // The query page's list (light rows) takes the chart area.
  const std::string query_shot = shots + "query_xvfb.png";
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    if (!screenshot(frame, query_shot)) return false;
    const vexo::testing::RunResult pixel =
        run({"/usr/bin/convert", query_shot, "-format", "%[fx:p{300,300}.intensity]", "info:"});
    return pixel.exit_code == 0 && std::strtod(pixel.out.c_str(), nullptr) > 0.8;
  })) << "see " << query_shot;

  // 买入 brings the order section back, with the chart above it: the section's red buy button
  // shows where the query list was.
  ASSERT_TRUE(click(frame, kBuyRadioX, kBuyRadioY));
  const std::string buy_shot = shots + "buy_after_query_xvfb.png";
  EXPECT_TRUE(vexo::testing::wait_until([&] {
    if (!screenshot(frame, buy_shot)) return false;
    const vexo::testing::RunResult pixel =
        run({"/usr/bin/convert", buy_shot, "-format", "%[fx:p{232,715}.r] %[fx:p{232,715}.g]", "info:"});
    double red = 0, green = 1;
    return pixel.exit_code == 0 && std::sscanf(pixel.out.c_str(), "%lf %lf", &red, &green) == 2 && red > 0.6 &&
           green < 0.35;
  })) << "see " << buy_shot;

  // Every command this session's windows send reached the server. Not here: the heartbeat
  // (0x10003, at the wall clock's next minute or at once after a re-log-on), the upgrade's
  // package list and chunks (0x10005, 0x10002: test_upgrade_xvfb.cpp), orders and cancels
  // (0x10000061, 0x10000062, 0x10000065), the requests of the strategy engine and its
  // collectors, the change of password (0x10004), the minute periods of the K-line chart
  // (0x20030), the dividends of a market reloaded after the heartbeat (0x2000e) and the tick
  // series of a resubscription (0x20031; those five in test_frame_commands_xvfb.cpp).
  // Body lengths where the command has one fixed size, -1 where it varies or is not checked.
  struct Sent {
    uint32_t command;
    int length;
    const char* by;
  };
  const Sent session[] = {
      {0x10001, -1, "the login dialog's log-on"},
      {0x20001, 5, "the code lists of the cache loaders"},
      {0x20005, 9, "the last snapshots of the cache loaders"},
      {0x20009, 40, "the master codes of the cache loaders"},
      {0x2000a, 4, "the price-adjustment seeds of the cache loaders"},
      {0x20002, -1, "the subscription pump's tick subscriptions"},
      {0x10000063, -1, "the order-return subscription"},
      {0x10000051, 26, "the frame's account information"},
      {0x10000054, 13, "the frame's agent information"},
      {0x10000052, 26, "the frame's positions and money"},
      {0x10000053, -1, "the product information after the account answer"},
      {0x3000039, -1, "yesterday's settlement after the money answer"},
      {0x20007, 30, "the minute chart's minute bars"},
      {0x20008, 16, "the quote detail panel's snapshots"},
      {0x2000c, -1, "the quote detail panel's index statistics"},
      {0x20021, 27, "the K-line chart's daily history"},
      {0x3000031, 25, "the query page's history query"},
  };
  for (const Sent& sent : session) {
    EXPECT_TRUE(server.requested(sent.command, sent.length))
        << std::hex << "0x" << sent.command << std::dec << " of " << sent.length << " bytes (" << sent.by << ")";
  }
  run({"/bin/cp", server.request_log(), shots + "requests_xvfb.txt"});  // kept beside the screenshots

  // The close button asks how to close; OK with "退出程序" (the stored choice 0) checked ends the
  // program, which writes the show type on the way.
  ASSERT_TRUE(click(frame, kFrameCloseX, kFrameCloseY));
  std::string question;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    question = titled("关闭提示");
    return !question.empty();
  })) << "the close question shows";
  const std::string question_shot = shots + "close_question_xvfb.png";
  vexo::testing::wait_until([&] { return screenshot(question, question_shot) && !all_black(question_shot); });
  ASSERT_TRUE(click(question, kCloseOkX, kCloseOkY));
  ASSERT_TRUE(vexo::testing::wait_until(
      [&] { return run({"/usr/bin/xdotool", "search", "--name", "^Solvik"}).out.empty(); }))
      << "the frame closes";
  EXPECT_EQ(program_->wait(), 0);
  WCHAR type[8] = {};
  GetPrivateProfileStringW(u"remote", u"showtype", u"", type, 8, wide(folder_ + "config/vexotrader.conf").c_str());
  EXPECT_EQ(shell_test::narrow(type), "2") << "the show type is stored";
}

}  // namespace
