// Hostile archives (written by Python): every item either lands below the target folder, cleaned,
// or is refused; nothing beside the target changes, no temporary file stays, and archives that
// declare too much or are damaged write nothing.
#include <unistd.h>

#include <filesystem>

#include "deploy/archive/internal/zip_state.h"
#include "deploy/archive/tests/archive_test_util.h"

namespace {

using namespace vexo::deploy;
using archive_test::tree;

// Unpacks zips made by a Python script into a target folder and checks both what arrives there and
// that its surroundings stay as they were. The archives are generated once for the suite and
// shared through the static dir_, while each test gets its own root_ with a sentinel file on
// either side of the target's parent level. The usual path is to snapshot outside(), extract, then
// compare item results, the target tree and a second snapshot, and finally look for leftover
// temporary files.
class HostileArchives : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vexo::testing::TempDir;
    archive_test::run_script("make_hostile.py", dir_->path());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }

  // root/outside/sentinel.txt beside the target folder root/target.
  void SetUp() override {
    std::filesystem::create_directories(root_.file("outside"));
    std::filesystem::create_directories(target());
    vexo::testing::write_file(root_.file("outside/sentinel.txt"), "sentinel");
    vexo::testing::write_file(root_.file("sentinel.txt"), "beside the target");
  }

  std::string target() const { return root_.file("target"); }
  static std::string archive(const std::string& name) { return dir_->file(name); }

  // Everything of the root but the target folder.
  std::map<std::string, std::string> outside() const {
    std::map<std::string, std::string> all = tree(root_.path());
    std::map<std::string, std::string> out;
    for (const auto& [k, v] : all) {
      // The slash in the prefix matters: a sibling such as "target2" still counts as outside,
      // while "target" itself and "target/x" are left out.
      if (k != "target" && k.rfind("target/", 0) != 0) out[k] = v;
    }
    return out;
  }

  void expect_no_temp_files() const {
    // Searches the whole root, target included, for the name prefix that create_temp() gives its
    // files.
    for (const auto& [k, v] : tree(root_.path())) EXPECT_EQ(k.find(".vexo-extract-"), std::string::npos) << k;
  }

  static vexo::testing::TempDir* dir_;
  vexo::testing::TempDir root_;
};
vexo::testing::TempDir* HostileArchives::dir_ = nullptr;

// An empty results list doubles as the mark of an archive refused at open, and only then is
// open_result compared.
struct HostileCase {
  const char* archive;
  std::vector<ZipResult> results;                  // per item; empty: the archive is refused at open
  ZipResult open_result;                           // ZipLastResult() after the open
  std::map<std::string, std::string> written;      // target tree afterwards: path -> bytes ("" for folders)
};

TEST_F(HostileArchives, ItemsAreCleanedOrRefusedAndNothingOutsideChanges) {
  const HostileCase cases[] = {
      {"traversal.zip", {ZipOk, ZipOk, ZipOk, ZipOk}, ZipOk, {{"x", "three"}, {"etc", ""}, {"etc/x", "four"}}},
      {"longname.zip", {ZipUnsafeEntry, ZipUnsafeEntry, ZipOk}, ZipOk, {{"ok.txt", "ok"}}},
      {"bad_names.zip", {ZipUnsafeEntry, ZipUnsafeEntry, ZipUnsafeEntry, ZipOk}, ZipOk, {{"ok.txt", "ok"}}},
      {"links_devices_fifos.zip",
       {ZipUnsafeEntry, ZipOk, ZipUnsafeEntry, ZipUnsafeEntry, ZipUnsafeEntry, ZipOk},
       ZipOk,
       {{"link", ""}, {"link/evil.txt", "through"}, {"ok.txt", "ok"}}},
      {"badcrc.zip", {ZipBadCrc, ZipOk}, ZipOk, {{"good.txt", "good"}}},
      {"shortdata.zip", {ZipInflateError}, ZipOk, {}},
      {"shortdecl.zip", {ZipBadCrc}, ZipOk, {}},
      {"bomb.zip", {}, ZipTooLarge, {}},
      {"forged10g.zip", {}, ZipTooLarge, {}},
      {"truncated.zip", {}, ZipNoFile, {}},
  };
  for (const HostileCase& c : cases) {
    SCOPED_TRACE(c.archive);
    // Starts each case from an empty target, since files left by the previous archive would show
    // up in the comparison with written.
    std::filesystem::remove_all(target());
    std::filesystem::create_directories(target());
    const auto before = outside();
    const std::vector<ZipResult> results = archive_test::extract_all(archive(c.archive), target());
    if (c.results.empty()) {
      EXPECT_EQ(ZipLastResult(), c.open_result);
    }
    EXPECT_EQ(results, c.results);
    std::map<std::string, std::string> written;
    for (const auto& [k, v] : tree(target())) {
      // Cuts at the first colon only, so contents that hold a colon themselves stay whole; a value
      // without one gives the empty string that the table uses for folders.
      const size_t colon = v.find(':');
      written[k] = colon == std::string::npos ? "" : v.substr(colon + 1);
    }
    EXPECT_EQ(written, c.written);
    EXPECT_EQ(outside(), before);
    expect_no_temp_files();
  }
}

TEST_F(HostileArchives, LinksPlacedInTheTargetAreNeitherFollowedNorWrittenThrough) {
  // Both links lead to things that exist, so a write that followed either of them would succeed
  // and show up as a difference in outside().
  std::filesystem::create_directory_symlink(root_.file("outside"), root_.file("target/sub"));
  std::filesystem::create_symlink(root_.file("outside/sentinel.txt"), root_.file("target/f.txt"));
  const auto before = outside();
  const std::vector<ZipResult> results = archive_test::extract_all(archive("placed.zip"), target());
  // sub/x.txt would go through the folder link: refused. f.txt replaces the link itself.
  EXPECT_EQ(results, (std::vector<ZipResult>{ZipNoFile, ZipOk}));
  EXPECT_EQ(outside(), before);
  EXPECT_TRUE(std::filesystem::is_symlink(root_.file("target/sub")));
  EXPECT_FALSE(std::filesystem::is_symlink(root_.file("target/f.txt")));
  EXPECT_EQ(vexo::testing::read_file(root_.file("target/f.txt")), "replaces the link");
  expect_no_temp_files();
}

TEST_F(HostileArchives, AbsoluteAndClimbingTargetsOfTheCallerAreCheckedToo) {
  ZipHandle* zip = ZipOpenArchive(archive_test::wide(archive("traversal.zip")).c_str());
  ASSERT_NE(zip, nullptr);
  ZipSetBaseDir(zip, archive_test::wide(target()).c_str());
  EXPECT_EQ(ZipExtractItem(zip, u"../escape.txt", 0), ZipUnsafeEntry);
  EXPECT_EQ(ZipExtractItem(zip, u"a/../../escape.txt", 0), ZipUnsafeEntry);
  EXPECT_EQ(ZipExtractItem(zip, u"", 0), ZipUnsafeEntry);
  const std::u16string absolute = archive_test::wide(root_.file("chosen/abs.txt"));
  // An absolute target bypasses the base folder and the relative-name check, and its missing
  // parent folder is created. Index 3 is the item whose bytes are "four", as in the traversal.zip
  // row above.
  EXPECT_EQ(ZipExtractItem(zip, absolute.c_str(), 3), ZipOk);
  EXPECT_EQ(vexo::testing::read_file(root_.file("chosen/abs.txt")), "four");
  // A base that would be cut refuses every relative write.
  const std::u16string long_base = archive_test::wide(target() + "/" + std::string(260, 'b'));
  ZipSetBaseDir(zip, long_base.c_str());
  // "x" is an acceptable name on its own, so the refusal here can only come from the unusable
  // base.
  EXPECT_EQ(ZipExtractItem(zip, u"x", 0), ZipUnsafeEntry);
  ZipCloseArchive(zip);
  // Both climbing targets above would resolve to this path, one level over the target folder.
  EXPECT_FALSE(std::filesystem::exists(root_.file("escape.txt")));
}

}  // namespace
