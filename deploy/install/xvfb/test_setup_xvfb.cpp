// The built vexotrader_setup on the shared Xvfb server, in a temporary home: it unpacks the
// installer, whose SDL2 window shows the first page of the skin; xdotool clicks the one-key
// install; the installed terminal starts from the install folder; the installed files equal the
// staged tree of the build. Screenshots (ImageMagick import) go to <build>/install_png.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/process.h"
#include "platform/text/text.h"
#include "testing/peers.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace {

using vexo::testing::run;

// Window-relative centre of the one-key button in the skin (page top 176, button 180,40 200 x 44).
constexpr int kOneKeyX = 180 + 100, kOneKeyY = 176 + 40 + 22;

constexpr unsigned kPatienceMs = 120000;  // unpacking a sanitizer build takes a while

class SetupXvfb : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = vexo::testing::xvfb_display();
    ASSERT_FALSE(display_.empty()) << "no Xvfb server: run through ctest -L xvfb";
    setenv("DISPLAY", display_.c_str(), 1);
    setenv("VEXO_DISPLAY", "sdl", 1);
    vexo::testing::use_home(home_);
    std::filesystem::create_directories(home_.file("download"));
    // A sanitizer build's programs that the setup starts write their reports to files
    // <home>/sanitizer.<pid> (the installer's at its end among them), where the test reads them.
    const char* options = std::getenv("ASAN_OPTIONS");
    const std::string before = options != nullptr && *options != '\0' ? std::string(options) + ":" : "";
    setenv("ASAN_OPTIONS", (before + "log_path=" + home_.file("sanitizer")).c_str(), 1);
    std::filesystem::create_directories(vexo::testing::binary_dir() + "/install_png");
  }
  void TearDown() override {
    // The programs the setup started (the installer, the terminal) live in this home: ended by id.
    for (const vexo::ProcessEntry& process : vexo::list_processes()) {
      if (vexo::u16_to_utf8(process.exe_path).value_or("").rfind(home_.path() + "/", 0) == 0) {
        vexo::terminate_process(process.pid);
      }
    }
  }

  // The first process whose executable is `path`, or 0.
  static pid_t process_of(const std::string& path) {
    for (const vexo::ProcessEntry& process : vexo::list_processes()) {
      if (vexo::u16_to_utf8(process.exe_path).value_or("") == path) return process.pid;
    }
    return 0;
  }
  std::string window_named(const std::string& title) {
    std::string window;
    vexo::testing::wait_until(
        [&] {
          window = run({"/usr/bin/xdotool", "search", "--name", title}).out;
          return !window.empty();
        },
        kPatienceMs);
    return window.substr(0, window.find('\n'));
  }
  // Takes screenshots of the windows titled `title` until the pixel (x, y) of one's picture has
  // the colour (within 2 per channel) and sets `window` to that one; the last picture stays as
  // <build>/install_png/<name>.png. Every pass searches the windows again, since a window found
  // early may be one that closes. `seen` tells what the last pass found.
  bool screenshot_shows(const std::string& title, const std::string& name, int x, int y, const std::string& rgb,
                        std::string& window, std::string& seen) {
    const std::string path = vexo::testing::binary_dir() + "/install_png/" + name + ".png";
    const char* check = R"PY(
import sys
from PIL import Image
want = [int(v) for v in sys.argv[4].split(',')]
got = Image.open(sys.argv[1]).convert('RGB').getpixel((int(sys.argv[2]), int(sys.argv[3])))
print(all(abs(a - b) <= 2 for a, b in zip(got, want)), got, end='')
)PY";
    return vexo::testing::wait_until(
        [&] {
          const std::string found = run({"/usr/bin/xdotool", "search", "--name", title}).out;
          seen = "windows [" + found + "]";
          std::size_t at = 0;
          while (at < found.size()) {
            const std::size_t end = std::min(found.find('\n', at), found.size());
            const std::string id = found.substr(at, end - at);
            at = end + 1;
            if (id.empty()) continue;
            if (run({"/usr/bin/import", "-display", display_, "-window", id, path}).exit_code != 0) {
              seen += " " + id + ": no picture";
              continue;
            }
            const std::string verdict =
                vexo::testing::run_python(check, {path, std::to_string(x), std::to_string(y), rgb}).out;
            seen += " " + id + ": " + verdict;
            if (verdict.rfind("True", 0) == 0) {
              window = id;
              return true;
            }
          }
          return false;
        },
        kPatienceMs);
  }

  vexo::testing::TempDir home_;
  std::string display_;
};

TEST_F(SetupXvfb, TheSetupUnpacksTheInstallerWhoseOneKeyInstallStartsTheInstalledTerminal) {
  // The pointer away from where the centred window shows: the test programs on this server leave
  // it where their last click was (this one's own click of a run before among them), and a
  // button under the pointer rightly shows its hover colour instead of the accent.
  ASSERT_EQ(run({"/usr/bin/xdotool", "mousemove", "0", "0"}).exit_code, 0);
  const std::string setup = home_.file("download/vexotrader_setup");
  std::filesystem::copy_file(vexo::testing::bin_dir() + "/vexotrader_setup", setup);
  vexo::testing::ChildProcess running({setup});
  EXPECT_EQ(running.wait(), 0) << "the setup ends once the installer runs";

  const std::string work = home_.file(".local/share/vexotrader");
  std::string window = window_named("^Mervane");
  ASSERT_FALSE(window.empty()) << "the installer's window shows";
  std::string seen;
  const pid_t installer = process_of(work + "/feskoTradeInstall");
  EXPECT_NE(installer, 0) << "the installer runs from the work folder";
  EXPECT_TRUE(screenshot_shows("^Mervane", "xvfb_page0", kOneKeyX - 90, kOneKeyY, "24,112,214", window, seen))
      << "the first page shows the one-key button in the skin's accent; " << seen;

  // The installer refuses to run beside any terminal of this user: other tests on this machine
  // may run one for a while.
  ASSERT_TRUE(vexo::testing::wait_until(
      [] {
        return vexo::find_processes_by_name(u"vexoTrader").empty() &&
               vexo::find_processes_by_name(u"vexoDataDownload").empty();
      },
      kPatienceMs))
      << "no terminal runs";
  ASSERT_EQ(run({"/usr/bin/xdotool", "mousemove", "--window", window, std::to_string(kOneKeyX),
                 std::to_string(kOneKeyY), "click", "1"})
                .exit_code,
            0);
  const std::string terminal = home_.file("HalvernFinance/vexoTrader");
  EXPECT_TRUE(vexo::testing::wait_until([&] { return process_of(terminal) != 0; }, kPatienceMs))
      << "the installed terminal starts";
  EXPECT_TRUE(vexo::testing::wait_until([&] { return process_of(work + "/feskoTradeInstall") == 0; }, kPatienceMs))
      << "the installer ends";
  // Its end leaves no report: no leak of the frame its quit leaves open, no other fault.
  const std::string report = home_.file("sanitizer." + std::to_string(installer));
  EXPECT_FALSE(std::filesystem::exists(report)) << "the installer's sanitizer report:\n"
                                                << vexo::testing::read_file(report);

  // The installed tree is the staged one, modes as packed.
  const char* compare = R"PY(
import os, sys
stage, installed = sys.argv[1], sys.argv[2]
count = 0
for root, dirs, files in os.walk(stage):
    for name in dirs + files:
        s = os.path.join(root, name)
        i = os.path.join(installed, os.path.relpath(s, stage))
        if os.path.isdir(s):
            assert os.path.isdir(i), i
            continue
        assert open(s, 'rb').read() == open(i, 'rb').read(), i
        assert os.stat(i).st_mode & 0o777 == os.stat(s).st_mode & 0o755, (i, oct(os.stat(i).st_mode))
        count += 1
assert count > 0
print('same', end='')
)PY";
  const vexo::testing::RunResult same = vexo::testing::run_python(
      compare, {vexo::testing::binary_dir() + "/deploy/install/install_tree", home_.file("HalvernFinance")});
  EXPECT_EQ(same.out, "same");
  struct stat st {};
  ASSERT_EQ(::stat(terminal.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0111, 0111u) << "the terminal is executable";
}

}  // namespace
