// Price rules of the history chart's source-to-shown conversion, shared with its tests.
#pragma once

#include <cstdint>

#include "shared/export.h"

// The adjusted price: price x factor truncated toward zero after allowing a relative error of
// 1e-9 (290 x 0.1 gives 29, 13 x 0.5 gives 6); clamped to the int32 range.
VEXO_EXPORT int32_t history_adjust_price(int32_t price, double factor);
