// Path, folder and file helpers: names, folder creation, sizes, copies and deletions checked
// against Python's shutil and du -b on a tree with symbolic-link traps.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "data/datacache/folder_utils.h"
#include "platform/testing/test_text.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::testing::run_python;
using vexo::testing::TempDir;
using vexo::testing::write_file;

using vexo::testing::u16;

bool exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

TEST(FolderUtils, FileNameIsTheLastComponent) {
  const struct {
    const char16_t* path;
    const char16_t* name;
  } cases[] = {
      {u"C:\\a/b\\c.txt", u"c.txt"}, {u"a/b", u"b"},  {u"abc", u"abc"},
      {u"C:\\dir\\", u""},           {u"", u""},      {u"/opt/vexo/data/SH600000.quote", u"SH600000.quote"},
  };
  for (const auto& c : cases) {
    std::u16string out = u"stale";
    EXPECT_EQ(vexoGetFileName(c.path, out), 1);
    EXPECT_EQ(out, c.name);
  }
}

TEST(FolderUtils, CreateFolderMakesEveryLevelAndReportsFailure) {
  TempDir dir;
  const std::string base = dir.path();
  EXPECT_EQ(vexoCreateFolder(u16(base + "\\a\\b\\c")), 1);
  EXPECT_TRUE(exists(base + "/a/b/c"));
  EXPECT_EQ(vexoCreateFolder(u16(base + "/d/e/")), 1);  // a final separator: d and e
  EXPECT_TRUE(exists(base + "/d/e"));
  EXPECT_EQ(vexoCreateFolder(u16(base + "/a/b/c")), 1);  // already there
  EXPECT_EQ(FolderExist(u16(base + "/a/b")), 1);

  write_file(base + "/file", "x");
  EXPECT_EQ(vexoCreateFolder(u16(base + "/file/sub/deeper")), 0);  // a file stands in the way
  EXPECT_FALSE(exists(base + "/file/sub"));
  EXPECT_EQ(vexoCreateFolder(u16(base + "/file")), 0);
  EXPECT_EQ(FolderExist(u16(base + "/file")), 0);
  EXPECT_EQ(vexoCreateFolder(u""), 0);
  EXPECT_EQ(vexoCreateFolder(u16(base + "/" + std::string(300, 'n'))), 0);  // too long a path

  ASSERT_EQ(chmod((base + "/d").c_str(), 0500), 0);
  if (geteuid() != 0) {
    EXPECT_EQ(vexoCreateFolder(u16(base + "/d/no/way")), 0);
  }
  chmod((base + "/d").c_str(), 0700);
}

// Two writers (threads here, processes in the program) making the same folders at once: the one
// that finds a level made by the other between its look and its own creation goes on.
TEST(FolderUtils, CreateFolderRacingAnotherCreatorOfTheSameTreeSucceeds) {
  TempDir dir;
  constexpr int kCreators = 6;
  constexpr int kTrees = 60;
  for (int tree = 0; tree < kTrees; ++tree) {
    const std::u16string path = u16(dir.path() + "/t" + std::to_string(tree) + "/a/b/c/d/e");
    std::atomic<int> ready{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> creators;
    for (int i = 0; i < kCreators; ++i) {
      creators.emplace_back([&] {
        ready.fetch_add(1);
        while (ready.load() < kCreators) std::this_thread::yield();
        if (vexoCreateFolder(path) != 1) failed.fetch_add(1);
      });
    }
    for (std::thread& t : creators) t.join();
    ASSERT_EQ(failed.load(), 0) << "tree " << tree;
  }
}

TEST(FolderUtils, ExistenceSizesAndEmptiness) {
  TempDir dir;
  const std::string base = dir.path();
  write_file(base + "/SH600000.quote", std::string(122 * 3, 'q'));
  write_file(base + "/empty.quote", "");
  EXPECT_EQ(vexoFileExist(u16(base + "/SH*.quote")), 1);
  EXPECT_EQ(vexoFileExist(u16(base + "/SZ*.quote")), 0);
  EXPECT_EQ(vexoFileExist(u16(base)), 1);
  EXPECT_EQ(GetFileSize(u16(base + "/sh600000.*")), 366u);  // wildcards ignore case
  EXPECT_EQ(GetFileSize(u16(base + "/missing")), 0u);
  EXPECT_EQ(vexoIsFileEmpyt(u16(base + "/missing").c_str()), 1);
  EXPECT_EQ(vexoIsFileEmpyt(u16(base + "/empty.quote").c_str()), 1);
  EXPECT_EQ(vexoIsFileEmpyt(u16(base + "/SH600000.quote").c_str()), 0);
  EXPECT_EQ(vexoIsFileEmpyt(nullptr), 1);
}

// A tree with files at three depths, an empty folder and links that lead out of the tree, back
// to its root and to a file outside, plus a dangling link:
//   tree/top.txt  tree/sub/mid.bin  tree/sub/deep/low.csv  tree/empty/
//   tree/out -> outside/   tree/sub/loop -> tree/   tree/file_link -> outside/big   tree/dangling
struct TrapTree {
  explicit TrapTree(const std::string& base) : root(base + "/tree"), outside(base + "/outside") {
    mkdir(root.c_str(), 0700);
    mkdir((root + "/sub").c_str(), 0700);
    mkdir((root + "/sub/deep").c_str(), 0700);
    mkdir((root + "/empty").c_str(), 0700);
    mkdir(outside.c_str(), 0700);
    write_file(root + "/top.txt", "top level\n");
    write_file(root + "/sub/mid.bin", std::string(70000, '\x5A'));
    write_file(root + "/sub/deep/low.csv", "a,b\r\n\xE4\xB8\xAD,\r\n");
    write_file(outside + "/big", std::string(123457, 'o'));
    symlink(outside.c_str(), (root + "/out").c_str());
    symlink(root.c_str(), (root + "/sub/loop").c_str());
    symlink((outside + "/big").c_str(), (root + "/file_link").c_str());
    symlink((base + "/nowhere").c_str(), (root + "/dangling").c_str());
  }
  std::string root;
  std::string outside;
};

// Python: the sum du -b gives for the regular files of a tree (links not followed).
uint64_t du_of_files(const std::string& root) {
  const auto result = run_python(R"(
import os, subprocess, sys
files = []
for folder, dirs, names in os.walk(sys.argv[1]):
    for n in names:
        p = os.path.join(folder, n)
        if os.path.isfile(p) and not os.path.islink(p):
            files.append(p)
if not files:
    print(0)
else:
    out = subprocess.run(['du', '-b', '-c'] + files, capture_output=True, text=True, check=True).stdout
    print(out.strip().splitlines()[-1].split()[0])
)", {root});
  EXPECT_EQ(result.exit_code, 0);
  return std::stoull(result.out);
}

// Python: "same" when two trees hold the same folders and files with the same bytes, else the
// differences.
std::string compare_trees(const std::string& a, const std::string& b) {
  const auto result = run_python(R"(
import filecmp, os, sys
def walk(root):
    out = {}
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        for d in dirs:
            out[os.path.join(rel, d)] = 'link' if os.path.islink(os.path.join(folder, d)) else 'dir'
        for n in names:
            p = os.path.join(folder, n)
            out[os.path.join(rel, n)] = 'link' if os.path.islink(p) else open(p, 'rb').read()
    return out
a, b = walk(sys.argv[1]), walk(sys.argv[2])
diff = sorted(set(a) ^ set(b)) + sorted(k for k in set(a) & set(b) if a[k] != b[k])
print('same' if not diff else diff)
)", {a, b});
  return result.out.substr(0, result.out.find_last_not_of('\n') + 1);
}

TEST(FolderUtils, DirSizeAgreesWithDuAndIgnoresLinks) {
  TempDir dir;
  TrapTree tree(dir.path());
  const uint64_t expected = du_of_files(tree.root);
  EXPECT_EQ(expected, 10u + 70000u + 11u);
  EXPECT_EQ(vexoGetDirSize(u16(tree.root)), expected);
  EXPECT_EQ(vexoGetDirSize(u16(tree.root + "/out")), 0u);  // a link is not walked
  EXPECT_EQ(vexoGetDirSize(u16(dir.path() + "/missing")), 0u);
}

TEST(FolderUtils, DirSizeSumsBeyond32Bits) {
  TempDir dir;
  const std::string sparse = dir.path() + "/sparse";
  write_file(sparse, "");
  ASSERT_EQ(truncate(sparse.c_str(), (off_t{4} << 30) + 3), 0);  // 4 GiB + 3, no blocks used
  write_file(dir.path() + "/small", "12345");
  EXPECT_EQ(vexoGetDirSize(u16(dir.path())), du_of_files(dir.path()));
  EXPECT_EQ(vexoGetDirSize(u16(dir.path())), (uint64_t{4} << 30) + 8);
  EXPECT_EQ(GetFileSize(u16(sparse)), 3u);  // the low 32 bits
}

TEST(FolderUtils, CopyFolderAgreesWithShutilLeavingLinksOut) {
  TempDir dir;
  TrapTree tree(dir.path());
  const std::string ours = dir.path() + "/copy/of/tree";
  const std::string theirs = dir.path() + "/reference";
  ASSERT_EQ(run_python(R"(
import os, shutil, sys
links = lambda folder, names: [n for n in names if os.path.islink(os.path.join(folder, n))]
shutil.copytree(sys.argv[1], sys.argv[2], ignore=links)
)", {tree.root, theirs}).exit_code, 0);

  EXPECT_EQ(vexoCopyFolder(u16(tree.root).c_str(), u16(ours).c_str()), 1);
  EXPECT_EQ(compare_trees(ours, theirs), "same");

  // A second copy over the first replaces the files.
  write_file(tree.root + "/top.txt", "changed");
  EXPECT_EQ(vexoCopyFolder(u16(tree.root).c_str(), u16(ours).c_str()), 1);
  EXPECT_EQ(vexo::testing::read_file(ours + "/top.txt"), "changed");

  // Only the files of the folder itself.
  const std::string flat = dir.path() + "/flat";
  EXPECT_EQ(vexoCopyFolderFile(u16(tree.root + "/sub").c_str(), u16(flat).c_str()), 1);
  EXPECT_TRUE(exists(flat + "/mid.bin"));
  EXPECT_FALSE(exists(flat + "/deep"));
  EXPECT_FALSE(exists(flat + "/loop"));
}

TEST(FolderUtils, CopyFolderReportsFailure) {
  TempDir dir;
  TrapTree tree(dir.path());
  write_file(dir.path() + "/blocker", "a file where the destination should be");
  EXPECT_EQ(vexoCopyFolder(u16(tree.root).c_str(), u16(dir.path() + "/blocker/x").c_str()), 0);
  EXPECT_EQ(vexoCopyFolder(u16(dir.path() + "/missing").c_str(), u16(dir.path() + "/d").c_str()), 0);
  EXPECT_EQ(vexoCopyFolder(nullptr, u16(dir.path() + "/d").c_str()), 0);
  EXPECT_EQ(vexoCopyFolderFile(nullptr, u16(dir.path() + "/d").c_str()), 0);
  // A destination file that cannot be replaced: a folder stands in its place.
  const std::string dest = dir.path() + "/dest";
  ASSERT_EQ(vexoCreateFolder(u16(dest + "/top.txt")), 1);
  EXPECT_EQ(vexoCopyFolder(u16(tree.root).c_str(), u16(dest).c_str()), 0);
  EXPECT_TRUE(exists(dest + "/sub/deep/low.csv"));  // the rest was still copied
}

TEST(FolderUtils, DeleteAndClearNeverFollowLinks) {
  TempDir dir;
  TrapTree tree(dir.path());
  EXPECT_EQ(vexoDeleteDirectory(u""), 1);
  EXPECT_EQ(vexoDeleteDirectory(nullptr), 1);

  // A link given as the folder: only the link goes.
  EXPECT_EQ(vexoDeleteDirectory(u16(tree.root + "/out").c_str()), 1);
  EXPECT_FALSE(exists(tree.root + "/out"));
  EXPECT_TRUE(exists(tree.outside + "/big"));

  EXPECT_EQ(vexoClearFiles(u16(tree.root + "/sub").c_str()), 1);
  EXPECT_TRUE(exists(tree.root + "/sub"));
  EXPECT_EQ(compare_trees(tree.root + "/sub", tree.root + "/empty"), "same");
  EXPECT_TRUE(exists(tree.root + "/top.txt"));  // the loop link led here

  EXPECT_EQ(vexoDeleteDirectory(u16(tree.root).c_str()), 1);
  EXPECT_FALSE(exists(tree.root));
  EXPECT_EQ(vexo::testing::read_file(tree.outside + "/big").size(), 123457u);
  EXPECT_EQ(vexoDeleteDirectory(u16(tree.root).c_str()), 0);  // nothing left to remove
}

TEST(FolderUtils, DeleteDirectoryAgreesWithShutilRmtree) {
  TempDir dir;
  mkdir((dir.path() + "/a").c_str(), 0700);
  mkdir((dir.path() + "/b").c_str(), 0700);
  TrapTree ours(dir.path() + "/a");
  TrapTree theirs(dir.path() + "/b");
  EXPECT_EQ(vexoDeleteDirectory(u16(ours.root).c_str()), 1);
  ASSERT_EQ(run_python("import shutil, sys; shutil.rmtree(sys.argv[1])", {theirs.root}).exit_code, 0);
  EXPECT_EQ(compare_trees(dir.path() + "/a", dir.path() + "/b"), "same");
}

}  // namespace
