// vexoReturnData: the ring of order returns, published through _dataReturn
// (datacache_globals.h). The terminal's order-return writer thread stores each return the server
// pushes and hands the slot number on (inside an order-return version item); the main frame reads
// the record back by slot on the UI thread. The terminal creates the one object at log-on and
// deletes it with its main frame.
//
// Ring: 65,536 slots of 419 bytes, numbered 1 to 65,535 (slot 0 is never written); the first
// return takes slot 1 and after slot 65,535 the next one takes slot 1 again, so a slot is
// rewritten 65,535 returns later. A slot is cleared before a record is stored, so nothing of an
// earlier, longer record is left behind it.
//
//   slot:  | record (length bytes) | zeros up to 419 |
//
// Length of a record, from two of its bytes (layout in tagRedisTradeManagerReturn):
//   kind (byte 44) 3:  104 bytes
//   kind 5:            117 bytes
//   any other kind:    217 + the text length at byte 216, or 218 when that length is 0
// A record longer than its slot (a text length above 202) is refused.
//
// Threads: one writer (the order-return writer thread) under the ring lock; readers on any
// thread without a lock. Each slot carries a sequence number, so a reader that meets the writer
// rewriting its slot after a wrap retries and never returns half of two records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shared/export.h"
#include "shared/market_records.h"

namespace vexo {
inline constexpr uint32_t kOrderReturnSlots = 65536;      // slots 1 to 65,535 are used
inline constexpr uint32_t kOrderReturnSlotBytes = 419;    // bytes reserved per slot
}  // namespace vexo

#pragma pack(push, 1)
// One order return as the server pushes it, at its largest (419 bytes); a shorter record leaves
// the tail of this image zero. The cache reads only the kind and the text length; the trading
// code of the terminal reads the header and the body.
struct tagRedisTradeManagerReturn {
  uint8_t head0[4];       // 0: kept as sent
  char account[13];       // 4: trading account id, 8-bit text
  char key[13];           // 17: subscription key, 8-bit text
  uint8_t head30[14];     // 30: kept as sent
  uint8_t kind;           // 44: return kind (3: a 104-byte record, 5: 117 bytes)
  int32_t version;        // 45: version of the return
  uint8_t body[370];      // 49: body by kind; byte 216 of the record (body[167]) is the length
                          //     of the text that follows it in kinds other than 3 and 5
};
#pragma pack(pop)
static_assert(sizeof(tagRedisTradeManagerReturn) == vexo::kOrderReturnSlotBytes);
static_assert(offsetof(tagRedisTradeManagerReturn, account) == 4);
static_assert(offsetof(tagRedisTradeManagerReturn, key) == 17);
static_assert(offsetof(tagRedisTradeManagerReturn, kind) == 44);
static_assert(offsetof(tagRedisTradeManagerReturn, version) == 45);
static_assert(offsetof(tagRedisTradeManagerReturn, body) == 49);

namespace vexo {
// The length of the record that starts at `begin` (rules above), reading nothing at or beyond
// `end`: 0 when the bytes that tell the length lie beyond `end`, when the record would run past
// `end`, or when it is longer than a slot.
VEXO_EXPORT uint32_t order_return_length(const uint8_t* begin, const uint8_t* end);
}  // namespace vexo

class VEXO_EXPORT vexoReturnData {
 public:
  // Stride 419, counter 0, every slot and item index zero; initialises the ring lock.
  vexoReturnData();
  ~vexoReturnData();
  // The object owns its ring and lock: it is never copied.
  vexoReturnData(const vexoReturnData&) = delete;
  vexoReturnData& operator=(const vexoReturnData&) = delete;

  // Stores the record that starts at `begin` (bytes up to `end` may be read) in the next slot,
  // cleared first, and its item index (slot only; market and position 0). Returns the slot,
  // 1 to 65,535, or 0 when the record is refused (order_return_length gives 0; logged, no slot
  // taken). The order-return writer thread.
  uint32_t cacheOrderReturn(const void* begin, const void* end);

  // The item index of `slot`: false for a slot of 65,536 or more. Any thread.
  bool getOrderReturnItemPointerByIndex(uint32_t slot, tagItemIndex2& out);

  // Copies the record in the index's slot (its whole 419-byte image, never a torn one): false,
  // out untouched, for a slot outside the ring. Any thread.
  bool getOrderReturnFromCache(tagItemIndex2 index, tagRedisTradeManagerReturn& out);

  // Bytes reserved per slot (419).
  uint32_t stride() const { return m_stride; }

  struct Ring;  // the ring, defined in return_data.cpp

 private:
  uint32_t m_stride;
  std::unique_ptr<Ring> m_ring;
};
