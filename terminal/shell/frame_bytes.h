// Reading the server's answer bodies in the main frame: values and records at an offset, never
// past the body's length, and the 8-bit texts of records widened for the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/text/text.h"
#include "shared/record_io.h"

namespace vexo::shell {

// Copies the sizeof(T) bytes at `offset` of a body of `length` bytes; false (out untouched)
// when they do not all lie inside it.
template <class T>
bool read_at(const uint8_t* body, int32_t length, size_t offset, T& out) {
  if (body == nullptr || length < 0 || offset > static_cast<size_t>(length)) return false;
  return read_record(body + offset, body + length, out);
}

// The text of an 8-bit field, widened (invalid bytes replaced).
template <size_t N>
std::u16string wide_field(const char (&field)[N]) {
  return gbk_to_u16(text_field(field), OnInvalid::replace).value_or(u"");
}

inline std::u16string wide_text(std::string_view gbk) {
  return gbk_to_u16(gbk, OnInvalid::replace).value_or(u"");
}

// The 8-bit text of a wide one (unencodable characters replaced).
inline std::string gbk_text(std::u16string_view text) {
  return u16_to_gbk(text, OnInvalid::replace).value_or("");
}

}  // namespace vexo::shell
