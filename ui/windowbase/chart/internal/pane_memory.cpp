/*
 * Heap allocation behind a countdown: once it stands at zero, every request fails until the switch
 * is set again.
 */
#include "ui/windowbase/chart/internal/pane_memory.h"

#include <cstdlib>

namespace {
int g_successes_left = -1;  // negative: no failure injected
}  // namespace

namespace vexo::chart {

void* pane_calloc(size_t count, size_t size) {
  if (g_successes_left == 0) return nullptr;
  if (g_successes_left > 0) --g_successes_left;
  // A positive countdown has already dropped here, so an overflowing request still uses up one
  // success.
  if (size != 0 && count > static_cast<size_t>(-1) / size) return nullptr;
  return std::calloc(count, size);
}

void pane_free(void* block) { std::free(block); }

}  // namespace vexo::chart

void vexoChartFailAllocationsAfter(int successes) { g_successes_left = successes < 0 ? -1 : successes; }
