/*
 * Converts through MultiByteToWideChar into a buffer of one char16_t per byte, enough for GBK,
 * then cuts it to the length made.
 */
#include "terminal/panels/gbk_text.h"

#include "platform/text/text.h"

std::u16string GbkToWide(std::string_view text) {
  if (text.empty()) return {};
  std::u16string wide(text.size(), u'\0');
  const int made = MultiByteToWideChar(CP_GBK, 0, text.data(), static_cast<int>(text.size()), wide.data(),
                                       static_cast<int>(wide.size()));
  wide.resize(made > 0 ? static_cast<std::size_t>(made) : 0);
  return wide;
}
