// Field coding of the packed market-data records: the signed variable-length integer
// (ZipNumber), the instrument-code coding against a running number (ZipSymbol) and the rounding
// of floating values. Every record coder of this library is built on these.
//
// ZipNumber, 1 to 10 bytes, least significant group first:
//
//   first byte   | m5 m4 m3 m2 m1 m0 | more | sign |     bits 7..2: lowest 6 bits of |value|
//   further byte | g6 g5 g4 g3 g2 g1 g0 | more |          bits 7..1: next 7 bits
//
//   5 -> 14, -5 -> 15, 63 -> FC, 64 -> 02 02, 100 -> 92 02, 10000 -> 42 39 02.
//
// ZipSymbol, header byte | length or delta (5 bits) | kind (3 bits) |:
//   kind 0: length n, n bytes of text follow, the running number is unchanged;
//   kind 1: length n, a ZipNumber d follows, code = running + d written with n digits;
//   kind 2/3/4: delta - 1, code = running + delta written with 6/4/5 digits.
// Numeric codes become the running number. A list starts with a running number of 0.
//
// Encoders write whole bytes, so their output need not be zeroed; decoders never read at or
// past `end` and return a negative ZIP_E_* code (zip_result.h) instead of a byte count when the
// input is short or malformed.
#pragma once

#include "link/zipunit/zip_result.h"
#include "shared/export.h"

extern "C" {

// Most bytes a ZipNumber takes.
#define ZIP_NUMBER_MAX 10
// Most bytes a ZipSymbol takes (header, 31 bytes of text).
#define ZIP_SYMBOL_MAX 32

// Writes the ZipNumber of `value` at `buffer` (room for ZIP_NUMBER_MAX bytes) and returns the
// number of bytes written (1 to 10). The most negative 64-bit value is written with the
// magnitude 2^63 and reads back as itself.
VEXO_EXPORT int zip_int2buffer(long long value, unsigned char* buffer);

// Reads one ZipNumber from [buffer, end) into a 32-bit integer (a magnitude beyond 32 bits keeps
// its low 32 bits) and returns the bytes read, ZIP_E_SHORT when the number runs past `end`, or
// ZIP_E_FORMAT when it is longer than 10 bytes or beyond 64 bits. `value` is untouched on error.
VEXO_EXPORT int zip_buffer2long(int* value, const unsigned char* buffer, const unsigned char* end);

// The same into a 64-bit integer.
VEXO_EXPORT int zip_buffer2bigint(long long* value, const unsigned char* buffer,
                                  const unsigned char* end);

// Writes the ZipSymbol of `code` (NUL-terminated, at most 31 bytes) at `buffer` (room for
// ZIP_SYMBOL_MAX bytes), updates *running for numeric codes and returns the bytes written, or
// ZIP_E_FORMAT (nothing written) for a code of 32 bytes or more.
VEXO_EXPORT int zip_symbol2buffer(unsigned char* buffer, const char* code, int* running);

// Reads one ZipSymbol from [buffer, end), writes the code with its terminating NUL into `code`
// (a field of `code_size` bytes), updates *running and returns the bytes read. A kind-1 header
// whose length is 10 or more yields the empty code, one whose length is 0 writes the number
// without leading zeros; kinds 5 to 7 write nothing and count one byte. A code that needs more
// than code_size - 1 bytes is ZIP_E_FORMAT; a short input ZIP_E_SHORT. On error neither `code`
// nor *running is changed.
VEXO_EXPORT int zip_buffer2symbol(const unsigned char* buffer, const unsigned char* end,
                                  char* code, int code_size, int* running);

// Rounds half away from zero: above 0.00001 the integer part of value + 0.5, below -0.00001
// the integer part of value - 0.5, else 0. Values beyond the 32-bit range saturate.
VEXO_EXPORT int zip_float2long(float value);
VEXO_EXPORT int zip_double2long(double value);

}  // extern "C"
