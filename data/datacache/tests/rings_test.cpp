// The snapshot and minute rings: slot numbering and wrap, item indexes, bounds, and one writer
// with three readers that never see a torn record (run under ThreadSanitizer too).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "data/datacache/tests/datacache_fixture.h"

namespace vexo::datacache::test {
namespace {

// A snapshot whose every byte is the same value: a torn copy shows two values.
tagMARKETDATABase uniform_snapshot(uint8_t value) {
  tagMARKETDATABase r;
  std::memset(&r, value, sizeof r);
  return r;
}

bool is_uniform(const tagMARKETDATABase& r) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
  for (std::size_t i = 1; i < sizeof r; ++i) {
    if (bytes[i] != bytes[0]) return false;
  }
  return true;
}

tagItemIndex item(uint32_t market, uint32_t position) { return tagItemIndex::make(1, false, 0, false, market, position); }

TEST_F(PublishedStore, SnapshotRingWrapsAfterSlot65535) {
  tagMARKETDATABase snap = uniform_snapshot(0);
  EXPECT_EQ(quote().cacheMktSnapshot(item(1, 8191), snap), 1u);
  for (uint32_t expected = 2; expected <= 65535; ++expected) {
    snap.tick_count = static_cast<int32_t>(expected);
    ASSERT_EQ(quote().cacheMktSnapshot(item(expected % 30, expected % 8192), snap), expected);
  }
  snap.tick_count = 77;
  EXPECT_EQ(quote().cacheMktSnapshot(item(3, 12), snap), 1u);
  EXPECT_EQ(quote().cacheMktSnapshot(item(3, 13), snap), 2u);

  tagItemIndex2 index;
  ASSERT_TRUE(quote().getMktItemPointerByIndex(1, index));
  EXPECT_EQ(index.market(), 3u);
  EXPECT_EQ(index.position(), 12u);
  EXPECT_EQ(index.slot(), 1u);
  EXPECT_EQ(index.value >> 34, 0u);
  tagMARKETDATABase out;
  ASSERT_TRUE(quote().getMktSnapshotFromCache(index, out));
  EXPECT_EQ(+out.tick_count, 77);
  ASSERT_TRUE(quote().getMktItemPointerByIndex(65535, index));
  EXPECT_EQ(index.slot(), 65535u);
  EXPECT_EQ(index.market(), 65535u % 30);
  ASSERT_TRUE(quote().getMktSnapshotFromCache(index, out));
  EXPECT_EQ(+out.tick_count, 65535);

  // Slot 0 is never written; 65,536 is outside.
  ASSERT_TRUE(quote().getMktItemPointerByIndex(0, index));
  EXPECT_EQ(index.value, 0u);
  ASSERT_TRUE(quote().getMktSnapshotFromCache(index, out));
  EXPECT_EQ(+out.tick_count, 0);
  EXPECT_FALSE(quote().getMktItemPointerByIndex(65536, index));

  // Reset zeroes the record of the slot.
  ASSERT_TRUE(quote().getMktItemPointerByIndex(2, index));
  EXPECT_TRUE(quote().resetMktSnapshotFromCache(index));
  ASSERT_TRUE(quote().getMktSnapshotFromCache(index, out));
  EXPECT_EQ(+out.tick_count, 0);
}

TEST_F(PublishedStore, MinuteRingWrapsAfterSlot9999AndRefusesSlotsBeyondIt) {
  tagMinuteDataBase minute;
  std::memset(&minute, 0, sizeof minute);
  for (uint32_t expected = 1; expected <= 9999; ++expected) {
    minute.close = static_cast<int32_t>(expected);
    ASSERT_EQ(quote().cacheMinSnapshot(item(2, 5), minute), expected);
  }
  minute.close = -5;
  EXPECT_EQ(quote().cacheMinSnapshot(item(4, 6), minute), 1u);
  tagItemIndex2 index;
  ASSERT_TRUE(quote().getMinItemPointerByIndex(9999, index));
  tagMinuteDataBase out;
  ASSERT_TRUE(quote().getMinSnapshotFromCache(index, out));
  EXPECT_EQ(+out.close, 9999);
  ASSERT_TRUE(quote().getMinItemPointerByIndex(1, index));
  EXPECT_EQ(index.market(), 4u);
  ASSERT_TRUE(quote().getMinSnapshotFromCache(index, out));
  EXPECT_EQ(+out.close, -5);
  EXPECT_FALSE(quote().getMinItemPointerByIndex(10000, index));
  // An index whose 16-bit slot lies beyond the minute ring is refused, never read.
  out.close = 123;
  EXPECT_FALSE(quote().getMinSnapshotFromCache(tagItemIndex2::make(0, 0, 20000), out));
  EXPECT_FALSE(quote().resetMinSnapshotFromCache(tagItemIndex2::make(0, 0, 10000)));
  EXPECT_EQ(+out.close, 123);
}

TEST_F(PublishedStore, ReadersNeverSeeATornSnapshotWhileTheWriterWraps) {
  constexpr uint32_t kPushes = 3 * 65535 + 1000;
  std::atomic<uint32_t> last_slot{0};
  std::atomic<bool> done{false};
  std::atomic<uint64_t> torn{0};
  std::atomic<uint64_t> reads{0};

  std::thread writer([&] {
    for (uint32_t n = 1; n <= kPushes; ++n) {
      const uint32_t slot = quote().cacheMktSnapshot(item(n % 30, n % 8192), uniform_snapshot(static_cast<uint8_t>(n % 251 + 1)));
      last_slot.store(slot, std::memory_order_release);
    }
    done.store(true, std::memory_order_release);
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&, r] {
      while (!done.load(std::memory_order_acquire)) {
        // The slots the writer is about to rewrite, where a torn copy would show.
        const uint32_t base = last_slot.load(std::memory_order_acquire);
        for (uint32_t ahead = 0; ahead < 4; ++ahead) {
          const uint32_t slot = (base + ahead + static_cast<uint32_t>(r)) % 65535 + 1;
          tagItemIndex2 index;
          if (!quote().getMktItemPointerByIndex(slot, index)) continue;
          tagMARKETDATABase out;
          ASSERT_TRUE(quote().getMktSnapshotFromCache(tagItemIndex2::make(0, 0, slot), out));
          if (!is_uniform(out)) torn.fetch_add(1);
          reads.fetch_add(1, std::memory_order_relaxed);
        }
      }
    });
  }
  writer.join();
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0u);
  EXPECT_GT(reads.load(), 0u);
}

}  // namespace
}  // namespace vexo::datacache::test
