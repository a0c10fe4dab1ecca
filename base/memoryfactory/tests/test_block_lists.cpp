// vexo_vector (blocks released together) and vexo_link_memory (records in 2 MiB chunks).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/memoryfactory/vexo_link_memory.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "base/memoryfactory/vexo_vector.h"

namespace {

TEST(VexoVector, ReleasesAllItsBlocksTogether) {
  const int64_t in_use = vexo_memory_blocks_in_use();
  {
    vexo_vector group;
    group.ReleaseAll();  // empty: nothing
    std::vector<uint8_t*> blocks;
    for (uint32_t length : {10u, 3000u, 70000u}) {
      uint8_t* b = group.Malloc(length);
      ASSERT_NE(b, nullptr);
      EXPECT_EQ(b[0], 0);
      EXPECT_EQ(b[length - 1], 0);
      std::memset(b, 1, length);
      blocks.push_back(b);
    }
    EXPECT_EQ(vexo_memory_blocks_in_use(), in_use + 3);
    // A length the pool cannot take fails and keeps nothing.
    EXPECT_EQ(group.Malloc(0x80000000u), nullptr);
    EXPECT_EQ(vexo_memory_blocks_in_use(), in_use + 3);
    group.ReleaseAll();
    EXPECT_EQ(vexo_memory_blocks_in_use(), in_use);
    ASSERT_NE(group.Malloc(1), nullptr);
  }
  EXPECT_EQ(vexo_memory_blocks_in_use(), in_use);  // the destructor released the last one
}

std::vector<uint8_t> Record(int32_t length, int32_t serial) {
  std::vector<uint8_t> r(static_cast<size_t>(length), static_cast<uint8_t>(serial * 7));
  std::memcpy(r.data(), &serial, sizeof serial);
  return r;
}

int32_t SerialAt(const uint8_t* p) {
  int32_t serial;
  std::memcpy(&serial, p, sizeof serial);
  return serial;
}

TEST(VexoLinkMemory, ChunksNeverFillToTheirLastByte) {
  constexpr int32_t kRecord = 1024;
  vexo_link_memory chain(kRecord);
  EXPECT_EQ(chain.getHead(), nullptr);
  EXPECT_EQ(chain.getLastData(), nullptr);
  for (int32_t i = 0; i < 2047; ++i) ASSERT_TRUE(chain.setData(Record(kRecord, i).data(), true));
  EXPECT_EQ(chain.count(), 1);
  EXPECT_EQ(chain.used(), 2096128);

  ASSERT_TRUE(chain.setData(Record(kRecord, 2047).data(), true));
  EXPECT_EQ(chain.count(), 2);
  EXPECT_EQ(chain.total(), 2097152);
  EXPECT_EQ(chain.used(), kRecord);
  EXPECT_EQ(SerialAt(chain.getLastData()), 2047);
  EXPECT_EQ(chain.getDataByIndex(0), nullptr);
  EXPECT_EQ(chain.getDataByIndex(2047), nullptr);

  // A reader walks the chunks: 2,047 records in the full chunk, the used bytes of the last.
  int32_t expected = 0;
  for (tagDynamicMemoryLink* node = chain.getHead(); node != nullptr; node = node->next) {
    const int32_t records = node->next != nullptr ? 2047 : chain.used() / kRecord;
    for (int32_t r = 0; r < records; ++r) {
      const uint8_t* rec = node->data + r * kRecord;
      ASSERT_EQ(SerialAt(rec), expected);
      ASSERT_EQ(rec[kRecord - 1], static_cast<uint8_t>(expected * 7));
      ++expected;
    }
  }
  EXPECT_EQ(expected, chain.total() / kRecord);
}

TEST(VexoLinkMemory, OverwriteReplacesOnlyTheLastRecord) {
  vexo_link_memory chain(16);
  EXPECT_FALSE(chain.setData(Record(16, 9).data(), false));  // nothing to overwrite yet
  EXPECT_EQ(chain.getHead(), nullptr);
  ASSERT_TRUE(chain.setData(Record(16, 1).data(), true));
  ASSERT_TRUE(chain.setData(Record(16, 2).data(), true));
  ASSERT_TRUE(chain.setData(Record(16, 3).data(), false));
  EXPECT_EQ(chain.total(), 32);
  EXPECT_EQ(chain.used(), 32);
  EXPECT_EQ(SerialAt(chain.getHead()->data), 1);
  EXPECT_EQ(SerialAt(chain.getLastData()), 3);
}

TEST(VexoLinkMemory, RefusesRecordsThatCannotFitAChunk) {
  for (int32_t length : {0, -4, 0x200000, 0x300000}) {
    SCOPED_TRACE(length);
    vexo_link_memory chain(length);
    std::vector<uint8_t> record(16);
    EXPECT_FALSE(chain.setData(record.data(), true));
    EXPECT_EQ(chain.getHead(), nullptr);
  }
  vexo_link_memory chain(8);
  EXPECT_FALSE(chain.setData(nullptr, true));
}

TEST(VexoLinkMemory, ReleaseAndRecordLengthChange) {
  vexo_link_memory chain(8);
  ASSERT_TRUE(chain.setData(Record(8, 5).data(), true));
  chain.setDataLen(4);
  ASSERT_TRUE(chain.setData(Record(4, 6).data(), true));
  EXPECT_EQ(chain.total(), 12);
  EXPECT_EQ(SerialAt(chain.getLastData()), 6);
  chain.releaseMemory();
  EXPECT_EQ(chain.getHead(), nullptr);
  EXPECT_EQ(chain.getLastData(), nullptr);
  EXPECT_EQ(chain.total(), 0);
  EXPECT_EQ(chain.count(), 0);
  EXPECT_EQ(chain.used(), 0);
  ASSERT_TRUE(chain.setData(Record(4, 7).data(), true));
  EXPECT_EQ(chain.count(), 1);
}

}  // namespace
