// The order-return ring: record lengths by kind, refused records, slot numbering and wrap, the
// clearing of a reused slot, and readers racing the writer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "data/datacache/return_data.h"

namespace {

// A record of `kind` with the text length byte at 216; every other byte is `fill`.
std::vector<uint8_t> make_record(uint8_t kind, uint8_t text_length, uint8_t fill,
                                 std::size_t size = vexo::kOrderReturnSlotBytes) {
  std::vector<uint8_t> bytes(size, fill);
  if (size > 44) bytes[44] = kind;
  if (size > 216) bytes[216] = text_length;
  return bytes;
}

// Index of the last non-zero byte of a slot image, plus one.
std::size_t used_length(const tagRedisTradeManagerReturn& rec) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&rec);
  std::size_t n = sizeof(rec);
  while (n > 0 && bytes[n - 1] == 0) --n;
  return n;
}

TEST(OrderReturnRing, LengthsByKind) {
  struct Case {
    uint8_t kind;
    uint8_t text_length;
    std::size_t available;
    uint32_t expected;
  } cases[] = {
      {3, 77, 419, 104},   // kind 3 is 104 bytes whatever byte 216 holds
      {3, 0, 104, 104},    // and needs only its own bytes
      {5, 0, 117, 117},    // kind 5 is 117 bytes
      {1, 10, 419, 227},   // 217 + text length
      {1, 0, 419, 218},    // no text: 218
      {7, 202, 419, 419},  // the longest that fits a slot
      {7, 203, 420, 0},    // 420 bytes: longer than a slot
      {7, 255, 472, 0},    // the largest length byte
      {1, 10, 226, 0},     // the record runs past the end of its buffer
      {1, 10, 216, 0},     // the length byte itself lies beyond the end
      {3, 0, 44, 0},       // the kind byte lies beyond the end
      {3, 0, 103, 0},      // a kind-3 record cut short
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> rec = make_record(c.kind, c.text_length, 0x11, c.available);
    EXPECT_EQ(vexo::order_return_length(rec.data(), rec.data() + rec.size()), c.expected)
        << "kind " << int{c.kind} << " length byte " << int{c.text_length} << " available "
        << c.available;
  }
  EXPECT_EQ(vexo::order_return_length(nullptr, nullptr), 0u);
}

TEST(OrderReturnRing, StoresCopiesAndClearsTheSlotTail) {
  vexoReturnData ring;
  EXPECT_EQ(ring.stride(), 419u);
  const std::vector<uint8_t> longest = make_record(1, 202, 0xAB);
  const std::vector<uint8_t> kind3 = make_record(3, 0, 0xCD);
  const std::vector<uint8_t> text10 = make_record(1, 10, 0xEF);

  EXPECT_EQ(ring.cacheOrderReturn(longest.data(), longest.data() + longest.size()), 1u);
  EXPECT_EQ(ring.cacheOrderReturn(kind3.data(), kind3.data() + kind3.size()), 2u);
  EXPECT_EQ(ring.cacheOrderReturn(text10.data(), text10.data() + text10.size()), 3u);

  const struct {
    uint32_t slot;
    const std::vector<uint8_t>* source;
    std::size_t length;
  } stored[] = {{1, &longest, 419}, {2, &kind3, 104}, {3, &text10, 227}};
  for (const auto& s : stored) {
    tagItemIndex2 index{};
    ASSERT_TRUE(ring.getOrderReturnItemPointerByIndex(s.slot, index));
    EXPECT_EQ(index.slot(), s.slot);
    EXPECT_EQ(index.market(), 0u);
    EXPECT_EQ(index.position(), 0u);
    tagRedisTradeManagerReturn back{};
    ASSERT_TRUE(ring.getOrderReturnFromCache(index, back));
    EXPECT_EQ(std::memcmp(&back, s.source->data(), s.length), 0) << "slot " << s.slot;
    EXPECT_EQ(used_length(back), s.length) << "slot " << s.slot;
  }
}

TEST(OrderReturnRing, RefusedRecordTakesNoSlot) {
  vexoReturnData ring;
  const std::vector<uint8_t> too_long = make_record(2, 203, 0x22, 472);
  EXPECT_EQ(ring.cacheOrderReturn(too_long.data(), too_long.data() + too_long.size()), 0u);
  const std::vector<uint8_t> cut = make_record(2, 50, 0x22, 240);
  EXPECT_EQ(ring.cacheOrderReturn(cut.data(), cut.data() + cut.size()), 0u);
  const std::vector<uint8_t> good = make_record(2, 0, 0x33, 218);
  EXPECT_EQ(ring.cacheOrderReturn(good.data(), good.data() + good.size()), 1u);
}

TEST(OrderReturnRing, WrapsAfterSlot65535AndClearsAReusedSlot) {
  vexoReturnData ring;
  const std::vector<uint8_t> longest = make_record(1, 202, 0x5A);
  const std::vector<uint8_t> shortest = make_record(3, 0, 0x6B, 104);
  uint32_t slot = 0;
  for (uint32_t i = 1; i <= 65535; ++i) {
    slot = ring.cacheOrderReturn(longest.data(), longest.data() + longest.size());
    ASSERT_EQ(slot, i);
  }
  EXPECT_EQ(ring.cacheOrderReturn(shortest.data(), shortest.data() + shortest.size()), 1u);
  EXPECT_EQ(ring.cacheOrderReturn(shortest.data(), shortest.data() + shortest.size()), 2u);

  tagRedisTradeManagerReturn back{};
  ASSERT_TRUE(ring.getOrderReturnFromCache(tagItemIndex2::make(0, 0, 1), back));
  EXPECT_EQ(used_length(back), 104u);  // nothing of the 419-byte record is left behind it
  ASSERT_TRUE(ring.getOrderReturnFromCache(tagItemIndex2::make(0, 0, 65535), back));
  EXPECT_EQ(used_length(back), 419u);

  tagItemIndex2 index{};
  EXPECT_TRUE(ring.getOrderReturnItemPointerByIndex(65535, index));
  EXPECT_EQ(index.slot(), 65535u);
  EXPECT_FALSE(ring.getOrderReturnItemPointerByIndex(65536, index));
  EXPECT_FALSE(ring.getOrderReturnItemPointerByIndex(0xFFFFFFFFu, index));
}

// One writer stores records whose bytes all carry the record's number; readers copy slots while
// the writer wraps over them and must never see bytes of two records in one copy.
TEST(OrderReturnRing, ReadersNeverSeeATornRecord) {
  vexoReturnData ring;
  constexpr uint32_t kSlotsUsed = 8;
  std::atomic<bool> done{false};
  std::atomic<uint32_t> torn{0};

  std::thread writer([&] {
    for (uint32_t n = 0; n < 3 * 65535u; ++n) {
      std::vector<uint8_t> rec = make_record(1, 202, static_cast<uint8_t>(n % 251 + 1));
      ring.cacheOrderReturn(rec.data(), rec.data() + rec.size());
    }
    done = true;
  });
  std::vector<std::thread> readers;
  for (int r = 0; r < 3; ++r) {
    readers.emplace_back([&] {
      while (!done) {
        for (uint32_t slot = 1; slot <= kSlotsUsed; ++slot) {
          tagRedisTradeManagerReturn back{};
          ring.getOrderReturnFromCache(tagItemIndex2::make(0, 0, slot), back);
          const auto* bytes = reinterpret_cast<const uint8_t*>(&back);
          for (std::size_t i = 0; i < sizeof(back); ++i) {
            if (i == 44 || i == 216) continue;
            if (bytes[i] != bytes[0]) {
              ++torn;
              break;
            }
          }
        }
      }
    });
  }
  writer.join();
  for (std::thread& t : readers) t.join();
  EXPECT_EQ(torn.load(), 0u);
}

}  // namespace
