#include "ui/guibase/core/internal/guibase_state.h"

namespace vexo::guibase {

GuiBaseState& state() {
  static GuiBaseState* const instance = new GuiBaseState;
  return *instance;
}

}  // namespace vexo::guibase
