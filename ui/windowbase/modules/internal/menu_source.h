// What vexoMenu::MapMenuFrom reads of a Win32 menu, position by position: the whole caption, the
// command id (0xFFFFFFFF for a pop-up), the state word (flags in the low byte; for a pop-up the
// high byte holds its item count) and the sub-menu. The Win32 form of MapMenuFrom reads a menu
// handle through it; tests give tables.
#pragma once

#include <memory>
#include <string>

#include "platform/types.h"

namespace vexo::windowbase {

class MenuSource {
 public:
  virtual ~MenuSource() = default;
  virtual int Count() const = 0;
  virtual std::u16string Caption(int position) const = 0;
  virtual UINT Id(int position) const = 0;
  virtual UINT State(int position) const = 0;
  // The sub-menu at `position`, or null when it has none.
  virtual std::unique_ptr<MenuSource> SubMenu(int position) const = 0;
};

}  // namespace vexo::windowbase
