#include "platform/shell/shell_link.h"

#include <optional>

#include "platform/com/internal/com_object.h"
#include "platform/com/internal/file_bytes.h"
#include "platform/files/path.h"
#include "platform/shell/internal/desktop_entry.h"
#include "platform/text/text.h"

namespace vexo {

namespace {

using com_internal::give;

bool ends_with_nocase(std::u16string_view text, std::u16string_view suffix) {
  return text.size() >= suffix.size() &&
         _wcsnicmp(std::u16string(text.substr(text.size() - suffix.size())).c_str(),
                   std::u16string(suffix).c_str(), suffix.size()) == 0;
}

// A text without control characters, or nullopt (also for null).
std::optional<std::u16string> line_text(LPCWSTR text) {
  if (!text) return std::nullopt;
  std::u16string value(text);
  for (char16_t c : value) {
    if (c < 0x20 || c == 0x7F) return std::nullopt;
  }
  return value;
}

// The path as the file system names it, when it is absolute.
std::optional<std::u16string> absolute_path(const std::u16string& path) {
  std::optional<std::string> native = native_path(path);
  if (!native || native->empty() || (*native)[0] != '/') return std::nullopt;
  return utf8_to_u16(*native, OnInvalid::fail);
}

// The file name without its folder and its extension: the name a desktop shows.
std::u16string display_name(const std::u16string& file) {
  size_t slash = file.find_last_of(u"/\\");
  std::u16string name = slash == std::u16string::npos ? file : file.substr(slash + 1);
  size_t dot = name.rfind(u'.');
  return dot == std::u16string::npos || dot == 0 ? name : name.substr(0, dot);
}

class ShellLink final : public com_internal::ComObject<IShellLinkW, IPersistFile> {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IShellLinkW) return give(static_cast<IShellLinkW*>(this), object);
    if (iid == IID_IPersistFile) return give(static_cast<IPersistFile*>(this), object);
    return E_NOINTERFACE;
  }

  HRESULT SetPath(LPCWSTR path) override {
    std::optional<std::u16string> text = line_text(path);
    std::optional<std::u16string> absolute = text ? absolute_path(*text) : std::nullopt;
    if (!absolute) return E_INVALIDARG;
    target_ = *absolute;
    return S_OK;
  }

  HRESULT SetArguments(LPCWSTR arguments) override { return set(arguments, arguments_); }
  HRESULT SetDescription(LPCWSTR description) override { return set(description, description_); }

  HRESULT SetWorkingDirectory(LPCWSTR folder) override {
    std::optional<std::u16string> text = line_text(folder);
    if (!text) return E_INVALIDARG;
    working_folder_ = absolute_path(*text).value_or(u"");
    return S_OK;
  }

  HRESULT SetHotkey(WORD) override { return S_OK; }

  HRESULT Save(LPCOLESTR file, BOOL) override {
    if (!file || !*file || target_.empty()) return E_INVALIDARG;
    std::u16string path = shell_link_file(file);
    shell_internal::DesktopEntry entry;
    entry.name = display_name(path);
    entry.comment = description_ == entry.name ? u"" : description_;  // a desktop shows the name once
    entry.argv = shell_internal::split_command_line(arguments_);
    entry.argv.insert(entry.argv.begin(), target_);
    entry.working_folder = working_folder_;
    std::optional<std::string> utf8 = u16_to_utf8(shell_internal::desktop_entry_text(entry), OnInvalid::fail);
    if (!utf8) return E_INVALIDARG;
    return com_internal::replace_file(path, *utf8, true) ? S_OK : E_FAIL;
  }

 private:
  static HRESULT set(LPCWSTR text, std::u16string& field) {
    std::optional<std::u16string> value = line_text(text);
    if (!value) return E_INVALIDARG;
    field = std::move(*value);
    return S_OK;
  }

  std::u16string target_;          // absolute path of the program
  std::u16string arguments_;       // one command-line text
  std::u16string description_;
  std::u16string working_folder_;  // absolute, or empty
};

[[maybe_unused]] const bool registered = register_com_class(CLSID_ShellLink, nullptr, [](REFIID iid, void** object) {
  return com_internal::create_object<ShellLink>(iid, object);
});

}  // namespace

std::u16string shell_link_file(std::u16string_view link_name) {
  std::u16string name(link_name);
  if (ends_with_nocase(name, u".lnk")) return name.substr(0, name.size() - 4) + u".desktop";
  if (ends_with_nocase(name, u".desktop")) return name;
  return name + u".desktop";
}

}  // namespace vexo
