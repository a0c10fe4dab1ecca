// Cursor types the record coders of this library share (not exported).
//
// ZipReader walks [begin, end) of untrusted bytes. Its first failure sticks: later reads return
// zero and consume nothing, so a decoder reads its fields in format order and checks ok() once
// at the end. ZipWriter appends to an output area the caller sized for the record.
//
// Differences and sums of packed fields use wrapping two's-complement arithmetic (add32,
// add64): the encoder and the decoder wrap the same way, so any field value survives a round
// trip and no input can cause signed overflow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "link/zipunit/zip_result.h"

namespace vexo::zipunit {

inline int32_t add32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}
inline int32_t sub32(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
inline int64_t add64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}
inline int64_t sub64(int64_t a, int64_t b) {
  return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// Reads one ZipNumber at [p, end): stores its two's-complement value and returns the bytes read
// (1 to 10), or ZIP_E_SHORT / ZIP_E_FORMAT.
int read_number(const unsigned char* p, const unsigned char* end, uint64_t* value);
// Writes the ZipNumber of `value` at `out` and returns its length (1 to 10).
int write_number(int64_t value, unsigned char* out);
// Reads one ZipSymbol (see zip_field.h) into a field of `size` bytes.
int read_symbol(const unsigned char* p, const unsigned char* end, char* code, size_t size,
                int* running);
// Writes the ZipSymbol of the `length` bytes at `code`; ZIP_E_FORMAT when length exceeds 31.
int write_symbol(const char* code, size_t length, int* running, unsigned char* out);

class ZipReader {
 public:
  ZipReader(const void* begin, const void* end)
      : p_(static_cast<const unsigned char*>(begin)),
        begin_(p_),
        end_(static_cast<const unsigned char*>(end)) {}

  bool ok() const { return error_ == 0; }
  int error() const { return error_; }
  // Bytes consumed since the start.
  int consumed() const { return static_cast<int>(p_ - begin_); }
  // Bytes left before the end.
  size_t left() const { return static_cast<size_t>(end_ - p_); }
  // Marks the input bad; the first code given is kept.
  void fail(int code) {
    if (error_ == 0) error_ = code;
  }

  // A ZipNumber keeping its low 32 bits.
  int32_t number() { return static_cast<int32_t>(static_cast<uint32_t>(big())); }
  // A 64-bit ZipNumber.
  int64_t bignumber() { return static_cast<int64_t>(big()); }

  uint8_t byte() {
    if (!take(1)) return 0;
    return p_[-1];
  }

  // n raw bytes into dst.
  void raw(void* dst, size_t n) {
    if (!take(n)) return;
    std::memcpy(dst, p_ - n, n);
  }

  // A text of n bytes into a field of `width` bytes: the field is cleared first, and a text
  // longer than the field (than width - 1 bytes when the field keeps a terminator) makes the
  // record bad.
  void text(char* field, size_t width, size_t n, bool terminated = false) {
    if (!ok()) return;
    if (n > width - (terminated ? 1 : 0)) return fail(ZIP_E_FORMAT);
    if (!take(n)) return;
    std::memset(field, 0, width);
    std::memcpy(field, p_ - n, n);
  }

  // A ZipSymbol into a NUL-terminated field of `size` bytes.
  void symbol(char* field, size_t size, int* running) {
    if (!ok()) return;
    const int r = read_symbol(p_, end_, field, size, running);
    if (r < 0) return fail(r);
    p_ += r;
  }

 private:
  uint64_t big() {
    if (!ok()) return 0;
    uint64_t v = 0;
    const int r = read_number(p_, end_, &v);
    if (r < 0) {
      fail(r);
      return 0;
    }
    p_ += r;
    return v;
  }

  bool take(size_t n) {
    if (!ok()) return false;
    if (left() < n) {
      fail(ZIP_E_SHORT);
      return false;
    }
    p_ += n;
    return true;
  }

  const unsigned char* p_;
  const unsigned char* begin_;
  const unsigned char* end_;
  int error_ = 0;
};

class ZipWriter {
 public:
  explicit ZipWriter(void* out) : p_(static_cast<unsigned char*>(out)), begin_(p_) {}

  int size() const { return static_cast<int>(p_ - begin_); }
  unsigned char* position() { return p_; }
  bool ok() const { return error_ == 0; }
  int error() const { return error_; }

  void number(int64_t v) { p_ += write_number(v, p_); }
  void byte(uint8_t b) { *p_++ = b; }
  void raw(const void* src, size_t n) {
    std::memcpy(p_, src, n);
    p_ += n;
  }
  void symbol(const char* code, size_t length, int* running) {
    const int r = write_symbol(code, length, running, p_);
    if (r < 0) {
      if (error_ == 0) error_ = r;
      return;
    }
    p_ += r;
  }
  // Leaves n bytes to be filled later (a leading word) and returns where they start.
  unsigned char* reserve(size_t n) {
    unsigned char* at = p_;
    std::memset(at, 0, n);
    p_ += n;
    return at;
  }

 private:
  unsigned char* p_;
  unsigned char* begin_;
  int error_ = 0;
};

// Length of the 8-bit text in a field of `width` bytes (up to its NUL or the whole field).
inline size_t field_length(const char* field, size_t width) {
  const void* nul = std::memchr(field, 0, width);
  return nul ? static_cast<size_t>(static_cast<const char*>(nul) - field) : width;
}

// The two 15-byte texts of futures records: a flag byte (bit 0 first text set, bit 1 second
// text set), a length byte n (the longer text), then n bytes of each text that is set (a
// shorter text travels with its terminator and the field bytes after it). Returns true when
// the second text came (its figure follows in the caller's format).
constexpr size_t kTextWidth = 15;

inline bool read_texts(ZipReader& in, char* text1, char* text2) {
  const uint8_t flag = in.byte();
  const uint8_t n = in.byte();
  if (flag & 1) in.text(text1, kTextWidth, n);
  if (flag & 2) in.text(text2, kTextWidth, n);
  return in.ok() && (flag & 2);
}

inline bool write_texts(ZipWriter& out, const char* text1, const char* text2) {
  const size_t n1 = field_length(text1, kTextWidth);
  const size_t n2 = field_length(text2, kTextWidth);
  const size_t n = n1 > n2 ? n1 : n2;
  out.byte(static_cast<uint8_t>((n1 ? 1 : 0) | (n2 ? 2 : 0)));
  out.byte(static_cast<uint8_t>(n));
  if (n1) out.raw(text1, n);
  if (n2) out.raw(text2, n);
  return n2 != 0;
}

}  // namespace vexo::zipunit
