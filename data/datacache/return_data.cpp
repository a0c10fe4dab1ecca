#include "data/datacache/return_data.h"

#include <cstring>

#include "base/memoryfactory/vexo_log.h"
#include "data/datacache/seq_ring.h"

namespace {

constexpr std::size_t kKindOffset = offsetof(tagRedisTradeManagerReturn, kind);
constexpr std::size_t kTextLengthOffset = 216;

}  // namespace

uint32_t vexo::order_return_length(const uint8_t* begin, const uint8_t* end) {
  if (begin == nullptr || end == nullptr || end <= begin) return 0;
  const auto available = static_cast<std::size_t>(end - begin);
  if (available <= kKindOffset) return 0;
  std::size_t length = 0;
  switch (begin[kKindOffset]) {
    case 3:
      length = 104;
      break;
    case 5:
      length = 117;
      break;
    default:
      if (available <= kTextLengthOffset) return 0;
      length = begin[kTextLengthOffset] == 0 ? 218 : 217 + std::size_t{begin[kTextLengthOffset]};
      break;
  }
  if (length > available || length > kOrderReturnSlotBytes) return 0;
  return static_cast<uint32_t>(length);
}

struct vexoReturnData::Ring {
  vexo::datacache::SeqRing<tagRedisTradeManagerReturn, vexo::kOrderReturnSlots> slots;
};

vexoReturnData::vexoReturnData() : m_stride(vexo::kOrderReturnSlotBytes), m_ring(new Ring) {}

vexoReturnData::~vexoReturnData() = default;

uint32_t vexoReturnData::cacheOrderReturn(const void* begin, const void* end) {
  const auto* first = static_cast<const uint8_t*>(begin);
  const uint32_t length = vexo::order_return_length(first, static_cast<const uint8_t*>(end));
  if (length == 0) {
    write_log(u"cacheOrderReturn: an order return that does not fit a %d-byte slot was dropped",
              static_cast<int>(m_stride));
    return 0;
  }
  // The slot image: the record, then zeros, so no byte of an earlier record stays behind it.
  tagRedisTradeManagerReturn image{};
  std::memcpy(&image, first, length);
  return m_ring->slots.push(tagItemIndex{0}, image);
}

bool vexoReturnData::getOrderReturnItemPointerByIndex(uint32_t slot, tagItemIndex2& out) {
  return m_ring->slots.item(slot, out);
}

bool vexoReturnData::getOrderReturnFromCache(tagItemIndex2 index, tagRedisTradeManagerReturn& out) {
  return m_ring->slots.read(index, out);
}
