// Tab expansion, mapped command icons and the placement of the popup menu.
#include "ui/windowbase/modules/internal/menu_layout.h"

namespace vexo::windowbase {

std::u16string expand_menu_tabs(std::u16string caption) {
  const size_t first = caption.find(u'\t');
  if (first == std::u16string::npos || first == 0) return caption;
  const std::u16string spaces(16 - first % 16, u' ');
  std::u16string out;
  for (char16_t c : caption) {
    if (c == u'\t') {
      out += spaces;
    } else {
      out += c;
    }
  }
  return out;
}

UINT menu_icon_for(UINT command_id, bool checked) {
  if (checked) return 6044;
  static constexpr UINT kFirst = 0xFF1101;
  static constexpr UINT kIcons[] = {32824, 32821, 32823, 32818, 32832, 32825, 32831, 32822, 32819,
                                    32820, 32826, 32827, 32830, 32829, 32826, 32819, 32829, 32828,
                                    32830, 32827, 32827, 32827, 32831, 32827, 32827, 32832, 32828};
  if (command_id < kFirst || command_id - kFirst >= sizeof(kIcons) / sizeof(kIcons[0])) return 0;
  return kIcons[command_id - kFirst];
}

POINT place_menu(POINT at, int cx, int cy, const RECT& work, bool submenu, int parent_cx, int* armed) {
  if (at.x + cx > work.right) at.x = submenu ? at.x - cx - parent_cx + 2 : work.right - cx - 4;
  if (at.y + cy > work.bottom) at.y = submenu ? work.bottom - cy - 40 : at.y - cy;
  if (at.x < 0) at.x = 0;
  if (at.y < 0) {
    at.y = 0;
    if (armed) *armed = 0;
  }
  return at;
}

}  // namespace vexo::windowbase
