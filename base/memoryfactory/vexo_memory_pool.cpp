#include "base/memoryfactory/vexo_memory_pool.h"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>

#include "platform/kernel/kernel.h"

const int32_t kVexoMemoryClassSizes[kVexoMemoryClassCount] = {
    0x400,     0x800,     0x1000,    0x2000,    0x4000,    0x8000,    0x10000,
    0x20000,   0x40000,   0x80000,   0x100000,  0x200000,  0x300000,  0x400000,
    0x800000,  0x1000000, 0x2000000, 0x4000000, 0x8000000, 0xA400000,
};

namespace {

constexpr DWORD kDefaultSweepIntervalMs = 10000;

// The 16 bytes in front of every block (see the layout in the header).
struct BlockHeader {
  union {
    int64_t size;       // handed out: the usable size
    BlockHeader* next;  // cached: the next cached block of the class, or null
  };
  uint64_t state;       // kHandedOut while handed out, 0 while cached
};
static_assert(sizeof(BlockHeader) == 16, "blocks stay 16-byte aligned behind the header");

constexpr uint64_t kHandedOut = 0x6b6c626f78657600ull;  // marks a block the caller holds

BlockHeader* HeaderOf(void* block) { return static_cast<BlockHeader*>(block) - 1; }
uint8_t* BlockOf(BlockHeader* header) { return reinterpret_cast<uint8_t*>(header + 1); }

// Index of the smallest class that holds `length` (compared as signed values, so 0 and below
// take class 0), or -1 above the largest class.
int ClassFor(int32_t length) {
  for (int i = 0; i < kVexoMemoryClassCount; ++i) {
    if (length <= kVexoMemoryClassSizes[i]) return i;
  }
  return -1;
}

// Index of the class whose size is exactly `size`, or -1.
int ClassOfSize(int64_t size) {
  for (int i = 0; i < kVexoMemoryClassCount; ++i) {
    if (size == kVexoMemoryClassSizes[i]) return i;
  }
  return -1;
}

void FreeList(BlockHeader* head) {
  while (head != nullptr) {
    BlockHeader* next = head->next;
    std::free(head);
    head = next;
  }
}

// One size class: its free list, guarded by the class lock, and its sweeper thread.
struct CMemorySizeClass {
  HANDLE sweeper = nullptr;        // the sweeper thread, alive as long as the process
  BlockHeader* head = nullptr;     // first cached block, null when none (class lock)
  int32_t cached = 0;              // blocks on the list (class lock)
  CRITICAL_SECTION lock{};         // the class lock
  HANDLE wake = nullptr;           // auto-reset: the sweep interval changed
  HANDLE ack = nullptr;            // auto-reset: the sweeper took the new interval

  // Empties the list under the class lock and frees the blocks after leaving it.
  void Sweep() {
    BlockHeader* list = nullptr;
    {
      vexo::CriticalSectionLock hold(lock);
      list = head;
      head = nullptr;
      cached = 0;
    }
    FreeList(list);
  }
};

// The one pool of the process. Built when the library is loaded and never destroyed: sweepers
// and other libraries' threads may still use it while the process exits.
class CMemoryPoolManager {
 public:
  CMemoryPoolManager() {
    for (CMemorySizeClass& c : classes_) {
      InitializeCriticalSection(&c.lock);
      c.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
      c.ack = CreateEventW(nullptr, FALSE, FALSE, nullptr);
      if (c.wake != nullptr && c.ack != nullptr) {
        c.sweeper = CreateThread(nullptr, 0, &CMemoryPoolManager::MemoryPoolSweeper, &c, 0, nullptr);
      }
    }
    InitializeCriticalSection(&lock_);
    InitializeCriticalSection(&interval_lock_);
  }
  CMemoryPoolManager(const CMemoryPoolManager&) = delete;
  CMemoryPoolManager& operator=(const CMemoryPoolManager&) = delete;

  uint8_t* Malloc(int32_t length, int32_t* allocated) {
    const int index = ClassFor(length);
    BlockHeader* header = nullptr;
    if (index >= 0) {
      vexo::CriticalSectionLock pool(lock_);
      CMemorySizeClass& c = classes_[index];
      vexo::CriticalSectionLock hold(c.lock);
      header = c.head;
      if (header != nullptr) {
        c.head = header->next;
        --c.cached;
      }
    }

    const int32_t usable = index >= 0 ? kVexoMemoryClassSizes[index] : length;
    if (header == nullptr) {
      // calloc hands the memory out zeroed.
      header = static_cast<BlockHeader*>(std::calloc(1, sizeof(BlockHeader) + static_cast<size_t>(usable)));
      if (header == nullptr) return nullptr;
    }
    header->size = usable;
    header->state = kHandedOut;
    in_use_.fetch_add(1, std::memory_order_relaxed);
    if (allocated != nullptr) *allocated = usable;
    return BlockOf(header);
  }

  void Release(void* block) {
    BlockHeader* header = HeaderOf(block);
    assert(header->state == kHandedOut && "a block released twice or not from this pool");
    in_use_.fetch_sub(1, std::memory_order_relaxed);
    const int index = ClassOfSize(header->size);
    if (index < 0) {
      std::free(header);
      return;
    }
    // The releaser still owns the block, so it is zeroed before the class lock is taken.
    std::memset(header, 0, sizeof(BlockHeader) + static_cast<size_t>(header->size));
    CMemorySizeClass& c = classes_[index];
    vexo::CriticalSectionLock hold(c.lock);
    header->next = c.head;
    c.head = header;
    ++c.cached;
  }

  void Clean() {
    vexo::CriticalSectionLock pool(lock_);
    for (CMemorySizeClass& c : classes_) c.Sweep();
  }

  int64_t InUse() const { return in_use_.load(std::memory_order_relaxed); }

  int32_t Cached(int index) {
    CMemorySizeClass& c = classes_[index];
    vexo::CriticalSectionLock hold(c.lock);
    return c.cached;
  }

  void SetSweepInterval(DWORD interval_ms) {
    vexo::CriticalSectionLock hold(interval_lock_);
    interval_ms_.store(interval_ms);
    for (CMemorySizeClass& c : classes_) SetEvent(c.wake);
    for (CMemorySizeClass& c : classes_) {
      if (c.sweeper != nullptr) WaitForSingleObject(c.ack, INFINITE);
    }
  }

 private:
  // Sweeps its class at once, then once per sweep interval, for the life of the process.
  static DWORD MemoryPoolSweeper(LPVOID parameter);

  CMemorySizeClass classes_[kVexoMemoryClassCount];
  CRITICAL_SECTION lock_{};           // the manager lock: class choice and pop are serialised
  CRITICAL_SECTION interval_lock_{};  // one change of the sweep interval at a time
  std::atomic<int64_t> in_use_{0};    // blocks handed out and not yet released
  static std::atomic<DWORD> interval_ms_;
};

std::atomic<DWORD> CMemoryPoolManager::interval_ms_{kDefaultSweepIntervalMs};

DWORD CMemoryPoolManager::MemoryPoolSweeper(LPVOID parameter) {
  auto* c = static_cast<CMemorySizeClass*>(parameter);
  c->Sweep();
  for (;;) {
    if (WaitForSingleObject(c->wake, interval_ms_.load()) == WAIT_TIMEOUT) {
      c->Sweep();
    } else {
      SetEvent(c->ack);  // woken for a new interval: wait again from now
    }
  }
}

CMemoryPoolManager& Manager() {
  static CMemoryPoolManager* manager = new CMemoryPoolManager;
  return *manager;
}

// Builds the pool and starts the sweepers as the library is loaded.
[[maybe_unused]] const bool pool_built_at_load = (Manager(), true);

}  // namespace

uint8_t* vexo_memory_malloc(int32_t length, int32_t* allocated) {
  return Manager().Malloc(length, allocated);
}

void vexo_memory_release(void*& pointer) {
  if (pointer == nullptr) return;
  Manager().Release(pointer);
  pointer = nullptr;
}

void vexo_memory_clean() { Manager().Clean(); }

int64_t vexo_memory_blocks_in_use() { return Manager().InUse(); }

int32_t vexo_memory_cached_blocks(int class_index) {
  if (class_index < 0 || class_index >= kVexoMemoryClassCount) return -1;
  return Manager().Cached(class_index);
}

void vexo_memory_set_sweep_interval(uint32_t interval_ms) { Manager().SetSweepInterval(interval_ms); }
