// The colour a chart gives a price by its reference: rises red, falls green, unchanged in the
// flat colour, all three taken from the library's environment table (uwpEnv). Exported for the
// minute chart and the history chart.
#pragma once

#include <cstdint>

#include "platform/gdi/dc.h"
#include "shared/export.h"

// uwpEnv colour 3 when price is above reference, 4 below it, 5 when equal.
VEXO_EXPORT COLORREF vexoGetPriceColor(int64_t price, int64_t reference);
