// The process's "physical pages" (internal to the library). Linux gives a process no page
// frames of its own, so one sparse memfd stands in for physical memory: frame number f is the
// page at offset f * page size of the file. An allocated frame is kept resident by locking it
// (mlock) through a shared mapping of the whole file, the frame view; the bytes a process may
// lock this way are bounded by RLIMIT_MEMLOCK, which takes the place of the lock-pages
// privilege. Windows of address space show frames by mapping the file's pages at fixed
// addresses (mmap with MAP_FIXED); a freed frame's page is punched out of the file, so the next
// owner finds it zeroed.
//
// Threads: every member may be called from any thread; one mutex guards the frame table.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexo::memoryfactory {

class PhysicalPages {
 public:
  // The one store of the process, set up at its first use and never torn down.
  static PhysicalPages& Instance();

  // Bytes per page (the system page size).
  static size_t PageSize();

  // Takes and locks up to `count` frames, one at a time, writing their numbers to frames[].
  // Returns how many were taken; when fewer than `count`, *error holds the errno that stopped it
  // (ENOMEM when the lock limit or the frame space ran out, EPERM when no memory may be locked).
  uint32_t Allocate(uint32_t count, uint32_t* frames, int* error);

  // True when every one of the frames is allocated now.
  bool Owns(const uint32_t* frames, uint32_t count);

  // Unlocks and frees the frames. Fails (false, *error = EINVAL, nothing freed) when one of them
  // is not an allocated frame.
  bool Free(const uint32_t* frames, uint32_t count, int* error);

  // Shows the frames, in order, at base (page-aligned, reserved by the caller for at least
  // count pages). False with *error set when a frame is not allocated or a mapping fails; the
  // range is then reserved again.
  bool Map(const uint32_t* frames, uint32_t count, void* base, int* error);

  // Bytes currently locked for allocated frames.
  size_t LockedBytes();

  // Reserves `bytes` of address space with no pages behind it; null on failure.
  static void* Reserve(size_t bytes);
  // Drops whatever is mapped in [base, base + bytes) and reserves the range again.
  static bool Rereserve(void* base, size_t bytes);
  // Gives a reserved range back to the system.
  static void Unreserve(void* base, size_t bytes);

 private:
  PhysicalPages() = default;
};

}  // namespace vexo::memoryfactory
