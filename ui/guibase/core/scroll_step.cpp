#include "ui/guibase/core/scroll_step.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "ui/guibase/core/du_scroll.h"

namespace vexo::guibase {

namespace {

constexpr int64_t kWheelDelta = 120;

}  // namespace

int wheel_delta_for(int pixels, int step) {
  if (pixels == 0) return 0;
  const int64_t per_notch = step <= 0 ? 1 : step;
  int64_t notches = std::llabs(int64_t{pixels}) / per_notch;
  if (notches == 0) notches = 1;
  const int64_t most = INT_MAX / kWheelDelta;
  if (notches > most) notches = most;
  const int64_t delta = notches * kWheelDelta;
  return static_cast<int>(pixels > 0 ? delta : -delta);
}

void wheel_bar_by(duScroll* bar, int pixels, LPARAM point) {
  if (bar == nullptr || pixels == 0) return;
  const int delta = wheel_delta_for(pixels, bar->GetStep());
  const int x = static_cast<int16_t>(static_cast<uint16_t>(point & 0xFFFF));
  const int y = static_cast<int16_t>(static_cast<uint16_t>((point >> 16) & 0xFFFF));
  bar->OnMouseWheel(0, delta, x, y);
}

}  // namespace vexo::guibase
