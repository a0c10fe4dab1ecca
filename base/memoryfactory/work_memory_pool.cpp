#include "base/memoryfactory/work_memory_pool.h"

#include <atomic>
#include <new>

#include "base/memoryfactory/physical_pages.h"

using vexo::memoryfactory::PhysicalPages;

namespace {

// Ids run from 0 to this value.
constexpr int32_t kLastWindowId = 30;

std::atomic<CWorkMemoryPool*> g_pool{nullptr};

}  // namespace

CWorkMemoryPool::CWorkMemoryPool(uint32_t count) : next_id_(0), lock_{}, head_(nullptr), tail_(nullptr) {
  InitializeCriticalSection(&lock_);
  AddWindows(count);
}

CWorkMemoryPool::~CWorkMemoryPool() {
  {
    vexo::CriticalSectionLock hold(lock_);
    while (head_ != nullptr) {
      tagWorkMemoryWindow* window = head_;
      head_ = window->next;
      PhysicalPages::Unreserve(window->base, kWorkMemoryWindowSize);
      delete window;
    }
    tail_ = nullptr;
  }
  DeleteCriticalSection(&lock_);
}

void CWorkMemoryPool::AddWindows(uint32_t count) {
  vexo::CriticalSectionLock hold(lock_);
  for (uint32_t i = 0; i < count && next_id_ <= kLastWindowId; ++i) {
    void* base = PhysicalPages::Reserve(kWorkMemoryWindowSize);
    if (base == nullptr) break;
    auto* window = new (std::nothrow) tagWorkMemoryWindow{next_id_, static_cast<uint8_t*>(base), 1, nullptr};
    if (window == nullptr) {
      PhysicalPages::Unreserve(base, kWorkMemoryWindowSize);
      break;
    }
    ++next_id_;
    if (tail_ == nullptr) {
      head_ = window;
    } else {
      tail_->next = window;
    }
    tail_ = window;
  }
}

tagWorkMemoryWindow* CWorkMemoryPool::PopWindow() {
  vexo::CriticalSectionLock hold(lock_);
  tagWorkMemoryWindow* window = head_;
  if (window != nullptr) {
    head_ = window->next;
    if (head_ == nullptr) tail_ = nullptr;
    window->next = nullptr;
  }
  return window;
}

void CWorkMemoryPool::PushWindow(tagWorkMemoryWindow* window) {
  vexo::CriticalSectionLock hold(lock_);
  window->flag = 1;
  window->next = nullptr;
  if (tail_ == nullptr) {
    head_ = window;
  } else {
    tail_->next = window;
  }
  tail_ = window;
}

int32_t CWorkMemoryPool::GetNextId() {
  vexo::CriticalSectionLock hold(lock_);
  return next_id_;
}

void vexo_init_memory_block(uint32_t count) {
  if (g_pool.load() != nullptr) return;
  auto* pool = new (std::nothrow) CWorkMemoryPool(count);
  CWorkMemoryPool* none = nullptr;
  if (pool != nullptr && !g_pool.compare_exchange_strong(none, pool)) delete pool;
}

void vexo_destroy_memory_block() { delete g_pool.exchange(nullptr); }

CWorkMemoryPool* vexo_work_memory_pool() { return g_pool.load(); }
