// Zero-filled blocks for a chart pane's value arrays and overlay bar arrays, with a switch that
// lets tests make allocations fail.
//
// Ownership: a block from pane_calloc is freed with pane_free. Threads: the UI thread (the switch
// is a plain global, set by tests before they call the pane).
#pragma once

#include <cstddef>

#include "shared/export.h"

namespace vexo::chart {

// count * size zeroed bytes, or null when the multiplication overflows, the heap has none, or the
// test switch says this allocation fails.
void* pane_calloc(size_t count, size_t size);
void pane_free(void* block);

}  // namespace vexo::chart

// Test support: the next `successes` pane allocations succeed and every later one fails; a
// negative value lets every allocation through again (the default).
VEXO_EXPORT void vexoChartFailAllocationsAfter(int successes);
