/*
 * Wraps one registry key handle for reading and writing text values. Create must succeed first;
 * the value methods refuse to work without an open key. Flush also closes the key, so further
 * access needs another Create.
 */
#include "deploy/install/reg_key.h"

#include <vector>

#include "platform/kernel/errors.h"

namespace vexo::deploy {

CRegKey::~CRegKey() {
  if (key_ != nullptr) {
    RegFlushKey(key_);
    Close();
  }
}

LSTATUS CRegKey::Create(HKEY root, const std::u16string& sub_key) {
  // Closing first lets one object be used for several keys in turn. If the new key cannot be
  // opened, the object is left closed and not on the old key.
  Close();
  HKEY opened = nullptr;
  const LSTATUS status =
      RegCreateKeyExW(root, sub_key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &opened, nullptr);
  if (status != ERROR_SUCCESS) return status;
  key_ = opened;
  name_ = sub_key;
  return ERROR_SUCCESS;
}

LSTATUS CRegKey::SetStringValue(const char16_t* name, const char16_t* text) {
  if (key_ == nullptr || name == nullptr || text == nullptr) return ERROR_INVALID_PARAMETER;
  const std::u16string value(text);
  // The size is in bytes and includes the terminator: "abc" takes (3 + 1) x 2 = 8.
  return RegSetValueExW(key_, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>((value.size() + 1) * sizeof(char16_t)));
}

std::optional<std::u16string> CRegKey::QueryStringValue(const char16_t* name, size_t max_chars) const {
  if (key_ == nullptr || name == nullptr) return std::nullopt;
  DWORD type = REG_NONE;
  DWORD size = 0;
  // With no buffer given, this call reports just the type and the size in bytes.
  if (RegQueryValueExW(key_, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_SZ) {
    return std::nullopt;
  }
  if (size > (max_chars + 1) * sizeof(char16_t)) return std::nullopt;
  // One extra zero character ends the text even when the stored value has no terminator: 6 bytes
  // give four characters, the last still zero.
  std::vector<char16_t> data(size / sizeof(char16_t) + 1, u'\0');
  if (RegQueryValueExW(key_, name, nullptr, &type, reinterpret_cast<BYTE*>(data.data()), &size) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::u16string text(data.data());
  // The byte check above allows for a terminator. With max_chars 4, five characters stored without
  // one fill the permitted 10 bytes and are caught here.
  if (text.size() > max_chars) return std::nullopt;
  return text;
}

LSTATUS CRegKey::Flush() {
  if (key_ == nullptr) return ERROR_INVALID_HANDLE;
  const LSTATUS status = RegFlushKey(key_);
  // The key is closed whether or not the flush succeeded; the status returned is the flush's own.
  Close();
  return status;
}

void CRegKey::Close() {
  if (key_ != nullptr) RegCloseKey(key_);
  key_ = nullptr;
  name_.clear();
}

}  // namespace vexo::deploy
