// A zeroed block of the memory pool owned by one scope (not exported): the work buffers of the
// bar-file readers and writers.
#pragma once

#include <cstdint>

#include "base/memoryfactory/vexo_memory_pool.h"

namespace vexo::dataengine {

class PoolBlock {
 public:
  // A zeroed block of at least `bytes` bytes; data() is null when the pool cannot give one or
  // `bytes` is negative.
  explicit PoolBlock(int64_t bytes)
      : data_(bytes >= 0 && bytes < INT32_MAX ? vexo_memory_malloc(static_cast<int32_t>(bytes), nullptr)
                                              : nullptr) {}
  ~PoolBlock() { vexo_memory_release(data_); }
  PoolBlock(const PoolBlock&) = delete;
  PoolBlock& operator=(const PoolBlock&) = delete;

  uint8_t* data() const { return data_; }
  template <class T>
  T* as() const { return reinterpret_cast<T*>(data_); }

 private:
  uint8_t* data_;
};

}  // namespace vexo::dataengine
