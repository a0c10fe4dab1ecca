/*
 * Picks one of three uwpEnv colour entries by comparing two integer prices directly.
 */
#include "ui/windowbase/minute/price_color.h"

#include "ui/windowbase/modules/uwp_env.h"

COLORREF vexoGetPriceColor(int64_t price, int64_t reference) {
  if (price > reference) return uwpEnv.color(3);
  if (price < reference) return uwpEnv.color(4);
  return uwpEnv.color(5);
}
