// The upgrade of the login against the simulated server: the updater and the changed packages
// downloaded, each checked against the publisher's signature (keys made with openssl) before it
// is put in place, and every way a download can go wrong.
#include <sys/stat.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/shell/signature.h"
#include "terminal/shell/tests/shell_fixture.h"

namespace {

using namespace shell_test;
using vexo::testing::read_file;
using vexo::testing::run;
using vexo::testing::write_file;

// Both texts are compared whole with the recorded prompts, line break included.
constexpr char kUpgradeQuestion[] = "交易终端需要升级。\r\n为了不影响您的正常使用，请点击\"确定\"更新软件。";
constexpr char kUpgradeFailed[] = "登录失败：下载升级包失败!";

// A stub updater: writes the number of its arguments beside itself.
constexpr char kUpdaterStub[] = "#!/bin/sh\necho \"$#\" > \"$(dirname \"$0\")/updater_ran\"\n";

class Upgrade : public ShellHome {
 protected:
  // The key pair has to exist before the first publish(), which signs with its private half. The
  // program under test is given only the public half.
  void SetUp() override {
    ShellHome::SetUp();
    packages_ = dir_.path() + "/packages";
    run({"/bin/mkdir", "-p", packages_});
    ASSERT_EQ(run({"/usr/bin/openssl", "genpkey", "-algorithm", "ed25519", "-out", dir_.file("publisher.key")}).exit_code, 0);
    ASSERT_EQ(run({"/usr/bin/openssl", "pkey", "-in", dir_.file("publisher.key"), "-pubout", "-out",
                   dir_.file("publisher.pem")}).exit_code, 0);
    vexo::set_publisher_key_file(wide(dir_.file("publisher.pem")));
    publish("vexoAutoUpdate", kUpdaterStub);
    publish("basic.zip", std::string(5000, 'b'));
    publish("comm.zip", package_bytes('c'));
    publish("new.zip", package_bytes('n'));
    // The fields are package, title, version and file. Basic has the installed version 2.4 and is
    // skipped, comm is newer than the installed 2.4, the line with three fields is ignored, and
    // newpkg is fetched as a new entry.
    write_file(packages_ + "/packages.list",
               "basic,基础包,2.4,basic.zip\ncomm,通讯包,2.5,comm.zip\nthree,fields,only\nnewpkg,新增包,1.0,new.zip\n");
    // Kept so that the cancelled and the failed upgrades can be compared with it byte for byte.
    version_cache_ = file("update/version.cache");
  }
  void TearDown() override {
    // The key file is a setting of the whole process, so it must not stay pointed at this test's
    // folder.
    vexo::set_publisher_key_file(u"");
    ShellHome::TearDown();
  }

  // Bytes spread over several download chunks.
  static std::string package_bytes(char seed) {
    std::string bytes(10000, '\0');
    // The pattern repeats every 251 bytes. A chunk of 4096 bytes is 16 * 251 + 80, so a chunk
    // written at the wrong place changes the contents. The 10000 bytes take three chunks: 4096,
    // 4096 and 1808.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(seed + i * 7 % 251);
    return bytes;
  }
  // A package file and its signature in the server's folder.
  void publish(const std::string& name, const std::string& bytes) {
    write_file(packages_ + "/" + name, bytes);
    // With -rawin openssl is given the file itself and not a digest made beforehand. The signature
    // lies beside the file under its name plus ".sig".
    ASSERT_EQ(run({"/usr/bin/openssl", "pkeyutl", "-sign", "-rawin", "-inkey", dir_.file("publisher.key"), "-in",
                   packages_ + "/" + name, "-out", packages_ + "/" + name + ".sig"}).exit_code, 0);
  }
  // The server offers program version 271 while the installed version.cache says 270. Updater
  // version "9" makes the updater itself part of the download; "8" is the installed one.
  void start_server(const std::string& updater_version) {
    server_.emplace(dir_.path(), std::vector<std::string>{"--server-version", "271", "--updater-version", updater_version,
                                                          "--packages", packages_, "--chunk-size", "4096"});
    ASSERT_NE(server_->port(), 0);
    point_at(server_->port());
  }
  // Waits (up to 10 s) for the stub updater to have run; its argument count, or "" when it did not.
  std::string updater_run() {
    for (int i = 0; i < 200 && !exists("updater_ran"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return file("updater_ran");
  }
  // Files named *.new or *.new.sig anywhere in the home.
  std::string staged_leftovers() {
    // The pattern needs a dot before "new", so the finished package update/new.zip does not count
    // as a leftover.
    return run({"/usr/bin/find", home_, "-name", "*.new*"}).out;
  }

  std::string packages_;
  std::string version_cache_;
  std::optional<SimServer> server_;
};

TEST_F(Upgrade, OkDownloadsVerifiesAndStartsTheUpdaterWithoutArguments) {
  start_server("9");
  std::shared_ptr<CDlgLogin> dialog = login();
  EXPECT_TRUE(dialog->UpgradeStarted());
  // A started upgrade ends the login without logging on.
  EXPECT_EQ(dialog->LoginSucceeded(), 0);
  EXPECT_EQ(dialog->Percent(), 100);
  EXPECT_EQ(prompts_.texts(), std::vector<std::string>{kUpgradeQuestion});
  EXPECT_EQ(prompts_.captions(), std::vector<std::string>{"系统提示"});
  EXPECT_EQ(updater_run(), "0\n");
  // The version being upgraded to is left in update/tmp, while version.cache still says 270 for
  // the system, as the last check shows.
  EXPECT_EQ(file("update/tmp"), "271");
  EXPECT_EQ(file("vexoAutoUpdate"), kUpdaterStub);
  struct stat st{};
  ASSERT_EQ(stat((home_ + "vexoAutoUpdate").c_str(), &st), 0);
  // The mask drops the file type bits. A downloaded updater must be made executable, or it could
  // not be started.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(file("update/comm.zip"), package_bytes('c'));
  EXPECT_EQ(file("update/new.zip"), package_bytes('n'));
  // The check is given only the path, so it passes only if the signature was kept where the
  // verifier looks for it.
  EXPECT_TRUE(vexo::verify_file_signature(wide(home_ + "update/new.zip")));
  EXPECT_FALSE(exists("update/basic.zip")) << "an installed version is not downloaded";
  EXPECT_FALSE(exists("update/only"));
  EXPECT_EQ(staged_leftovers(), "");
  // An independent reader of the format: Python's configparser has to accept the file the program
  // rewrote.
  const vexo::testing::RunResult versions = vexo::testing::run_python(
      "import configparser,sys\nc=configparser.ConfigParser()\nc.read(sys.argv[1])\n"
      "v=c['version']; f=c['file']\n"
      "print(v['system'], v['update'], v['cache'], f['number'])\n"
      "print(' '.join(f['name%d' % i] + '=' + f['version%d' % i] for i in range(int(f['number']))))\n",
      {home_ + "update/version.cache"});
  // The updater's version became 9, comm went to 2.5 and newpkg was added, which makes seven
  // entries. The system version is unchanged.
  EXPECT_EQ(versions.out, "270 9 8 7\nbasic=2.4 comm=2.5 conf=2.4 config=2.4 newpkg=1.0 other=2.4 skin=2.4\n");
}

TEST_F(Upgrade, CancelLogsOnWithTheInstalledProgram) {
  // Both a newer updater and newer packages are on offer, so the missing files below show that the
  // answer to the prompt stopped the download.
  start_server("9");
  prompts_.answer_questions_with(IDCANCEL);
  std::shared_ptr<CDlgLogin> dialog = login();
  EXPECT_EQ(dialog->LoginSucceeded(), 1);
  EXPECT_FALSE(dialog->UpgradeStarted());
  EXPECT_FALSE(exists("vexoAutoUpdate"));
  EXPECT_FALSE(exists("update/comm.zip"));
  EXPECT_FALSE(exists("update/tmp"));
  EXPECT_EQ(file("update/version.cache"), version_cache_);
}

TEST_F(Upgrade, NothingChangedDownloadsNothingAndStillStartsTheUpdater) {
  // Every listed version equals the installed one, so only the program version 271 is left as the
  // reason to upgrade.
  write_file(packages_ + "/packages.list", "basic,基础包,2.4,basic.zip\ncomm,通讯包,2.4,comm.zip\n");
  // With updater version 8 nothing is downloaded in its place, so an installed updater has to be
  // there to start. Its bytes are those published in SetUp, which is why the published signature
  // fits them.
  write_file(home_ + "vexoAutoUpdate", kUpdaterStub);
  write_file(home_ + "vexoAutoUpdate.sig", read_file(packages_ + "/vexoAutoUpdate.sig"));
  run({"/bin/chmod", "755", home_ + "vexoAutoUpdate"});
  start_server("8");
  std::shared_ptr<CDlgLogin> dialog = login();
  EXPECT_TRUE(dialog->UpgradeStarted());
  EXPECT_EQ(updater_run(), "0\n");
  EXPECT_FALSE(exists("update/basic.zip"));
  EXPECT_FALSE(exists("update/comm.zip"));
}

// Every broken download: the upgrade fails with its prompt, nothing starts, version.cache stays
// byte for byte, and no unverified file is left behind.
TEST_F(Upgrade, EveryBrokenDownloadFailsWithoutTouchingTheInstallation) {
  start_server("9");
  const struct {
    const char* updater_version;  // "9": the updater is downloaded; "8": only the packages
    const char* lie;
  } cases[] = {
      {"9", "lie 0x10002 sig"},     {"9", "lie 0x10002 cut"},   {"9", "lie 0x10002 offset"},
      {"9", "lie 0x10002 length"},  {"9", "lie 0x10002 negative"}, {"9", "lie 0x10002 total"},
      {"9", "lie 0x10002 status"},  {"8", "lie 0x10002 sig"},   {"8", "lie 0x10002 cut"},
      {"8", "lie 0x10002 offset"},  {"8", "lie 0x10002 total"}, {"8", "lie 0x10005 dotdot"},
      {"8", "lie 0x10005 count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.updater_version) + " " + c.lie);
    ASSERT_EQ(server_->control(std::string("version updater ") + c.updater_version), "ok version 0");
    // Basic is already installed in this version, so this list by itself causes no download, and
    // the failure has to come from the lie.
    if (std::string(c.lie).find("dotdot") != std::string::npos) {
      write_file(packages_ + "/packages.list", "basic,基础包,2.4,basic.zip\n");
    } else {
      write_file(packages_ + "/packages.list", "basic,基础包,2.4,basic.zip\ncomm,通讯包,2.5,comm.zip\n");
    }
    ASSERT_EQ(server_->control(c.lie), "ok lie 0");
    // Cleared for each case, because the prompts must be exactly the question and then the
    // failure.
    prompts_.clear();
    std::shared_ptr<CDlgLogin> dialog = login();
    EXPECT_FALSE(dialog->UpgradeStarted());
    EXPECT_EQ(dialog->LoginSucceeded(), 0);
    EXPECT_EQ(prompts_.texts(), (std::vector<std::string>{kUpgradeQuestion, kUpgradeFailed}));
    EXPECT_EQ(dialog->StatusText(), "\xc9\xfd\xbc\xb6\xca\xa7\xb0\xdc\xa3\xa1");  // 升级失败！ in GBK
    EXPECT_FALSE(exists("update/tmp"));
    EXPECT_FALSE(exists("vexoAutoUpdate"));
    EXPECT_FALSE(exists("update/comm.zip"));
    EXPECT_FALSE(exists("updater_ran"));
    EXPECT_EQ(staged_leftovers(), "");
    EXPECT_EQ(file("update/version.cache"), version_cache_);
    // Each case starts from a fresh installation, while the server and its packages stay. TearDown
    // also clears the publisher key, so it is set again after init().
    TearDown();
    init();
    vexo::set_publisher_key_file(wide(dir_.file("publisher.pem")));
  }
}

}  // namespace
