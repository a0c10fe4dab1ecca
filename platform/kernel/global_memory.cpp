// Global memory blocks: objects of the kernel handle table holding their bytes.
#include "platform/kernel/global_memory.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "platform/kernel/errors.h"
#include "platform/kernel/handles.h"

namespace vexo {
namespace {

struct GlobalBlock : KernelObject {
  bool closed_by_close_handle() const override { return false; }  // GlobalFree ends it

  std::mutex mu;
  std::vector<unsigned char> bytes;  // fixed size: the address GlobalLock gives never moves
  int locks = 0;                     // guarded by mu
  bool clipboard_owned = false;      // guarded by mu
  bool freed = false;                // guarded by mu: GlobalFree has begun, nothing locks it any more
};

std::shared_ptr<GlobalBlock> lookup_block(HGLOBAL block) {
  auto b = handle_lookup_as<GlobalBlock>(block);
  if (!b) SetLastError(ERROR_INVALID_HANDLE);
  return b;
}

}  // namespace

std::optional<std::u16string> global_text(HGLOBAL block) {
  auto b = handle_lookup_as<GlobalBlock>(block);
  if (!b) return std::nullopt;
  std::lock_guard<std::mutex> lock(b->mu);
  const size_t units = b->bytes.size() / sizeof(char16_t);
  std::u16string text(units, u'\0');
  if (units != 0) std::memcpy(text.data(), b->bytes.data(), units * sizeof(char16_t));
  text.resize(std::find(text.begin(), text.end(), u'\0') - text.begin());
  return text;
}

HGLOBAL global_from_text(std::u16string_view text) {
  if (text.size() >= ::kGlobalMemoryLimit / sizeof(char16_t)) return nullptr;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  if (!block) return nullptr;
  auto* p = static_cast<char16_t*>(GlobalLock(block));
  std::memcpy(p, text.data(), text.size() * sizeof(char16_t));
  p[text.size()] = u'\0';
  GlobalUnlock(block);
  return block;
}

bool global_set_clipboard_owned(HGLOBAL block, bool owned) {
  auto b = handle_lookup_as<GlobalBlock>(block);
  if (!b) return false;
  std::lock_guard<std::mutex> lock(b->mu);
  b->clipboard_owned = owned;
  return true;
}

}  // namespace vexo

using vexo::GlobalBlock;

extern "C" {

HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes) {
  if (flags & ~(GMEM_MOVEABLE | GMEM_ZEROINIT)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (bytes > kGlobalMemoryLimit) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto b = std::make_shared<GlobalBlock>();
  try {
    b->bytes.assign(bytes, 0);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HANDLE h = vexo::handle_insert(b);
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

LPVOID GlobalLock(HGLOBAL block) {
  auto b = vexo::lookup_block(block);
  if (!b) return nullptr;
  std::lock_guard<std::mutex> lock(b->mu);
  if (b->freed) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  ++b->locks;
  static unsigned char empty_block;
  return b->bytes.empty() ? &empty_block : b->bytes.data();
}

BOOL GlobalUnlock(HGLOBAL block) {
  auto b = vexo::lookup_block(block);
  if (!b) return FALSE;
  std::lock_guard<std::mutex> lock(b->mu);
  if (b->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--b->locks > 0) return TRUE;
  SetLastError(ERROR_SUCCESS);
  return FALSE;
}

SIZE_T GlobalSize(HGLOBAL block) {
  auto b = vexo::lookup_block(block);
  if (!b) return 0;
  std::lock_guard<std::mutex> lock(b->mu);
  return b->bytes.size();
}

HGLOBAL GlobalFree(HGLOBAL block) {
  auto b = vexo::lookup_block(block);
  if (!b) return block;
  {
    std::lock_guard<std::mutex> lock(b->mu);
    if (b->locks > 0) {
      SetLastError(ERROR_LOCKED);
      return block;
    }
    if (b->clipboard_owned) {
      SetLastError(ERROR_ACCESS_DENIED);
      return block;
    }
    b->freed = true;
  }
  if (!vexo::handle_remove(block)) return block;
  return nullptr;
}

}  // extern "C"
