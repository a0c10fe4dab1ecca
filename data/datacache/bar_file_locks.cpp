#include "data/datacache/bar_file_locks.h"

#include <atomic>

#include "shared/market_records.h"

namespace {

constexpr int32_t kDailyKind = 2;

// The cache's own table, used until the data engine hands its table over. Never destroyed: a
// thread may still hold a lock while the process exits.
CRITICAL_SECTION (*own_locks())[3] {
  static auto* table = [] {
    auto* locks = new CRITICAL_SECTION[vexo::kMarketSlots][3];
    for (int32_t m = 0; m < vexo::kMarketSlots; ++m) {
      for (auto& cs : locks[m]) InitializeCriticalSection(&cs);
    }
    return locks;
  }();
  return table;
}

std::atomic<CRITICAL_SECTION (*)[3]> handed_over{nullptr};

}  // namespace

void vexoSetBarFileLocks(CRITICAL_SECTION (*locks)[3]) { handed_over.store(locks); }

namespace vexo::datacache {

DailyFileLock::DailyFileLock(int32_t market) {
  CRITICAL_SECTION (*table)[3] = handed_over.load();
  if (table == nullptr) table = own_locks();
  cs_ = &table[market][kDailyKind];
  EnterCriticalSection(cs_);
}

DailyFileLock::~DailyFileLock() { LeaveCriticalSection(cs_); }

}  // namespace vexo::datacache
