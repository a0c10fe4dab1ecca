// Whole-file replacement: what the next writer of a file does with temporary files left behind,
// what a failed replacement leaves, and the folder lock taken again by the thread that holds it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files/files.h"
#include "platform/files/tests/files_test_util.h"
#include "platform/files/whole_file.h"
#include "platform/testing/test_text.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::testing::read_file;
using vexo::testing::TempDir;
using vexo::testing::write_file;

using vexo::testing::u16;

using vexo::files_test::entry_exists;

bool replace(const std::string& path, const std::string& bytes) {
  return vexo::replace_file_contents(u16(path), bytes.data(), bytes.size());
}

TEST(WholeFile, TheNextWriterRemovesOnlyStaleTemporaryFilesOfItsFile) {
  TempDir dir;
  // A writer that still runs keeps its temporary file locked.
  const std::string live = dir.file("a.ini.~99-0.tmp");
  const int live_fd = ::open(live.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(live_fd, 0);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  ASSERT_EQ(::fcntl(live_fd, F_OFD_SETLK, &lock), 0);
  const struct {
    const char* name;
    bool removed;
  } cases[] = {
      {"a.ini.~123-4.tmp", true},    // its writer was killed
      {"a.ini.~1-18446744.tmp", true},
      {"a.ini.~99-0.tmp", false},    // the live writer's
      {"b.ini.~123-4.tmp", false},   // another file's
      {"a.ini.~x-1.tmp", false},     // not a name the writers make
      {"a.ini.~-1.tmp", false},
      {"a.ini.~12-.tmp", false},
      {"a.ini.~123-4.tmpx", false},
      {"a.ini.tmp", false},
      {"xa.ini.~123-4.tmp", false},
  };
  for (const auto& c : cases) {
    if (!entry_exists(dir.file(c.name))) write_file(dir.file(c.name), "left over");
  }
  ASSERT_TRUE(replace(dir.file("a.ini"), "[s]\r\nk=1\r\n"));
  for (const auto& c : cases) EXPECT_EQ(entry_exists(dir.file(c.name)), !c.removed) << c.name;
  EXPECT_EQ(read_file(dir.file("a.ini")), "[s]\r\nk=1\r\n");
  ::close(live_fd);
}

TEST(WholeFile, AFailedReplacementLeavesTheFileAndNoTemporaryFile) {
  TempDir dir;
  ASSERT_EQ(::mkdir(dir.file("folder").c_str(), 0700), 0);
  EXPECT_FALSE(replace(dir.file("folder"), "bytes")) << "a folder cannot be replaced by a file";
  EXPECT_FALSE(replace(dir.file("missing/a.ini"), "bytes"));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(vexo::replace_file_contents(u"", "x", 1));
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  int entries = 0;
  WIN32_FIND_DATAW data;
  HANDLE search = FindFirstFileW(u16(dir.file("*")).c_str(), &data);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    ++entries;
  } while (FindNextFileW(search, &data));
  FindClose(search);
  EXPECT_EQ(entries, 3) << "., .. and the folder: no temporary file";
}

TEST(WholeFile, KeepsPermissionsAndNestsInOneThread) {
  TempDir dir;
  const std::string path = dir.file("account.data");
  write_file(path, "old");
  ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
  {
    vexo::FileWriteLock outer(u16(path));
    ASSERT_TRUE(outer.held());
    vexo::FileWriteLock inner(path);  // the same folder again, by the same thread
    ASSERT_TRUE(inner.held());
    ASSERT_TRUE(replace(path, "new contents"));
  }
  EXPECT_EQ(read_file(path), "new contents");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  const std::string fresh = dir.file("fresh.data");
  ASSERT_TRUE(replace(fresh, ""));
  EXPECT_TRUE(entry_exists(fresh));
  EXPECT_EQ(read_file(fresh), "");
}

}  // namespace
