// The handle table of the platform layer (internal to libvexoplatform). Every kernel object
// (thread, event, process ...) and every window is a KernelObject owned by shared_ptr; the table
// hands out an opaque HANDLE for it.
//
// Handle value (32 bits, stored in a pointer):
//
//   31 30 29 ............ 20 19 ............. 0
//  | 0  1 |   generation     |   slot index    |
//
// Bit 30 marks a value of this table (other handle kinds of the layer keep out of that range;
// bit 31 is reserved for windows of other processes). The generation of a slot goes up each time
// the slot is freed, and a slot whose generation would wrap is retired, so a stale handle never
// names a newer object. Slot index 0 is never used, so no handle value is 0.
//
// Threads: every function may be called from any thread; one mutex guards the table. A lookup
// returns a shared_ptr, so an object stays alive while a caller uses it even if another thread
// closes its handle meanwhile.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/types.h"

namespace vexo {

class KernelObject {
 public:
  virtual ~KernelObject() = default;
  // False for objects that CloseHandle must not end (windows: DestroyWindow ends them).
  virtual bool closed_by_close_handle() const { return true; }
};

constexpr uint32_t kHandleTableTag = 0x40000000u;

// Adds an object; returns its handle, or nullptr when the table is full.
HANDLE handle_insert(std::shared_ptr<KernelObject> object);

// The object a handle names, or nullptr for an unknown, closed or stale handle.
std::shared_ptr<KernelObject> handle_lookup(HANDLE h);

template <class T>
std::shared_ptr<T> handle_lookup_as(HANDLE h) {
  return std::dynamic_pointer_cast<T>(handle_lookup(h));
}

// Frees the handle's slot and returns its object (so the caller lets it go outside the table's
// lock), or nullptr when the handle is not live. With `only_closable`, objects that refuse
// CloseHandle stay in the table and nullptr is returned.
std::shared_ptr<KernelObject> handle_remove(HANDLE h, bool only_closable = false);

// Areas above the kernel keep handle tables of their own (files, searches). Each registers the
// function that closes one of its handles, so CloseHandle reaches them without the kernel
// knowing them; the function returns false for a handle that is not its own. Registered while
// the library loads; at most kMaxHandleClosers.
using HandleCloser = bool (*)(HANDLE);
constexpr int kMaxHandleClosers = 4;
void register_handle_closer(HandleCloser closer);

// Offers the handle to the registered closers; true when one of them closed it.
bool close_foreign_handle(HANDLE h);

// The 32-bit value of a handle, and back.
inline uint32_t handle_value(const void* h) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(h)); }
inline HANDLE handle_from_value(uint32_t v) { return reinterpret_cast<HANDLE>(static_cast<uintptr_t>(v)); }

}  // namespace vexo
