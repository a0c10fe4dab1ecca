// The per-year day cache (PersistentCacheFile): one file per calendar year that keeps one data
// block per day. The caller chooses the path; the store keeps the file consistent on its own.
//
// File layout (all integers little-endian):
//
//   offset 0      int32   year
//   offset 4      int32   year again
//   offset 8      372 slots of 8 bytes {start uint32, end uint32}; slot i (1..372) at i * 8
//   offset 2,984  day blocks, appended
//
// The slot of a date YYYYMMDD is (MM - 1) * 31 + DD, from 1 to 372: every month has 31 slots
// whatever its length. A slot holds {start, end} (uint32 each), the file offsets of the day's block
// [start, end); {0, 0} means no block. Rewriting a day appends a new block and repoints the
// slot; the old block stays in the file as dead space.
//
// Writers and readers of one file may run in several threads or processes: a store takes an
// exclusive advisory lock on the file, a read a shared one.
#pragma once

#include <cstdint>

#include "platform/types.h"
#include "shared/export.h"

namespace vexo::daycache {
constexpr uint32_t kSlotCount = 372;
constexpr uint32_t kSlotTableBytes = kSlotCount * 8;   // 2,976
constexpr uint32_t kHeaderBytes = 8 + kSlotTableBytes;  // 2,984, where the first block starts
}  // namespace vexo::daycache

// Stores `length` bytes of `data` as the block of `date` (YYYYMMDD) in the file `fileName` (the
// program's path: "\" and "/" both separate).
// When the file is new (empty) it gets the header: the year (date / 10,000) twice, then the
// 2,976 bytes of `emptySlots` as the slot table (normally zeros).
// Returns 1 when the block is stored; -1 (the invalid-handle value) when the file cannot be
// opened or created; 0 when nothing was stored: a month outside 1-12 or a day outside 1-31, a
// file of another year, a file shorter than its header, a damaged slot (exactly one offset
// zero), a file that would outgrow 32-bit offsets, or a failed write.
// Require: emptySlots points to 2,976 bytes (a null pointer is refused with 0); data points to
// `length` bytes (may be null when length is 0).
VEXO_EXPORT int32_t vexoCacheDataForPersistent(const WCHAR* fileName, int32_t date,
                                               const uint8_t* emptySlots, const uint8_t* data,
                                               uint32_t length);

// Reads the block of `date` into `buffer`, which holds `bufferSize` bytes, and its size into
// *length. Returns 1 with *length = 0 for a day without data, 1 with *length = the block's size
// when it was read, and 0 with *length = 0 on failure: a file that does not exist, is shorter
// than its header or holds another year; a date out of range; a damaged slot; a block that lies
// outside the file or does not fit into `bufferSize` bytes.
VEXO_EXPORT int32_t vexoReadDataFromPersistent(const WCHAR* fileName, int32_t date,
                                               uint8_t* buffer, uint32_t bufferSize,
                                               uint32_t* length);
