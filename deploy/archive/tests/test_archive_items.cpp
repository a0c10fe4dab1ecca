// The item functions on their own: the cleaning of names, DOS times, the bounded "UT" walk, the
// cached item, the skip test of the deployment programs and the listing of a folder's archives.
#include <sys/stat.h>
#include <utime.h>

#include <cstring>
#include <filesystem>

#include "deploy/archive/internal/item_name.h"
#include "deploy/archive/internal/zip_state.h"
#include "deploy/archive/tests/archive_test_util.h"
#include "platform/kernel/kernel.h"

namespace {

using namespace vexo::deploy;
using archive_test::wide;

// Exercises the archive layer's smaller parts without comparing against another unzip tool: name
// cleaning and checking, DOS time conversion, timestamps from extra fields, the one-item cache,
// the test for an unchanged file, and the folder helpers. The first tests call the functions
// directly with tables of cases. The ItemArchive tests write ut.zip with Python for each test and
// address its five items by index, so the order of the writestr calls must match the indices used
// below.
TEST(ArchiveNames, CleaningDropsDrivesLeadingSeparatorsAndClimbs) {
  // Cleaning removes a ".." step that has something after it, but a final ".." stays, as in
  // "a/..". Such names are caught afterwards by is_safe_item_name(), which the next test shows, so
  // the two functions have to be used together.
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"C:\\x.txt", u"x.txt"},          {u"\\x.txt", u"x.txt"},
      {u"a\\..\\..\\x.txt", u"x.txt"},   {u"../x.txt", u"x.txt"},
      {u"a/b/../../../x.txt", u"x.txt"}, {u"//c:/../x", u"x"},
      {u"a/b/c.txt", u"a/b/c.txt"},      {u"a/..", u"a/.."},
      {u"..", u".."},                    {u"dir/", u"dir/"},
  };
  for (const auto& [raw, cleaned] : cases) EXPECT_EQ(clean_item_name(raw), cleaned) << archive_test::narrow(raw);
}

// The check judges names as they stand and does not resolve them: "a/../b" would stay inside the
// folder but is refused for its ".." component, with either separator. The lengths 259 and 260 sit
// on both sides of the limit set by ZipItem::name, which holds 260 units including the terminator.
TEST(ArchiveNames, UnsafeNamesAreRefused) {
  const std::pair<std::u16string, bool> cases[] = {
      {u"a/b/c.txt", true},       {u"dir/", true},       {u"./a", true},
      {u"a/..", false},           {u"..", false},        {u"a/../b", false},
      {u"a\\..\\b", false},       {u"", false},          {u"tab\there", false},
      {u"del\x7f", false},        {std::u16string(259, u'n'), true},
      {std::u16string(260, u'n'), false},
  };
  for (const auto& [name, safe] : cases) EXPECT_EQ(is_safe_item_name(name), safe) << archive_test::narrow(name);
}

TEST(ArchiveTimes, DosTimesBecomeLocalFileTimesAndImpossibleDatesNone) {
  struct Case {
    uint16_t time, date;
    SYSTEMTIME expected;  // {0} for none
  };
  // A DOS time packs hour, minute and half seconds at bits 11, 5 and 0, so 15 in the low bits
  // means 30 seconds. A date packs the years since 1980, the month and the day at bits 9, 5 and 0.
  // The third SYSTEMTIME value is the day of the week, which the loop below does not compare.
  const Case cases[] = {
      {(9 << 11) | (30 << 5) | 15, ((2024 - 1980) << 9) | (1 << 5) | 2, {2024, 1, 2, 2, 9, 30, 30, 0}},
      {0, (0 << 9) | (1 << 5) | 1, {1980, 1, 2, 1, 0, 0, 0, 0}},
      {0, ((2023 - 1980) << 9) | (2 << 5) | 30, {}},  // 30 February
      {0, ((2023 - 1980) << 9) | (13 << 5) | 1, {}},  // month 13
      {(24 << 11), ((2023 - 1980) << 9) | (1 << 5) | 1, {}},  // hour 24
  };
  for (const Case& c : cases) {
    const FILETIME ft = ZipDosTimeToFileTime(c.time, c.date);
    // A zero year marks the rows that expect no time; the OR in the next check is zero only if
    // both halves are.
    if (c.expected.wYear == 0) {
      EXPECT_EQ(ft.dwLowDateTime | ft.dwHighDateTime, 0u);
      continue;
    }
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, c.expected.wYear);
    EXPECT_EQ(st.wMonth, c.expected.wMonth);
    EXPECT_EQ(st.wDay, c.expected.wDay);
    EXPECT_EQ(st.wHour, c.expected.wHour);
    EXPECT_EQ(st.wMinute, c.expected.wMinute);
    EXPECT_EQ(st.wSecond, c.expected.wSecond);
  }
}

// Archives written for these tests by Python: "UT" blocks that claim more than the field holds,
// an impossible DOS date, and a plain item for the cache and skip tests.
const char* kItemArchives = R"PY(
import struct, sys, zipfile
out = sys.argv[1]
when = (2024, 1, 2, 9, 30, 10)
def item(name, extra=b'', date_time=when):
    info = zipfile.ZipInfo(name, date_time)
    info.external_attr = 0o100644 << 16
    info.extra = extra
    return info
with zipfile.ZipFile(out + '/ut.zip', 'w') as z:
    # flags say three times, the block holds one: only the modification time is taken
    z.writestr(item('short_block', struct.pack('<HHBi', 0x5455, 5, 7, 1600000000)), 'a')
    # a block whose size runs past the field: ignored
    z.writestr(item('past_end', struct.pack('<HHBi', 0x5455, 200, 1, 1600000000)), 'b')
    # another block first, then "UT"
    z.writestr(item('second', struct.pack('<HHI', 0x7875, 4, 0) + struct.pack('<HHBii', 0x5455, 9, 3, 1600000000, 1500000000)), 'c')
    # DOS date 31 April: no time at all
    z.writestr(item('no_date', date_time=(2024, 4, 31, 0, 0, 0)), 'd')
    z.writestr(item('plain.txt'), 'plain contents')
)PY";

// Moves the epoch from 1970 to 1601 and counts in steps of 100 ns: 1600000000 becomes 13244473600
// seconds and then 132444736000000000. The first cast keeps the low 32 bits, the shift supplies
// the high ones.
FILETIME filetime_of(int64_t unix_seconds) {
  const uint64_t v = static_cast<uint64_t>(unix_seconds + 11644473600ll) * 10000000ull;
  return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

// Joins the halves into one number so that a failed comparison covers both at once.
uint64_t value(const FILETIME& t) { return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; }

class ItemArchive : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(vexo::testing::run_python(kItemArchives, {dir_.path()}).exit_code, 0);
    zip_ = ZipOpenArchive(wide(dir_.file("ut.zip")).c_str());
    ASSERT_NE(zip_, nullptr);
  }
  // Runs even when an assertion in SetUp fails; zip_ is then still null, which ZipCloseArchive
  // accepts.
  void TearDown() override { ZipCloseArchive(zip_); }

  vexo::testing::TempDir dir_;
  ZipHandle* zip_ = nullptr;
};

TEST_F(ItemArchive, ExtendedTimestampsAreReadWithinTheirBlock) {
  // In UTC this is 01:30:10 on the same day, eight hours behind the wall-clock time stored in the
  // archive.
  const uint64_t dos = value(filetime_of(1704159010));  // 2024-01-02 09:30:10 in Shanghai
  struct Case {
    int32_t index;
    uint64_t mtime, atime, ctime;
  };
  // Times that the extra field does not supply fall back to the DOS time. Item 0 sets all three
  // flags, but its 5 bytes hold one flag byte and one 4-byte time, so only mtime comes from the
  // block. Item 2 has 9 bytes, enough for mtime and atime. Item 3 has neither a block nor a valid
  // DOS date, so its times are zero.
  const Case cases[] = {
      {0, value(filetime_of(1600000000)), dos, dos},
      {1, dos, dos, dos},
      {2, value(filetime_of(1600000000)), value(filetime_of(1500000000)), dos},
      {3, 0, 0, 0},
  };
  for (const Case& c : cases) {
    ZipItem item{};
    ASSERT_EQ(ZipGetItem(zip_, item, c.index), ZipOk);
    EXPECT_EQ(value(item.mtime), c.mtime) << c.index;
    EXPECT_EQ(value(item.atime), c.atime) << c.index;
    EXPECT_EQ(value(item.ctime), c.ctime) << c.index;
  }
}

TEST_F(ItemArchive, AnImpossibleDosDateLeavesTheFileTimeAsWritten) {
  ZipSetBaseDir(zip_, wide(dir_.file("out")).c_str());
  ZipItem item{};
  ASSERT_EQ(ZipGetItem(zip_, item, 3), ZipOk);
  // Taken before extraction because a zero mtime makes the extractor leave the file's time alone,
  // which then is the moment of writing. The clock is read in whole seconds, so an equal value
  // must pass too.
  const time_t before = ::time(nullptr);
  ASSERT_EQ(ZipExtractItem(zip_, item.name, 3), ZipOk);
  struct stat st {};
  ASSERT_EQ(::stat(dir_.file("out/no_date").c_str(), &st), 0);
  EXPECT_GE(st.st_mtime, before);
}

TEST_F(ItemArchive, AskingForTheSameItemTwiceReadsTheArchiveOnce) {
  ZipItem first{}, again{};
  ASSERT_EQ(ZipGetItem(zip_, first, 4), ZipOk);
  const uint64_t reads = zip_->archive->source->read_calls;
  ASSERT_EQ(ZipGetItem(zip_, again, 4), ZipOk);
  // An unchanged counter shows that the second request was answered from the cache; asking for
  // item 3 afterwards must raise it, which shows that the counter does move on a real read.
  EXPECT_EQ(zip_->archive->source->read_calls, reads);
  // Comparing raw bytes works because ZipItem is packed and has no padding.
  EXPECT_EQ(std::memcmp(&first, &again, sizeof first), 0);
  ASSERT_EQ(ZipGetItem(zip_, again, 3), ZipOk);
  EXPECT_GT(zip_->archive->source->read_calls, reads);
}

TEST_F(ItemArchive, AFileIsTheSameOnlyWithTimeToTheMinuteSizeAndCrc) {
  ZipSetBaseDir(zip_, wide(dir_.file("out")).c_str());
  ZipItem item{};
  ASSERT_EQ(ZipGetItem(zip_, item, 4), ZipOk);
  ASSERT_EQ(ZipExtractItem(zip_, item.name, 4), ZipOk);
  const std::string path = dir_.file("out/plain.txt");
  const std::u16string wpath = wide(path);
  auto set_time = [&](time_t t) {
    const struct utimbuf times{t, t};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
  };
  // This is second 10 of its minute, so adding 40 gives second 50 of the same minute, while adding
  // 60 lands in the next one.
  const time_t item_time = 1704159010;
  struct Case {
    const char* what;
    std::string contents;
    time_t mtime;
    bool same_time, same;
  };
  // Each row breaks one condition at a time. "plain CONTENTS" has the same 14 bytes in length as
  // the original, so only the CRC can tell them apart.
  const Case cases[] = {
      {"as written", "plain contents", item_time, true, true},
      {"seconds differ", "plain contents", item_time + 40, true, true},
      {"next minute", "plain contents", item_time + 60, false, false},
      {"same size, other bytes", "plain CONTENTS", item_time, true, false},
      {"other size", "plain", item_time, true, false},
  };
  for (const Case& c : cases) {
    ::chmod(path.c_str(), 0644);
    vexo::testing::write_file(path, c.contents);
    // Must follow write_file, since writing sets the modification time to the present.
    set_time(c.mtime);
    EXPECT_EQ(IsSameFileTime(wpath.c_str(), item), c.same_time) << c.what;
    EXPECT_EQ(IsSameFile(zip_, wpath.c_str(), item), c.same) << c.what;
  }
  std::filesystem::remove(path);
  EXPECT_FALSE(IsSameFileTime(wpath.c_str(), item));
  EXPECT_FALSE(IsSameFile(zip_, wpath.c_str(), item));
}

TEST(ArchiveFolders, ZipFilesOfAFolderAreListedByNameWithoutFolders) {
  vexo::testing::TempDir dir;
  // Covers names that differ only in case and an extension in capitals. The folder created next
  // has a matching name but must not be listed.
  for (const char* name : {"b.zip", "A.zip", "a.zip", "c.ZIP", "notes.txt"}) vexo::testing::write_file(dir.file(name), "x");
  std::filesystem::create_directory(dir.file("folder.zip"));
  std::map<std::u16string, std::vector<std::u16string>> found;
  FindZipFiles(wide(dir.path()).c_str(), found);
  EXPECT_EQ(found[wide(dir.path())], (std::vector<std::u16string>{u"A.zip", u"a.zip", u"b.zip", u"c.ZIP"}));
}

TEST(ArchiveFolders, EnsureFolderMakesTheChainAndStopsAtLinks) {
  vexo::testing::TempDir dir;
  const std::u16string base = wide(dir.file("base"));
  // Mixes both separators in one path, and the base itself does not exist yet.
  EXPECT_TRUE(ZipEnsureFolder(base.c_str(), u"a/b\\c"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("base/a/b/c")));
  std::filesystem::create_directory(dir.file("elsewhere"));
  std::filesystem::create_directory_symlink(dir.file("elsewhere"), dir.file("base/link"));
  vexo::testing::write_file(dir.file("base/file"), "x");
  EXPECT_FALSE(ZipEnsureFolder(base.c_str(), u"link/inside"));
  EXPECT_FALSE(ZipEnsureFolder(base.c_str(), u"file/inside"));
  // Resolved from the base, this path would end at "up" beside it, which is checked below.
  EXPECT_FALSE(ZipEnsureFolder(base.c_str(), u"a/../../up"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("elsewhere/inside")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("up")));
  EXPECT_TRUE(ZipEnsureFolder(nullptr, wide(dir.file("abs/x/y")).c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("abs/x/y")));
}

}  // namespace
