// Locked pages and their work-memory windows.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/memoryfactory/vexo_physicalmemory.h"
#include "platform/kernel/kernel.h"
#include "platform/testing/waits.h"

namespace {

using ::testing::internal::CaptureStdout;
using ::testing::internal::GetCapturedStdout;

const uint32_t kPage = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));

// Every test starts without a window pool and leaves none behind.
class PhysicalMemory : public ::testing::Test {
 protected:
  void TearDown() override { vexo_destroy_memory_block(); }

  // Allocates `length` bytes into a new item; fails the test when it cannot.
  tagPhysicalItem Allocate(uint32_t length) {
    tagPhysicalItem item{};
    EXPECT_EQ(vexo_physicalmemory_malloc(length, item), 1);
    return item;
  }
};

// Lowers the soft RLIMIT_MEMLOCK for one test and puts it back.
class LockLimit {
 public:
  explicit LockLimit(rlim_t bytes) {
    getrlimit(RLIMIT_MEMLOCK, &saved_);
    rlimit lower = saved_;
    lower.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_MEMLOCK, &lower) == 0;
  }
  ~LockLimit() { setrlimit(RLIMIT_MEMLOCK, &saved_); }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  bool ok_ = false;
};

TEST_F(PhysicalMemory, LengthsAreRoundedToWholePages) {
  struct Case {
    uint32_t length;
    int32_t result;
    uint32_t rounded;
  };
  const Case cases[] = {
      {1, 1, kPage},
      {kPage, 1, kPage},
      {kPage + 1, 1, 2 * kPage},
      {0, 0, 0},
      {0xA00000 + 1, 0, 0xA00000 + 1},  // above 10 MiB: refused at once, length untouched
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    uint32_t length = c.length;
    tagPhysicalItem item{};
    CaptureStdout();
    EXPECT_EQ(vexo_physicalmemory_malloc(length, item), c.result);
    EXPECT_EQ(GetCapturedStdout(), "");
    EXPECT_EQ(length, c.rounded);
    if (c.result == 1) {
      EXPECT_EQ(item.count, c.rounded / kPage);
      EXPECT_NE(item.frames, nullptr);
      EXPECT_EQ(item.window, nullptr);
      vexo_physicalmemory_release(item);
      EXPECT_EQ(item.count, 0u);
      EXPECT_EQ(item.frames, nullptr);
    } else {
      EXPECT_EQ(item.frames, nullptr);
    }
  }
}

TEST_F(PhysicalMemory, PagesKeepTheirBytesFromWindowToWindow) {
  vexo_init_memory_block(3);
  tagPhysicalItem item = Allocate(3 * kPage);
  uint8_t* first = vexo_physicalmemory_map(item);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(item.window, nullptr);
  EXPECT_EQ(first[0], 0);  // new pages are zero
  for (uint32_t i = 0; i < 3 * kPage; ++i) first[i] = static_cast<uint8_t>(i * 13);

  // Windows are handed out first in, first out: the item comes back in the third window.
  tagPhysicalItem other = Allocate(kPage);
  ASSERT_NE(vexo_physicalmemory_map(other), nullptr);
  vexo_physicalmemory_unmap(item);
  EXPECT_EQ(item.window, nullptr);
  uint8_t* second = vexo_physicalmemory_map(item);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  for (uint32_t i = 0; i < 3 * kPage; ++i) ASSERT_EQ(second[i], static_cast<uint8_t>(i * 13)) << i;

  vexo_physicalmemory_unmap(item);
  vexo_physicalmemory_release(item);
  vexo_physicalmemory_release(other);  // released while mapped: unmapped first

  // Freed pages come back zeroed to their next owner.
  tagPhysicalItem fresh = Allocate(3 * kPage);
  uint8_t* base = vexo_physicalmemory_map(fresh);
  ASSERT_NE(base, nullptr);
  for (uint32_t i = 0; i < 3 * kPage; ++i) ASSERT_EQ(base[i], 0) << i;
  vexo_physicalmemory_release(fresh);
}

TEST_F(PhysicalMemory, MapNeedsAWindowPool) {
  tagPhysicalItem item = Allocate(kPage);
  EXPECT_EQ(vexo_physicalmemory_map(item), nullptr);
  EXPECT_EQ(item.window, nullptr);
  vexo_physicalmemory_release(item);
}

// At most 31 windows exist; a map that finds none free waits until one is given back.
TEST_F(PhysicalMemory, AMapWaitsForAWindowOnceAllThirtyOneAreOut) {
  vexo_init_memory_block(40);
  std::vector<tagPhysicalItem> items;
  for (int i = 0; i < 31; ++i) {
    items.push_back(Allocate(kPage));
    ASSERT_NE(vexo_physicalmemory_map(items.back()), nullptr) << i;
  }
  for (const tagPhysicalItem& item : items) EXPECT_LE(item.window->id, 30);

  // The map looks for a free window again every few ms of the platform clock: on the virtual
  // clock it stays in its wait until the test moves time on.
  vexo::testing::ScopedVirtualClock clock;
  tagPhysicalItem last = Allocate(kPage);
  std::atomic<uint8_t*> mapped{nullptr};
  vexo::testing::ProbedThread waiter([&] { mapped = vexo_physicalmemory_map(last); });
  ASSERT_TRUE(vexo::testing::wait_until_waiting(waiter.id(), true)) << "the map did not wait";
  EXPECT_EQ(mapped.load(), nullptr) << "a 32nd window was made";
  tagWorkMemoryWindow* returned = items[5].window;
  vexo_physicalmemory_unmap(items[5]);
  clock.advance(1000);
  waiter.join();
  EXPECT_EQ(mapped.load(), returned->base);

  vexo_physicalmemory_release(last);
  for (tagPhysicalItem& item : items) vexo_physicalmemory_release(item);
}

// A mapped item that is released gives its window back; it would otherwise be lost for good.
TEST_F(PhysicalMemory, ReleasingAMappedItemGivesItsWindowBack) {
  vexo_init_memory_block(31);
  std::vector<tagPhysicalItem> items;
  for (int i = 0; i < 31; ++i) {
    items.push_back(Allocate(kPage));
    ASSERT_NE(vexo_physicalmemory_map(items.back()), nullptr);
  }
  vexo_physicalmemory_release(items[0]);
  // On the virtual clock a map that finds no window stays in its wait for the next look.
  vexo::testing::ScopedVirtualClock clock;
  tagPhysicalItem next = Allocate(kPage);
  vexo::testing::ProbedThread mapper([&] { vexo_physicalmemory_map(next); });
  ASSERT_TRUE(vexo::testing::wait_until([&] { return mapper.done() || mapper.state() == vexo::ThreadWait::timed; }));
  const bool done = mapper.done();
  EXPECT_TRUE(done) << "no window came back";
  if (!done) {  // let the mapper end
    vexo_physicalmemory_unmap(items[1]);
    clock.advance(1000);
  }
  mapper.join();
  vexo_physicalmemory_release(next);
  for (tagPhysicalItem& item : items) vexo_physicalmemory_release(item);
}

TEST_F(PhysicalMemory, LockedBytesAreBoundedByTheLockLimit) {
  {
    LockLimit none(0);
    ASSERT_TRUE(none.ok());
    uint32_t length = kPage;
    tagPhysicalItem item{};
    CaptureStdout();
    EXPECT_EQ(vexo_physicalmemory_malloc(length, item), 0);
    EXPECT_EQ(GetCapturedStdout(),
              "Cannot enable the SE_LOCK_MEMORY_NAME privilege; please check the local policy.\n");
  }
  LockLimit sixteen_pages(16 * kPage);
  ASSERT_TRUE(sixteen_pages.ok());
  uint32_t length = 32 * kPage;
  tagPhysicalItem item{};
  CaptureStdout();
  EXPECT_EQ(vexo_physicalmemory_malloc(length, item), 0);
  EXPECT_EQ(GetCapturedStdout(), "Allocated only 0x10 pages.\n");
  EXPECT_EQ(item.frames, nullptr);
  // The 16 pages taken before the limit stopped the allocation were freed again, so the whole
  // limit is still there to take.
  length = 16 * kPage;
  ASSERT_EQ(vexo_physicalmemory_malloc(length, item), 1);
  tagPhysicalItem more{};
  length = kPage;
  CaptureStdout();
  EXPECT_EQ(vexo_physicalmemory_malloc(length, more), 0);
  EXPECT_EQ(GetCapturedStdout(), "Cannot allocate physical pages (8)\n");  // not enough memory
  vexo_physicalmemory_release(item);
}

TEST_F(PhysicalMemory, ReleaseRefusesPagesItDidNotAllocate) {
  uint32_t bogus_frames[2] = {5000000, 1};
  tagPhysicalItem item{2, bogus_frames, nullptr};
  CaptureStdout();
  vexo_physicalmemory_release(item);
  EXPECT_EQ(GetCapturedStdout(), "Cannot free physical pages, error 87.\n");  // invalid parameter
  EXPECT_EQ(item.count, 2u);
  EXPECT_EQ(item.frames, bogus_frames);
  tagPhysicalItem empty{};
  vexo_physicalmemory_release(empty);  // nothing to free
  EXPECT_EQ(empty.frames, nullptr);
}

TEST_F(PhysicalMemory, UnmapAfterThePoolIsGoneGivesTheRangeBack) {
  vexo_init_memory_block(1);
  tagPhysicalItem item = Allocate(kPage);
  ASSERT_NE(vexo_physicalmemory_map(item), nullptr);
  vexo_destroy_memory_block();
  vexo_physicalmemory_unmap(item);
  EXPECT_EQ(item.window, nullptr);
  vexo_physicalmemory_release(item);
}

}  // namespace
