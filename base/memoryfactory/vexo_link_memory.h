// vexo_link_memory: an append-only chain of fixed-length records kept in 2 MiB chunks from the C
// heap. Records lie back to back from the start of each chunk; a chunk takes
// floor((chunk size - 1) / record length) records, so it is never filled to its last byte.
//
//   head -> [ chunk: rec rec rec ... (unused tail) ] -> ... -> current: [ rec rec | used ]
//
// A reader walks the chunks from getHead(): every chunk but the last holds the full count of
// records; the last holds `used` bytes of them. The record count is total / record length.
// Threads: no lock; one object is used by one thread at a time.
#pragma once

#include <cstdint>

#include "shared/export.h"

struct tagDynamicMemoryLink {
  uint8_t* data;               // one chunk of the chain's chunk size
  tagDynamicMemoryLink* next;  // the following chunk, or null
};

class VEXO_EXPORT vexo_link_memory {
 public:
  // No chunks yet; records of recordLength bytes.
  explicit vexo_link_memory(int recordLength);
  // releaseMemory.
  ~vexo_link_memory();
  vexo_link_memory(const vexo_link_memory&) = delete;
  vexo_link_memory& operator=(const vexo_link_memory&) = delete;

  // With append true, stores a copy of the record behind the last one, starting a new chunk when
  // the current one cannot take it whole. With append false, overwrites the last record stored
  // (counts unchanged). Returns false, storing nothing, when a chunk cannot be allocated, when
  // the record length is not between 1 and the chunk size - 1, when record is null, when an
  // overwrite finds no record yet, or when total would pass 2^31 - 1 bytes.
  bool setData(const uint8_t* record, bool append);

  // The last record appended, or null when none is stored.
  uint8_t* getLastData();

  // Kept for callers of the original interface: always null (records are reached by walking
  // the chunks from getHead).
  uint8_t* getDataByIndex(int32_t index);

  // The first chunk node, or null when no record was ever stored.
  tagDynamicMemoryLink* getHead();

  // Changes the record length used by later calls.
  void setDataLen(int32_t recordLength);

  // Frees every chunk and node; the chain is empty afterwards.
  void releaseMemory();

  int32_t used() const { return used_; }
  int32_t count() const { return count_; }
  int32_t total() const { return total_; }

 private:
  // Appends a zeroed chunk behind current; false when memory runs out.
  bool AddChunk();

  int32_t used_;                   // bytes written into the current (last) chunk
  int32_t count_;                  // chunks in the chain
  int32_t total_;                  // bytes written by appends over all chunks
  int32_t record_length_;          // bytes per record
  int32_t chunk_size_;             // 2,097,152
  tagDynamicMemoryLink* head_;     // first chunk node
  tagDynamicMemoryLink* current_;  // last chunk node
};
