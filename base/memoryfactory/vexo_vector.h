// vexo_vector: a group of pool blocks that are released together. Each Malloc takes one block
// from the memory pool and remembers it; ReleaseAll (or the destructor) gives every block back.
// The object owns its blocks: a caller may use a block until ReleaseAll, and must not release it
// itself.
// Threads: no lock; one object is used by one thread at a time.
#pragma once

#include <cstdint>

#include "shared/export.h"

class VEXO_EXPORT vexo_vector {
 public:
  vexo_vector();
  // ReleaseAll.
  ~vexo_vector();
  vexo_vector(const vexo_vector&) = delete;
  vexo_vector& operator=(const vexo_vector&) = delete;

  // A zeroed pool block of at least `length` bytes (vexo_memory_malloc), kept in the group; null
  // (and nothing kept) when the pool or the node allocation fails, or `length` is above 2^31 - 1.
  uint8_t* Malloc(uint32_t length);

  // Gives every block back to the pool, newest first; the group is empty afterwards.
  void ReleaseAll();

 private:
  struct Node {
    uint8_t* block;  // a pool block owned by the group
    Node* next;      // the next older block, or null
  };
  Node* head_;  // newest block first, null when empty
};
