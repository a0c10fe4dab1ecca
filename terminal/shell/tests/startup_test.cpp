// Start-up from a temporary home: the folders, the globals, the defaults and titles of the
// editions; the shipped files as the build stages them, read by Python's configparser; the
// version files written back.
#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "terminal/shell/tests/shell_fixture.h"
#include "terminal/shell/version_files.h"

namespace {

using namespace shell_test;
using vexo::testing::read_file;
using vexo::testing::run_python;
using vexo::testing::write_file;

// Each test lays out its own home, empty, with a written configuration or with copies of the
// staged files, then calls InitTerminalHome and checks the process-wide globals it fills. That is
// why the fixture offers only a temporary folder and does no start-up of its own. Nothing resets
// the globals between tests, so each check relies on start-up setting them again. The last test
// also changes the version files and has Python's configparser, a reader independent of the
// terminal's own, confirm the result.
class Startup : public ::testing::Test {
 protected:
  std::string home() { return dir_.path() + "/"; }
  // A path that cannot be read by stat gives false, just as a plain file does.
  bool is_folder(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  vexo::testing::TempDir dir_;
};

TEST_F(Startup, AnEmptyHomeGetsItsFoldersGlobalsAndDefaults) {
  ASSERT_TRUE(InitTerminalHome(wide(home()), u"vexotrader"));
  for (const char* folder : {"cache", "data", "log", "update", "config", "cache/market", "cache/minute"}) {
    EXPECT_TRUE(is_folder(home() + folder)) << folder;
  }
  EXPECT_EQ(narrow(__main_home__), home());
  // The globals keep a backslash after "config", while the tests reach the same files on disk with
  // '/'.
  EXPECT_EQ(narrow(__iniSysConfig__), home() + "config\\vexotrader.conf");
  EXPECT_EQ(narrow(_linkConfigPath), home() + "config\\qorurl.conf");
  EXPECT_EQ(narrow(__openApiAccountConfig__), home() + "config\\openapi.license");
  EXPECT_EQ(__vexo_app_type__, APP_TYPE_TRADER);
  // Without a version.cache to read, the three versions start at 0.
  EXPECT_EQ(_localSystemVersion.load(), 0);
  EXPECT_EQ(_localUpdateVersion.load(), 0);
  EXPECT_EQ(_localCacheVersion.load(), 0);
  EXPECT_EQ(_userType, 0);
  EXPECT_EQ(narrow(_productTitle), "Solvik操盘 V1.0");
  EXPECT_EQ(narrow(_servicePhone), "");
  EXPECT_FALSE(is_folder(home() + "config/vexotrader.conf"));
  EXPECT_EQ(read_file(home() + "config/vexotrader.conf"), "") << "a missing configuration is not created";
}

// The rounds share one home and process, so 9 coming right after 6 shows that an unknown edition
// is set to 0 and does not keep the previous round's value.
TEST_F(Startup, TheEditionNamesTheTitleAndAnUnknownOneIsEditionZero) {
  const struct {
    const char* usertype;
    int32_t edition;
    const char* title;
  } cases[] = {{"0", 0, "Solvik操盘 V1.0"}, {"4", 4, "Mervane金融 V1.0"}, {"6", 6, "Dellomar trading V1.0"},
               {"9", 0, "Solvik操盘 V1.0"}, {"-1", 0, "Solvik操盘 V1.0"}};
  vexo::testing::run({"/bin/mkdir", "-p", home() + "config"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.usertype);
    write_file(home() + "config/vexotrader.conf",
               std::string("[remote]\nusertype=") + c.usertype + "\nservicephone=400-000-0000\n");
    // Opens the mode up first, so that the 0600 checked below can only come from start-up.
    // Otherwise the mode left by the previous round could satisfy the check.
    chmod((home() + "config/vexotrader.conf").c_str(), 0644);
    ASSERT_TRUE(InitTerminalHome(wide(home()), u"vexotrader"));
    EXPECT_EQ(_userType, c.edition);
    EXPECT_EQ(narrow(_productTitle), c.title);
    EXPECT_EQ(narrow(_servicePhone), "400-000-0000");
    struct stat st{};
    ASSERT_EQ(stat((home() + "config/vexotrader.conf").c_str(), &st), 0);
    // The mask removes the file type bits that st_mode also carries.
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the configuration holds the enciphered proxy password";
  }
}

TEST_F(Startup, TheShippedFilesAreStagedAsTheProductHasThem) {
  const std::string bin = vexo::testing::bin_dir() + "/";
  // The script prints one line per check. Comparing the days with sorted(set(days)) proves
  // ascending order and no duplicates in one step, datetime.date raises on an impossible date, and
  // weekday() < 5 admits Monday to Friday only. configparser ignores the case of option names, so
  // the spelling of openapiAccount does not matter.
  const vexo::testing::RunResult shipped = run_python(
      "import configparser,base64,datetime,os,stat,sys\n"
      "b=sys.argv[1]\n"
      "v=configparser.ConfigParser(); v.read(b+'update/version.cache')\n"
      "print(v['version']['update'], v['version']['system'], v['version']['cache'], v['file']['number'])\n"
      "names=[v['file']['name%d'%i] for i in range(int(v['file']['number']))]\n"
      "print(names==sorted(names), set(v['file']['version%d'%i] for i in range(6)))\n"
      "c=configparser.ConfigParser(); c.read(b+'config/vexotrader.conf')\n"
      "print(c['remote']['url'], c['remote']['port'], c['remote']['usertype'], c['proxy']['proxytype'])\n"
      "print(oct(stat.S_IMODE(os.stat(b+'config/vexotrader.conf').st_mode)))\n"
      "o=configparser.ConfigParser(); o.read(b+'config/openapi.license')\n"
      "print(base64.b64decode(o['openapi']['openapiAccount']).decode())\n"
      "d=[l for l in open(b+'config/trading.day').read().split('\\n') if l]\n"
      "days=[datetime.date(int(x[:4]),int(x[4:6]),int(x[6:])) for x in d]\n"
      "print(len(d), days==sorted(set(days)), all(x.weekday()<5 for x in days))\n",
      {bin});
  // The first line holds the update, system and cache versions and then the file count. The set
  // with the single member 2.4 means that all six files carry the same version.
  EXPECT_EQ(shipped.out,
            "8 270 8 6\nTrue {'2.4'}\n127.0.0.1 8633 4 0\n0o600\ndemo_openapi\n490 True True\n");

  // Start-up reads the shipped versions; the version files write back what configparser reads.
  for (const char* name : {"update/version.cache", "config/vexotrader.conf"}) {
    vexo::testing::run({"/bin/mkdir", "-p", home() + "update", home() + "config"});
    write_file(home() + name, read_file(bin + name));
  }
  ASSERT_TRUE(InitTerminalHome(wide(home()), u"vexotrader"));
  // The system version is 270, while update and cache are both 8, so a mix-up of those two would
  // not show here. The write of 9 to the cache version below tells them apart.
  EXPECT_EQ(_localSystemVersion.load(), 270);
  EXPECT_EQ(_localUpdateVersion.load(), 8);
  EXPECT_EQ(_localCacheVersion.load(), 8);
  EXPECT_EQ(_userType, 4);
  EXPECT_EQ(narrow(_productTitle), "Mervane金融 V1.0");
  VersionFileList list = ReadVersionFileList();
  EXPECT_EQ(list.size(), 6u);
  // One existing entry changes and one is new, so the count goes from 6 to 7.
  list[u"comm"] = u"2.5";
  list[u"aaa"] = u"1.0";
  ASSERT_TRUE(WriteVersionFileList(list));
  // Written after the list on purpose: each write has to leave the other's section intact, so the
  // list must survive this one.
  ASSERT_TRUE(WriteVersionNumber(kVersionCache, 9));
  const vexo::testing::RunResult written = run_python(
      "import configparser,sys\nv=configparser.ConfigParser(); v.read(sys.argv[1])\nf=v['file']\n"
      "print(v['version']['system'], v['version']['cache'], f['number'])\n"
      "print(' '.join(f['name%d'%i]+'='+f['version%d'%i] for i in range(int(f['number']))))\n",
      {home() + "update/version.cache"});
  // System stays 270, cache is now 9, and the entries are numbered afresh in name order, which
  // makes the new aaa name0 and moves the others up by one.
  EXPECT_EQ(written.out, "270 9 7\naaa=1.0 basic=2.4 comm=2.5 conf=2.4 config=2.4 other=2.4 skin=2.4\n");
  // Neither a folder nor any content may remain under the .new name once the writes are done.
  EXPECT_FALSE(is_folder(home() + "update/version.cache.new"));
  EXPECT_EQ(read_file(home() + "update/version.cache.new"), "");
}

}  // namespace
