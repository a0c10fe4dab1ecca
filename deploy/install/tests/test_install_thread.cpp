// The install thread in a temporary home with the embedded files of the test program: progress
// and the end posted to the frame, the installed tree equal to the application archive, desktop
// entries, font, registry values and the list of installed files; a reinstall without the pause;
// fonts already registered; an archive of someone else's; a missing embedded file.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <thread>

#include "deploy/install/install_names.h"
#include "deploy/install/installer.h"
#include "platform/kernel/clock.h"
#include "platform/text/text.h"
#include "platform/window/window.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace {

using namespace vexo::deploy;

// The tests run CInstaller's thread against a bare window that only receives its messages, with no
// skin or frame in between. The helper install starts a run, collects the progress and finish
// messages in order and advances the virtual clock whenever a thread waits on it; the tests then
// compare that sequence and look at what lies in the temporary home. The window's queue belongs to
// the thread that made it, so the messages have to be read on the test's own thread. Two tests
// leave the helper out, to stop a run midway or to call the thread function directly.
std::u16string wide(const std::string& s) { return *vexo::utf8_to_u16(s); }

class InstallThread : public ::testing::Test {
 protected:
  void SetUp() override {
    vexo::testing::use_home(home_);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"InstallThreadTest";
    // The result is not checked: when an earlier test in this process has registered the class,
    // the call fails but the class can still be used. The check on the window below covers a real
    // failure.
    RegisterClassW(&wc);
    window_ = CreateWindowExW(0, u"InstallThreadTest", u"", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    vexo::set_clock(&clock_);
  }
  void TearDown() override {
    // The clock in use is a pointer to the member clock_, so it is taken back while that member
    // still exists.
    vexo::set_clock(nullptr);
    DestroyWindow(window_);
  }

  // Runs an installation to its WM_INSTALL_FINISHED; returns the posted messages as
  // "p<percent>" and "f<result>", and whether the thread paused on the clock.
  std::vector<std::string> install(bool desktop, bool* paused) {
    CInstaller installer;
    installer.SetupInstallPaths(window_, u"");
    installer.SetDesktopShortcut(desktop);
    EXPECT_TRUE(installer.StartInstallThread());
    std::vector<std::string> seen;
    *paused = false;
    EXPECT_TRUE(vexo::testing::wait_until([&] {
      MSG msg;
      while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_INSTALL_PROGRESS) seen.push_back("p" + std::to_string(msg.wParam));
        if (msg.message == WM_INSTALL_FINISHED) seen.push_back("f" + std::to_string(msg.wParam));
      }
      // The virtual clock moves only when it is advanced here, so a paused thread stays in its
      // wait until a round of this loop sees it. That makes the flag reliable: a pause cannot slip
      // by between two looks.
      if (vexo::timed_wait_count() > 0) {
        *paused = true;
        clock_.advance(1000);
      }
      // The finish message is the last one of a run, and messages posted by one thread arrive in
      // order, so nothing is lost by stopping there. The test for empty has to come before back().
      return !seen.empty() && seen.back()[0] == 'f';
    }));
    return seen;
  }

  // Reads the registry's file from outside the program. Names keep their case through optionxform,
  // "<missing>" tells an absent value from an empty one, and the slice removes the sz:" in front
  // and the closing quote, so sz:"1.0.8603" gives 1.0.8603.
  std::string registry_value(const std::string& key, const std::string& name) {
    const char* script = R"PY(
import configparser, sys
p = configparser.ConfigParser(interpolation=None, strict=False)
p.optionxform = str
p.read(sys.argv[1], encoding='utf-16')
v = p.get(sys.argv[2], sys.argv[3], fallback='<missing>')
# a text value is stored as sz:"text"
print(v[4:-1] if v.startswith('sz:"') else v, end='')
)PY";
    return vexo::testing::run_python(script, {home_.file("registry/HKEY_LOCAL_MACHINE.ini"), key, name}).out;
  }

  std::string install_dir(const std::string& name = "") const {
    return home_.file("HalvernFinance") + (name.empty() ? "" : "/" + name);
  }
  std::string menu_dir() const { return home_.file(".local/share/applications/Mervane金融交易终端"); }

  vexo::testing::TempDir home_;
  vexo::VirtualClock clock_;
  HWND window_ = nullptr;
};

// f1 is success and f0 failure. The pause and the unpacking of the application lie between p30 and
// p80, so a run that stops or fails there shows p0 and p30 only.
const std::vector<std::string> kFullProgress = {"p0", "p30", "p80", "p90", "p100", "f1"};

TEST_F(InstallThread, InstallsFilesEntriesFontAndRegistryValuesAndReinstallsWithoutPause) {
  bool paused = false;
  // An install folder that exists but is empty must not hinder the installation; other tests leave
  // it to the thread to make the folder.
  std::filesystem::create_directories(install_dir());
  EXPECT_EQ(install(true, &paused), kFullProgress);
  EXPECT_TRUE(paused);

  // The tree equals the application archive, modes as its entries say.
  const char* compare = R"PY(
import os, sys, zipfile
root = sys.argv[2]
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        p = os.path.join(root, i.filename)
        if i.is_dir():
            assert os.path.isdir(p), p
            continue
        assert open(p, 'rb').read() == z.read(i), p
        assert os.stat(p).st_mode & 0o777 == (i.external_attr >> 16) & 0o755, (p, oct(os.stat(p).st_mode))
print('same', end='')
)PY";
  const std::string app_zip = vexo::testing::binary_dir() + "/deploy/install/test_install/app.zip";
  // The script masks the archive's mode with 0755, so write access for group and others is not
  // expected on disk: an entry stored as 0664 has to arrive as 0644, and 0775 as 0755.
  EXPECT_EQ(vexo::testing::run_python(compare, {app_zip, install_dir()}).out, "same");
  // The text is compared whole, so the order of the entries counts as well. Folders end in a
  // slash, and the list does not name itself.
  EXPECT_EQ(vexo::testing::read_file(install_dir("installed_files.txt")),
            "vexoTrader\nconfig/\nconfig/vexotrader.conf\neskin/\neskin/config.xml\nreadme.txt\n");
  const std::string work = home_.file(".local/share/vexotrader");
  EXPECT_FALSE(std::filesystem::exists(work + "/vexotrader_install.zip"));
  EXPECT_FALSE(std::filesystem::exists(work + "/Fonts.zip"));
  struct stat st {};
  ASSERT_EQ(::stat((work + "/uninstall").c_str(), &st), 0);
  // st_mode also holds the file type, which the mask removes before the permissions are compared.
  EXPECT_EQ(st.st_mode & 0777, 0755u);

  // Desktop entries: valid, and their Exec is the program (and "--uninstall").
  const char* entries = R"PY(
import configparser, shlex, subprocess, sys
for path in sys.argv[1:]:
    subprocess.run(['desktop-file-validate', path], check=True)
    p = configparser.ConfigParser(interpolation=None)
    p.optionxform = str
    p.read(path, encoding='utf-8')
    print(shlex.split(p['Desktop Entry']['Exec']))
)PY";
  const std::string program = install_dir("vexoTrader");
  const vexo::testing::RunResult checked = vexo::testing::run_python(
      entries, {home_.file("Desktop/Mervane金融交易终端.desktop"), menu_dir() + "/Mervane金融交易终端.desktop",
                menu_dir() + "/卸载Mervane金融交易终端.desktop"});
  // The script stops with an error when desktop-file-validate rejects an entry, so the exit code
  // covers the validity of all three.
  EXPECT_EQ(checked.exit_code, 0);
  // shlex splits Exec into its arguments, which shows that "--uninstall" is an argument of its own
  // and not part of the program's path.
  EXPECT_EQ(checked.out, "['" + program + "']\n['" + program + "']\n['" + work + "/uninstall', '--uninstall']\n");

  // The font where fontconfig looks, and its four values.
  EXPECT_TRUE(std::filesystem::exists(home_.file(".local/share/fonts/wqy-microhei.ttc")));
  // Asking fc-list shows that fontconfig really finds the font, which the file's presence alone
  // would not prove.
  const vexo::testing::RunResult fonts = vexo::testing::run({"/usr/bin/fc-list", "--format", "%{file}\n"});
  EXPECT_NE(fonts.out.find(home_.file(".local/share/fonts/wqy-microhei.ttc")), std::string::npos);
  const std::string fonts_key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";
  for (const char* name : {"Microsoft YaHei (TrueType)", "Microsoft YaHei Bold (TrueType)", "微软雅黑 (TrueType)",
                           "微软雅黑 Bold (TrueType)"}) {
    EXPECT_EQ(registry_value(fonts_key, name), "wqy-microhei.ttc") << name;
  }
  const std::string entry = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\UnInstall\\Mervane金融交易终端";
  EXPECT_EQ(registry_value(entry, "DisplayName"), "Mervane金融交易终端");
  EXPECT_EQ(registry_value(entry, "UninstallString"), work + "/uninstall");
  EXPECT_EQ(registry_value(entry, "DisplayVersion"), "1.0.8603");
  EXPECT_EQ(registry_value(entry, "DisplayIcon"), program);

  // Again over the unchanged installation: fonts registered, nothing to write, no pause.
  EXPECT_EQ(install(true, &paused), kFullProgress);
  EXPECT_FALSE(paused);
  // The first run unpacked the fonts and removed this archive; the second has no use for it and
  // leaves it where it is.
  EXPECT_TRUE(std::filesystem::exists(work + "/Fonts.zip")) << "kept while the fonts are registered";
}

TEST_F(InstallThread, WithoutTheDesktopChoiceOnlyTheMenuEntriesAreMade) {
  bool paused = false;
  EXPECT_EQ(install(false, &paused), kFullProgress);
  EXPECT_FALSE(std::filesystem::exists(home_.file("Desktop/Mervane金融交易终端.desktop")));
  EXPECT_TRUE(std::filesystem::exists(menu_dir() + "/Mervane金融交易终端.desktop"));
  EXPECT_TRUE(std::filesystem::exists(menu_dir() + "/卸载Mervane金融交易终端.desktop"));
}

TEST_F(InstallThread, DesktopEntriesThatCannotBeWrittenAreLoggedAndTheInstallationGoesOn) {
  // A file where the menu folder must go.
  std::filesystem::create_directories(home_.file(".local/share"));
  // A plain file of that name makes it impossible to create the menu folder below it, so writing
  // the entries fails.
  vexo::testing::write_file(home_.file(".local/share/applications"), "not a folder");
  std::vector<std::string> lines;
  // The sink is called on the install thread while the list belongs to the test's thread, so each
  // addition is made under the lock.
  std::mutex lock;
  const vexo::DebugSink previous = vexo::set_debug_sink([&](std::string_view line) {
    std::lock_guard<std::mutex> hold(lock);
    lines.emplace_back(line);
  });
  bool paused = false;
  // The sequence is the full one with f1: missing desktop entries do not count as a failed
  // installation.
  EXPECT_EQ(install(false, &paused), kFullProgress);
  // The sink refers to lines and lock on this stack, so the previous one goes back before they
  // end.
  vexo::set_debug_sink(previous);
  EXPECT_TRUE(std::filesystem::exists(install_dir("vexoTrader")));
  EXPECT_NE(std::find(lines.begin(), lines.end(), "install: a desktop entry could not be written"), lines.end());
}

TEST_F(InstallThread, AnArchiveOfSomeoneElsesIsLeftAlone) {
  const std::string work = home_.file(".local/share/vexotrader");
  std::filesystem::create_directories(work);
  const char* script = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr('stray.txt', 'stray')
)PY";
  ASSERT_EQ(vexo::testing::run_python(script, {work + "/other.zip"}).exit_code, 0);
  const std::filesystem::path current = std::filesystem::current_path();
  // Run from the temporary home, so that a file unpacked to a relative path would land where the
  // check below looks for it. The current folder belongs to the whole process and is therefore put
  // back afterwards.
  std::filesystem::current_path(home_.path());
  bool paused = false;
  EXPECT_EQ(install(true, &paused), kFullProgress);
  std::filesystem::current_path(current);
  EXPECT_TRUE(std::filesystem::exists(work + "/other.zip"));
  EXPECT_FALSE(std::filesystem::exists(home_.file("stray.txt")));
  EXPECT_FALSE(std::filesystem::exists(install_dir("stray.txt")));
}

TEST_F(InstallThread, AnApplicationArchiveThatDoesNotUnpackWholeEndsWithAFailureMessage) {
  // A folder with contents where the archive has a file: that file cannot be put in place.
  std::filesystem::create_directories(install_dir("readme.txt/inside"));
  bool paused = false;
  // The run ends at the file that cannot be placed, so p80 is not reached, and the menu entries,
  // which come later, are not written.
  EXPECT_EQ(install(true, &paused), (std::vector<std::string>{"p0", "p30", "f0"}));
  EXPECT_FALSE(std::filesystem::exists(menu_dir() + "/Mervane金融交易终端.desktop"));
}

TEST_F(InstallThread, AStopDuringThePauseEndsTheThreadBeforeAnyItemIsWritten) {
  {
    CInstaller installer;
    installer.SetupInstallPaths(window_, u"");
    ASSERT_TRUE(installer.StartInstallThread());
    // Stop has to meet the thread inside its pause. The clock is not advanced in this test, so the
    // thread cannot leave the wait in any other way.
    ASSERT_TRUE(vexo::testing::wait_until([] { return vexo::timed_wait_count() > 0; }));
    installer.Stop();
  }
  std::vector<std::string> seen;
  MSG msg;
  while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
    seen.push_back((msg.message == WM_INSTALL_FINISHED ? "f" : "p") + std::to_string(msg.wParam));
  }
  // A stopped run posts no finish message, neither f1 nor f0.
  EXPECT_EQ(seen, (std::vector<std::string>{"p0", "p30"}));
  EXPECT_FALSE(std::filesystem::exists(install_dir("vexoTrader")));
}

TEST_F(InstallThread, AMissingEmbeddedFileEndsWithAFailureMessage) {
  // The thread's data is filled in by hand, without a CInstaller object, so that the test can
  // choose the resource base itself.
  auto shared = std::make_shared<InstallShared>();
  shared->notify = window_;
  shared->resource_base = 140;
  shared->work_folder = wide(home_.path());
  shared->install_folder = wide(install_dir());
  // Called as a plain function on the test's thread: when it returns, all its messages are in the
  // queue, and no waiting loop is needed. This works only because the run fails before the pause,
  // where nobody would advance the clock.
  CInstaller::InstallThreadProc(shared);
  std::vector<std::string> seen;
  MSG msg;
  while (PeekMessageW(&msg, window_, 0, 0, PM_REMOVE)) {
    seen.push_back((msg.message == WM_INSTALL_FINISHED ? "f" : "p") + std::to_string(msg.wParam));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"p0", "f0"}));
}

}  // namespace
