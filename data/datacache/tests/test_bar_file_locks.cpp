// The daily-file lock of the cache is the data engine's once its table is handed over: a holder
// of the data engine's lock keeps the cache out of that market's daily files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "data/datacache/bar_file_locks.h"
#include "shared/market_records.h"

namespace {

TEST(BarFileLocks, TheHandedOverTableGuardsTheDailyFiles) {
  static CRITICAL_SECTION engine[vexo::kMarketSlots][3];
  for (auto& market : engine) {
    for (auto& cs : market) InitializeCriticalSection(&cs);
  }
  vexoSetBarFileLocks(engine);

  EnterCriticalSection(&engine[1][2]);  // the data engine writes a daily file of market 1
  std::atomic<bool> inside{false};
  std::thread cache([&] {
    vexo::datacache::DailyFileLock lock(1);
    inside = true;
  });
  {
    vexo::datacache::DailyFileLock other_market(0);  // another market is not held up
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(inside.load());
  LeaveCriticalSection(&engine[1][2]);
  cache.join();
  EXPECT_TRUE(inside.load());

  vexoSetBarFileLocks(nullptr);  // back to the cache's own table
  EnterCriticalSection(&engine[1][2]);
  {
    vexo::datacache::DailyFileLock own(1);
  }
  LeaveCriticalSection(&engine[1][2]);
}

}  // namespace
