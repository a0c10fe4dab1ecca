#include "base/memoryfactory/vexo_physicalmemory.h"

#include <errno.h>

#include <cstdio>
#include <cstdlib>

#include "base/memoryfactory/physical_pages.h"
#include "platform/kernel/errors.h"

using vexo::memoryfactory::PhysicalPages;

namespace {

// Windows made before a map stops making more and waits for one to be given back.
constexpr int32_t kGrowLimit = 30;
constexpr uint32_t kGrowStep = 10;
constexpr DWORD kWindowPollMs = 10;

// Prints one of the physical-memory messages and flushes, so it reaches the stream at once.
template <class... Args>
void Say(const char* format, Args... args) {
  std::printf(format, args...);
  std::fflush(stdout);
}

void Say(const char* text) {
  std::fputs(text, stdout);
  std::fflush(stdout);
}

DWORD SystemError(int err) { return vexo::win32_error_from_errno(err); }

}  // namespace

int32_t vexo_physicalmemory_malloc(uint32_t& length, tagPhysicalItem& item) {
  if (length == 0 || length > kWorkMemoryWindowSize) return 0;
  const size_t page = PhysicalPages::PageSize();
  const uint32_t count = static_cast<uint32_t>((length + page - 1) / page);
  length = static_cast<uint32_t>(count * page);

  auto* frames = static_cast<uint32_t*>(std::calloc(count, sizeof(uint32_t)));
  if (frames == nullptr) {
    Say("Failed to allocate on heap.\n");
    return 0;
  }
  int error = 0;
  const uint32_t taken = PhysicalPages::Instance().Allocate(count, frames, &error);
  if (taken < count) {
    if (taken == 0 && error == EPERM) {
      Say("Cannot enable the SE_LOCK_MEMORY_NAME privilege; ");
      Say("please check the local policy.\n");
    } else if (taken == 0) {
      Say("Cannot allocate physical pages (%u)\n", SystemError(error));
    } else {
      Say("Allocated only %p pages.\n", reinterpret_cast<void*>(static_cast<uintptr_t>(taken)));
      // The pages taken so far would otherwise stay locked with nobody to free them.
      PhysicalPages::Instance().Free(frames, taken, &error);
    }
    std::free(frames);
    return 0;
  }
  item.count = count;
  item.frames = frames;
  item.window = nullptr;
  return 1;
}

uint8_t* vexo_physicalmemory_map(tagPhysicalItem& item) {
  CWorkMemoryPool* pool = vexo_work_memory_pool();
  if (pool == nullptr) return nullptr;
  tagWorkMemoryWindow* window = pool->PopWindow();
  while (window == nullptr) {
    if (pool->GetNextId() < kGrowLimit) {
      pool->AddWindows(kGrowStep);
    } else {
      Sleep(kWindowPollMs);
    }
    window = pool->PopWindow();
  }
  item.window = window;
  int error = 0;
  if (item.count > kWorkMemoryWindowSize / PhysicalPages::PageSize()) {
    error = EINVAL;
  } else if (PhysicalPages::Instance().Map(item.frames, item.count, window->base, &error)) {
    return window->base;
  }
  Say("MapUserPhysicalPages failed (%u)\n", SystemError(error));
  return nullptr;
}

void vexo_physicalmemory_unmap(tagPhysicalItem& item) {
  tagWorkMemoryWindow* window = item.window;
  if (window == nullptr || window->base == nullptr) return;
  const bool unmapped = PhysicalPages::Rereserve(window->base, kWorkMemoryWindowSize);
  const int error = errno;
  if (CWorkMemoryPool* pool = vexo_work_memory_pool()) {
    pool->PushWindow(window);
  } else {
    // The pool was destroyed while the item held the window: its range goes back here.
    PhysicalPages::Unreserve(window->base, kWorkMemoryWindowSize);
    delete window;
  }
  item.window = nullptr;
  if (!unmapped) Say("MapUserPhysicalPages failed (%u)\n", SystemError(error));
}

void vexo_physicalmemory_release(tagPhysicalItem& item) {
  PhysicalPages& pages = PhysicalPages::Instance();
  // Checked before anything changes, so a refused release leaves the item exactly as it was.
  if (!pages.Owns(item.frames, item.count)) {
    Say("Cannot free physical pages, error %u.\n", SystemError(EINVAL));
    return;
  }
  vexo_physicalmemory_unmap(item);
  int error = 0;
  if (!pages.Free(item.frames, item.count, &error)) {
    Say("Cannot free physical pages, error %u.\n", SystemError(error));
    return;
  }
  std::free(item.frames);
  item = tagPhysicalItem{0, nullptr, nullptr};
}
