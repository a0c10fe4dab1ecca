// The built vexoAutoUpdate as the terminal starts it: copied with its resources into a
// temporary home folder beside a running stub product and signed packages, started without an
// argument. On the shared Xvfb server its SDL2 dialog shows (screenshot by ImageMagick import to
// <build>/autoupdate_png); on the headless display the same run ends with the same files.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/kernel/process.h"
#include "platform/text/text.h"
#include "testing/peers.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace {

namespace fs = std::filesystem;
using vexo::testing::run;
using vexo::testing::write_file;

constexpr unsigned kPatienceMs = 60000;

constexpr char kMakeZip[] = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    for pair in sys.argv[2:]:
        name, data = pair.split('=', 1)
        info = zipfile.ZipInfo(name, (2024, 1, 2, 9, 30, 0))
        info.create_system = 3
        info.external_attr = 0o100644 << 16
        z.writestr(info, data.encode('utf-8'))
)PY";

// The files below a folder with their contents, one "name=content" line each, sorted; the
// program's own files and the stub's records left out.
constexpr char kTree[] = R"PY(
import os, sys
root = sys.argv[1]
skip = {'vexoAutoUpdate', 'vexoTrader', 'publisher_ed25519.pem', 'starts.txt'}
out = []
for folder, dirs, files in os.walk(root):
    dirs[:] = [d for d in dirs if d != 'res']
    for name in files:
        rel = os.path.relpath(os.path.join(folder, name), root)
        if rel not in skip:
            out.append(rel + '=' + open(os.path.join(folder, name), 'rb').read().decode('utf-8', 'replace'))
print('\n'.join(sorted(out)), end='')
)PY";

class AutoUpdateProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = vexo::testing::xvfb_display();
    ASSERT_FALSE(display_.empty()) << "no Xvfb server: run through ctest -L xvfb";
    vexo::testing::use_home(home_);
    setenv("LD_LIBRARY_PATH", vexo::testing::bin_dir().c_str(), 1);
    ASSERT_EQ(run({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out", home_.file("publisher.key")}).exit_code, 0);
    fs::create_directories(vexo::testing::binary_dir() + "/autoupdate_png");
  }
  void TearDown() override {
    for (const vexo::ProcessEntry& process : vexo::list_processes()) {
      if (vexo::u16_to_utf8(process.exe_path).value_or("").rfind(home_.path() + "/", 0) == 0) {
        vexo::terminate_process(process.pid);
      }
    }
  }

  // A home folder `name` as the terminal leaves it for the updater: the updater with its
  // resources and the publisher's key, the running product, two signed packages, update/tmp.
  std::string Prepare(const std::string& name) {
    const std::string home = home_.file(name) + "/";
    fs::create_directories(home + "update");
    fs::create_directories(home + "res");
    fs::copy_file(vexo::testing::bin_dir() + "/vexoAutoUpdate", home + "vexoAutoUpdate");
    fs::copy(vexo::testing::bin_dir() + "/res/vexoAutoUpdate", home + "res/vexoAutoUpdate", fs::copy_options::recursive);
    EXPECT_EQ(run({"/usr/bin/openssl", "pkey", "-in", home_.file("publisher.key"), "-pubout", "-out",
                   home + "publisher_ed25519.pem"}).exit_code, 0);
    fs::copy_file(vexo::testing::bin_dir() + "/vexoupdate_stub_product", home + "vexoTrader");
    write_file(home + "update/version.cache", "[version]\r\nsystem=3\r\n");
    write_file(home + "update/tmp", "77");
    write_file(home + "config.ini", "old");
    const std::vector<std::vector<std::string>> packages = {{"1.zip", "config.ini=one", "docs/readme.txt=one"},
                                                            {"2.zip", "config.ini=two", "skin/a.xml=<a/>"}};
    for (const std::vector<std::string>& package : packages) {
      std::vector<std::string> args = {home + "update/" + package[0]};
      args.insert(args.end(), package.begin() + 1, package.end());
      EXPECT_EQ(vexo::testing::run_python(kMakeZip, args).exit_code, 0);
      EXPECT_EQ(run({"/usr/bin/openssl", "pkeyutl", "-sign", "-rawin", "-inkey", home_.file("publisher.key"), "-in",
                     args[0], "-out", args[0] + ".sig"}).exit_code, 0);
    }
    setenv("VEXO_STUB_STARTS", (home + "starts.txt").c_str(), 1);
    EXPECT_NE(vexo::start_process(*vexo::utf8_to_u16(home + "vexoTrader"), {u"--running"}), 0);
    return home;
  }
  // Starts the updater as the terminal does and waits until it has ended and the product runs
  // again (its start without an argument recorded).
  void RunUpdater(const std::string& home, const std::function<void()>& while_shown = {}) {
    vexo::testing::ChildProcess updater({home + "vexoAutoUpdate"});
    if (while_shown) while_shown();
    EXPECT_EQ(updater.wait(), 0);
    EXPECT_TRUE(vexo::testing::wait_until(
        [&] {
          return fs::exists(home + "starts.txt") &&
                 vexo::testing::read_file(home + "starts.txt").find("[\"" + home + "vexoTrader\"]\n") != std::string::npos;
        },
        kPatienceMs))
        << "the product starts again by its absolute path, without an argument";
  }
  std::string Tree(const std::string& home) { return vexo::testing::run_python(kTree, {home}).out; }

  vexo::testing::TempDir home_;
  std::string display_;
};

TEST_F(AutoUpdateProgram, TheDialogShowsThePackagesApplyAndTheProductRestartsOnScreenAndHeadless) {
  const std::string shown = Prepare("shown");
  setenv("DISPLAY", display_.c_str(), 1);
  setenv("VEXO_DISPLAY", "sdl", 1);
  std::string screenshot_error = "the dialog was not seen";
  RunUpdater(shown, [&] {
    std::string window;
    vexo::testing::wait_until([&] {
      window = run({"/usr/bin/xdotool", "search", "--class", "vexoAutoUpdate"}).out;
      return !window.empty();
    }, kPatienceMs);
    if (window.empty()) return;
    const std::string path = vexo::testing::binary_dir() + "/autoupdate_png/xvfb_dialog.png";
    const vexo::testing::RunResult shot =
        run({"/usr/bin/import", "-display", display_, "-window", window.substr(0, window.find('\n')), path});
    screenshot_error = shot.exit_code == 0 ? "" : "import failed";
  });
  EXPECT_EQ(screenshot_error, "");

  const std::string headless = Prepare("headless");
  unsetenv("DISPLAY");
  unsetenv("VEXO_DISPLAY");
  RunUpdater(headless);

  const std::string expected = "config.ini=two\ndocs/readme.txt=one\nskin/a.xml=<a/>\nupdate/version.cache=[version]\r\nsystem=77\r\n";
  EXPECT_EQ(Tree(shown), expected);
  EXPECT_EQ(Tree(headless), expected);
}

}  // namespace
