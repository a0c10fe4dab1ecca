// A ring of copies of pushed records (snapshots or minute bars), written under the ring's lock
// by the thread that decoded a push and read without a lock by any other thread, which is handed
// the slot number instead of the record (inside the library; not exported).
//
// Slots are numbered 1 to Slots - 1; slot 0 is never written. Each push takes the next slot and
// after Slots - 1 starts at 1 again, so a slot is rewritten Slots - 1 pushes later.
//
// A reader may copy a slot while the writer rewrites it after a wrap. Each slot therefore carries
// a sequence number: the writer makes it odd, stores the record and makes it even again; a
// reader copies the record between two reads of the sequence and retries when they differ or
// the first is odd, so it never returns half of one record and half of the next. The record is
// kept as 64-bit words accessed atomically (release stores, acquire loads), which makes the
// protocol sound under the C++ memory model and clean under ThreadSanitizer:
//
//   slot:  | sequence (even = stable) | item index (tagItemIndex2) | record as ceil(size/8) words |
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>

#include "platform/kernel/kernel.h"
#include "shared/market_records.h"

namespace vexo::datacache {

template <class Record, uint32_t Slots>
class SeqRing {
 public:
  static constexpr uint32_t kSlots = Slots;

  SeqRing() : slots_(allocate_zeroed()) { InitializeCriticalSection(&lock_); }
  ~SeqRing() { DeleteCriticalSection(&lock_); }
  SeqRing(const SeqRing&) = delete;
  SeqRing& operator=(const SeqRing&) = delete;

  // Stores a copy of `record` in the next slot with the item index (market and list position of
  // `item`, the slot itself) and returns the slot, 1 to Slots - 1. Any thread; pushes are
  // serialised by the ring's lock.
  uint32_t push(tagItemIndex item, const Record& record) {
    vexo::CriticalSectionLock guard(lock_);
    const uint32_t slot = ++counter_;
    write(slot, tagItemIndex2::make(item.market(), item.position(), slot), &record);
    if (counter_ >= Slots - 1) counter_ = 0;
    return slot;
  }

  // The item index stored for `slot`; false for a slot of Slots or more. Any thread, no lock.
  bool item(uint32_t slot, tagItemIndex2& out) const {
    if (slot >= Slots) return false;
    out.value = slots_[slot].item.load(std::memory_order_acquire);
    return true;
  }

  // Copies the record of the index's slot whole, retrying while the writer rewrites it; false
  // (out untouched) when the slot lies outside the ring. Any thread, no lock.
  bool read(tagItemIndex2 index, Record& out) const {
    const uint32_t slot = index.slot();
    if (slot >= Slots) return false;
    const Slot& s = slots_[slot];
    uint64_t words[kWords];
    for (;;) {
      const uint32_t before = s.sequence.load(std::memory_order_acquire);
      if ((before & 1u) == 0) {
        for (std::size_t w = 0; w < kWords; ++w) words[w] = s.words[w].load(std::memory_order_acquire);
        if (s.sequence.load(std::memory_order_relaxed) == before) break;
      }
      std::this_thread::yield();
    }
    std::memcpy(&out, words, sizeof(Record));
    return true;
  }

  // Zeroes the record of the index's slot (its item index stays); false when the slot lies
  // outside the ring. Takes the ring's lock, so it never races a push.
  bool reset(tagItemIndex2 index) {
    const uint32_t slot = index.slot();
    if (slot >= Slots) return false;
    vexo::CriticalSectionLock guard(lock_);
    write(slot, tagItemIndex2{slots_[slot].item.load(std::memory_order_relaxed)}, nullptr);
    return true;
  }

 private:
  static constexpr std::size_t kWords = (sizeof(Record) + 7) / 8;

  struct Slot {
    std::atomic<uint32_t> sequence;  // odd while the writer stores the record
    std::atomic<uint64_t> item;      // tagItemIndex2 of the record
    std::atomic<uint64_t> words[kWords];
  };
  static_assert(std::is_aggregate_v<Slot> && std::is_trivially_destructible_v<Slot>,
                "slots live in a zeroed block and are freed without destruction");

  // Require: lock_ held. A null record writes zeros.
  void write(uint32_t slot, tagItemIndex2 index, const Record* record) {
    Slot& s = slots_[slot];
    uint64_t words[kWords] = {};
    if (record != nullptr) std::memcpy(words, record, sizeof(Record));
    const uint32_t sequence = s.sequence.load(std::memory_order_relaxed);
    s.sequence.store(sequence + 1, std::memory_order_relaxed);
    s.item.store(index.value, std::memory_order_release);
    for (std::size_t w = 0; w < kWords; ++w) s.words[w].store(words[w], std::memory_order_release);
    s.sequence.store(sequence + 2, std::memory_order_release);
  }

  struct FreeSlots {
    void operator()(Slot* slots) const { std::free(slots); }
  };

  // Slots zeroed slots in one zeroed block: a slot is an aggregate of atomics, which a zeroed
  // allocation holds as they are, where constructing them one by one took most of the time a
  // quote store needs to come up (65,536 slots of some forty words each).
  static Slot* allocate_zeroed() {
    void* block = std::calloc(Slots, sizeof(Slot));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<Slot*>(block);
  }

  std::unique_ptr<Slot[], FreeSlots> slots_;  // Slots entries, zeroed
  CRITICAL_SECTION lock_;          // serialises push and reset
  uint32_t counter_ = 0;           // the slot of the last push; 0 after a wrap (lock_)
};

}  // namespace vexo::datacache
