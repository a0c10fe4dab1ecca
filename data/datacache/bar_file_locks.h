// The locks of the daily bar files as the cache library sees them. The bar files and their
// locks (vexo_CacheFile_cs[market][kind]) belong to the data engine, which links this library
// and not the other way round; so the data engine hands its lock table over when it loads
// (vexoSetBarFileLocks), and the cache's daily-price lookup reads and appends a daily file under
// the same lock as every reader and writer of the data engine. Until a table is handed over
// (a process without the data engine) the cache uses a table of its own.
#pragma once

#include <cstdint>

#include "platform/kernel/kernel.h"
#include "shared/export.h"

// Makes `locks` (30 markets x 3 kinds: ticks, minutes, daily bars; initialised, never destroyed
// while the process runs) the bar-file locks of the cache. Called once when the data engine
// loads, before any thread works with bar files.
VEXO_EXPORT void vexoSetBarFileLocks(CRITICAL_SECTION (*locks)[3]);

namespace vexo::datacache {

// Holds the daily-file lock of a market (0..29) for its lifetime.
class VEXO_EXPORT DailyFileLock {
 public:
  explicit DailyFileLock(int32_t market);
  ~DailyFileLock();
  DailyFileLock(const DailyFileLock&) = delete;
  DailyFileLock& operator=(const DailyFileLock&) = delete;

 private:
  CRITICAL_SECTION* cs_;
};

}  // namespace vexo::datacache
