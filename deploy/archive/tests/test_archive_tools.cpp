// Archives made by Info-ZIP zip (DOS and Unix hosts, with and without "UT", stored and deflated,
// empty files and folders, read-only and executable entries) and by Python's zipfile (UTF-8 and
// GBK names, zip64): the items read as Python's ZipInfo reads them, and the unpacked tree equals
// the one Info-ZIP unzip makes, bytes, modes and times. unzip keeps a Unix entry's name bytes
// as they stand, so the comparison reads its GBK names as GBK, as the layer does.
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "deploy/archive/tests/archive_test_util.h"

namespace {

using namespace vexo::deploy;
using archive_test::narrow;
using archive_test::wide;

// Written once for the whole suite.
class ToolArchives : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new vexo::testing::TempDir;
    archive_test::run_script("make_archives.py", dir_->path());
  }
  static void TearDownTestSuite() {
    delete dir_;
    dir_ = nullptr;
  }
  static std::string archive(const std::string& name) { return dir_->file(name); }
  static vexo::testing::TempDir* dir_;
};
vexo::testing::TempDir* ToolArchives::dir_ = nullptr;

const char* const kArchives[] = {"unix_ut.zip", "unix_plain.zip", "unix_stored.zip", "dos_ut.zip",
                                 "dos_plain.zip", "utf8.zip",     "gbk.zip",         "zip64.zip"};

// Compares two trees as Python's os.stat sees them: kinds, bytes, and the modes and modification
// times of files. Prints one line per difference.
const char* kCompareTrees = R"PY(
import os, sys
a, b, gbk = sys.argv[1], sys.argv[2], sys.argv[3] == 'gbk'
def walk(root, gbk_names=False):
    out = {}
    for folder, dirs, files in os.walk(root):
        for n in dirs + files:
            p = os.path.join(folder, n)
            st = os.lstat(p)
            rel = os.path.relpath(p, root)
            if gbk_names:
                rel = os.fsencode(rel).decode('gbk')
            if os.path.isdir(p):
                out[rel] = ('dir',)
            else:
                out[rel] = ('file', oct(st.st_mode), int(st.st_mtime), open(p, 'rb').read())
    return out
x, y = walk(a), walk(b, gbk)
for k in sorted(set(x) | set(y)):
    if x.get(k) != y.get(k):
        print(k, x.get(k, 'missing')[:3], y.get(k, 'missing')[:3])
)PY";

TEST_F(ToolArchives, UnpackedTreeEqualsUnzipsBytesModesAndTimes) {
  ::umask(022);
  for (const char* name : kArchives) {
    SCOPED_TRACE(name);
    vexo::testing::TempDir out;
    const std::string ours = out.file("ours"), theirs = out.file("unzip");
    const std::vector<ZipResult> results = archive_test::extract_all(archive(name), ours);
    ASSERT_FALSE(results.empty());
    for (ZipResult r : results) EXPECT_EQ(r, ZipOk);
    const vexo::testing::RunResult unzip = vexo::testing::run({"/usr/bin/unzip", "-q", archive(name), "-d", theirs});
    ASSERT_EQ(unzip.exit_code, 0);
    const std::string names = name == std::string("gbk.zip") ? "gbk" : "utf8";
    const vexo::testing::RunResult diff = vexo::testing::run_python(kCompareTrees, {ours, theirs, names});
    ASSERT_EQ(diff.exit_code, 0);
    EXPECT_EQ(diff.out, "");
  }
}

// The attributes each kind of entry gets, by archive and name.
struct AttrCase {
  const char* archive;
  const char* name;
  DWORD attr;
};
const AttrCase kAttrCases[] = {
    {"unix_ut.zip", "run.sh", 0x20},        {"unix_ut.zip", "ro.txt", 0x21},
    {"unix_ut.zip", "sub/", 0x30},          {"unix_plain.zip", "empty", 0x20},
    {"dos_ut.zip", "RO.TXT", 0x01},         {"dos_ut.zip", "SUB/", 0x10},
    {"dos_plain.zip", "TEXT.TXT", 0x00},    {"gbk.zip", "配置/账户.txt", 0x20},
    {"utf8.zip", "行情/", 0x30},            {"zip64.zip", "big/forced.txt", 0x20},
    {"names.zip", "x1.txt", 0x21},          {"names.zip", "ut.txt", 0x20},
};

// The cleaned names of names.zip, in order.
const char* const kCleanedNames[] = {"x1.txt", "x2.txt", "x3.txt", "x4.txt", "x5.txt", "ut.txt"};

FILETIME filetime_of(int64_t unix_seconds) {
  const uint64_t v = static_cast<uint64_t>(unix_seconds + 11644473600ll) * 10000000ull;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

bool same(const FILETIME& a, const FILETIME& b) {
  return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

// Python's description of one item (items.json written by make_archives.py), read by Python.
const char* kDescribe = R"PY(
import json, sys
for item in json.load(open(sys.argv[1]))[sys.argv[2]]:
    ut = [(-1 if t is None else t) for t in item['local_ut']]
    print(item['file_size'], item['compress_size'], item['dos_epoch'], *ut, item['name'])
)PY";

TEST_F(ToolArchives, ItemsMatchPythonsZipInfo) {
  std::vector<std::string> all(std::begin(kArchives), std::end(kArchives));
  all.push_back("names.zip");
  std::map<std::pair<std::string, std::string>, DWORD> attrs;
  for (const std::string& name : all) {
    SCOPED_TRACE(name);
    const vexo::testing::RunResult described =
        vexo::testing::run_python(kDescribe, {archive("items.json"), name});
    ASSERT_EQ(described.exit_code, 0);
    ZipHandle* zip = ZipOpenArchive(wide(archive(name)).c_str());
    ASSERT_NE(zip, nullptr);
    std::istringstream lines(described.out);
    std::string line;
    int32_t index = 0;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      uint32_t unc = 0, comp = 0;
      int64_t dos = 0, ut[3] = {};
      fields >> unc >> comp >> dos >> ut[0] >> ut[1] >> ut[2];
      std::string python_name;
      std::getline(fields >> std::ws, python_name);
      ZipItem item{};
      ASSERT_EQ(ZipGetItem(zip, item, index), ZipOk) << python_name;
      EXPECT_EQ(item.index, index);
      const std::string ours = narrow(item.name);
      EXPECT_EQ(ours, name == "names.zip" ? kCleanedNames[index] : python_name);
      EXPECT_EQ(item.unc_size, unc) << ours;
      EXPECT_EQ(item.comp_size, comp) << ours;
      EXPECT_TRUE(same(item.mtime, filetime_of(ut[0] >= 0 ? ut[0] : dos))) << ours;
      EXPECT_TRUE(same(item.atime, filetime_of(ut[1] >= 0 ? ut[1] : dos))) << ours;
      EXPECT_TRUE(same(item.ctime, filetime_of(ut[2] >= 0 ? ut[2] : dos))) << ours;
      attrs[{name, ours}] = item.attr;
      ++index;
    }
    ZipItem count{};
    ASSERT_EQ(ZipGetItem(zip, count, -1), ZipOk);
    EXPECT_EQ(count.index, index);
    EXPECT_EQ(ZipGetItem(zip, count, index), ZipBadArgs);
    ZipCloseArchive(zip);
  }
  for (const AttrCase& c : kAttrCases) {
    auto it = attrs.find({c.archive, c.name});
    ASSERT_NE(it, attrs.end()) << c.archive << " " << c.name;
    EXPECT_EQ(it->second, c.attr) << c.archive << " " << c.name;
  }
}

}  // namespace
