#include "ui/guibase/core/exports.h"

#include <memory>
#include <string>

#include "platform/com/com.h"
#include "platform/files/files.h"
#include "platform/text/text.h"
#include "ui/guibase/core/du_ctrl_manager.h"
#include "ui/guibase/core/du_plugin.h"
#include "ui/guibase/core/du_services.h"
#include "ui/guibase/core/du_window_manager.h"
#include "ui/guibase/core/internal/menu_window_class.h"
#include "ui/guibase/core/internal/skin_archive.h"
#include "ui/guibase/core/internal/tooltip.h"

namespace {

// The pseudo folder of a skin loaded from a zip image in memory.
constexpr char16_t kMemoryFolder[] = u"Memory\\";

// What every loader does first: the popup menu class, and COM on the calling thread (never
// taken back: the hosts' threads keep it for their lives).
void prepare_load() {
  vexo::guibase::register_menu_window_class();
  CoInitialize(nullptr);
}

// A manager loaded by `load`, or null (the half-loaded manager destroyed).
template <class Load>
duWindowManager* load_into_new_manager(Load load) {
  auto* manager = new duWindowManager;
  if (!load(manager)) {
    manager->Destroy();
    return nullptr;
  }
  return manager;
}

std::u16string from_ansi(LPCSTR path) {
  return vexo::gbk_to_u16(path, vexo::OnInvalid::replace).value_or(std::u16string());
}

}  // namespace

duWindowManager* LoadStyleW(LPCWSTR path) {
  prepare_load();
  if (path == nullptr || path[0] == 0) return nullptr;
  return load_into_new_manager([&](duWindowManager* manager) { return manager->LoadSkin(path) != 0; });
}

duWindowManager* LoadStyleA(LPCSTR path) {
  if (path == nullptr || path[0] == 0) return nullptr;
  return LoadStyleW(from_ansi(path).c_str());
}

duWindowManager* LoadStyleZipW(LPCWSTR path) {
  prepare_load();
  if (path == nullptr || path[0] == 0) return nullptr;
  const DWORD attributes = GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    DebugPrint(u"LoadStyleZipW [%s] failed: no such file\n", path);
    return nullptr;
  }
  return load_into_new_manager([&](duWindowManager* manager) {
    std::string reason;
    std::unique_ptr<vexo::guibase::SkinArchive> archive = vexo::guibase::SkinArchive::open_file(path, &reason);
    if (archive == nullptr) {
      DebugPrint(u"LoadStyleZipW [%s] failed: %S\n", path, reason.c_str());
      return false;
    }
    manager->SetArchive(std::move(archive));
    return manager->LoadSkin(path) != 0;
  });
}

duWindowManager* LoadStyleZipA(LPCSTR path) {
  if (path == nullptr || path[0] == 0) return nullptr;
  return LoadStyleZipW(from_ansi(path).c_str());
}

duWindowManager* LoadStyleZipMemory(const void* data, int size) {
  prepare_load();
  if (data == nullptr || size <= 0) return nullptr;
  return load_into_new_manager([&](duWindowManager* manager) {
    std::string reason;
    std::unique_ptr<vexo::guibase::SkinArchive> archive =
        vexo::guibase::SkinArchive::open_memory(static_cast<const BYTE*>(data), static_cast<size_t>(size), &reason);
    if (archive == nullptr) {
      DebugPrint(u"LoadStyleZipMemory failed: %S\n", reason.c_str());
      return false;
    }
    manager->SetArchive(std::move(archive));
    return manager->LoadSkin(kMemoryFolder) != 0;
  });
}

int ReleaseStyle(duWindowManager* manager) {
  if (manager == nullptr) return 0;
  manager->Destroy();
  return 1;
}

int WindowManager_Attach(duWindowManager* manager, HWND hwnd, LPCWSTR template_name) {
  if (manager == nullptr || template_name == nullptr) return 0;
  return manager->Attach(hwnd, template_name);
}

duPlugin* GetPluginByName(HWND hwnd, LPCWSTR name) {
  duCtrlManager* manager = GetCtrlManager(hwnd);
  return manager != nullptr ? manager->GetPluginByName(name) : nullptr;
}

duPlugin* GetFocusPlugin(HWND hwnd) {
  duCtrlManager* manager = GetCtrlManager(hwnd);
  return manager != nullptr && vexo::guibase::is_live(manager->GetFocus()) ? manager->GetFocus() : nullptr;
}

int SetFocusPlugin(HWND hwnd, duPlugin* plugin) {
  duCtrlManager* manager = GetCtrlManager(hwnd);
  return manager != nullptr ? manager->SetFocusPlugin(plugin, 1) : 0;
}

int SetMaxTipWidth(HWND hwnd, int width) {
  duCtrlManager* manager = GetCtrlManager(hwnd);
  if (manager == nullptr) return -1;
  return static_cast<int>(SendMessageW(manager->GetToolTipWindow(), vexo::guibase::kTtmSetMaxTipWidth, 0, width));
}
