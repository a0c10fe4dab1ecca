#include "link/zipunit/zip_field.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "link/zipunit/zip_stream.h"

namespace vexo::zipunit {

int read_number(const unsigned char* p, const unsigned char* end, uint64_t* value) {
  if (p >= end) return ZIP_E_SHORT;
  const unsigned char first = p[0];
  uint64_t magnitude = first >> 2;
  int used = 1;
  if (first & 2) {
    // Further groups of 7 bits; the tenth byte starts at bit 62 and may hold only 2 bits.
    unsigned shift = 6;
    for (;;) {
      if (used == ZIP_NUMBER_MAX) return ZIP_E_FORMAT;
      if (p + used >= end) return ZIP_E_SHORT;
      const unsigned char b = p[used++];
      const uint64_t group = b >> 1;
      if (shift == 62 && group > 3) return ZIP_E_FORMAT;
      magnitude |= group << shift;
      if (!(b & 1)) break;
      shift += 7;
    }
  }
  *value = (first & 1) ? 0 - magnitude : magnitude;
  return used;
}

int write_number(int64_t value, unsigned char* out) {
  const unsigned sign = value < 0 ? 1 : 0;
  uint64_t magnitude = sign ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  if (magnitude < 64) {
    out[0] = static_cast<unsigned char>((magnitude << 2) | sign);
    return 1;
  }
  out[0] = static_cast<unsigned char>(((magnitude & 63) << 2) | 2 | sign);
  magnitude >>= 6;
  int used = 1;
  while (magnitude > 127) {
    out[used++] = static_cast<unsigned char>(((magnitude & 127) << 1) | 1);
    magnitude >>= 7;
  }
  out[used++] = static_cast<unsigned char>(magnitude << 1);
  return used;
}

namespace {

// Writes `value` with `digits` digits and leading zeros (0: no padding) into the field.
int format_code(int32_t value, int digits, char* code, size_t size) {
  char text[16];
  const int length = std::snprintf(text, sizeof text, "%0*d", digits, static_cast<int>(value));
  if (length < 0 || static_cast<size_t>(length) >= size) return ZIP_E_FORMAT;
  std::memcpy(code, text, static_cast<size_t>(length) + 1);
  return 0;
}

bool all_digits(const char* code, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    if (code[i] < '0' || code[i] > '9') return false;
  }
  return true;
}

}  // namespace

int read_symbol(const unsigned char* p, const unsigned char* end, char* code, size_t size,
                int* running) {
  if (p >= end) return ZIP_E_SHORT;
  const unsigned kind = p[0] & 7;
  const unsigned field = p[0] >> 3;
  switch (kind) {
    case 0: {
      if (static_cast<size_t>(end - p - 1) < field) return ZIP_E_SHORT;
      if (field >= size) return ZIP_E_FORMAT;
      std::memcpy(code, p + 1, field);
      code[field] = 0;
      return 1 + static_cast<int>(field);
    }
    case 1: {
      uint64_t delta = 0;
      const int used = read_number(p + 1, end, &delta);
      if (used < 0) return used;
      const int32_t value = add32(*running, static_cast<int32_t>(static_cast<uint32_t>(delta)));
      if (field >= 10) {
        code[0] = 0;
      } else if (format_code(value, static_cast<int>(field), code, size) < 0) {
        return ZIP_E_FORMAT;
      }
      *running = value;
      return 1 + used;
    }
    case 2:
    case 3:
    case 4: {
      static const int kDigits[5] = {0, 0, 6, 4, 5};
      const int32_t value = add32(*running, static_cast<int32_t>(field) + 1);
      if (format_code(value, kDigits[kind], code, size) < 0) return ZIP_E_FORMAT;
      *running = value;
      return 1;
    }
    default:
      return 1;
  }
}

int write_symbol(const char* code, size_t length, int* running, unsigned char* out) {
  if (length > 31) return ZIP_E_FORMAT;
  if (length == 0) {
    out[0] = 0;
    return 1;
  }
  if (length >= 10 || !all_digits(code, length)) {
    out[0] = static_cast<unsigned char>(length << 3);
    std::memcpy(out + 1, code, length);
    return 1 + static_cast<int>(length);
  }
  int32_t value = 0;
  for (size_t i = 0; i < length; ++i) value = value * 10 + (code[i] - '0');
  const int64_t delta = static_cast<int64_t>(value) - *running;
  *running = value;
  unsigned kind = 0;
  if (length == 6) kind = 2;
  if (length == 4) kind = 3;
  if (length == 5) kind = 4;
  if (kind != 0 && delta >= 1 && delta <= 31) {
    out[0] = static_cast<unsigned char>(((delta - 1) << 3) | kind);
    return 1;
  }
  out[0] = static_cast<unsigned char>((length << 3) | 1);
  return 1 + write_number(static_cast<int32_t>(static_cast<uint32_t>(delta)), out + 1);
}

}  // namespace vexo::zipunit

using namespace vexo::zipunit;

extern "C" {

int zip_int2buffer(long long value, unsigned char* buffer) { return write_number(value, buffer); }

int zip_buffer2long(int* value, const unsigned char* buffer, const unsigned char* end) {
  if (value == nullptr || buffer == nullptr || end == nullptr) return ZIP_E_ARGUMENT;
  uint64_t v = 0;
  const int used = read_number(buffer, end, &v);
  if (used > 0) *value = static_cast<int32_t>(static_cast<uint32_t>(v));
  return used;
}

int zip_buffer2bigint(long long* value, const unsigned char* buffer, const unsigned char* end) {
  if (value == nullptr || buffer == nullptr || end == nullptr) return ZIP_E_ARGUMENT;
  uint64_t v = 0;
  const int used = read_number(buffer, end, &v);
  if (used > 0) *value = static_cast<int64_t>(v);
  return used;
}

int zip_symbol2buffer(unsigned char* buffer, const char* code, int* running) {
  if (buffer == nullptr || code == nullptr || running == nullptr) return ZIP_E_ARGUMENT;
  return write_symbol(code, strnlen(code, 32), running, buffer);
}

int zip_buffer2symbol(const unsigned char* buffer, const unsigned char* end, char* code,
                      int code_size, int* running) {
  if (buffer == nullptr || end == nullptr || code == nullptr || running == nullptr ||
      code_size < 1) {
    return ZIP_E_ARGUMENT;
  }
  // Decode into a scratch field so that a bad symbol leaves the caller's field as it was.
  char scratch[32];
  int scratch_running = *running;
  const size_t size = static_cast<size_t>(code_size) < sizeof scratch ? code_size : sizeof scratch;
  const int used = read_symbol(buffer, end, scratch, size, &scratch_running);
  if (used < 0) return used;
  const unsigned kind = buffer[0] & 7;
  if (kind <= 4) std::memcpy(code, scratch, strnlen(scratch, size - 1) + 1);
  *running = scratch_running;
  return used;
}

int zip_double2long(double value) {
  if (value > 0.00001) {
    const double r = value + 0.5;
    return r >= 2147483648.0 ? INT_MAX : static_cast<int>(r);
  }
  if (value < -0.00001) {
    const double r = value - 0.5;
    return r <= -2147483649.0 ? INT_MIN : static_cast<int>(r);
  }
  return 0;
}

int zip_float2long(float value) { return zip_double2long(value); }

}  // extern "C"
