// The handle table of kernel objects and windows.
#include "platform/kernel/handles.h"

#include <atomic>
#include <cstdlib>

#include "platform/kernel/internal/generation_table.h"

namespace vexo {
namespace {

// 2 tag bits (01), 10 generation bits, 20 index bits.
GenerationTable<KernelObject>& table() {
  // Threads may still close handles while the process exits, so the table is never destroyed.
  static auto* t = new GenerationTable<KernelObject>({kHandleTableTag, 0xC0000000u, 20, 0x3FFu});
  return *t;
}

std::atomic<HandleCloser> g_closers[kMaxHandleClosers];

}  // namespace

void register_handle_closer(HandleCloser closer) {
  for (auto& slot : g_closers) {
    HandleCloser empty = nullptr;
    if (slot.compare_exchange_strong(empty, closer)) return;
  }
  abort();  // more handle tables than slots: a build mistake, seen at the first start
}

bool close_foreign_handle(HANDLE h) {
  for (auto& slot : g_closers) {
    HandleCloser closer = slot.load();
    if (closer && closer(h)) return true;
  }
  return false;
}

HANDLE handle_insert(std::shared_ptr<KernelObject> object) { return table().insert(std::move(object)); }

std::shared_ptr<KernelObject> handle_lookup(HANDLE h) { return table().lookup(h); }

std::shared_ptr<KernelObject> handle_remove(HANDLE h, bool only_closable) {
  return table().remove(h, [only_closable](const KernelObject& object) {
    return !only_closable || object.closed_by_close_handle();
  });
}

}  // namespace vexo
