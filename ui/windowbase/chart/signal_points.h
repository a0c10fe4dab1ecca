// Signal points and signal marks of a chart pane: tagSignalPoint (a small icon with a short name
// at a price of a bar; also the record of the strategy chart's "signalPoint.dat"), tagSignMark (a
// badge with three texts) and SignalPointStore, the chunked store of signal points.
//
// Ownership: a store owns its blocks (from the memory pool of base/memoryfactory). It does not
// lock: a pane's store is used under the pane's m_lock, by the pane and by the charts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>

#include "shared/export.h"

#pragma pack(push, 1)
struct tagSignalPoint {
  char name[10];     // 0: GBK text shown right of the icon, zero-terminated
  int32_t icon;      // 10: shared signal icon 0 .. 12; negative: none
  int32_t shownPos;  // 14: x position among the shown bars (0 = first shown bar)
  double price;      // 18: the point's y
  int32_t placement; // 26: 0 centred on the price, 1 stacked below it, 2 stacked above it
  int32_t barIndex;  // 30: data index of the bar the signal belongs to
  int32_t shown;     // 34: 0 hidden
};

struct tagSignMark {
  int32_t type;        // 1, 2 or 3 are drawn
  int32_t barIndex;    // counted from the first shown bar
  double price;
  int32_t shown;
  char16_t title[10];
  char16_t label[20];
  char16_t text[100];
};
#pragma pack(pop)

static_assert(sizeof(tagSignalPoint) == 38);
static_assert(offsetof(tagSignalPoint, icon) == 10);
static_assert(offsetof(tagSignalPoint, shownPos) == 14);
static_assert(offsetof(tagSignalPoint, price) == 18);
static_assert(offsetof(tagSignalPoint, placement) == 26);
static_assert(offsetof(tagSignalPoint, barIndex) == 30);
static_assert(offsetof(tagSignalPoint, shown) == 34);

class VEXO_EXPORT SignalPointStore {
 public:
  static constexpr int kRecordSize = 38;
  static constexpr int kBlockSpare = 100;  // bytes after a block's records, never used

  // Empty: no blocks, 100 records a block.
  SignalPointStore();
  // Clear.
  ~SignalPointStore();
  SignalPointStore(const SignalPointStore&) = delete;
  SignalPointStore& operator=(const SignalPointStore&) = delete;

  // Appends a copy of `record`, opening a block when the blocks are full. When the pool has no
  // block the record is dropped with a log line.
  void Push(const tagSignalPoint* record);
  // Record i, or null outside 0 .. Count() - 1.
  tagSignalPoint* At(int index) const;
  int Count() const { return count; }
  // Gives every block back to the pool; the store is then empty.
  void Clear();
  // Appends a zeroed block and makes it the write position; false when the pool has none.
  bool AddBlock();
  // Writes every record, in order, as a headerless array of 38-byte records to `fileName`
  // (a temporary file renamed over it). False, with the file as it was, when it cannot be written.
  bool SaveToFile(const char16_t* fileName) const;
  // Clears the store and loads the records of `fileName`. Loaded records are outside input: a
  // trailing partial record is left out, an icon outside 0 .. 12 takes the default (-1) and a
  // name ends within its field, each logged with the file's name. False when the file is missing
  // or unreadable (the store is then empty).
  bool LoadFromFile(const char16_t* fileName);

  int32_t count = 0;     // records stored
  int32_t capacity = 0;  // records the blocks hold
  uint8_t* first = nullptr;
  uint8_t* write = nullptr;
  int32_t perBlock = 100;

 private:
  std::list<uint8_t*> blocks_;
};
