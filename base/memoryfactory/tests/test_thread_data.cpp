// Per-thread buffers found by thread and key.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "base/memoryfactory/vexo_thread_data.h"

namespace {

bool AllZero(const uint8_t* p, size_t n) {
  return std::all_of(p, p + n, [](uint8_t b) { return b == 0; });
}

// A second call from the same thread with the same key returns the same address, zeroed again;
// changing either the key or the thread gives another buffer.
TEST(VexoThreadData, OneZeroedBufferPerThreadAndKey) {
  uint8_t* first = vexo_thread_data(7, 100);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(AllZero(first, 100));
  // Dirties all 100 bytes, so the zero check after the next call proves that a repeated request
  // clears the buffer.
  std::memset(first, 0xEE, 100);
  uint8_t* again = vexo_thread_data(7, 100);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(AllZero(again, 100));

  uint8_t* other_key = vexo_thread_data(8, 100);
  EXPECT_NE(other_key, first);

  uint8_t* other_thread = nullptr;
  // The join comes before the pointer is read, so there is no race on it; afterwards the address
  // is only compared, not dereferenced.
  std::thread([&] { other_thread = vexo_thread_data(7, 100); }).join();
  ASSERT_NE(other_thread, nullptr);
  EXPECT_NE(other_thread, first);
  vexo_thread_data_clean();
}

TEST(VexoThreadData, ALongerRequestGetsALongerBuffer) {
  uint8_t* small = vexo_thread_data(3, 16);
  ASSERT_NE(small, nullptr);
  std::memset(small, 1, 16);
  // Every byte of the longer length must belong to the buffer.
  uint8_t* large = vexo_thread_data(3, 100000);
  ASSERT_NE(large, nullptr);
  EXPECT_TRUE(AllZero(large, 100000));
  std::memset(large, 2, 100000);
  // A shorter request keeps the longer buffer and zeroes all of it.
  uint8_t* shorter = vexo_thread_data(3, 10);
  EXPECT_EQ(shorter, large);
  // Reads 100,000 bytes after asking for 10, which is in bounds only because the longer buffer was
  // kept.
  EXPECT_TRUE(AllZero(shorter, 100000));
  vexo_thread_data_clean();
}

TEST(VexoThreadData, CleanForgetsEveryBuffer) {
  uint8_t* before = vexo_thread_data(11, 64);
  ASSERT_NE(before, nullptr);
  std::memset(before, 3, 64);
  vexo_thread_data_clean();
  uint8_t* after = vexo_thread_data(11, 64);
  ASSERT_NE(after, nullptr);
  // Only the contents are checked, since an allocator may hand out the same address again.
  EXPECT_TRUE(AllZero(after, 64));
  vexo_thread_data_clean();
}

}  // namespace
