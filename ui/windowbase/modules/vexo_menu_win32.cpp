// vexoMenu::MapMenuFrom over the platform's Win32 menus.

#include <algorithm>
#include <memory>
#include <string>

#include "platform/user/menu.h"
#include "ui/windowbase/modules/internal/menu_source.h"
#include "ui/windowbase/modules/vexo_menu.h"

namespace {

// Reads a Win32 menu by position.
class Win32MenuSource final : public vexo::windowbase::MenuSource {
 public:
  explicit Win32MenuSource(HMENU menu) : menu_(menu) {}

  int Count() const override { return std::max(::GetMenuItemCount(menu_), 0); }

  std::u16string Caption(int position) const override {
    const auto item = static_cast<UINT>(position);
    const int length = ::GetMenuStringW(menu_, item, nullptr, 0, MF_BYPOSITION);
    if (length <= 0) return {};
    std::u16string text(static_cast<size_t>(length) + 1, u'\0');
    const int copied = ::GetMenuStringW(menu_, item, text.data(), length + 1, MF_BYPOSITION);
    text.resize(static_cast<size_t>(std::clamp(copied, 0, length)));
    return text;
  }

  UINT Id(int position) const override { return ::GetMenuItemID(menu_, position); }

  UINT State(int position) const override {
    return ::GetMenuState(menu_, static_cast<UINT>(position), MF_BYPOSITION);
  }

  std::unique_ptr<MenuSource> SubMenu(int position) const override {
    HMENU sub = ::GetSubMenu(menu_, position);
    if (!sub) return nullptr;
    return std::make_unique<Win32MenuSource>(sub);
  }

 private:
  HMENU menu_;
};

}  // namespace

void vexoMenu::MapMenuFrom(HMENU menu) { MapMenuFrom(Win32MenuSource(menu)); }

