// The upgrade of the real vexoTrader on the shared Xvfb server: simserver offers a newer program
// (271 against the installed 270) and a newer updater (9 against 8) with a package folder signed
// by a publisher key made here, whose public half lies in the program folder as the shipped key
// would. xdotool logs on as "test" with the password typed from a file and confirms the upgrade
// question; the terminal downloads the updater and the changed package, each checked against its
// signature, starts the updater (a stub that records its arguments) and ends. simserver's request
// log holds the log-on, the four downloads (two files and their signatures) and the package list
// in the order the login sends them.
#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "terminal/shell/xvfb/terminal_xvfb_fixture.h"

namespace upgrade_xvfb {

using terminal_xvfb::xdotool;
using vexo::testing::read_file;
using vexo::testing::run;
using vexo::testing::write_file;

// The stub updater: its argument count, its working folder and its arguments, one a line, in a
// file beside it.
constexpr char kStubUpdater[] =
    "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$(pwd -P)\" \"$@\" > \"$(dirname \"$0\")/updater_ran\"\n";
// The OK button's centre in the question box "system_prompt_dlg" (300 x 160) of eskin.
constexpr int kPromptOkX = 60 + 40, kPromptOkY = 118 + 15;

// The package bytes: more than one download chunk of 4096 bytes.
std::string package_bytes() {
  std::string bytes(10000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('n' + i * 7 % 251);
  return bytes;
}

class UpgradeXvfb : public terminal_xvfb::TerminalXvfb {
 protected:
  void SetUp() override {
    TerminalXvfb::SetUp();
    packages_ = dir_.path() + "/packages";
    ASSERT_EQ(run({"/bin/mkdir", "-p", packages_}).exit_code, 0);
    // The publisher's key pair: the program checks downloads against the public half in its folder.
    const std::string key = dir_.file("publisher.key");
    ASSERT_EQ(run({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out", key}).exit_code, 0);
    ASSERT_EQ(run({"/usr/bin/openssl", "pkey", "-in", key, "-pubout", "-out", folder_ + "publisher_ed25519.pem"}).exit_code,
              0);
    publish(key, "vexoAutoUpdate", kStubUpdater);
    publish(key, "new.zip", package_bytes());
    // basic 2.4 is installed (the shipped version.cache): only newpkg is fetched.
    write_file(packages_ + "/packages.list", "basic,基础包,2.4,basic.zip\nnewpkg,新增包,1.0,new.zip\n");
  }

  // A file and its signature in simserver's package folder.
  void publish(const std::string& key, const std::string& name, const std::string& bytes) {
    const std::string path = packages_ + "/" + name;
    write_file(path, bytes);
    ASSERT_EQ(run({"/usr/bin/openssl", "pkeyutl", "-sign", "-rawin", "-inkey", key, "-in", path, "-out", path + ".sig"})
                  .exit_code,
              0);
  }

  std::string packages_;
};

TEST_F(UpgradeXvfb, TheConfirmedUpgradeFetchesCheckedFilesAndStartsTheUpdater) {
  const std::string requests = dir_.file("requests.txt");
  shell_test::SimServer server({"--server-version", "271", "--updater-version", "9", "--packages", packages_,
                                "--chunk-size", "4096", "--request-log", requests});
  ASSERT_NE(server.port(), 0);
  const std::string window = start_on(server.port());
  ASSERT_FALSE(window.empty()) << "the login dialog shows and has the keyboard";
  ASSERT_TRUE(type_demo_log_on());

  // The version differs: the question "交易终端需要升级..." with OK and 取消; OK upgrades. It is
  // clicked once drawn: its OK button is there then.
  const std::string question = wait_titled("系统提示");
  ASSERT_FALSE(question.empty()) << "the upgrade question shows";
  ASSERT_TRUE(screenshot_drawn(question, "upgrade_question_xvfb.png"));
  ASSERT_TRUE(click(question, kPromptOkX, kPromptOkY));

  // The updater runs in the home folder without arguments, after the terminal wrote the new
  // version for it.
  ASSERT_TRUE(vexo::testing::wait_until([&] { return !read_file(folder_ + "updater_ran").empty(); }))
      << "the updater was started";
  const std::string home = run({"/usr/bin/realpath", folder_}).out;
  EXPECT_EQ(read_file(folder_ + "updater_ran"), "0\n" + home);
  EXPECT_EQ(read_file(folder_ + "update/tmp"), "271");
  EXPECT_EQ(program_->wait(), 0) << "the terminal ends, handing over to the updater";
  EXPECT_TRUE(run({"/usr/bin/xdotool", "search", "--name", "^Solvik"}).out.empty()) << "its windows are gone";

  // What was put in place: the updater (executable) and the package, with their signatures.
  EXPECT_EQ(read_file(folder_ + "vexoAutoUpdate"), kStubUpdater);
  struct stat st{};
  ASSERT_EQ(stat((folder_ + "vexoAutoUpdate").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(read_file(folder_ + "update/new.zip"), package_bytes());
  EXPECT_EQ(read_file(folder_ + "update/new.zip.sig"), read_file(packages_ + "/new.zip.sig"));
  EXPECT_EQ(run({"/usr/bin/test", "-e", folder_ + "update/basic.zip"}).exit_code, 1) << "an installed package is kept";
  const vexo::testing::RunResult versions = vexo::testing::run_python(
      "import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
      "f=c['file']\nrows=dict((f['name%d' % i], f['version%d' % i]) for i in range(int(f['number'])))\n"
      "print(c['version']['system'], c['version']['update'], rows.get('basic'), rows.get('newpkg'))\n",
      {folder_ + "update/version.cache"});
  EXPECT_EQ(versions.out, "270 9 2.4 1.0\n") << "the program version is left to the updater";

  // The request log: the log-on, the updater and its signature, the package list, the package
  // and its signature (128-byte names).
  const std::string commands = terminal_xvfb::logged_commands(requests);
  EXPECT_EQ(commands.rfind("0x10001 ", 0), 0u) << commands;
  EXPECT_EQ(commands.substr(commands.find('\n') + 1),
            "0x10002 128\n0x10002 128\n0x10005 4\n0x10002 128\n0x10002 128\n")
      << commands;
  run({"/bin/cp", requests, shots_ + "requests_upgrade_xvfb.txt"});  // kept beside the screenshots
}

}  // namespace upgrade_xvfb
