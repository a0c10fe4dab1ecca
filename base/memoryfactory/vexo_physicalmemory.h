// Locked "physical" pages and their mapping into work-memory windows (work_memory_pool.h).
//
// An item's pages go through vexo_physicalmemory_malloc, then any number of map / unmap pairs,
// then vexo_physicalmemory_release. The pages stay locked in memory from malloc to release; the
// bytes a process may hold this way are bounded by its RLIMIT_MEMLOCK. Mapping needs the window
// pool of vexo_init_memory_block; allocation does not.
// Failures print one line to standard output (the texts below) and return the failure result.
// Threads: any thread; one item is used by one thread at a time.
#pragma once

#include <cstdint>

#include "base/memoryfactory/work_memory_pool.h"
#include "shared/export.h"

struct tagPhysicalItem {
  uint32_t count;               // pages held
  uint32_t* frames;             // page-frame numbers, one per page, from the heap
  tagWorkMemoryWindow* window;  // the window the pages are mapped into, or null
};

// Allocates locked pages for `length` bytes (1 to 10 MiB): `length` is raised to a whole number
// of pages and written back, and `item` is filled {pages, frames, no window}. Returns 1, or 0 on
// failure, leaving `item` untouched: a length of 0 or above 10 MiB fails without a message; no
// lockable memory prints "Cannot enable the SE_LOCK_MEMORY_NAME privilege; please check the
// local policy."; no page at all prints "Cannot allocate physical pages (<error>)"; fewer pages
// than asked print "Allocated only <count> pages." and the pages already taken are freed.
VEXO_EXPORT int32_t vexo_physicalmemory_malloc(uint32_t& length, tagPhysicalItem& item);

// Maps the item's pages into a free window and returns the window's base. Waits for a window
// without a time limit: when none is free and fewer than 30 were made it makes 10 more, else it
// sleeps 10 ms and looks again. Null without a window pool, or when the mapping fails ("MapUser
// PhysicalPages failed (<error>)"; the window then stays with the item until it is unmapped).
// Require: the item is not mapped.
VEXO_EXPORT uint8_t* vexo_physicalmemory_map(tagPhysicalItem& item);

// Unmaps the item's pages and gives the window back to the pool (without a pool, the window's
// range goes back to the system). Nothing when the item has no window.
VEXO_EXPORT void vexo_physicalmemory_unmap(tagPhysicalItem& item);

// Frees the item's pages and frame array and sets the item to {0, null, null}; a mapped item is
// unmapped first. When the frames are not pages of this process it prints "Cannot free physical
// pages, error <error>." and leaves the item unchanged.
VEXO_EXPORT void vexo_physicalmemory_release(tagPhysicalItem& item);
