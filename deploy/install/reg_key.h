// CRegKey: one open registry key of the installer (the platform's registry store), with the
// text values the installation records. Owns its key handle; closes it when it goes.
#pragma once

#include <optional>
#include <string>

#include "platform/config/registry.h"
#include "platform/kernel/errors.h"

namespace vexo::deploy {

class CRegKey {
 public:
  CRegKey() = default;
  virtual ~CRegKey();
  CRegKey(const CRegKey&) = delete;
  CRegKey& operator=(const CRegKey&) = delete;

  // Opens `sub_key` below `root`, creating it when missing. ERROR_SUCCESS or the store's error.
  LSTATUS Create(HKEY root, const std::u16string& sub_key);
  // Writes `text` as a REG_SZ value with its terminator, (length + 1) x 2 bytes. Requires an open
  // key, a value name and a text.
  LSTATUS SetStringValue(const char16_t* name, const char16_t* text);
  // The whole REG_SZ value `name`; std::nullopt when it is missing, not a text, or longer than
  // `max_chars` characters (a value that does not fit counts as absent).
  std::optional<std::u16string> QueryStringValue(const char16_t* name, size_t max_chars) const;
  // Writes the key through (the store writes at once) and closes it.
  LSTATUS Flush();
  void Close();

  HKEY key() const { return key_; }

 private:
  HKEY key_ = nullptr;
  std::u16string name_;
};

}  // namespace vexo::deploy
