#include "base/memoryfactory/vexo_thread_data.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/kernel/kernel.h"

namespace {

struct tagThreadDataItem {
  uint8_t* buffer;          // the thread's buffer, from the C heap
  tagThreadDataItem* next;  // next item of the registry
  uint32_t thread_id;       // GetCurrentThreadId of the owner
  uint32_t key;
  int64_t length;           // bytes in buffer
};

// The process's registry of per-thread buffers. Built when the library is loaded and never
// destroyed: threads may still use their buffers while the process exits.
class CThreadDataRegistry {
 public:
  CThreadDataRegistry() : lock_{}, head_(nullptr) { InitializeCriticalSection(&lock_); }

  uint8_t* Get(uint32_t key, uint32_t length) {
    const uint32_t thread_id = GetCurrentThreadId();
    tagThreadDataItem* item = Find(thread_id, key);
    // Only the owner thread ever touches its item's buffer and length, so the found item is used
    // outside the lock (clean runs only when no thread uses its buffers).
    if (item != nullptr) {
      if (item->length < length) {
        uint8_t* grown = NewBuffer(length);
        if (grown == nullptr) return nullptr;
        std::free(item->buffer);
        item->buffer = grown;
        item->length = length;
      }
      std::memset(item->buffer, 0, static_cast<size_t>(item->length));
      return item->buffer;
    }

    uint8_t* buffer = NewBuffer(length);
    if (buffer == nullptr) return nullptr;
    item = new (std::nothrow) tagThreadDataItem{buffer, nullptr, thread_id, key, length};
    if (item == nullptr) {
      std::free(buffer);
      return nullptr;
    }
    {
      vexo::CriticalSectionLock hold(lock_);
      item->next = head_;
      head_ = item;
    }
    return buffer;
  }

  void Clean() {
    tagThreadDataItem* item = nullptr;
    {
      vexo::CriticalSectionLock hold(lock_);
      item = head_;
      head_ = nullptr;
    }
    while (item != nullptr) {
      tagThreadDataItem* next = item->next;
      std::free(item->buffer);
      delete item;
      item = next;
    }
  }

 private:
  // The item of a thread and key, or null.
  tagThreadDataItem* Find(uint32_t thread_id, uint32_t key) {
    vexo::CriticalSectionLock hold(lock_);
    tagThreadDataItem* item = head_;
    while (item != nullptr && !(item->thread_id == thread_id && item->key == key)) item = item->next;
    return item;
  }

  // A zeroed heap buffer of `length` bytes (at least one, so a 0-byte request still succeeds).
  static uint8_t* NewBuffer(uint32_t length) {
    return static_cast<uint8_t*>(std::calloc(1, length == 0 ? 1 : length));
  }

  CRITICAL_SECTION lock_;
  tagThreadDataItem* head_;  // newest item first
};

CThreadDataRegistry& Registry() {
  static CThreadDataRegistry* registry = new CThreadDataRegistry;
  return *registry;
}

[[maybe_unused]] const bool registry_built_at_load = (Registry(), true);

}  // namespace

uint8_t* vexo_thread_data(uint32_t key, uint32_t length) { return Registry().Get(key, length); }

void vexo_thread_data_clean() { Registry().Clean(); }
