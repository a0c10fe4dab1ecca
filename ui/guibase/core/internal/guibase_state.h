// The process-wide state of the skin engine, made when the library is loaded: the set of live
// elements, the keyword set of the last loaded skin and the GDI+ token. It is never destroyed
// (elements may still be checked while other libraries unload), and, like the rest of the
// engine, it is used from the one thread that owns the skin windows.
#pragma once

#include <unordered_set>

#include "platform/types.h"

class duPlugin;

namespace vexo::guibase {

// The keyword sets of the skin description.
enum KeywordSet : int {
  kKeywordsDirectUi = 0,  // directui / ducontrol / duwindow
  kKeywordsVexoGui = 1,   // vexogui / vexocontrol / vexowindow
};

struct GuiBaseState {
  std::unordered_set<const duPlugin*> live_plugins;  // elements between their creation and destruction
  int keyword_set = kKeywordsDirectUi;     // the last successful load decides
  ULONG_PTR gdiplus_token = 0;
};

GuiBaseState& state();

}  // namespace vexo::guibase
