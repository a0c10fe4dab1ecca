// The upgrade of the real vexoTrader on the shared Xvfb server: simserver offers a newer program
// (271 against the installed 270) and a newer updater (9 against 8) with a package folder signed
// by a publisher key made here, whose public half lies in the program folder as the shipped key
// would. xdotool logs on as "test" with the password typed from a file and confirms the upgrade
// question; the terminal downloads the updater and the changed package, each checked against its
// signature, starts the updater (a stub that records its arguments) and ends. simserver's request
// log holds the log-on, the four downloads (two files and their signatures) and the package list
// in the order the login sends them.
#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/shell/tests/shell_fixture.h"
#include "testing/peers.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace upgrade_xvfb {

using shell_test::kDemoPassword;
using shell_test::kDemoUser;
using vexo::testing::read_file;
using vexo::testing::run;
using vexo::testing::write_file;

// The stub updater: its argument count and arguments, one a line, in a file beside it.
constexpr char kStubUpdater[] = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"$(dirname \"$0\")/updater_ran\"\n";
// The OK button's centre in the question box "system_prompt_dlg" (300 x 160) of eskin.
constexpr int kPromptOkX = 60 + 40, kPromptOkY = 118 + 15;

std::string first_line_of(std::string text) {
  text = text.substr(0, text.find('\n'));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

bool xdo(const std::vector<std::string>& args) {
  std::vector<std::string> argv = {"/usr/bin/xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run(argv).exit_code == 0;
}

// The package bytes: more than one download chunk of 4096 bytes.
std::string package_bytes() {
  std::string bytes(10000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>('n' + i * 7 % 251);
  return bytes;
}

class UpgradeXvfb : public shell_test::ShellHome {
 protected:
  void SetUp() override {
    ShellHome::SetUp();
    const std::string display = vexo::testing::xvfb_display();
    ASSERT_FALSE(display.empty()) << "no Xvfb server: run through ctest -L xvfb";
    setenv("DISPLAY", display.c_str(), 1);
    folder_ = program_dir_.path() + "/";
    packages_ = dir_.path() + "/packages";
    const std::string bin = vexo::testing::bin_dir();
    for (const std::string& sub : {folder_ + "res", packages_}) ASSERT_EQ(run({"/bin/mkdir", "-p", sub}).exit_code, 0);
    ASSERT_EQ(run({"/bin/cp", bin + "/vexoTrader", folder_}).exit_code, 0);
    ASSERT_EQ(run({"/bin/cp", "-r", bin + "/res/vexoTrader", folder_ + "res/"}).exit_code, 0);
    ASSERT_EQ(run({"/bin/cp", "-r", bin + "/eskin", folder_}).exit_code, 0);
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

  // The first of the program's windows titled `title` exactly, "" when none is.
  std::string titled(const std::string& title) {
    const std::string ids = run({"/usr/bin/xdotool", "search", "--class", "vexoTrader"}).out;
    for (size_t at = 0; at < ids.size();) {
      const size_t end = std::min(ids.find('\n', at), ids.size());
      const std::string id = ids.substr(at, end - at);
      at = end + 1;
      if (!id.empty() && run({"/usr/bin/xdotool", "getwindowname", id}).out == title + "\n") return id;
    }
    return "";
  }
  std::string focused() { return first_line_of(run({"/usr/bin/xdotool", "getwindowfocus"}).out); }

  vexo::testing::TempDir program_dir_;
  std::string folder_, packages_;
  std::optional<vexo::testing::ChildProcess> program_;
};

TEST_F(UpgradeXvfb, TheConfirmedUpgradeFetchesCheckedFilesAndStartsTheUpdater) {
  const std::string requests = dir_.file("requests.txt");
  shell_test::SimServer server({"--server-version", "271", "--updater-version", "9", "--packages", packages_,
                                "--chunk-size", "4096", "--request-log", requests});
  ASSERT_NE(server.port(), 0);
  set_config("remote", "username", "");
  set_config("remote", "usertype", "");
  point_at(server.port());
  ASSERT_EQ(run({"/bin/cp", "-r", home_ + "config", home_ + "update", folder_}).exit_code, 0);

  setenv("VEXO_DISPLAY", "sdl", 1);
  ASSERT_TRUE(xdo({"mousemove", "0", "0"}));
  program_.emplace(std::vector<std::string>{folder_ + "vexoTrader"});
  std::string window;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    window = first_line_of(run({"/usr/bin/xdotool", "search", "--name", "^Solvik"}).out);
    return !window.empty();
  })) << "the login dialog shows";
  ASSERT_TRUE(vexo::testing::wait_until([&] { return focused() == window; })) << "the dialog has the keyboard";
  const std::string password_file = program_dir_.path() + "/password.txt";
  write_file(password_file, kDemoPassword);
  ASSERT_TRUE(xdo({"type", "--delay", "20", kDemoUser}));
  ASSERT_TRUE(xdo({"key", "Return"}));
  ASSERT_TRUE(xdo({"type", "--delay", "20", "--file", password_file}));
  ASSERT_TRUE(xdo({"key", "Return"}));

  // The version differs: the question "交易终端需要升级..." with OK and 取消; OK upgrades.
  std::string question;
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    question = titled("系统提示");
    return !question.empty();
  })) << "the upgrade question shows";
  const std::string shots = vexo::testing::binary_dir() + "/eskin_png/";
  run({"/bin/mkdir", "-p", shots});
  // Clicked once drawn (a box not drawn yet is black): its OK button is there then.
  const std::string question_shot = shots + "upgrade_question_xvfb.png";
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    if (run({"/usr/bin/import", "-window", question, question_shot}).exit_code != 0) return false;
    const vexo::testing::RunResult r =
        run({"/usr/bin/convert", question_shot, "-format", "%[fx:maxima.r+maxima.g+maxima.b]", "info:"});
    return r.exit_code == 0 && r.out != "0";
  })) << "the question draws itself (see " << question_shot << ")";
  ASSERT_TRUE(xdo({"mousemove", "--window", question, std::to_string(kPromptOkX), std::to_string(kPromptOkY), "click",
                   "1"}));

  // The updater runs without arguments, after the terminal wrote the new version for it.
  ASSERT_TRUE(vexo::testing::wait_until([&] { return !read_file(folder_ + "updater_ran").empty(); }))
      << "the updater was started";
  EXPECT_EQ(read_file(folder_ + "updater_ran"), "0\n");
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

  // The request log, "<connection> 0x<command> <body bytes>" a line: the log-on, the updater
  // and its signature, the package list, the package and its signature (128-byte names).
  std::string log = read_file(requests);
  std::string commands;
  for (size_t at = 0; at < log.size();) {
    const size_t end = std::min(log.find('\n', at), log.size());
    const std::string line = log.substr(at, end - at);
    at = end + 1;
    commands += line.substr(line.find(' ') + 1) + "\n";
  }
  EXPECT_EQ(commands.substr(0, commands.find('\n') + 1).rfind("0x10001 ", 0), 0u) << log;
  EXPECT_EQ(commands.substr(commands.find('\n') + 1),
            "0x10002 128\n0x10002 128\n0x10005 4\n0x10002 128\n0x10002 128\n")
      << log;
  run({"/bin/cp", requests, shots + "requests_upgrade_xvfb.txt"});  // kept beside the screenshots
}

}  // namespace upgrade_xvfb
