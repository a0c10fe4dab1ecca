// The handle table: slots with generations, freed slots reused oldest first.
#include "platform/handles.h"

#include <deque>
#include <mutex>
#include <vector>

namespace vexo {
namespace {

constexpr uint32_t kIndexBits = 20;
constexpr uint32_t kIndexMask = (1u << kIndexBits) - 1;
constexpr uint32_t kGenerationMask = 0x3FFu;  // 10 bits above the index
constexpr uint32_t kTagMask = 0xC0000000u;

struct Slot {
  uint32_t generation = 1;  // generation of the live handle, or of the next one when free
  std::shared_ptr<KernelObject> object;
};

class HandleTable {
 public:
  HANDLE insert(std::shared_ptr<KernelObject> object) {
    std::lock_guard<std::mutex> lock(mu_);
    uint32_t index;
    if (!free_.empty()) {
      index = free_.front();
      free_.pop_front();
    } else {
      if (slots_.size() > kIndexMask) return nullptr;
      if (slots_.empty()) slots_.emplace_back();  // index 0 is never handed out
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.object = std::move(object);
    return handle_from_value(kHandleTableTag | (slot.generation << kIndexBits) | index);
  }

  std::shared_ptr<KernelObject> lookup(HANDLE h) {
    std::lock_guard<std::mutex> lock(mu_);
    Slot* slot = find(h);
    return slot ? slot->object : nullptr;
  }

  std::shared_ptr<KernelObject> remove(HANDLE h, bool only_closable) {
    std::lock_guard<std::mutex> lock(mu_);
    Slot* slot = find(h);
    if (!slot) return nullptr;
    if (only_closable && !slot->object->closed_by_close_handle()) return nullptr;
    std::shared_ptr<KernelObject> object = std::move(slot->object);
    slot->object.reset();
    uint32_t index = handle_value(h) & kIndexMask;
    if (slot->generation < kGenerationMask) {
      ++slot->generation;
      free_.push_back(index);
    }  // else the slot is retired: its every generation has been handed out
    return object;
  }

 private:
  Slot* find(HANDLE h) {
    uintptr_t raw = reinterpret_cast<uintptr_t>(h);
    if (raw > 0xFFFFFFFFu) return nullptr;
    uint32_t v = static_cast<uint32_t>(raw);
    if ((v & kTagMask) != kHandleTableTag) return nullptr;
    uint32_t index = v & kIndexMask;
    uint32_t generation = (v >> kIndexBits) & kGenerationMask;
    if (index == 0 || index >= slots_.size()) return nullptr;
    Slot& slot = slots_[index];
    if (!slot.object || slot.generation != generation) return nullptr;
    return &slot;
  }

  std::mutex mu_;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;
};

// Threads may still close handles while the process exits, so the table is never destroyed.
HandleTable& table() {
  static HandleTable* t = new HandleTable;
  return *t;
}

}  // namespace

HANDLE handle_insert(std::shared_ptr<KernelObject> object) { return table().insert(std::move(object)); }

std::shared_ptr<KernelObject> handle_lookup(HANDLE h) { return table().lookup(h); }

std::shared_ptr<KernelObject> handle_remove(HANDLE h, bool only_closable) {
  return table().remove(h, only_closable);
}

}  // namespace vexo
