// GetTempFileNameW: names, exclusive owner-only creation, numbers already taken, bad folders.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/files/files.h"
#include "platform/testing/test_text.h"
#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::testing::u16;
// Runs GetTempFileNameW against real folders and inspects the results with POSIX calls, which is
// why UTF-16 names pass through this helper; it dereferences the conversion, so it needs valid
// UTF-16. A zero number makes the call search for a free name and create the file, while a
// non-zero number only forms the name. Each test works in its own TempDir.
std::string narrow(const std::u16string& s) { return *vexo::u16_to_utf8(s); }

TEST(TempFileName, CreatesAFreshFileReadableOnlyByTheUser) {
  vexo::testing::TempDir dir;
  const std::u16string folder = u16(dir.path());
  std::set<std::u16string> names;
  for (int i = 0; i < 20; ++i) {
    WCHAR name[MAX_PATH];
    const UINT n = GetTempFileNameW(folder.c_str(), u"CURSOR", 0, name);
    ASSERT_NE(n, 0u);
    const std::u16string got(name);
    EXPECT_TRUE(names.insert(got).second) << "each call gives a new file";
    const std::string path = narrow(got);
    // Only three characters of the prefix count: "CURSOR" must give a name that starts with "CUR".
    EXPECT_EQ(path.rfind(dir.path() + "/CUR", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".TMP");
    struct stat st;
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
  }
}

TEST(TempFileName, SkipsNumbersThatAreTakenAndNeverFollowsALink) {
  vexo::testing::TempDir dir;
  const std::u16string folder = u16(dir.path());
  WCHAR name[MAX_PATH];
  // Every name but one is taken by a link to a file elsewhere: only the free one may be made.
  vexo::testing::write_file(dir.file("target"), "keep");
  ASSERT_EQ(GetTempFileNameW(folder.c_str(), u"X", 0x1234, name), 0x1234u);
  const std::string free_name = narrow(name);
  EXPECT_EQ(free_name, dir.path() + "/X1234.TMP") << "a given number only forms the name";
  EXPECT_NE(::access(free_name.c_str(), F_OK), 0);
  // With 0x1234 left out, 65534 of the 65535 non-zero 16-bit numbers are taken, so wherever the
  // search starts it has to reach that one.
  for (UINT n = 1; n <= 0xFFFF; ++n) {
    if (n == 0x1234) continue;
    char buf[16];
    // %X pads nothing, so 1 gives "X1.TMP" and 0xABC gives "XABC.TMP"; padded names would not
    // collide with the ones the call tries.
    std::snprintf(buf, sizeof buf, "X%X.TMP", n);
    ASSERT_EQ(::symlink(dir.file("target").c_str(), dir.file(buf).c_str()), 0);
  }
  ASSERT_EQ(GetTempFileNameW(folder.c_str(), u"X", 0, name), 0x1234u);
  EXPECT_EQ(narrow(name), free_name);
  // Opening a taken name through its link and truncating it would have emptied the target.
  EXPECT_EQ(vexo::testing::read_file(dir.file("target")), "keep");
  ASSERT_EQ(::unlink(free_name.c_str()), 0);
  ASSERT_EQ(::symlink(dir.file("target").c_str(), free_name.c_str()), 0);
  // Now no number is free, so the search has to end with 0 instead of looping forever.
  EXPECT_EQ(GetTempFileNameW(folder.c_str(), u"X", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST(TempFileName, RefusesMissingFoldersAndUnsafePrefixes) {
  vexo::testing::TempDir dir;
  WCHAR name[MAX_PATH];
  EXPECT_EQ(GetTempFileNameW(u16(dir.file("missing")).c_str(), u"CUR", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
  EXPECT_EQ(GetTempFileNameW(u16(dir.path()).c_str(), u"../", 0, name), 0u);
  EXPECT_EQ(GetTempFileNameW(nullptr, u"CUR", 0, name), 0u);
  // 250 characters fit in one folder name, so mkdir can succeed, but the separators and at least
  // "CUR1.TMP" push the full path past MAX_PATH (260).
  const std::u16string deep = u16(dir.path() + "/" + std::string(250, 'd'));
  ::mkdir(narrow(deep).c_str(), 0700);
  EXPECT_EQ(GetTempFileNameW(deep.c_str(), u"CUR", 0, name), 0u);
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
}

}  // namespace
