// The installer's choices: the custom folder text, the folder chain, which folders may take the
// installation, the record of an earlier installation, and the running-program check.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "deploy/install/install_choices.h"
#include "deploy/install/install_names.h"
#include "deploy/install/reg_key.h"
#include "platform/kernel/process.h"
#include "platform/text/text.h"
#include "testing/support.h"
#include "testing/wait_until.h"

namespace {

using namespace vexo::deploy;

// The tests call the choice functions directly, without a window or an install thread: a text, a
// folder or a record goes in, and the returned path or flag is checked. Those that touch the disk
// work in a temporary directory, and the record test also points the registry there through an
// environment variable. The last test needs a live process, because that check looks at running
// programs and not at files.
std::u16string wide(const std::string& s) { return *vexo::utf8_to_u16(s); }

TEST(InstallChoices, CustomFolderTextsBecomeInstallFolders) {
  // nullopt means the text is refused, as the relative path is even though it ends in the
  // product's name. A path that already holds vexotrader is kept, less its trailing slashes;
  // otherwise the name is appended. The match is case-sensitive, so /x/VexoTrader becomes
  // /x/VexoTrader/vexotrader.
  const std::pair<std::u16string, std::optional<std::u16string>> cases[] = {
      {u"/x/Apps/", u"/x/Apps/vexotrader"},
      {u"/x/Apps", u"/x/Apps/vexotrader"},
      {u"/x/vexotrader/x", u"/x/vexotrader/x"},
      {u"/x/vexotrader//", u"/x/vexotrader"},
      {u"/x/VexoTrader", u"/x/VexoTrader/vexotrader"},
      {u"Apps/vexotrader", std::nullopt},
      {u"D:\\Apps\\", std::nullopt},
      {u"", std::nullopt},
  };
  for (const auto& [text, folder] : cases) EXPECT_EQ(CustomInstallFolder(text), folder) << *vexo::u16_to_utf8(text);
}

TEST(InstallChoices, FolderChainsAreAbsoluteAndForeignNonEmptyFoldersRefused) {
  vexo::testing::TempDir dir;
  EXPECT_TRUE(CreateFolderChain(wide(dir.file("a/b/c"))));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("a/b/c")));
  EXPECT_FALSE(CreateFolderChain(u"relative/folder"));
  // A plain file as the parent makes the chain fail, since no folder can be created below it.
  vexo::testing::write_file(dir.file("file"), "x");
  EXPECT_FALSE(CreateFolderChain(wide(dir.file("file/below"))));

  std::filesystem::create_directories(dir.file("foreign"));
  vexo::testing::write_file(dir.file("foreign/photo.jpg"), "x");
  std::filesystem::create_directories(dir.file("earlier"));
  // The list of installed files is what marks this folder as an earlier installation; "recorded"
  // has no such list and is accepted only because the record names its path.
  vexo::testing::write_file(dir.file("earlier/installed_files.txt"), "vexoTrader\n");
  vexo::testing::write_file(dir.file("earlier/vexoTrader"), "x");
  std::filesystem::create_directories(dir.file("recorded"));
  vexo::testing::write_file(dir.file("recorded/vexoTrader"), "x");
  const InstallRecord record{true, wide(dir.file("recorded"))};
  // "a/b/c" exists but is empty, so it may be used, and "missing/folder" may be used although
  // neither level exists yet.
  const std::pair<std::string, bool> cases[] = {
      {"missing/folder", true}, {"a/b/c", true}, {"foreign", false},
      {"earlier", true},        {"recorded", true}, {"file", false},
  };
  for (const auto& [name, usable] : cases) {
    EXPECT_EQ(IsUsableInstallFolder(wide(dir.file(name)), record), usable) << name;
  }
}

TEST(InstallChoices, TheRecordOfAnInstallationIsWrittenAndReadWhole) {
  vexo::testing::TempDir dir;
  ::setenv("VEXO_REGISTRY_DIR", dir.file("registry").c_str(), 1);
  EXPECT_FALSE(ReadInstallRecord().first_run_done);
  ASSERT_TRUE(WriteInstallInfo(u"/home/user/HalvernFinance"));
  InstallRecord record = ReadInstallRecord();
  EXPECT_TRUE(record.first_run_done);
  EXPECT_EQ(record.install_path, u"/home/user/HalvernFinance");
  // A path longer than a path may be counts as absent, where a 200-byte read would cut it.
  CRegKey key;
  ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kProductKey), ERROR_SUCCESS);
  const std::u16string long_path = u"/" + std::u16string(300, u'p');
  ASSERT_EQ(key.SetStringValue(u"installPath", long_path.c_str()), ERROR_SUCCESS);
  key.Flush();
  // The overlong path empties only install_path: the record still says that a first run was done.
  record = ReadInstallRecord();
  EXPECT_TRUE(record.first_run_done);
  EXPECT_EQ(record.install_path, u"");
}

TEST(InstallChoices, ARunningTerminalIsFound) {
  vexo::testing::TempDir dir;
  // A stub terminal: a copy of sleep named vexoTrader.
  std::filesystem::copy_file("/bin/sleep", dir.file("vexoTrader"));
  std::filesystem::permissions(dir.file("vexoTrader"), std::filesystem::perms::owner_all);
  // The argument keeps the copy sleeping for a minute, so it is still running while the lookup is
  // polled.
  const pid_t pid = vexo::start_process(wide(dir.file("vexoTrader")), {u"60"});
  ASSERT_NE(pid, 0);
  EXPECT_TRUE(vexo::testing::wait_until([] { return RunningProductProgram() == u"vexoTrader"; }));
  vexo::terminate_process(pid);
}

}  // namespace
