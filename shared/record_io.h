// Copying packed records and their text fields in and out of untrusted bytes (wire bodies,
// files, pool buffers).
//
// Records are read by value with memcpy, so the source needs no alignment. The reader is given
// the end of what it may touch and refuses input that is shorter than the record: it never
// reads past `end`, and on refusal it leaves `out` as it was.
//
// 8-bit text fields (GBK) of the records are fixed char arrays that are NUL-terminated when the
// text is shorter than the field; a field filled to its last byte has no terminator. The text
// helpers below never read or write outside the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace vexo {

// Require: [begin, end) is readable memory (or begin is null).
// Copies the first sizeof(T) bytes of [begin, end) into `out` and returns true; returns false,
// reading nothing, when begin or end is null, end lies before begin, or fewer than sizeof(T)
// bytes are available.
template <class T>
bool read_record(const void* begin, const void* end, T& out) {
  static_assert(std::is_trivially_copyable_v<T>, "records are plain bytes");
  if (begin == nullptr || end == nullptr) return false;
  const auto first = reinterpret_cast<std::uintptr_t>(begin);
  const auto last = reinterpret_cast<std::uintptr_t>(end);
  if (last < first || last - first < sizeof(T)) return false;
  std::memcpy(&out, begin, sizeof(T));
  return true;
}

// The text of an 8-bit field: its bytes up to the first NUL, or the whole field when it holds
// no NUL.
template <std::size_t N>
std::string_view text_field(const char (&field)[N]) {
  const char* nul = static_cast<const char*>(std::memchr(field, 0, N));
  return std::string_view(field, nul ? static_cast<std::size_t>(nul - field) : N);
}

// Stores `text` into an 8-bit field: at most N - 1 bytes, the rest of the field zeroed, so the
// field always ends with a NUL. A GBK character that would be cut in half is left out whole.
template <std::size_t N>
void set_text_field(char (&field)[N], std::string_view text) {
  static_assert(N > 0);
  std::size_t take = 0;
  // Walk whole characters: a byte 0x81..0xFE leads a two-byte GBK character.
  while (take < text.size()) {
    const auto lead = static_cast<unsigned char>(text[take]);
    const std::size_t width = (lead >= 0x81 && lead <= 0xFE && take + 1 < text.size()) ? 2 : 1;
    if (take + width > N - 1) break;
    take += width;
  }
  std::memset(field, 0, N);
  if (take > 0) std::memcpy(field, text.data(), take);
}

}  // namespace vexo
