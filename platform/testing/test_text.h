// Text helpers of the tests: UTF-8 and UTF-16 both ways (a test's own text is always valid, so
// an invalid one throws and fails the test), and the bytes of a literal with its embedded NULs.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/text.h"

namespace vexo::testing {

// UTF-16 of UTF-8 text.
inline std::u16string u16(std::string_view utf8) { return vexo::utf8_to_u16(utf8).value(); }

// UTF-8 of UTF-16 text.
inline std::string utf8(std::u16string_view text) { return vexo::u16_to_utf8(text).value(); }

// The bytes of a literal, embedded NULs included, without its terminator.
template <size_t N>
std::string bytes(const char (&literal)[N]) {
  return std::string(literal, N - 1);
}

}  // namespace vexo::testing
