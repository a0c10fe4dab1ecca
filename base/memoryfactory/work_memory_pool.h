// Work-memory windows: 10 MiB ranges of address space, reserved without pages, into which the
// physical pages of vexo_physicalmemory.h are mapped. CWorkMemoryPool keeps the free windows in
// first-in first-out order and makes at most 31 of them (ids 0 to 30) over its life.
//
// The process has at most one pool, made by vexo_init_memory_block and destroyed by
// vexo_destroy_memory_block. A window belongs to the pool while it is on the free list and to
// one tagPhysicalItem from vexo_physicalmemory_map to vexo_physicalmemory_unmap.
// Threads: the pool's list is guarded by its own critical section; creating and destroying the
// pool are not guarded (the caller does them when no thread maps or unmaps).
#pragma once

#include <cstdint>

#include "platform/kernel/kernel.h"
#include "shared/export.h"

// Bytes of address space in one window.
constexpr uint32_t kWorkMemoryWindowSize = 0xA00000;

struct tagWorkMemoryWindow {
  int32_t id;                 // 0 to 30, in the order the windows were made
  uint8_t* base;              // start of the reserved 10 MiB range
  int32_t flag;               // 1 when made and whenever given back; nothing reads it
  tagWorkMemoryWindow* next;  // next free window, or null
};

class VEXO_EXPORT CWorkMemoryPool {
 public:
  // Makes `count` windows (AddWindows).
  explicit CWorkMemoryPool(uint32_t count);
  // Gives back the address ranges of the windows on the free list. Windows handed out at that
  // moment are not touched; vexo_physicalmemory_unmap gives their ranges back later.
  virtual ~CWorkMemoryPool();
  CWorkMemoryPool(const CWorkMemoryPool&) = delete;
  CWorkMemoryPool& operator=(const CWorkMemoryPool&) = delete;

  // Makes up to `count` more windows and puts them at the tail, as long as fewer than 31 were
  // made. A window whose range cannot be reserved is not made.
  void AddWindows(uint32_t count);
  // Takes the head window off the free list; null when the list is empty.
  tagWorkMemoryWindow* PopWindow();
  // Puts a window back at the tail (flag 1).
  void PushWindow(tagWorkMemoryWindow* window);
  // The number of windows made so far (the id the next window gets).
  int32_t GetNextId();

 private:
  int32_t next_id_;              // windows made so far (critical section)
  CRITICAL_SECTION lock_;        // guards the list and next_id_
  tagWorkMemoryWindow* head_;    // first free window, or null
  tagWorkMemoryWindow* tail_;    // last free window, or null
};

// Creates the process's window pool with `count` windows (at most 31). When a pool exists
// already it is kept and gets no new windows.
VEXO_EXPORT void vexo_init_memory_block(uint32_t count);

// Destroys the process's window pool, if any, and forgets it.
VEXO_EXPORT void vexo_destroy_memory_block();

// The process's window pool, or null. Used by the physical-memory functions of this library;
// not exported.
CWorkMemoryPool* vexo_work_memory_pool();
