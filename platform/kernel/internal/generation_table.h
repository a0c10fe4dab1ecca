// A table of objects named by 32-bit handle values with generations (internal to the layer;
// the kernel objects and the file handles each keep one).
//
//   value = tag | generation << index_bits | slot index
//
// The generation of a slot goes up each time the slot is freed, and a slot whose generation would
// wrap is retired, so a stale value never names a newer object. Freed slots are reused oldest
// first; slot 0 is never used, so no value is 0. One mutex guards the table; lookups return a
// shared_ptr, so an object stays alive while a caller uses it even if another thread removes it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/types.h"

namespace vexo {

template <class T>
class GenerationTable {
 public:
  struct Layout {
    uint32_t tag;              // bits that mark values of this table
    uint32_t tag_mask;         // the bits the tag occupies
    uint32_t index_bits;       // width of the slot index
    uint32_t generation_mask;  // generation field (above the index), unshifted
  };

  explicit GenerationTable(Layout layout) : layout_(layout) {}
  GenerationTable(const GenerationTable&) = delete;
  GenerationTable& operator=(const GenerationTable&) = delete;

  // Adds an object; its handle, or nullptr when every slot is taken.
  HANDLE insert(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> lock(mu_);
    uint32_t index;
    if (!free_.empty()) {
      index = free_.front();
      free_.pop_front();
    } else {
      if (slots_.size() > index_mask()) return nullptr;
      if (slots_.empty()) slots_.emplace_back();  // index 0 is never handed out
      index = static_cast<uint32_t>(slots_.size());
      slots_.emplace_back();
    }
    Slot& slot = slots_[index];
    slot.object = std::move(object);
    uint32_t value = layout_.tag | (slot.generation << layout_.index_bits) | index;
    return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
  }

  // The object a handle names, or nullptr for an unknown, removed or stale handle.
  std::shared_ptr<T> lookup(HANDLE h) {
    std::lock_guard<std::mutex> lock(mu_);
    Slot* slot = find(h);
    return slot ? slot->object : nullptr;
  }

  // Frees the handle's slot and returns its object (so the caller lets it go outside the lock),
  // or nullptr when the handle is not live or `may_remove(object)` says no (it then stays).
  template <class Pred>
  std::shared_ptr<T> remove(HANDLE h, Pred may_remove) {
    std::lock_guard<std::mutex> lock(mu_);
    Slot* slot = find(h);
    if (!slot || !may_remove(*slot->object)) return nullptr;
    std::shared_ptr<T> object = std::move(slot->object);
    slot->object.reset();
    if (slot->generation < layout_.generation_mask) {
      ++slot->generation;
      free_.push_back(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)) & index_mask());
    }  // else the slot is retired: every generation of it has been handed out
    return object;
  }

  std::shared_ptr<T> remove(HANDLE h) {
    return remove(h, [](const T&) { return true; });
  }

 private:
  struct Slot {
    uint32_t generation = 1;  // of the live handle, or of the next one while the slot is free
    std::shared_ptr<T> object;
  };

  uint32_t index_mask() const { return (1u << layout_.index_bits) - 1; }

  Slot* find(HANDLE h) {
    uintptr_t raw = reinterpret_cast<uintptr_t>(h);
    if (raw > 0xFFFFFFFFu) return nullptr;
    auto v = static_cast<uint32_t>(raw);
    if ((v & layout_.tag_mask) != layout_.tag) return nullptr;
    uint32_t index = v & index_mask();
    uint32_t generation = (v >> layout_.index_bits) & layout_.generation_mask;
    if (index == 0 || index >= slots_.size()) return nullptr;
    Slot& slot = slots_[index];
    if (!slot.object || slot.generation != generation) return nullptr;
    return &slot;
  }

  const Layout layout_;
  std::mutex mu_;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;
};

}  // namespace vexo
