// The daily-file lock of the cache is the data engine's once its table is handed over: a holder
// of the data engine's lock keeps the cache out of that market's daily files.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "data/datacache/bar_file_locks.h"
#include "platform/testing/waits.h"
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
  vexo::testing::ProbedThread cache([&] {
    vexo::datacache::DailyFileLock lock(1);
    inside = true;
  });
  {
    vexo::datacache::DailyFileLock other_market(0);  // another market is not held up
  }
  // The cache has stopped at the data engine's lock (or, wrongly, got past it).
  ASSERT_TRUE(vexo::testing::wait_until([&] {
    return inside.load() || cache.state() == vexo::ThreadWait::locked;
  }));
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
