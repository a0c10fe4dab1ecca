// The real vexoTrader on the shared Xvfb server, started from a temporary program folder (the
// program, its resources, the skin and its configuration copied there): the login dialog shows
// as an SDL2 window titled with the edition's product, xdotool clicks its buttons, the
// forgot-password button of edition 3 starts the address opener with [url] title_2 of the link
// file, and the close button ends the program.
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/peers.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace {

using vexo::testing::read_file;
using vexo::testing::run;
using vexo::testing::write_file;

// Window-relative centres of the login dialog's buttons in the skin eskin (the dialog is the
// skin window "login_dlg", 420 x 320).
constexpr int kForgetPwdX = 40 + 130 + 40, kForgetPwdY = 62 + 116 + 11;
constexpr int kCloseX = 420 - 32 + 14, kCloseY = 4 + 12;

class LoginXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = vexo::testing::xvfb_display();
    ASSERT_FALSE(display_.empty()) << "no Xvfb server: run through ctest -L xvfb";
    home_ = dir_.path() + "/";
    const std::string bin = vexo::testing::bin_dir();
    for (const char* folder : {"config", "res"}) ASSERT_EQ(run({"/bin/mkdir", "-p", home_ + folder}).exit_code, 0);
    ASSERT_EQ(run({"/bin/cp", bin + "/vexoTrader", home_}).exit_code, 0);
    ASSERT_EQ(run({"/bin/cp", "-r", bin + "/res/vexoTrader", home_ + "res/"}).exit_code, 0);
    ASSERT_EQ(run({"/bin/cp", "-r", bin + "/eskin", home_}).exit_code, 0);
  }

  // Starts the program with the SDL2 display on the Xvfb server and `opener` as the address
  // opener; returns the id of its login window, whose title matches `title` ("" when it did not
  // show). xdotool matches titles byte-wise without a UTF-8 locale: tests give an ASCII pattern.
  std::string start(const std::string& title, const std::string& opener) {
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("VEXO_DISPLAY", "sdl", 1);
    setenv("VEXO_URL_OPENER", opener.c_str(), 1);
    program_.emplace(std::vector<std::string>{home_ + "vexoTrader"});
    std::string window;
    vexo::testing::wait_until([&] {
      window = run({"/usr/bin/xdotool", "search", "--name", title}).out;
      return !window.empty();
    });
    while (!window.empty() && (window.back() == '\n' || window.back() == ' ')) window.pop_back();
    return window.substr(0, window.find('\n'));
  }

  bool click(const std::string& window, int x, int y) {
    return run({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", "1"})
               .exit_code == 0;
  }

  vexo::testing::TempDir dir_;
  std::string home_, display_;
  std::optional<vexo::testing::ChildProcess> program_;
};

TEST_F(LoginXvfb, EditionThreesForgotPasswordOpensItsAddressAndCloseEndsTheProgram) {
  write_file(home_ + "config/vexotrader.conf",
             "[remote]\nusername=\nhttp_servernet=\nurl=127.0.0.1\nport=1\nusertype=3\n");
  const std::string address = "https://example.com/forgot?from=vexo";
  write_file(home_ + "config/qorurl.conf", "[url]\ntitle_2=" + address + "\ntitle_3=https://example.com/reg\n");
  const std::string opened = home_ + "opened.txt";
  const std::string opener = home_ + "opener.sh";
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

}  // namespace
