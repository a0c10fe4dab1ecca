// The special item handles of the tree control and the tree list are the tree view's TVI_ROOT,
// TVI_FIRST and TVI_LAST (platform/user/commctrl.h, pointer-sized): a parent of TVI_ROOT (or
// null) means the hidden root, an insertion position of TVI_FIRST or TVI_LAST the first or last
// place among the parent's children. Hosts pass them where an item or node pointer goes; the
// same 32-bit values zero-extended (0xFFFF0000, 0xFFFF0001, 0xFFFF0002, as a 4-byte record
// carries them) are taken too.
#pragma once

#include <cstdint>

#include "platform/user/commctrl.h"

namespace vexo::guibase {

// Whether a pointer argument is the special handle, in either form.
template <class T>
bool is_handle(const T* pointer, HTREEITEM handle) {
  const uintptr_t value = reinterpret_cast<uintptr_t>(pointer);
  const uintptr_t special = reinterpret_cast<uintptr_t>(handle);
  return value == special || value == (special & 0xFFFFFFFFu);
}

}  // namespace vexo::guibase
