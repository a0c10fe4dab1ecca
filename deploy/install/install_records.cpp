// What the installation leaves beside its files: desktop entries, the font values and the
// uninstall entry in the registry store.
#include "deploy/install/install_names.h"
#include "deploy/install/installer.h"
#include "deploy/install/reg_key.h"
#include "platform/com/com.h"
#include "platform/files/path.h"
#include "platform/shell/shell_link.h"

#ifndef VEXO_PUBLISHER_NAME
// Used unless the build defines its own name. It must be a plain narrow literal, because
// VEXO_WIDEN puts the u prefix in front of it.
#define VEXO_PUBLISHER_NAME "Halvern Finance"
#endif
#ifndef VEXO_PUBLISHER_URL
#define VEXO_PUBLISHER_URL "https://halvern.example/"
#endif

namespace vexo::deploy {
namespace {

// Two steps are needed: ## does not expand its operands, so a single macro would produce the token
// uVEXO_PUBLISHER_NAME instead of u"...".
#define VEXO_WIDEN2(x) u##x
#define VEXO_WIDEN(x) VEXO_WIDEN2(x)

// RegisterFonts writes all of these names, while AreFontsRegistered reads the first two by index,
// so their order matters.
const char16_t* const kFontValues[] = {u"Microsoft YaHei (TrueType)", u"Microsoft YaHei Bold (TrueType)",
                                       u"微软雅黑 (TrueType)", u"微软雅黑 Bold (TrueType)"};

}  // namespace

bool CInstaller::CreateShortcut(const std::u16string& target, const std::u16string& link,
                                const std::u16string& arguments, const std::u16string& description) {
  CoInitialize(nullptr);
  IShellLinkW* shell_link = nullptr;
  bool ok = false;
  if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                 reinterpret_cast<void**>(&shell_link)))) {
    IPersistFile* file = nullptr;
    // QueryInterface comes last in the chain, so `ok` being true means `file` was obtained and has
    // to be released; after an earlier failure there is nothing to release.
    ok = SUCCEEDED(shell_link->SetPath(target.c_str())) && SUCCEEDED(shell_link->SetArguments(arguments.c_str())) &&
         SUCCEEDED(shell_link->SetDescription(description.c_str())) &&
         SUCCEEDED(shell_link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)));
    if (ok) {
      ok = SUCCEEDED(file->Save(link.c_str(), TRUE));
      file->Release();
    }
    shell_link->Release();
  }
  // Comes after both interfaces are released, since they must not be used once COM is closed on
  // this thread.
  CoUninitialize();
  return ok;
}

// True only when both values exist and name kFontFile; a missing value compares unequal. On true,
// unpack_archives skips the font archive and InstallThreadProc skips RegisterFonts.
bool CInstaller::AreFontsRegistered() {
  CRegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, kFontsKey) != ERROR_SUCCESS) return false;
  return key.QueryStringValue(kFontValues[0], 200) == std::u16string(kFontFile) &&
         key.QueryStringValue(kFontValues[1], 200) == std::u16string(kFontFile);
}

bool CInstaller::RegisterFonts() {
  CRegKey key;
  if (key.Create(HKEY_LOCAL_MACHINE, kFontsKey) != ERROR_SUCCESS) return false;
  bool ok = true;
  for (const char16_t* name : kFontValues) ok = key.SetStringValue(name, kFontFile) == ERROR_SUCCESS && ok;
  return key.Flush() == ERROR_SUCCESS && ok;
}

bool CInstaller::WriteUninstallEntry(const InstallShared& shared) {
  CRegKey key;
  // The key name depends on the product name alone, so installing again overwrites the same entry
  // instead of adding a second one.
  if (key.Create(HKEY_LOCAL_MACHINE, std::u16string(kUninstallKeyPrefix) + kProductName) != ERROR_SUCCESS) return false;
  // The uninstaller is started from the work folder, where write_embedded_files put it, so that
  // folder has to remain after the installation. The icon comes from the install folder.
  const std::u16string uninstall = path_join(shared.work_folder, u"uninstall");
  const std::u16string icon = path_join(shared.install_folder, u"vexoTrader");
  const std::pair<const char16_t*, std::u16string> values[] = {
      {u"DisplayName", kProductName},
      {u"UninstallString", uninstall},
      {u"Publisher", VEXO_WIDEN(VEXO_PUBLISHER_NAME)},
      {u"DisplayVersion", kProductVersion},
      {u"DisplayIcon", icon},
      {u"URLInfoAbout", VEXO_WIDEN(VEXO_PUBLISHER_URL)},
  };
  bool ok = true;
  for (const auto& [name, text] : values) ok = key.SetStringValue(name, text.c_str()) == ERROR_SUCCESS && ok;
  return key.Flush() == ERROR_SUCCESS && ok;
}

}  // namespace vexo::deploy
