// Text of the platform layer: code-page conversion, the wide-string helpers of the C runtime the
// system calls, and the printf-style formatter.
//
// Wide text is UTF-16 (WCHAR = char16_t). 8-bit text is GBK (code page 936, the "ANSI code page"
// CP_ACP) or UTF-8 (CP_UTF8). GBK goes through iconv; UTF-8 is coded here.
//
// Every function may be called from any thread. Functions that take a null-terminated text
// require a valid pointer unless their comment says null is accepted.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/kernel/errors.h"
#include "platform/types.h"
#include "shared/export.h"

// --- Code pages --------------------------------------------------------------------------------

constexpr UINT CP_ACP = 0;         // the ANSI code page: GBK
constexpr UINT CP_OEMCP = 1;       // GBK as well
constexpr UINT CP_THREAD_ACP = 3;  // GBK as well
constexpr UINT CP_GBK = 936;       // GBK by number
constexpr UINT CP_UTF8 = 65001;

constexpr DWORD MB_PRECOMPOSED = 0x00000001;       // accepted, no effect
constexpr DWORD MB_ERR_INVALID_CHARS = 0x00000008;  // fail on an invalid input sequence
constexpr DWORD WC_DISCARDNS = 0x00000010;          // accepted for GBK, no effect
constexpr DWORD WC_SEPCHARS = 0x00000020;           // accepted for GBK, no effect
constexpr DWORD WC_DEFAULTCHAR = 0x00000040;        // accepted for GBK, no effect
constexpr DWORD WC_ERR_INVALID_CHARS = 0x00000080;  // UTF-8 only: fail on a lone surrogate
constexpr DWORD WC_COMPOSITECHECK = 0x00000200;     // accepted for GBK, no effect
constexpr DWORD WC_NO_BEST_FIT_CHARS = 0x00000400;  // accepted for GBK; there is no best fit here

extern "C" {

// Converts 8-bit text of `code_page` (CP_ACP, CP_OEMCP, CP_THREAD_ACP, 936: GBK; CP_UTF8) to
// UTF-16, with the Windows calling convention:
// - `in_bytes` -1: the input runs up to and including its NUL, and the output includes a NUL;
//   otherwise exactly `in_bytes` bytes are converted (an embedded NUL is converted like any
//   character and no terminator is added). 0 or below -1 fails with ERROR_INVALID_PARAMETER.
// - `out_chars` 0: nothing is written; the result is the number of UTF-16 units needed.
// - Otherwise the result is the number of units written. When they do not fit, the result is 0
//   with ERROR_INSUFFICIENT_BUFFER; `out` then holds the whole characters that fitted (not
//   terminated), as Windows leaves it.
// - An invalid sequence (a GBK lead byte without a valid trail byte, a byte GBK does not define,
//   malformed or overlong UTF-8, UTF-8 of a surrogate) fails with ERROR_NO_UNICODE_TRANSLATION
//   when `flags` holds MB_ERR_INVALID_CHARS; without that flag each invalid sequence becomes
//   U+FFFD, as Windows does. Other flags than MB_PRECOMPOSED and MB_ERR_INVALID_CHARS fail with
//   ERROR_INVALID_FLAGS; an unknown code page with ERROR_INVALID_PARAMETER.
// Result 0 always means failure, with the reason in GetLastError().
VEXO_EXPORT int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR in, int in_bytes,
                                    LPWSTR out, int out_chars);

// Converts UTF-16 text to 8-bit text of `code_page`, with the same convention as
// MultiByteToWideChar (`in_chars` -1 includes the NUL, `out_bytes` 0 asks the size, 0 with
// ERROR_INSUFFICIENT_BUFFER when it does not fit, `out` then holding the whole characters that
// fitted).
// - GBK: a character GBK cannot encode (or a lone surrogate) becomes `default_char[0]` when
//   given, else '?', and `*used_default_char` (when given) is set to TRUE, else FALSE. Flags
//   other than the WC_ values marked "accepted" above fail with ERROR_INVALID_FLAGS. There is no
//   best-fit mapping: an unencodable character always becomes the default character.
// - UTF-8: `default_char` and `used_default_char` must be null (ERROR_INVALID_PARAMETER
//   otherwise). A lone surrogate fails with ERROR_NO_UNICODE_TRANSLATION under
//   WC_ERR_INVALID_CHARS and becomes U+FFFD (EF BF BD) without it. Other flags fail with
//   ERROR_INVALID_FLAGS.
VEXO_EXPORT int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR in, int in_chars,
                                    LPSTR out, int out_bytes, LPCSTR default_char,
                                    BOOL* used_default_char);

}  // extern "C"

namespace vexo {

// What a conversion does with an invalid input sequence or an unencodable character.
enum class OnInvalid {
  fail,     // the conversion gives std::nullopt
  replace,  // U+FFFD into UTF-16 and UTF-8, '?' into GBK; the conversion always succeeds
};

// Whole-text conversions. With OnInvalid::fail they return std::nullopt on any invalid input.
VEXO_EXPORT std::optional<std::u16string> gbk_to_u16(std::string_view gbk,
                                                     OnInvalid on_invalid = OnInvalid::fail);
VEXO_EXPORT std::optional<std::string> u16_to_gbk(std::u16string_view text,
                                                  OnInvalid on_invalid = OnInvalid::fail);
VEXO_EXPORT std::optional<std::u16string> utf8_to_u16(std::string_view utf8,
                                                      OnInvalid on_invalid = OnInvalid::fail);
VEXO_EXPORT std::optional<std::string> u16_to_utf8(std::u16string_view text,
                                                   OnInvalid on_invalid = OnInvalid::fail);

// Length of a null-terminated UTF-16 text in units (wcslen). Null gives 0.
VEXO_EXPORT size_t wlen(const char16_t* text);

}  // namespace vexo

// --- Wide-string helpers of the C runtime, for char16_t --------------------------------------
//
// Letters are compared and changed as the C runtime does in its default "C" locale: only the
// ASCII letters A-Z / a-z have a case; every other unit is compared by its value.

// Number conversions, independent of the process locale. Leading blanks (space, \t \n \v \f \r)
// are skipped, then an optional sign and the longest number that follows is read; text without
// a number gives 0. Integers that overflow are clamped to the type's range (as the current
// Windows C runtime does). _wtof reads a decimal number with optional fraction and exponent
// ("1.5", "-.5e3"), "inf"/"infinity"/"nan" in any case; an overflow gives +-HUGE_VAL. A null
// text gives 0.
VEXO_EXPORT int _wtoi(const char16_t* text);
VEXO_EXPORT long long _wtoi64(const char16_t* text);
VEXO_EXPORT double _wtof(const char16_t* text);

// Case-insensitive comparison (ASCII letters folded to lower case, as the C runtime does):
// <0, 0 or >0. _wcsnicmp compares at most `count` units.
VEXO_EXPORT int _wcsicmp(const char16_t* a, const char16_t* b);
VEXO_EXPORT int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count);

// Search, as wcsstr / wcschr / wcsrchr: a pointer into `text`, or nullptr when not found. An
// empty `needle` finds `text` itself; wcschr and wcsrchr find the terminator when `c` is 0.
VEXO_EXPORT const char16_t* wcsstr(const char16_t* text, const char16_t* needle);
VEXO_EXPORT char16_t* wcsstr(char16_t* text, const char16_t* needle);
VEXO_EXPORT const char16_t* wcschr(const char16_t* text, char16_t c);
VEXO_EXPORT char16_t* wcschr(char16_t* text, char16_t c);
VEXO_EXPORT const char16_t* wcsrchr(const char16_t* text, char16_t c);
VEXO_EXPORT char16_t* wcsrchr(char16_t* text, char16_t c);

// Bounded copies. `dest_size` is the size of `dest` in units, terminator included.
// wcscpy_s: copies `src` whole; 0, or ERANGE (dest[0] = 0) when it does not fit.
// wcsncpy_s: copies at most `count` units of `src` and a terminator; 0, or ERANGE (dest[0] = 0)
//   when that does not fit. With count == _TRUNCATE it copies what fits and returns STRUNCATE
//   when it had to cut.
// Both return EINVAL for a null `dest` or `dest_size` 0 (nothing written) and for a null `src`
// (dest[0] = 0). Unlike Windows, no invalid-parameter handler runs.
using errno_t = int;
constexpr size_t _TRUNCATE = static_cast<size_t>(-1);
constexpr errno_t STRUNCATE = 80;
VEXO_EXPORT errno_t wcscpy_s(char16_t* dest, size_t dest_size, const char16_t* src);
VEXO_EXPORT errno_t wcsncpy_s(char16_t* dest, size_t dest_size, const char16_t* src, size_t count);
// Copies at most max_chars - 1 units of `src` and a terminator into `dest`; returns `dest`.
// max_chars <= 0 writes nothing. Null `dest` or `src` gives nullptr.
VEXO_EXPORT LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int max_chars);

// Change the ASCII letters of a text in place to upper / lower case; return `text`.
VEXO_EXPORT char16_t* _wcsupr(char16_t* text);
VEXO_EXPORT char16_t* _wcslwr(char16_t* text);

// --- Formatting --------------------------------------------------------------------------------
//
// printf-style formatting with the conversions of the Windows C runtime, producing exactly the
// texts a Windows program produces for the same format string and arguments.
//
// ONLY THE PROGRAM'S OWN FORMAT STRINGS ARE EVER PASSED AS `fmt`. Text from outside (wire, files,
// user input, names) is an argument ("%s"), never a format: a stray conversion in it would read
// arguments that were never passed.
//
// Conversions: %d %i %u %o %x %X %c %s %S %C %f %F %e %E %g %G %a %A %p %%, with flags
// (- + space # 0), width and precision (numbers or *). Size prefixes as on Windows:
//   h, hh          short / char
//   (none), l, I32 32 bits: `long` is 32 bits, as on Windows; pass int32_t/int
//   ll, I64, q     64 bits
//   I, z, t, j     pointer-sized (size_t, ptrdiff_t); j is 64 bits
//   L              the same as none for floating point: a double
// Text: in the wide formatter %s is a wide text (const char16_t*) and %S a GBK text
// (const char*); in the 8-bit formatter %s is 8-bit text and %S a wide text converted to GBK.
// %hs / %hc always take 8-bit, %ls / %lc / %ws / %wc always wide. A null text prints "(null)".
// Characters that do not convert become U+FFFD or '?'. Precision on a text counts the units of
// the argument before conversion.
// Floating point is formatted as in the "C" locale (decimal point '.') whatever the process
// locale is. %f / %F round as the Windows C runtime does: the value is taken to 17 significant
// digits (further digits print as 0) and rounded at the precision with halves away from zero,
// so "%.2f" of 0.125 is "0.13" and of 2.675 (really 2.67499...) is "2.67". %e, %g and %a are
// the C library's, with a two-digit exponent ("1.5e+03"). %p prints 16 upper-case hexadecimal
// digits.
// %n writes nothing (its pointer argument is taken and ignored). An unknown conversion is copied
// to the output as it stands.
namespace vexo {

// The formatted text.
VEXO_EXPORT std::u16string format(const char16_t* fmt, ...);
VEXO_EXPORT std::u16string vformat(const char16_t* fmt, va_list args);

// Formats into `buf` of `count` units. Writes at most count - 1 units and always a terminator
// (when count > 0). Returns the number of units written without the terminator, or -1 when the
// text did not fit (buf then holds as much of it as fitted, terminated; a surrogate pair is not
// split).
VEXO_EXPORT int swprintf(char16_t* buf, size_t count, const char16_t* fmt, ...);
VEXO_EXPORT int vswprintf(char16_t* buf, size_t count, const char16_t* fmt, va_list args);

// The 8-bit formatter (GBK text), with the same conversions.
VEXO_EXPORT std::string format_a(const char* fmt, ...);
VEXO_EXPORT std::string vformat_a(const char* fmt, va_list args);

}  // namespace vexo
