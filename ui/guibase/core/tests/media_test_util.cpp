#include "ui/guibase/core/tests/media_test_util.h"

#include "platform/text/text.h"
#include "ui/guibase/core/du_plugin.h"

namespace media_test {

std::vector<HWND> windows_of_class(const char16_t* class_name) {
  struct Search {
    std::u16string name;
    std::vector<HWND> found;
  } search{class_name, {}};
  EnumWindows(
      [](HWND h, LPARAM l) {
        auto* s = reinterpret_cast<Search*>(l);
        WCHAR name[64] = {};
        GetClassNameW(h, name, 64);
        if (std::u16string(name) == s->name) s->found.push_back(h);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::vector<HWND> menu_windows() { return windows_of_class(u"zizevMenuClass"); }

std::string name_of(duPlugin* plugin) { return vexo::u16_to_utf8(plugin->GetName()).value_or("?"); }

}  // namespace media_test
