#include "base/mathbase/utilities.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <limits>
#include <string>
#include <vector>

#include "shared/market_records.h"
#include "testing/support.h"

namespace {

using vexo::testing::TempDir;
using vexo::testing::write_file;

const std::string kHangqingGbk = "\xd0\xd0\xc7\xe9.txt";  // 行情.txt in GBK

std::vector<std::string> sorted(std::vector<std::string> v) {
  std::sort(v.begin(), v.end());
  return v;
}

// root/a.txt b.TXT c.log 行情.txt, link.txt -> sub (a link to a folder),
// root/sub.txt/ (a folder whose name matches *.txt): d.txt e.log,
// root/sub/: f.txt
class DirFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = dir_.path();
    for (const char* name : {"a.txt", "b.TXT", "c.log", "行情.txt"}) write_file(root_ + "/" + name, "x");
    ASSERT_EQ(mkdir((root_ + "/sub.txt").c_str(), 0755), 0);
    write_file(root_ + "/sub.txt/d.txt", "x");
    write_file(root_ + "/sub.txt/e.log", "x");
    ASSERT_EQ(mkdir((root_ + "/sub").c_str(), 0755), 0);
    write_file(root_ + "/sub/f.txt", "x");
    ASSERT_EQ(symlink((root_ + "/sub").c_str(), (root_ + "/link.txt").c_str()), 0);
  }

  TempDir dir_;
  std::string root_;
};

TEST_F(DirFiles, OnlyMatchingFoldersAreEntered) {
  std::vector<std::string> names;
  ASSERT_EQ(get_dir_files(root_.c_str(), "*.txt", names), 1);
  // sub.txt is entered (d.txt), sub is not (f.txt), the link is listed, not followed.
  EXPECT_EQ(sorted(names), sorted({"a.txt", "b.TXT", "d.txt", "link.txt", kHangqingGbk}));
}

TEST_F(DirFiles, StarListsEverythingButDotEntries) {
  std::vector<std::string> names = {"kept"};
  ASSERT_EQ(get_dir_files(root_.c_str(), "*", names), 1);
  EXPECT_EQ(sorted(names),
            sorted({"kept", "a.txt", "b.TXT", "c.log", "d.txt", "e.log", "f.txt", "link.txt", kHangqingGbk}));
}

TEST_F(DirFiles, FolderInTheAnsiCodePage) {
  ASSERT_EQ(mkdir((root_ + "/数据").c_str(), 0755), 0);
  write_file(root_ + "/数据/g.log", "x");
  std::vector<std::string> names;
  std::string folder = root_ + "/\xca\xfd\xbe\xdd";  // 数据 in GBK
  ASSERT_EQ(get_dir_files(folder.c_str(), "*.LOG", names), 1);
  EXPECT_EQ(names, std::vector<std::string>{"g.log"});
}

TEST_F(DirFiles, FailedFirstSearch) {
  std::vector<std::string> names;
  EXPECT_EQ(get_dir_files((root_ + "/missing").c_str(), "*", names), 0);
  EXPECT_EQ(get_dir_files(root_.c_str(), "*.none", names), 0);
  // A sub-folder whose search finds nothing is no failure.
  ASSERT_EQ(mkdir((root_ + "/empty.dat").c_str(), 0755), 0);
  write_file(root_ + "/x.dat", "x");
  EXPECT_EQ(get_dir_files(root_.c_str(), "*.dat", names), 1);
  EXPECT_EQ(names, std::vector<std::string>{"x.dat"});
}

TEST(DoubleTests, NumberAndFinite) {
  struct Case {
    double v;
    int32_t number;
    int32_t finite;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<Case> cases = {
      {0, 1, 1},
      {-1.5, 1, 1},
      {DBL_MAX, 1, 1},
      {-DBL_MAX, 1, 1},
      {std::numeric_limits<double>::denorm_min(), 1, 1},
      {vexo::kInvalidValue, 1, 1},  // the invalid value is an ordinary double here
      {inf, 1, 0},
      {-inf, 1, 0},
      {std::numeric_limits<double>::quiet_NaN(), 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNumber(c.v), c.number) << c.v;
    EXPECT_EQ(IsFiniteNumber(c.v), c.finite) << c.v;
  }
}

}  // namespace
