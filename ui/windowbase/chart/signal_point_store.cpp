// SignalPointStore: blocks of perBlock records from the memory pool, records packed from each
// block's start.
#include <cstring>
#include <iterator>

#include "base/memoryfactory/vexo_log.h"
#include "base/memoryfactory/vexo_memory_pool.h"
#include "ui/windowbase/chart/signal_points.h"

SignalPointStore::SignalPointStore() = default;

SignalPointStore::~SignalPointStore() { Clear(); }

bool SignalPointStore::AddBlock() {
  // At 100 records a block: 100 * 38 + 100 = 3900 bytes.
  const int32_t length = perBlock * kRecordSize + kBlockSpare;
  int32_t allocated = 0;
  uint8_t* block = vexo_memory_malloc(length, &allocated);
  if (!block) return false;
  std::memset(block, 0, static_cast<size_t>(length));
  blocks_.push_back(block);
  capacity += perBlock;
  write = block;
  if (count == 0) first = block;
  return true;
}

void SignalPointStore::Push(const tagSignalPoint* record) {
  if (!record) return;
  // With blocks opened only here, count meets capacity just as write passes the newest block's
  // last record, so the 101st record opens a second block.
  if (count >= capacity && !AddBlock()) {
    write_log(u"signal point dropped: no memory block for record %d", count);
    return;
  }
  std::memcpy(write, record, kRecordSize);
  write += kRecordSize;
  ++count;
}

tagSignalPoint* SignalPointStore::At(int index) const {
  if (index < 0 || index >= count || perBlock < 1) return nullptr;
  auto block = blocks_.begin();
  // Index 250 at 100 records a block skips two blocks and takes record 50, at byte 1900; changing
  // perBlock while blocks exist would misplace records.
  std::advance(block, index / perBlock);
  return reinterpret_cast<tagSignalPoint*>(*block + static_cast<size_t>(index % perBlock) * kRecordSize);
}

void SignalPointStore::Clear() {
  for (uint8_t* block : blocks_) {
    void* p = block;
    vexo_memory_release(p);
  }
  blocks_.clear();
  // Zero capacity makes the next Push open a block before it copies through the null write
  // pointer.
  count = capacity = 0;
  first = write = nullptr;
}
