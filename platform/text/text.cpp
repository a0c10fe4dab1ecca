// Code-page conversion (GBK through iconv, UTF-8 coded here) and the wide-string helpers.
#include "platform/text/text.h"

#include <iconv.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

constexpr char16_t kReplacement = 0xFFFD;

bool is_high_surrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool is_low_surrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// --- UTF-8 ---------------------------------------------------------------------------------

// Decodes UTF-8. An invalid sequence is replaced by one U+FFFD per maximal subpart (the longest
// prefix of a well-formed sequence, at least one byte), as Unicode recommends; returns false on
// the first invalid sequence when `replace` is false.
bool decode_utf8(std::string_view in, bool replace, std::u16string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(in.data());
  const auto* end = p + in.size();
  out.reserve(out.size() + in.size());
  while (p < end) {
    unsigned char b = *p;
    if (b < 0x80) {
      out.push_back(b);
      ++p;
      continue;
    }
    int need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      if (!replace) return false;
      out.push_back(kReplacement);
      ++p;
      continue;
    }
    const unsigned char* q = p + 1;
    bool ok = true;
    for (int i = 0; i < need; ++i, ++q) {
      unsigned char min = i == 0 ? lo : 0x80;
      unsigned char max = i == 0 ? hi : 0xBF;
      if (q >= end || *q < min || *q > max) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*q & 0x3F);
    }
    if (!ok) {
      if (!replace) return false;
      out.push_back(kReplacement);
      p = q;  // the maximal subpart read so far
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    p = q;
  }
  return true;
}

void append_utf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Encodes UTF-16 as UTF-8; a lone surrogate becomes U+FFFD, or fails when `replace` is false.
bool encode_utf8(std::u16string_view in, bool replace, std::string& out) {
  out.reserve(out.size() + in.size() * 3);
  for (size_t i = 0; i < in.size(); ++i) {
    char16_t c = in[i];
    if (is_high_surrogate(c) && i + 1 < in.size() && is_low_surrogate(in[i + 1])) {
      append_utf8(0x10000 + ((char32_t(c) - 0xD800) << 10) + (in[i + 1] - 0xDC00), out);
      ++i;
    } else if (is_high_surrogate(c) || is_low_surrogate(c)) {
      if (!replace) return false;
      append_utf8(kReplacement, out);
    } else {
      append_utf8(c, out);
    }
  }
  return true;
}

// --- GBK through iconv -----------------------------------------------------------------------

constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

// One pair of iconv descriptors per thread (a descriptor keeps state and is not shared), opened
// on first use. They live in trivially destructible thread-local storage, so a conversion made
// by another thread-local destructor late in a thread's exit still works; the closer shuts them
// when the thread ends (one used after it is opened again and left to the thread's end).
const iconv_t kNoConverter = reinterpret_cast<iconv_t>(-1);

struct Converters {
  iconv_t to_u16 = kNoConverter;
  iconv_t to_gbk = kNoConverter;
};
thread_local Converters t_converters;

struct ConverterCloser {
  ~ConverterCloser() {
    for (iconv_t* cd : {&t_converters.to_u16, &t_converters.to_gbk}) {
      if (*cd != kNoConverter) iconv_close(*cd);
      *cd = kNoConverter;
    }
  }
};
thread_local ConverterCloser t_closer;

// The descriptor, opened if needed and reset to its initial state; kNoConverter on failure.
iconv_t converter(iconv_t& cd, const char* to, const char* from) {
  if (cd == kNoConverter) {
    (void)&t_closer;  // registers the closer for this thread
    cd = iconv_open(to, from);
  }
  if (cd != kNoConverter) iconv(cd, nullptr, nullptr, nullptr, nullptr);
  return cd;
}

iconv_t to_u16() { return converter(t_converters.to_u16, kUtf16, "GBK"); }
iconv_t to_gbk() { return converter(t_converters.to_gbk, "GBK", kUtf16); }

// Runs iconv over the whole input. On an invalid or incomplete sequence it calls
// on_bad(in, left) which returns how many input bytes to skip (0: give up) after having
// appended its replacement to `out` itself.
template <class Out, class OnBad>
bool run_iconv(iconv_t cd, const char* in, size_t in_len, Out& out, size_t unit, OnBad on_bad) {
  if (cd == kNoConverter) return false;
  char* src = const_cast<char*>(in);
  size_t left = in_len;
  std::string buf(in_len * 2 + 16, '\0');
  while (left > 0) {
    char* dst = buf.data();
    size_t room = buf.size();
    size_t r = iconv(cd, &src, &left, &dst, &room);
    size_t produced = buf.size() - room;
    out.append(reinterpret_cast<const typename Out::value_type*>(buf.data()), produced / unit);
    if (r != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    if (errno != EILSEQ && errno != EINVAL) return false;
    size_t skip = on_bad(src, left);
    if (skip == 0) return false;
    src += skip;
    left -= skip;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

bool decode_gbk(std::string_view in, bool replace, std::u16string& out) {
  return run_iconv(to_u16(), in.data(), in.size(), out, sizeof(char16_t),
                   [&](const char*, size_t) -> size_t {
                     if (!replace) return 0;
                     out.push_back(kReplacement);
                     return 1;  // skip the offending byte; a following ASCII byte survives
                   });
}

// Encodes to GBK. An unencodable character becomes `default_char` (and sets *used_default)
// or fails when `replace` is false.
bool encode_gbk(std::u16string_view in, bool replace, char default_char, std::string& out,
                bool* used_default) {
  if (used_default) *used_default = false;
  return run_iconv(to_gbk(), reinterpret_cast<const char*>(in.data()),
                   in.size() * sizeof(char16_t), out, 1, [&](const char* at, size_t left) -> size_t {
                     if (!replace) return 0;
                     out.push_back(default_char);
                     if (used_default) *used_default = true;
                     char16_t c;
                     std::memcpy(&c, at, sizeof c);
                     if (is_high_surrogate(c) && left >= 4) {
                       char16_t next;
                       std::memcpy(&next, at + 2, sizeof next);
                       if (is_low_surrogate(next)) return 4;  // one character, one '?'
                     }
                     return left >= 2 ? 2 : left;
                   });
}

enum class Page { gbk, utf8, unknown };

Page page_of(UINT code_page) {
  switch (code_page) {
    case CP_ACP:
    case CP_OEMCP:
    case CP_THREAD_ACP:
    case CP_GBK: return Page::gbk;
    case CP_UTF8: return Page::utf8;
    default: return Page::unknown;
  }
}

size_t utf16_char_length(std::u16string_view s, size_t i) {
  return is_high_surrogate(s[i]) && i + 1 < s.size() && is_low_surrogate(s[i + 1]) ? 2 : 1;
}

// Length in bytes of the character of 8-bit text `s` that starts at i.
size_t mb_char_length(Page page, std::string_view s, size_t i) {
  auto b = static_cast<unsigned char>(s[i]);
  size_t n = 1;
  if (page == Page::gbk) {
    n = b >= 0x81 && b <= 0xFE ? 2 : 1;
  } else if (b >= 0xF0) {
    n = 4;
  } else if (b >= 0xE0) {
    n = 3;
  } else if (b >= 0xC0) {
    n = 2;
  }
  return std::min(n, s.size() - i);
}

}  // namespace

int MultiByteToWideChar(UINT code_page, DWORD flags, LPCSTR in, int in_bytes, LPWSTR out,
                        int out_chars) {
  Page page = page_of(code_page);
  if (page == Page::unknown || in == nullptr || in_bytes == 0 || in_bytes < -1 || out_chars < 0 ||
      (out_chars > 0 && out == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS) ||
      (page == Page::utf8 && (flags & MB_PRECOMPOSED))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::string_view text(in, in_bytes == -1 ? std::strlen(in) + 1 : static_cast<size_t>(in_bytes));
  bool replace = !(flags & MB_ERR_INVALID_CHARS);
  std::u16string wide;
  bool ok = page == Page::gbk ? decode_gbk(text, replace, wide) : decode_utf8(text, replace, wide);
  if (!ok) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (wide.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (out_chars == 0) return static_cast<int>(wide.size());
  if (wide.size() > static_cast<size_t>(out_chars)) {
    size_t fit = 0;
    while (fit < wide.size()) {
      size_t n = utf16_char_length(wide, fit);
      if (fit + n > static_cast<size_t>(out_chars)) break;
      fit += n;
    }
    std::memcpy(out, wide.data(), fit * sizeof(char16_t));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, wide.data(), wide.size() * sizeof(char16_t));
  return static_cast<int>(wide.size());
}

int WideCharToMultiByte(UINT code_page, DWORD flags, LPCWSTR in, int in_chars, LPSTR out,
                        int out_bytes, LPCSTR default_char, BOOL* used_default_char) {
  Page page = page_of(code_page);
  if (page == Page::unknown || in == nullptr || in_chars == 0 || in_chars < -1 || out_bytes < 0 ||
      (out_bytes > 0 && out == nullptr) ||
      (page == Page::utf8 && (default_char != nullptr || used_default_char != nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  constexpr DWORD kGbkFlags =
      WC_DISCARDNS | WC_SEPCHARS | WC_DEFAULTCHAR | WC_COMPOSITECHECK | WC_NO_BEST_FIT_CHARS;
  if ((page == Page::gbk && (flags & ~kGbkFlags)) ||
      (page == Page::utf8 && (flags & ~WC_ERR_INVALID_CHARS))) {
    SetLastError(ERROR_INVALID_FLAGS);
    return 0;
  }
  std::u16string_view text(
      in, in_chars == -1 ? vexo::wlen(in) + 1 : static_cast<size_t>(in_chars));
  std::string bytes;
  bool ok;
  if (page == Page::gbk) {
    bool used = false;
    ok = encode_gbk(text, true, default_char ? default_char[0] : '?', bytes, &used);
    if (used_default_char) *used_default_char = used ? TRUE : FALSE;
  } else {
    ok = encode_utf8(text, !(flags & WC_ERR_INVALID_CHARS), bytes);
  }
  if (!ok) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  if (bytes.size() > static_cast<size_t>(INT_MAX)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  if (out_bytes == 0) return static_cast<int>(bytes.size());
  if (bytes.size() > static_cast<size_t>(out_bytes)) {
    size_t fit = 0;
    while (fit < bytes.size()) {
      size_t n = mb_char_length(page, bytes, fit);
      if (fit + n > static_cast<size_t>(out_bytes)) break;
      fit += n;
    }
    std::memcpy(out, bytes.data(), fit);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, bytes.data(), bytes.size());
  return static_cast<int>(bytes.size());
}

namespace vexo {

std::optional<std::u16string> gbk_to_u16(std::string_view gbk, OnInvalid on_invalid) {
  std::u16string out;
  if (!decode_gbk(gbk, on_invalid == OnInvalid::replace, out)) return std::nullopt;
  return out;
}

std::optional<std::string> u16_to_gbk(std::u16string_view text, OnInvalid on_invalid) {
  std::string out;
  if (!encode_gbk(text, on_invalid == OnInvalid::replace, '?', out, nullptr)) return std::nullopt;
  return out;
}

std::optional<std::u16string> utf8_to_u16(std::string_view utf8, OnInvalid on_invalid) {
  std::u16string out;
  if (!decode_utf8(utf8, on_invalid == OnInvalid::replace, out)) return std::nullopt;
  return out;
}

std::optional<std::string> u16_to_utf8(std::u16string_view text, OnInvalid on_invalid) {
  std::string out;
  if (!encode_utf8(text, on_invalid == OnInvalid::replace, out)) return std::nullopt;
  return out;
}

size_t wlen(const char16_t* text) {
  if (text == nullptr) return 0;
  const char16_t* p = text;
  while (*p) ++p;
  return static_cast<size_t>(p - text);
}

}  // namespace vexo

// --- Wide-string helpers -----------------------------------------------------------------------

namespace {

bool is_blank(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool is_digit(char16_t c) { return c >= u'0' && c <= u'9'; }
char16_t ascii_lower(char16_t c) { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }
char16_t ascii_upper(char16_t c) { return c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c; }

// Reads [blanks][sign]digits, clamping to [min, max].
template <class T>
T parse_integer(const char16_t* p) {
  if (p == nullptr) return 0;
  while (is_blank(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  using U = std::make_unsigned_t<T>;
  const U limit = negative ? U(std::numeric_limits<T>::max()) + 1 : U(std::numeric_limits<T>::max());
  U value = 0;
  bool overflow = false;
  for (; is_digit(*p); ++p) {
    U digit = *p - u'0';
    if (value > (limit - digit) / 10) {
      overflow = true;
      continue;  // keep reading the digits, the result is clamped
    }
    value = value * 10 + digit;
  }
  if (overflow) return negative ? std::numeric_limits<T>::min() : std::numeric_limits<T>::max();
  return negative ? static_cast<T>(U(0) - value) : static_cast<T>(value);
}

}  // namespace

int _wtoi(const char16_t* text) { return parse_integer<int>(text); }

long long _wtoi64(const char16_t* text) { return parse_integer<long long>(text); }

double _wtof(const char16_t* text) {
  if (text == nullptr) return 0.0;
  const char16_t* p = text;
  while (is_blank(*p)) ++p;
  bool negative = false;
  if (*p == u'+' || *p == u'-') negative = *p++ == u'-';
  // from_chars reads no sign and no blanks: give it the ASCII run that follows.
  std::string ascii;
  for (; *p && *p < 0x80; ++p) {
    char c = static_cast<char>(*p);
    if (c == '+' || c == '-') {
      // only an exponent's sign may follow
      if (ascii.empty() || (ascii.back() != 'e' && ascii.back() != 'E')) break;
    } else if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.') {
      break;
    }
    ascii.push_back(c);
  }
  double value = 0.0;
  auto [end, ec] = std::from_chars(ascii.data(), ascii.data() + ascii.size(), value,
                                   std::chars_format::general);
  if (ec == std::errc::result_out_of_range) {
    // Out of range: tell an overflow (huge value) from an underflow by the exponent's sign.
    size_t e = ascii.find_first_of("eE");
    bool tiny = e != std::string::npos && e + 1 < ascii.size() && ascii[e + 1] == '-';
    value = tiny ? 0.0 : HUGE_VAL;
  } else if (ec != std::errc()) {
    value = 0.0;
  }
  (void)end;
  return negative ? -value : value;
}

int _wcsicmp(const char16_t* a, const char16_t* b) { return _wcsnicmp(a, b, static_cast<size_t>(-1)); }

int _wcsnicmp(const char16_t* a, const char16_t* b, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    int ca = ascii_lower(a[i]);
    int cb = ascii_lower(b[i]);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

const char16_t* wcsstr(const char16_t* text, const char16_t* needle) {
  std::u16string_view hay(text);
  size_t at = hay.find(std::u16string_view(needle));
  return at == std::u16string_view::npos ? nullptr : text + at;
}

char16_t* wcsstr(char16_t* text, const char16_t* needle) {
  return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(text), needle));
}

const char16_t* wcschr(const char16_t* text, char16_t c) {
  for (;; ++text) {
    if (*text == c) return text;
    if (*text == 0) return nullptr;
  }
}

char16_t* wcschr(char16_t* text, char16_t c) {
  return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(text), c));
}

const char16_t* wcsrchr(const char16_t* text, char16_t c) {
  const char16_t* found = nullptr;
  for (;; ++text) {
    if (*text == c) found = text;
    if (*text == 0) return found;
  }
}

char16_t* wcsrchr(char16_t* text, char16_t c) {
  return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(text), c));
}

errno_t wcscpy_s(char16_t* dest, size_t dest_size, const char16_t* src) {
  if (dest == nullptr || dest_size == 0) return EINVAL;
  if (src == nullptr) {
    dest[0] = 0;
    return EINVAL;
  }
  size_t n = vexo::wlen(src);
  if (n + 1 > dest_size) {
    dest[0] = 0;
    return ERANGE;
  }
  std::memcpy(dest, src, (n + 1) * sizeof(char16_t));
  return 0;
}

errno_t wcsncpy_s(char16_t* dest, size_t dest_size, const char16_t* src, size_t count) {
  if (dest == nullptr || dest_size == 0) return EINVAL;
  if (src == nullptr) {
    dest[0] = 0;
    return EINVAL;
  }
  size_t n = 0;
  while (n < count && src[n] != 0) ++n;
  errno_t result = 0;
  if (n + 1 > dest_size) {
    if (count != _TRUNCATE) {
      dest[0] = 0;
      return ERANGE;
    }
    n = dest_size - 1;
    result = STRUNCATE;
  }
  std::memcpy(dest, src, n * sizeof(char16_t));
  dest[n] = 0;
  return result;
}

LPWSTR lstrcpynW(LPWSTR dest, LPCWSTR src, int max_chars) {
  if (dest == nullptr || src == nullptr) return nullptr;
  if (max_chars <= 0) return dest;
  int i = 0;
  for (; i < max_chars - 1 && src[i] != 0; ++i) dest[i] = src[i];
  dest[i] = 0;
  return dest;
}

char16_t* _wcsupr(char16_t* text) {
  for (char16_t* p = text; *p; ++p) *p = ascii_upper(*p);
  return text;
}

char16_t* _wcslwr(char16_t* text) {
  for (char16_t* p = text; *p; ++p) *p = ascii_lower(*p);
  return text;
}
