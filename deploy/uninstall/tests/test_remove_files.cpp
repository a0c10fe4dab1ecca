// What the uninstaller removes from the disk, on folders made by the test: links are removed,
// never followed; folders that are not an installation's are refused; keeping the user data
// removes only what the record names.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "deploy/install/install_names.h"
#include "deploy/uninstall/remove_files.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

namespace fs = std::filesystem;
using vexo::testing::read_file;
using vexo::testing::write_file;
using namespace vexo::uninstall;

std::u16string wide(const std::string& s) { return *vexo::utf8_to_u16(s); }

// Each test gets a fresh temporary home holding a small installation in inst and, beside it, an
// outside folder. The tests read the files in outside back at the end, so a removal that leaves
// inst shows up as a missing sentinel.
class RemoveFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    vexo::testing::use_home(home_);
    fs::create_directories(home_.file("outside/skin"));
    write_file(home_.file("outside/sentinel"), "keep");
    write_file(home_.file("outside/skin/config.xml"), "keep");
    fs::create_directories(Install("eskin"));
    fs::create_directories(Install("config"));
    write_file(Install("vexoTrader"), "program");
    write_file(Install("eskin/config.xml"), "skin");
    write_file(Install("config/vexotrader.conf"), "settings");
    // The record names everything made in inst above, folders with a trailing slash and before
    // their contents. Whatever a test adds later therefore counts as the user's, unless the test
    // writes a new record.
    Record("vexoTrader\nconfig/\nconfig/vexotrader.conf\neskin/\neskin/config.xml\n");
  }

  std::string Install(const std::string& name = "") const {
    return home_.file("inst") + (name.empty() ? "" : "/" + name);
  }
  void Record(const std::string& names) { write_file(Install(vexo::u16_to_utf8(vexo::deploy::kInstalledFilesList).value()), names); }
  // symlink_status looks at the link itself. A plain exists would follow it and report a dangling
  // link as gone although it is still on the disk.
  bool Gone(const std::string& path) { return !fs::exists(fs::symlink_status(path)); }

  vexo::testing::TempDir home_;
};

TEST_F(RemoveFiles, LinksInTheFolderAreRemovedWithoutTouchingWhatTheyName) {
  fs::create_symlink(home_.file("outside/sentinel"), Install("sentinel_link"));
  // This link names a folder and lies one level down, so a recursive delete that followed links
  // would empty outside from here.
  fs::create_symlink(home_.file("outside"), Install("eskin/outside_link"));
  EXPECT_TRUE(RemoveInstallFolder(wide(Install())));
  EXPECT_TRUE(Gone(Install()));
  EXPECT_EQ(read_file(home_.file("outside/sentinel")), "keep");
  EXPECT_EQ(read_file(home_.file("outside/skin/config.xml")), "keep");
  EXPECT_TRUE(RemoveInstallFolder(u"")) << "an empty record: nothing to do";
}

TEST_F(RemoveFiles, FoldersThatAreNoInstallationAreRefused) {
  fs::create_directories(home_.file("plain"));
  write_file(home_.file("plain/file"), "keep");
  fs::create_symlink(Install(), home_.file("inst_link"));
  // The home folder and .local/share get a record of their own, so their refusal below has to come
  // from what they are and not from a missing record.
  write_file(home_.file(vexo::u16_to_utf8(vexo::deploy::kInstalledFilesList).value()), "x\n");
  fs::create_directories(home_.file(".local/share"));
  write_file(home_.file(".local/share/" + vexo::u16_to_utf8(vexo::deploy::kInstalledFilesList).value()), "x\n");
  // Several entries lead to the real installation and are refused for how they are written: "inst"
  // is relative, "inst/." and "outside/../inst" contain dot components, and inst_link is a
  // symbolic link.
  const std::string refused[] = {
      "/",
      home_.path(),
      home_.path() + "//",
      home_.file(".local/share"),
      home_.file(".local"),
      "inst",
      home_.file("inst/."),
      home_.file("outside/../inst"),
      home_.file("plain"),
      home_.file("inst_link"),
      home_.file("missing"),
  };
  // The check and both removers are called for each path, because a remover has to refuse by
  // itself even when its caller did not ask first.
  for (const std::string& path : refused) {
    EXPECT_FALSE(IsRemovableInstallFolder(wide(path))) << path;
    EXPECT_FALSE(RemoveInstallFolder(wide(path))) << path;
    EXPECT_FALSE(RemoveInstalledFiles(wide(path))) << path;
  }
  EXPECT_EQ(read_file(home_.file("plain/file")), "keep");
  EXPECT_EQ(read_file(Install("vexoTrader")), "program");
  EXPECT_EQ(read_file(home_.file("outside/sentinel")), "keep");
  // A single trailing slash on a good folder is accepted, so a slash at the end is not in itself a
  // reason to refuse.
  EXPECT_TRUE(IsRemovableInstallFolder(wide(Install() + "/")));
}

TEST_F(RemoveFiles, KeepingTheUserDataRemovesOnlyTheRecordedFilesOutsideConfig) {
  fs::create_directories(Install("data"));
  write_file(Install("data/600000.day"), "bars");
  fs::create_directories(Install("eskin/extra"));
  write_file(Install("eskin/extra/user.png"), "user's");
  // A recorded folder that became a link, and names that point outside.
  fs::create_directories(Install("lib"));
  // From inst, "../outside/sentinel" and "lib/../../outside/sentinel" both resolve to the existing
  // sentinel, so joining them to the folder unchecked would delete it. The folder lib really
  // exists, which makes the second path resolvable.
  Record("vexoTrader\nconfig/\nconfig/vexotrader.conf\neskin/\neskin/config.xml\nskin/\nskin/config.xml\n"
         "../outside/sentinel\n/etc/hostname\nlib/../../outside/sentinel\nlib/\n");
  fs::create_symlink(home_.file("outside"), Install("skin"));
  EXPECT_TRUE(RemoveInstalledFiles(wide(Install())));
  EXPECT_TRUE(Gone(Install("vexoTrader")));
  EXPECT_TRUE(Gone(Install("eskin/config.xml")));
  EXPECT_TRUE(Gone(Install("lib"))) << "a recorded folder left empty goes";
  EXPECT_EQ(read_file(Install("eskin/extra/user.png")), "user's") << "a folder still holding something stays";
  // This file is named in the record and still stays: names below config are exempt because the
  // user may have changed the settings.
  EXPECT_EQ(read_file(Install("config/vexotrader.conf")), "settings");
  EXPECT_EQ(read_file(Install("data/600000.day")), "bars");
  EXPECT_EQ(read_file(home_.file("outside/skin/config.xml")), "keep");
  EXPECT_EQ(read_file(home_.file("outside/sentinel")), "keep");
  EXPECT_TRUE(IsRemovableInstallFolder(wide(Install()))) << "the record stays for a later installation";
}

// The folder gets a file, a filled subfolder and a link besides the uninstaller, so each kind of
// entry has to go while the folder itself stays.
TEST_F(RemoveFiles, TheWorkFolderKeepsOnlyTheUninstaller) {
  const std::string work = home_.file("work");
  fs::create_directories(work + "/sub");
  write_file(work + "/uninstall", "me");
  write_file(work + "/vexotrader_install.zip", "zip");
  write_file(work + "/sub/x", "x");
  fs::create_symlink(home_.file("outside"), work + "/link");
  EXPECT_TRUE(ClearFolderExcept(wide(work), u"uninstall"));
  std::vector<std::string> left;
  for (const fs::directory_entry& entry : fs::directory_iterator(work)) left.push_back(entry.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"uninstall"});
  EXPECT_EQ(read_file(home_.file("outside/sentinel")), "keep");
}

}  // namespace
