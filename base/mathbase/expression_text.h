// How the expression evaluators take a wide text (inside the library): converted to the ANSI
// code page (GBK, a character it cannot hold becoming "?"), at most kMaxExpressionText
// characters and bytes, the room of the evaluators' 500-character buffers besides their end
// marker and terminator.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/text/text.h"
#include "platform/types.h"

namespace vexo::mathbase {

constexpr size_t kMaxExpressionText = 498;

// The ANSI text of `text`; false for a null text or one longer than kMaxExpressionText.
inline bool expressionToAnsi(const WCHAR* text, std::string& ansi) {
  if (text == nullptr) return false;
  size_t length = 0;
  while (text[length] != 0) {
    if (++length > kMaxExpressionText) return false;
  }
  std::optional<std::string> gbk = u16_to_gbk(std::u16string_view(text, length), OnInvalid::replace);
  if (!gbk || gbk->size() > kMaxExpressionText) return false;
  ansi = std::move(*gbk);
  return true;
}

}  // namespace vexo::mathbase
