// The real vexoTrader on the shared Xvfb server for the sessions after the first log-on session:
// a program folder of its own (the program, its resources and eskin copied there, the test
// home's configuration copied in before the start), xdotool for keys and clicks, window look-up
// by title and the commands of simserver's request log.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/shell/tests/shell_fixture.h"
#include "testing/peers.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace terminal_xvfb {

inline std::string first_line(std::string text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

inline bool xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return vexo::testing::run(argv).exit_code == 0;
}

// The commands of a request log ("<connection> 0x<command> <body bytes>" a line) without the
// connection: "0x<command> <body bytes>" a line.
inline std::string logged_commands(const std::string& request_log) {
  const std::string log = vexo::testing::read_file(request_log);
  std::string commands;
  for (size_t at = 0; at < log.size();) {
    const size_t end = std::min(log.find('\n', at), log.size());
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    const size_t space = line.find(' ');
    if (space != std::string::npos) commands += line.substr(space + 1) + "\n";
  }
  return commands;
}

class TerminalXvfb : public shell_test::ShellHome {
 protected:
  void SetUp() override {
    ShellHome::SetUp();
    const std::string display = vexo::testing::xvfb_display();
    ASSERT_FALSE(display.empty()) << "no Xvfb server: run through ctest -L xvfb";
    setenv("DISPLAY", display.c_str(), 1);
    folder_ = program_dir_.path() + "/";
    shots_ = vexo::testing::binary_dir() + "/eskin_png/";
    const std::string bin = vexo::testing::bin_dir();
    for (const std::string& sub : {folder_ + "res", shots_}) {
      ASSERT_EQ(vexo::testing::run({"/bin/mkdir", "-p", sub}).exit_code, 0);
    }
    ASSERT_EQ(vexo::testing::run({"/bin/cp", bin + "/vexoTrader", folder_}).exit_code, 0);
    ASSERT_EQ(vexo::testing::run({"/bin/cp", "-r", bin + "/res/vexoTrader", folder_ + "res/"}).exit_code, 0);
    ASSERT_EQ(vexo::testing::run({"/bin/cp", "-r", bin + "/eskin", folder_}).exit_code, 0);
  }

  // Points the home at simserver's port with no user stored (edition 1) and starts the program
  // on it; returns its login dialog's window once that has the keyboard ("" when it did not).
  std::string start_on(int port) {
    set_config("remote", "username", "");
    set_config("remote", "usertype", "");
    point_at(port);
    if (vexo::testing::run({"/bin/cp", "-r", home_ + "config", home_ + "update", folder_}).exit_code != 0) return "";
    setenv("VEXO_DISPLAY", "sdl", 1);
    xdotool({"mousemove", "0", "0"});  // the pointer away from the dialog: nothing shows hot
    program_.emplace(std::vector<std::string>{folder_ + "vexoTrader"});
    std::string window;
    vexo::testing::wait_until([&] {
      window = first_line(vexo::testing::run({"/usr/bin/xdotool", "search", "--name", "^Solvik"}).out);
      return !window.empty();
    });
    if (window.empty() || !vexo::testing::wait_until([&] { return focused() == window; })) return "";
    return window;
  }

  // Types the demo user, Enter, the demo password from a file, Enter.
  bool type_demo_log_on() {
    const std::string password_file = program_dir_.path() + "/password.txt";
    vexo::testing::write_file(password_file, shell_test::kDemoPassword);
    return xdotool({"type", "--delay", "20", shell_test::kDemoUser}) && xdotool({"key", "Return"}) &&
           xdotool({"type", "--delay", "20", "--file", password_file}) && xdotool({"key", "Return"});
  }

  bool click(const std::string& window, int x, int y, const std::string& button = "1") {
    return xdotool({"mousemove", "--window", window, std::to_string(x), std::to_string(y), "click", button});
  }

  // The first of the program's windows titled `title` exactly, "" when none is (xdotool's own
  // pattern does not match Chinese titles in this process's locale).
  std::string titled(const std::string& title) {
    const std::string ids = vexo::testing::run({"/usr/bin/xdotool", "search", "--class", "vexoTrader"}).out;
    for (size_t at = 0; at < ids.size();) {
      const size_t end = std::min(ids.find('\n', at), ids.size());
      const std::string id = ids.substr(at, end - at);
      at = end + 1;
      if (!id.empty() && vexo::testing::run({"/usr/bin/xdotool", "getwindowname", id}).out == title + "\n") return id;
    }
    return "";
  }
  // Waits for a window titled `title`; "" when none came.
  std::string wait_titled(const std::string& title) {
    std::string id;
    vexo::testing::wait_until([&] {
      id = titled(title);
      return !id.empty();
    });
    return id;
  }

  std::string focused() { return first_line(vexo::testing::run({"/usr/bin/xdotool", "getwindowfocus"}).out); }

  // Saves the window's pixels (ImageMagick import) to shots_ + `name` once it is drawn (a
  // window not drawn yet is black); false when it never was.
  bool screenshot_drawn(const std::string& window, const std::string& name) {
    const std::string path = shots_ + name;
    return vexo::testing::wait_until([&] {
      if (vexo::testing::run({"/usr/bin/import", "-window", window, path}).exit_code != 0) return false;
      const vexo::testing::RunResult r =
          vexo::testing::run({"/usr/bin/convert", path, "-format", "%[fx:maxima.r+maxima.g+maxima.b]", "info:"});
      return r.exit_code == 0 && r.out != "0";
    });
  }

  vexo::testing::TempDir program_dir_;
  std::string folder_, shots_;
  std::optional<vexo::testing::ChildProcess> program_;
};

}  // namespace terminal_xvfb
