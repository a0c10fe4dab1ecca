// The paged record lists, with 12-, 88- and 181-byte stand-ins for the strategy chart's records
// and Python's struct as the independent reader and writer of the page files.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "ui/windowbase/modules/dynamic_link_memory.h"
#include "ui/windowbase/modules/tests/windowbase_test_util.h"

namespace {

using vexo::testing::read_file;
using vexo::testing::write_file;
using wb_test::u16;

#pragma pack(push, 1)
template <size_t N>
struct Record {
  int32_t key1;
  int32_t key2;
  uint8_t rest[N - 8];
};
#pragma pack(pop)
static_assert(sizeof(Record<12>) == 12 && sizeof(Record<88>) == 88 && sizeof(Record<181>) == 181);

// Record i of a test series: keys (i, 3i), the rest bytes (i + k) mod 256.
template <size_t N>
Record<N> record(int32_t i, uint8_t salt = 0) {
  Record<N> r;
  r.key1 = i;
  r.key2 = 3 * i;
  for (size_t k = 0; k < N - 8; ++k) r.rest[k] = static_cast<uint8_t>(i + k + salt);
  return r;
}

template <size_t N>
bool same(const Record<N>& a, const Record<N>& b) {
  return std::memcmp(&a, &b, N) == 0;
}

template <size_t N>
bool is_zero(const Record<N>& r) {
  return same(r, Record<N>{});
}

// The Python side of a series: writes records first … first + count - 1 as one page, or checks
// that a page holds exactly those records.
constexpr char kPages[] = R"(
import struct, sys
mode, path, size, first, count = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
def record(i):
    return struct.pack('<ii', i, 3 * i) + bytes((i + k) % 256 for k in range(size - 8))
want = b''.join(record(i) for i in range(first, first + count))
if mode == 'write':
    open(path, 'wb').write(want)
    print('written')
else:
    got = open(path, 'rb').read()
    print('ok %d' % len(got) if got == want else 'differs: %d bytes, %d wanted' % (len(got), len(want)))
)";

std::string python_pages(const char* mode, const std::string& path, size_t size, int first, int count) {
  return wb_test::python(kPages, {mode, path, std::to_string(size), std::to_string(first), std::to_string(count)});
}

template <typename T>
class PagedList : public ::testing::Test {
 protected:
  static constexpr size_t kSize = sizeof(T);
  std::string folder() const { return dir_.path(); }
  std::string page_file(int n) const { return dir_.file(std::to_string(n) + ".cache"); }
  void fill(vexo_dynamic_link_memory<T>& list, int first, int count) {
    for (int i = first; i < first + count; ++i) {
      T r = record<kSize>(i);
      ASSERT_EQ(list.AddObject(r), 1);
    }
  }
  vexo::testing::TempDir dir_;
};

using RecordTypes = ::testing::Types<Record<12>, Record<88>, Record<181>>;
TYPED_TEST_SUITE(PagedList, RecordTypes);

TYPED_TEST(PagedList, SameKeyOverwritesTheLatestRecord) {
  constexpr size_t N = TestFixture::kSize;
  vexo_dynamic_link_memory<TypeParam> list;
  ASSERT_EQ(list.SetFileName(wb_test::u16(this->folder()).c_str()), 1);
  TypeParam first = record<N>(1, 0), again = record<N>(1, 9), next = record<N>(5, 0);
  first.key2 = again.key2 = 1;
  next.key1 = 1;
  next.key2 = 2;
  list.AddObject(first);
  list.AddObject(again);
  list.AddObject(next);
  EXPECT_EQ(list.Length(), 2);
  EXPECT_TRUE(same(list.at(0), again));
  EXPECT_TRUE(same(list[1], next));
  EXPECT_TRUE(same(list.prevRecord, again));
  EXPECT_TRUE(same(list.lastRecord, next));
  EXPECT_TRUE(is_zero(list.at(2)));
  EXPECT_TRUE(is_zero(list.at(-1)));
}

TYPED_TEST(PagedList, FullBlocksGoToTheirPagesAndComeBackOnAccess) {
  constexpr size_t N = TestFixture::kSize;
  vexo_dynamic_link_memory<TypeParam> list;
  ASSERT_EQ(list.SetFileName(wb_test::u16(this->folder()).c_str()), 1);
  this->fill(list, 0, 2001);
  // 24,000, 176,000 and 362,000 bytes: exactly the first 2000 records.
  EXPECT_EQ(python_pages("check", this->page_file(0), N, 0, 2000), "ok " + std::to_string(2000 * N) + "\n");
  EXPECT_EQ(read_file(this->page_file(1)), "");
  ASSERT_NE(list.tail, nullptr);
  EXPECT_EQ(list.tail->recordCount, 1);

  this->fill(list, 2001, 2499);
  ASSERT_EQ(list.Length(), 4500);
  EXPECT_EQ(list.LoadShowData(0, 10), 1);
  // Block 1 went out of memory; the last block never does.
  ASSERT_NE(list.head->next, nullptr);
  EXPECT_EQ(list.head->next->records, nullptr);
  EXPECT_NE(list.tail->records, nullptr);
  EXPECT_TRUE(same(list.at(2000), record<N>(2000)));
  EXPECT_TRUE(same(list.at(4499), record<N>(4499)));
  EXPECT_TRUE(is_zero(list.at(4500)));

  TypeParam* copy = nullptr;
  int n = -1;
  list.GetData(1, copy, n);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(n, 2000);
  EXPECT_TRUE(same(copy[1999], record<N>(3999)));
  delete[] copy;
  copy = nullptr;
  list.GetData(2, copy, n);
  EXPECT_EQ(n, 500);
  EXPECT_TRUE(is_zero(copy[500]));
  delete[] copy;
  copy = nullptr;
  n = -1;
  list.GetData(3, copy, n);
  list.GetData(-1, copy, n);
  EXPECT_EQ(copy, nullptr);
  EXPECT_EQ(n, -1);
}

TYPED_TEST(PagedList, PythonWrittenPagesReadBack) {
  constexpr size_t N = TestFixture::kSize;
  ASSERT_EQ(python_pages("write", this->page_file(0), N, 0, 2000), "written\n");
  ASSERT_EQ(python_pages("write", this->page_file(1), N, 2000, 500), "written\n");
  vexo_dynamic_link_memory<TypeParam> list;
  ASSERT_EQ(list.SetFileName(wb_test::u16(this->folder()).c_str()), 1);
  ASSERT_EQ(list.ReadHisStrategyFile(), 1);
  EXPECT_EQ(list.Length(), 2500);
  EXPECT_EQ(list.blockCount, 2);
  EXPECT_EQ(list.head->records, nullptr);
  EXPECT_EQ(list.tail->records, nullptr);
  EXPECT_TRUE(same(list.at(2100), record<N>(2100)));
  EXPECT_TRUE(same(list[0], record<N>(0)));
  // Appending continues the last page, which a save then completes.
  this->fill(list, 2500, 10);
  EXPECT_EQ(list.SaveHisStrategyFile(), 1);
  EXPECT_EQ(python_pages("check", this->page_file(1), N, 2000, 510), "ok " + std::to_string(510 * N) + "\n");

  // An empty page 1 counts no records.
  write_file(this->page_file(1), "");
  vexo_dynamic_link_memory<TypeParam> again;
  again.SetFileName(wb_test::u16(this->folder()).c_str());
  ASSERT_EQ(again.ReadHisStrategyFile(), 1);
  EXPECT_EQ(again.Length(), 2000);
  this->fill(again, 2000, 1);
  EXPECT_TRUE(same(again.at(2000), record<N>(2000)));
  EXPECT_EQ(again.blockCount, 2);
}

TYPED_TEST(PagedList, RefusedPagesEndTheChainAndKeepLaterFiles) {
  constexpr size_t N = TestFixture::kSize;
  struct Case {
    const char* name;
    std::vector<int> pages;   // records per page file 0, 1, 2 … (-1: a page of 3 bytes)
    int32_t count;            // what ReadHisStrategyFile finds
  };
  const Case cases[] = {
      {"oversized page", {2000, 2001, 100}, 2000},
      {"ragged page", {2000, -1, 100}, 2000},
      {"ragged first page", {-1, 2000}, 0},
      {"short middle page", {2000, 1500, 2000}, 3500},
  };
  for (const Case& c : cases) {
    vexo::testing::TempDir dir;
    int first = 0;
    for (size_t k = 0; k < c.pages.size(); ++k) {
      const std::string file = dir.file(std::to_string(k) + ".cache");
      if (c.pages[k] < 0) {
        write_file(file, "abc");
        continue;
      }
      python_pages("write", file, N, first, c.pages[k]);
      first += c.pages[k];
    }
    vexo_dynamic_link_memory<TypeParam> list;
    list.SetFileName(wb_test::u16(dir.path()).c_str());
    ASSERT_EQ(list.ReadHisStrategyFile(), 1) << c.name;
    EXPECT_EQ(list.Length(), c.count) << c.name;
    // Record i stays in block i / 2000: a new record lands behind the last one read.
    TypeParam next = record<N>(900000);
    list.AddObject(next);
    EXPECT_TRUE(same(list.at(c.count), next)) << c.name;
    if (c.count > 0) {
      EXPECT_TRUE(same(list.at(c.count - 1), record<N>(c.count - 1))) << c.name;
    }
    // Later pages stay on disk.
    EXPECT_FALSE(read_file(dir.file(std::to_string(c.pages.size() - 1) + ".cache")).empty()) << c.name;
  }

  // A page changed on disk after it was read is refused when its block comes back.
  python_pages("write", this->page_file(0), N, 0, 2000);
  python_pages("write", this->page_file(1), N, 2000, 10);
  vexo_dynamic_link_memory<TypeParam> list;
  list.SetFileName(wb_test::u16(this->folder()).c_str());
  ASSERT_EQ(list.ReadHisStrategyFile(), 1);
  python_pages("write", this->page_file(0), N, 0, 1999);
  EXPECT_TRUE(is_zero(list.at(5)));
  EXPECT_EQ(list.LoadShowData(0, 10), 0);
  TypeParam* copy = nullptr;
  int n = -1;
  list.GetData(0, copy, n);
  EXPECT_EQ(copy, nullptr);
  // The paged-out last block's page refused: nothing is appended through it.
  write_file(this->page_file(1), "abc");
  TypeParam more = record<N>(5000);
  EXPECT_EQ(list.AddObject(more), 0);
  EXPECT_EQ(list.Length(), 2010);
  EXPECT_TRUE(is_zero(list.at(2005)));
}

TYPED_TEST(PagedList, ALastPageSavedTwiceKeepsEveryRecord) {
  constexpr size_t N = TestFixture::kSize;
  {
    vexo_dynamic_link_memory<TypeParam> list;
    list.SetFileName(wb_test::u16(this->folder()).c_str());
    this->fill(list, 0, 2500);
    ASSERT_EQ(list.SaveHisStrategyFile(), 1);
    this->fill(list, 2500, 100);
    ASSERT_EQ(list.SaveHisStrategyFile(), 1);
  }
  EXPECT_EQ(python_pages("check", this->page_file(1), N, 2000, 600), "ok " + std::to_string(600 * N) + "\n");
  vexo_dynamic_link_memory<TypeParam> next_run;
  next_run.SetFileName(wb_test::u16(this->folder()).c_str());
  ASSERT_EQ(next_run.ReadHisStrategyFile(), 1);
  ASSERT_EQ(next_run.Length(), 2600);
  for (int i : {0, 1999, 2000, 2499, 2500, 2599}) EXPECT_TRUE(same(next_run.at(i), record<N>(i))) << i;
}

TYPED_TEST(PagedList, AFailedSaveLosesNothing) {
  constexpr size_t N = TestFixture::kSize;
  const std::string folder = this->dir_.file("later");
  vexo_dynamic_link_memory<TypeParam> list;
  ASSERT_EQ(list.SetFileName(wb_test::u16(folder).c_str()), 1);
  this->fill(list, 0, 4500);  // the pages of blocks 0 and 1 cannot be written: no folder yet
  EXPECT_EQ(list.LoadShowData(4400, 10), 1);
  EXPECT_NE(list.head->records, nullptr);
  EXPECT_EQ(list.SaveHisStrategyFile(), 0);
  for (int i : {0, 1999, 2000, 4499}) EXPECT_TRUE(same(list.at(i), record<N>(i))) << i;
  ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
  EXPECT_EQ(list.SaveHisStrategyFile(), 1);
  EXPECT_EQ(python_pages("check", folder + "/0.cache", N, 0, 2000), "ok " + std::to_string(2000 * N) + "\n");
  EXPECT_EQ(python_pages("check", folder + "/2.cache", N, 4000, 500), "ok " + std::to_string(500 * N) + "\n");
  EXPECT_EQ(list.LoadShowData(4400, 10), 1);
  EXPECT_EQ(list.head->records, nullptr);
}

TYPED_TEST(PagedList, ResetDeletesThePagesAndNamesMustFit) {
  vexo_dynamic_link_memory<TypeParam> list;
  list.SetFileName(wb_test::u16(this->folder()).c_str());
  this->fill(list, 0, 4001);
  write_file(this->dir_.file("keep.txt"), "x");
  list.Reset();
  EXPECT_EQ(list.Length(), 0);
  EXPECT_EQ(read_file(this->page_file(0)), "");
  EXPECT_EQ(read_file(this->page_file(1)), "");
  EXPECT_EQ(read_file(this->dir_.file("keep.txt")), "x");
  this->fill(list, 7, 1);
  EXPECT_TRUE(same(list.at(0), record<TestFixture::kSize>(7)));

  // Page names are never cut: a folder that leaves no room for them is refused.
  const std::u16string fits(vexo_dynamic_link_memory<TypeParam>::kMaxFolderChars, u'a');
  EXPECT_EQ(list.SetFileName(fits.c_str()), 1);
  EXPECT_EQ(list.SetFileName((fits + u"a").c_str()), 0);
  EXPECT_EQ(list.folder[0], 0);
}

TEST(PagedListThreads, OneThreadAppendsWhileAnotherReadsAndPages) {
  using R = Record<88>;
  vexo::testing::TempDir dir = vexo::testing::TempDir::in_memory();
  vexo_dynamic_link_memory<R> list;
  list.SetFileName(wb_test::u16(dir.path()).c_str());
  constexpr int kRecords = 9000;
  std::thread writer([&] {
    for (int i = 0; i < kRecords; ++i) {
      R r = record<88>(i);
      list.AddObject(r);
    }
  });
  int checked = 0, bad = 0;
  std::thread reader([&] {
    for (int round = 0; list.Length() < kRecords || round < 3; ++round) {
      const LONG n = list.Length();
      if (n > 0) list.LoadShowData(n / 2, 100);
      for (LONG i = n - 1; i >= 0 && i >= n - 50; --i) {
        ++checked;
        if (!same(list.at(i), record<88>(i))) ++bad;
      }
      if (n > 0) {
        ++checked;
        if (!same(list[n / 3], record<88>(n / 3))) ++bad;
      }
    }
  });
  writer.join();
  reader.join();
  EXPECT_EQ(list.Length(), kRecords);
  EXPECT_GT(checked, 0);
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(list.SaveHisStrategyFile(), 1);
  vexo_dynamic_link_memory<R> next_run;
  next_run.SetFileName(wb_test::u16(dir.path()).c_str());
  ASSERT_EQ(next_run.ReadHisStrategyFile(), 1);
  EXPECT_EQ(next_run.Length(), kRecords);
  EXPECT_TRUE(same(next_run.at(kRecords - 1), record<88>(kRecords - 1)));
}

}  // namespace
