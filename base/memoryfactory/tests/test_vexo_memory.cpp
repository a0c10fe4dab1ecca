// vexo_memory, the growable buffer on pool blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>

#include "base/memoryfactory/vexo_memory.h"

namespace {

bool AllZero(const char* p, size_t n) {
  return std::all_of(p, p + n, [](char c) { return c == 0; });
}

// Builds the string from length(), not from a terminator, so zero bytes inside the contents would
// count too.
std::string Contents(const vexo_memory& m) { return std::string(m.data(), static_cast<size_t>(m.length())); }

TEST(VexoMemory, GetBufKeepsABlockThatHoldsTheRequestAndZeroesIt) {
  vexo_memory m;
  EXPECT_EQ(m.GetBuf(0), nullptr);  // nothing asked, no block taken
  EXPECT_EQ(m.length(), 0);
  char* first = m.GetBuf(10);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(m.capacity(), 1024);
  EXPECT_EQ(m.length(), 10);
  // Checks the whole 1,024-byte block although 10 bytes were asked for: zeroing covers the
  // capacity, not just the length.
  EXPECT_TRUE(AllZero(first, 1024));

  std::memset(first, 'x', 1024);
  EXPECT_EQ(m.GetBuf(5), first);
  EXPECT_EQ(m.length(), 5);
  EXPECT_TRUE(AllZero(first, 1024));

  char* bigger = m.GetBuf(1025);  // 1,025 + 16 bytes: the next class
  ASSERT_NE(bigger, nullptr);
  EXPECT_EQ(m.capacity(), 2048);
}

// A refused GetBuf also drops what the buffer held, hence the earlier contents assigned first.
// INT32_MAX - 15 is the smallest size refused for overflow: adding 16 gives 2^31, one past the
// largest int32_t.
TEST(VexoMemory, RefusedSizesLeaveTheBufferEmpty) {
  // Negative sizes and sizes whose 16 extra bytes pass 2^31 - 1 once wrapped to a small block
  // with a huge length.
  const int32_t refused[] = {-1, INT32_MIN, INT32_MAX - 15, INT32_MAX};
  for (int32_t n : refused) {
    SCOPED_TRACE(n);
    vexo_memory m;
    m = "earlier contents";
    EXPECT_EQ(m.GetBuf(n), nullptr);
    EXPECT_EQ(m.data(), nullptr);
    EXPECT_EQ(m.length(), 0);
    EXPECT_EQ(m.capacity(), 0);
    // A later Append starts from nothing instead of copying from a null block.
    ASSERT_NE(m.Append("abc", 3), nullptr);
    EXPECT_EQ(Contents(m), "abc");
  }
}

TEST(VexoMemory, CopyTerminatesAndCopyFromItselfKeepsTheBytes) {
  vexo_memory m;
  ASSERT_NE(m.Copy("hello world", 11), nullptr);
  EXPECT_EQ(m.length(), 11);
  EXPECT_EQ(std::strcmp(m, "hello world"), 0);
  // The 16 bytes behind the text are zero, which is what lets the buffer be read as a C string.
  EXPECT_TRUE(AllZero(m.data() + 11, 16));

  // Source and destination share one block: the five bytes at offset 6 must reach offset 0 before
  // any zeroing wipes them.
  ASSERT_NE(m.Copy(m.data() + 6, 5), nullptr);
  EXPECT_EQ(Contents(m), "world");
  EXPECT_EQ(std::strcmp(m, "world"), 0);

  m = m.data();  // assignment of its own text
  EXPECT_EQ(std::strcmp(m, "world"), 0);
  EXPECT_EQ(m.length(), 5);

  // The cast gives the null a character pointer type, so this takes the same assignment as a text
  // would; the result is an empty buffer.
  m = static_cast<const char*>(nullptr);
  EXPECT_EQ(m.length(), 0);
  EXPECT_EQ(m.Copy(nullptr, 4), nullptr);
  EXPECT_EQ(m.Copy("abc", -1), nullptr);
  EXPECT_EQ(m.length(), 0);
}

TEST(VexoMemory, AppendGrowsAndKeepsEarlierBytes) {
  vexo_memory m;
  EXPECT_EQ(m.Append("x", 0), nullptr);  // n == 0 returns data, null included
  m = "abc";
  char* data = m.data();
  EXPECT_EQ(m.Append("x", 0), data);

  std::string expected = "abc";
  for (int i = 0; i < 200; ++i) {  // crosses several capacities
    const std::string piece = "piece" + std::to_string(i) + ";";
    ASSERT_NE(m.Append(piece.data(), static_cast<int32_t>(piece.size())), nullptr);
    expected += piece;
  }
  // The pieces add 1,690 bytes (10 of 7, 90 of 8, 100 of 9), so with "abc" the text is 1,693 bytes
  // and no longer fits a 1,024-byte block.
  EXPECT_EQ(Contents(m), expected);
  EXPECT_GE(m.capacity(), m.length() + 16);
  EXPECT_TRUE(AllZero(m.data() + m.length(), 16));

  m += "tail";
  EXPECT_EQ(Contents(m), expected + "tail");
  EXPECT_EQ(m.Append("abc", -3), nullptr);
  EXPECT_EQ(m.Append("abc", INT32_MAX), nullptr);
  // Unlike a refused GetBuf, a refused Append leaves the earlier contents in place.
  EXPECT_EQ(Contents(m), expected + "tail");
}

TEST(VexoMemory, AppendOfItsOwnBytesSurvivesTheMoveToALargerBlock) {
  vexo_memory m;
  std::string text(1000, ' ');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  m.Copy(text.data(), 1000);
  ASSERT_EQ(m.capacity(), 2048);
  ASSERT_NE(m.Append(m.data(), 1000), nullptr);  // fits: stays in place
  ASSERT_EQ(m.capacity(), 2048);
  // 2,000 + 1,500 + 16 bytes exceed 2,048, so the block changes while the source still points into
  // the old one; that block must stay readable until its bytes are copied.
  ASSERT_NE(m.Append(m.data() + 10, 1500), nullptr);  // moves to a 4 KiB block
  ASSERT_EQ(m.capacity(), 4096);
  EXPECT_EQ(Contents(m), text + text + (text + text).substr(10, 1500));
}

TEST(VexoMemory, ExternKeepsContentsAndLength) {
  vexo_memory m;
  m = "abc";
  char* grown = m.Extern(5000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(m.capacity(), 8192);
  EXPECT_EQ(Contents(m), "abc");
  // A request below the current capacity returns the same block, so pointers into it stay valid.
  EXPECT_EQ(m.Extern(100), grown);
}

TEST(VexoMemory, AttachMovesTheBlockAndReleaseReturnsIt) {
  // The count covers blocks outside this test too, so later checks compare against this starting
  // value instead of zero.
  const int64_t in_use = vexo_memory_blocks_in_use();
  {
    vexo_memory a, b;
    a = "first";
    b = "second";
    EXPECT_EQ(vexo_memory_blocks_in_use(), in_use + 2);
    char* block = b.data();
    EXPECT_EQ(a.Attach(&b), block);
    EXPECT_EQ(Contents(a), "second");
    EXPECT_EQ(b.data(), nullptr);
    EXPECT_EQ(b.length(), 0);
    EXPECT_EQ(b.capacity(), 0);
    // Attach gives back the block that a held before taking over b's, so two blocks in use become
    // one.
    EXPECT_EQ(vexo_memory_blocks_in_use(), in_use + 1);
    // Attaching itself or null changes nothing; releasing first in the self case would lose the
    // contents.
    EXPECT_EQ(a.Attach(&a), block);
    EXPECT_EQ(a.Attach(nullptr), block);
    a.Release();
    EXPECT_EQ(a.data(), nullptr);
    EXPECT_EQ(a.length(), 0);
    EXPECT_EQ(vexo_memory_blocks_in_use(), in_use);
    // Leaves b holding a block at the end of the scope, so the final count shows that the
    // destructor returns it.
    b = "again";
  }
  EXPECT_EQ(vexo_memory_blocks_in_use(), in_use);
}

}  // namespace
