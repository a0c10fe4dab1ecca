// The process-wide memory pool. Every buffer that crosses a library boundary (server answers
// posted to windows, queued request copies, bar-file images, records handed to windows) is a
// block of this pool, so any library may release a block that another library allocated.
//
// A request is served from the smallest of 20 size classes that holds it (1 KiB doubling to
// 2 MiB, then 3 MiB, 4 MiB doubling to 128 MiB, last 164 MiB); a request above the largest class
// gets a plain heap block of exactly its length. Released class blocks are zeroed and kept on
// their class's free list; one sweeper thread per class gives the cached blocks back to the heap
// every sweep interval (10 s), so a block is reused when its class is asked for again soon.
//
// Block layout (every block is one heap allocation of usable size + 16 bytes):
//
//   +--------------------------+------------------+---------------------------------+
//   | size or next (8 bytes)   | state (8 bytes)  | usable area (16-byte aligned)   |
//   +--------------------------+------------------+---------------------------------+
//   ^ header                                      ^ pointer the caller receives
//
// While handed out the first word holds the usable size (the class size, or the requested length
// above the largest class); while cached it links the next cached block of the class and the
// whole block is zero. The caller never sees the header.
//
// Threads: every function may be called from any thread. Lock order: the manager lock before a
// class lock, never the reverse.
#pragma once

#include <cstdint>

#include "shared/export.h"

// Number of size classes and their sizes in bytes, smallest first.
constexpr int kVexoMemoryClassCount = 20;
VEXO_EXPORT extern const int32_t kVexoMemoryClassSizes[kVexoMemoryClassCount];

// Returns a zeroed, 16-byte aligned block of at least `length` usable bytes (a length of 0 or
// below counts as 1 byte), or null when the heap cannot supply one. When `allocated` is not null
// it receives the block's usable size (the class size, or `length` above the largest class); on
// failure it is left unchanged. The caller owns the block until it passes it to
// vexo_memory_release; any thread and any library may release it.
VEXO_EXPORT uint8_t* vexo_memory_malloc(int32_t length, int32_t* allocated);

// Takes back a block that came from vexo_memory_malloc and sets `pointer` to null; a null
// pointer is ignored. Require: the block came from this pool and was not released before.
VEXO_EXPORT void vexo_memory_release(void*& pointer);

// Typed form of the above for callers that keep a typed pointer.
template <class T>
inline void vexo_memory_release(T*& pointer) {
  void* p = const_cast<void*>(static_cast<const void*>(pointer));
  vexo_memory_release(p);
  pointer = nullptr;
}

// Frees every cached block of all classes to the heap. Blocks in use stay valid and releasable.
VEXO_EXPORT void vexo_memory_clean();

// Diagnostics, read by tests of this and other libraries.
// Blocks handed out by vexo_memory_malloc and not yet released (all classes and plain blocks).
VEXO_EXPORT int64_t vexo_memory_blocks_in_use();
// Blocks cached on the free list of class `class_index` (0 to 19); -1 for a bad index.
VEXO_EXPORT int32_t vexo_memory_cached_blocks(int class_index);

// Sets the time between two sweeps of every class, in milliseconds of the platform clock
// (INFINITE: never). The default is 10,000. Sweepers take the new interval at once and restart
// their wait from the moment of the call; the call returns after every sweeper has done so.
// Meant for tests, which also install a virtual clock to make sweeps happen on demand.
VEXO_EXPORT void vexo_memory_set_sweep_interval(uint32_t interval_ms);
