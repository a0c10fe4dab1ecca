// The special item handles of the tree control and the tree list, with the values of the Win32
// tree view: a parent of TVI_ROOT (or null) means the hidden root, an insertion position of
// TVI_FIRST or TVI_LAST the first or last place among the parent's children. They are
// pointer-sized: hosts pass them where an item or node pointer goes.
#pragma once

#include <cstdint>

inline constexpr uintptr_t TVI_ROOT = 0xFFFF0000u;
inline constexpr uintptr_t TVI_FIRST = 0xFFFF0001u;
inline constexpr uintptr_t TVI_LAST = 0xFFFF0002u;

namespace vexo::guibase {

// Whether a pointer argument is the special handle.
template <class T>
bool is_handle(const T* pointer, uintptr_t handle) {
  return reinterpret_cast<uintptr_t>(pointer) == handle;
}

}  // namespace vexo::guibase
