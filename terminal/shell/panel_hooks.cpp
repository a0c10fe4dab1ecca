#include "terminal/shell/panel_hooks.h"

namespace {

PanelHooks& hooks() {
  static PanelHooks* value = new PanelHooks;  // read by threads until process exit
  return *value;
}

}  // namespace

void SetPanelHooks(const PanelHooks& value) { hooks() = value; }

const PanelHooks& GetPanelHooks() { return hooks(); }
