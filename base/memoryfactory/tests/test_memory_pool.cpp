// The size-class pool: class choice, reuse of released blocks, the sweepers, clean, and many
// threads allocating and releasing across classes.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "base/memoryfactory/vexo_memory_pool.h"
#include "platform/kernel/clock.h"
#include "platform/testing/waits.h"

namespace {

bool AllZero(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// Waits until the pool caches `expected` blocks of a class (a sweeper does it on its thread).
bool WaitForCached(int class_index, int32_t expected) {
  return vexo::testing::wait_until([&] { return vexo_memory_cached_blocks(class_index) == expected; });
}

TEST(MemoryPool, ChoosesTheSmallestClassThatHoldsTheRequest) {
  struct Case {
    int32_t length;
    int32_t allocated;
  };
  const Case cases[] = {
      {0, 1024},
      {-1, 1024},
      {INT32_MIN, 1024},
      {1, 1024},
      {1024, 1024},
      {1025, 2048},
      {0x200000, 0x200000},
      {0x200001, 3145728},   // the 3 MiB class, not 4 MiB
      {0x300001, 0x400000},
      {0x8000001, 0xA400000},
      {0xA400000, 0xA400000},  // the largest class
      {0xA400001, 0xA400001},  // above it: a plain block of exactly the length
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    const int64_t in_use = vexo_memory_blocks_in_use();
    int32_t allocated = -7;
    uint8_t* block = vexo_memory_malloc(c.length, &allocated);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(allocated, c.allocated);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    EXPECT_EQ(vexo_memory_blocks_in_use(), in_use + 1);
    // The whole usable area may be written.
    block[0] = 1;
    block[allocated - 1] = 1;
    vexo_memory_release(block);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(vexo_memory_blocks_in_use(), in_use);
  }
}

TEST(MemoryPool, ABlockAboveTheLargestClassGoesStraightBackToTheHeap) {
  // No sweep may empty the class between the two counts.
  vexo_memory_set_sweep_interval(INFINITE);
  const int32_t cached = vexo_memory_cached_blocks(kVexoMemoryClassCount - 1);
  uint8_t* block = vexo_memory_malloc(0xA400001, nullptr);
  ASSERT_NE(block, nullptr);
  vexo_memory_release(block);
  EXPECT_EQ(vexo_memory_cached_blocks(kVexoMemoryClassCount - 1), cached);
  vexo_memory_set_sweep_interval(10000);
}

TEST(MemoryPool, ReleaseOfNullDoesNothing) {
  const int64_t in_use = vexo_memory_blocks_in_use();
  void* p = nullptr;
  vexo_memory_release(p);
  EXPECT_EQ(p, nullptr);
  EXPECT_EQ(vexo_memory_blocks_in_use(), in_use);
}

// The sweepers run on the platform clock: a virtual clock makes a sweep happen exactly when
// the test moves time on.
class MemoryPoolSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    vexo::set_clock(&clock_);
    // Returns once every sweeper waits on the virtual clock, so none sweeps before advance().
    vexo_memory_set_sweep_interval(10000);
  }
  void TearDown() override {
    vexo::set_clock(nullptr);
    vexo_memory_set_sweep_interval(10000);
  }

  vexo::VirtualClock clock_;
};

TEST_F(MemoryPoolSweep, AReleasedBlockComesBackZeroedUntilItsClassIsSwept) {
  constexpr int kClass = 2;  // 4,096 bytes
  vexo_memory_clean();
  uint8_t* first = vexo_memory_malloc(3000, nullptr);
  ASSERT_NE(first, nullptr);
  std::memset(first, 0xAB, 4096);
  uint8_t* const address = first;
  vexo_memory_release(first);
  EXPECT_EQ(vexo_memory_cached_blocks(kClass), 1);

  clock_.advance(9999);  // not yet a sweep interval
  uint8_t* again = vexo_memory_malloc(4096, nullptr);
  EXPECT_EQ(again, address);
  EXPECT_TRUE(AllZero(again, 4096));
  EXPECT_EQ(vexo_memory_cached_blocks(kClass), 0);
  vexo_memory_release(again);
  ASSERT_EQ(vexo_memory_cached_blocks(kClass), 1);

  clock_.advance(10000);
  ASSERT_TRUE(WaitForCached(kClass, 0)) << "the class was not swept";
  uint8_t* fresh = vexo_memory_malloc(2049, nullptr);
  ASSERT_NE(fresh, nullptr);
  EXPECT_TRUE(AllZero(fresh, 4096));
  EXPECT_EQ(vexo_memory_cached_blocks(kClass), 0);  // taken from the heap, not the list
  vexo_memory_release(fresh);
}

TEST_F(MemoryPoolSweep, SweepsRepeatEveryInterval) {
  constexpr int kClass = 0;
  for (int round = 0; round < 3; ++round) {
    // Returns once every sweeper is back in its wait, counting from the present tick.
    vexo_memory_set_sweep_interval(10000);
    uint8_t* block = vexo_memory_malloc(10, nullptr);
    vexo_memory_release(block);
    ASSERT_GE(vexo_memory_cached_blocks(kClass), 1);
    clock_.advance(10000);
    ASSERT_TRUE(WaitForCached(kClass, 0)) << "round " << round;
  }
}

TEST(MemoryPool, CleanEmptiesTheListsAndKeepsBlocksInUse) {
  uint8_t* kept = vexo_memory_malloc(5000, nullptr);
  uint8_t* cached = vexo_memory_malloc(5000, nullptr);
  uint8_t* big = vexo_memory_malloc(0x100000, nullptr);
  ASSERT_TRUE(kept && cached && big);
  std::memset(kept, 0x5A, 8192);
  vexo_memory_release(cached);
  vexo_memory_release(big);
  vexo_memory_clean();
  for (int i = 0; i < kVexoMemoryClassCount; ++i) EXPECT_EQ(vexo_memory_cached_blocks(i), 0) << i;
  EXPECT_EQ(kept[0], 0x5A);
  EXPECT_EQ(kept[8191], 0x5A);
  vexo_memory_release(kept);
  EXPECT_EQ(vexo_memory_cached_blocks(3), 1);
}

#ifndef VEXO_POOL_STRESS_OPS
#define VEXO_POOL_STRESS_OPS 1000000
#endif

// 8 threads swap blocks of every class up to 64 KiB through shared slots, so most blocks are
// released by another thread than the one that took them, while the sweepers run every
// 20 ms. Each block must come zeroed and keep what its holder wrote.
TEST(MemoryPool, EightThreadsAllocateAndReleaseAcrossClassesAndThreads) {
  constexpr int kThreads = 8;
  constexpr int kOps = VEXO_POOL_STRESS_OPS;
  constexpr size_t kSlots = 256;
  vexo_memory_set_sweep_interval(20);
  const int64_t in_use = vexo_memory_blocks_in_use();
  std::vector<std::atomic<uint8_t*>> slots(kSlots);
  std::atomic<int> faults{0};

  // A block's first 4 bytes hold its requested length, its last requested byte the length's
  // low byte; both are checked by whoever releases it.
  auto check_and_release = [&](uint8_t* block) {
    int32_t length;
    std::memcpy(&length, block, 4);
    if (block[length - 1] != static_cast<uint8_t>(length | 1)) faults.fetch_add(1);
    vexo_memory_release(block);
  };

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      std::minstd_rand random(1234 + t);
      for (int i = 0; i < kOps; ++i) {
        const int cls = static_cast<int>(random() % 7);  // classes 0 to 6: 1 KiB to 64 KiB
        const int32_t low = cls == 0 ? 5 : kVexoMemoryClassSizes[cls - 1] + 1;
        const int32_t length = low + static_cast<int32_t>(random() % (kVexoMemoryClassSizes[cls] - low + 1));
        int32_t allocated = 0;
        uint8_t* block = vexo_memory_malloc(length, &allocated);
        if (block == nullptr || allocated != kVexoMemoryClassSizes[cls]) {
          faults.fetch_add(1);
          continue;
        }
        int32_t head;
        std::memcpy(&head, block, 4);
        if (head != 0 || block[length - 1] != 0 || block[allocated - 1] != 0) faults.fetch_add(1);
        std::memcpy(block, &length, 4);
        block[length - 1] = static_cast<uint8_t>(length | 1);
        uint8_t* previous = slots[random() % kSlots].exchange(block);
        if (previous != nullptr) check_and_release(previous);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (auto& slot : slots) {
    if (uint8_t* block = slot.exchange(nullptr)) check_and_release(block);
  }
  vexo_memory_set_sweep_interval(10000);
  EXPECT_EQ(faults.load(), 0);
  EXPECT_EQ(vexo_memory_blocks_in_use(), in_use);
}

}  // namespace
