#include "ui/guibase/core/tests/media_test_util.h"

#include "platform/text/text.h"
#include "ui/guibase/core/du_plugin.h"

namespace media_test {

std::vector<HWND> menu_windows() {
  std::vector<HWND> found;
  EnumWindows(
      [](HWND h, LPARAM l) {
        WCHAR name[64] = {};
        GetClassNameW(h, name, 64);
        if (std::u16string(name) == u"zizevMenuClass") reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::string name_of(duPlugin* plugin) { return vexo::u16_to_utf8(plugin->GetName()).value_or("?"); }

}  // namespace media_test
