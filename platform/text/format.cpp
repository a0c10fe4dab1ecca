// The printf-style formatter of platform/text.h. Numbers are formatted by the C library's
// snprintf (in the "C" locale) from a normalised conversion; texts, characters, size prefixes and
// the Windows-only conversions are handled here, so one parser serves the wide and the 8-bit
// formatter.
#include <algorithm>
#include <climits>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "platform/text/text.h"

namespace {

// Width and precision beyond this are refused (the conversion is copied as it stands).
constexpr long kMaxField = 100000;

locale_t c_locale() {
  static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return locale;
}

// Switches the calling thread to the "C" locale while floating point is formatted.
class CLocaleScope {
 public:
  CLocaleScope() : old_(c_locale() ? uselocale(c_locale()) : static_cast<locale_t>(nullptr)) {}
  ~CLocaleScope() {
    if (old_) uselocale(old_);
  }
  CLocaleScope(const CLocaleScope&) = delete;
  CLocaleScope& operator=(const CLocaleScope&) = delete;

 private:
  locale_t old_;
};

struct Spec {
  bool left = false;    // '-'
  bool plus = false;    // '+'
  bool space = false;   // ' '
  bool alt = false;     // '#'
  bool zero = false;    // '0'
  long width = -1;      // -1: none
  long precision = -1;  // -1: none
  enum Size { none, hh, h, l32, l64, ptr } size = none;
  bool narrow_text = false;  // h prefix on s / c
  bool wide_text = false;    // l or w prefix on s / c
};

std::string printf_spec(const Spec& s, const char* length, char conv) {
  std::string f = "%";
  if (s.left) f += '-';
  if (s.plus) f += '+';
  if (s.space) f += ' ';
  if (s.alt) f += '#';
  if (s.zero) f += '0';
  if (s.width >= 0) f += std::to_string(s.width);
  if (s.precision >= 0) {
    f += '.';
    f += std::to_string(s.precision);
  }
  f += length;
  f += conv;
  return f;
}

template <class... Args>
std::string c_format(const std::string& conversion, Args... args) {
  int n = std::snprintf(nullptr, 0, conversion.c_str(), args...);
  if (n <= 0) return {};
  std::string out(static_cast<size_t>(n) + 1, '\0');
  std::snprintf(out.data(), out.size(), conversion.c_str(), args...);
  out.resize(static_cast<size_t>(n));
  return out;
}

// %f as the Windows C runtime writes it: the value is taken to 17 significant digits (later
// digits print as 0) and rounded at the precision with halves away from zero, so "%.2f" of 0.125
// is "0.13" (the C library would print "0.12"). Require: v finite, the "C" locale in effect.
std::string windows_fixed(double v, const Spec& s) {
  const long precision = s.precision < 0 ? 6 : s.precision;
  // digits d0 d1 ... with value d0.d1d2... x 10^exponent
  char sci[40];
  std::snprintf(sci, sizeof sci, "%.16e", std::fabs(v));
  std::string digits(1, sci[0]);
  digits.append(sci + 2, 16);
  long exponent = std::strtol(std::strchr(sci, 'e') + 1, nullptr, 10);
  const long keep = exponent + 1 + precision;  // digits up to the last printed place
  if (keep < static_cast<long>(digits.size())) {
    bool up = keep >= 0 && digits[static_cast<size_t>(keep)] >= '5';
    digits.resize(keep > 0 ? static_cast<size_t>(keep) : 0);
    if (up) {
      size_t i = digits.size();
      while (i > 0 && digits[i - 1] == '9') digits[--i] = '0';
      if (i > 0) {
        ++digits[i - 1];
      } else {
        digits.insert(digits.begin(), '1');
        ++exponent;
      }
    }
  }
  auto digit_at = [&](long weight) {  // the digit of 10^weight
    long index = exponent - weight;
    return index >= 0 && index < static_cast<long>(digits.size()) ? digits[static_cast<size_t>(index)] : '0';
  };
  std::string body;
  for (long w = std::max(exponent, 0L); w >= 0; --w) body.push_back(digit_at(w));
  if (precision > 0 || s.alt) body.push_back('.');
  for (long w = -1; w >= -precision; --w) body.push_back(digit_at(w));
  std::string sign = std::signbit(v) ? "-" : s.plus ? "+" : s.space ? " " : "";
  size_t width = s.width < 0 ? 0 : static_cast<size_t>(s.width);
  size_t fill = width > sign.size() + body.size() ? width - sign.size() - body.size() : 0;
  if (s.left) return sign + body + std::string(fill, ' ');
  if (s.zero) return sign + std::string(fill, '0') + body;
  return std::string(fill, ' ') + sign + body;
}

size_t narrow_length(const char* p, long precision) {
  return precision < 0 ? std::strlen(p) : strnlen(p, static_cast<size_t>(precision));
}

size_t wide_length(const char16_t* p, long precision) {
  size_t n = 0;
  while ((precision < 0 || n < static_cast<size_t>(precision)) && p[n] != 0) ++n;
  return n;
}

// Appends text of the other width, converted (GBK), or of the same width, copied.
void append_text(std::u16string& out, std::string_view narrow) {
  out += *vexo::gbk_to_u16(narrow, vexo::OnInvalid::replace);
}
void append_text(std::u16string& out, std::u16string_view wide) { out += wide; }
void append_text(std::string& out, std::string_view narrow) { out += narrow; }
void append_text(std::string& out, std::u16string_view wide) {
  out += *vexo::u16_to_gbk(wide, vexo::OnInvalid::replace);
}

template <class Ch>
void append_ascii(std::basic_string<Ch>& out, const std::string& ascii) {
  for (char c : ascii) out.push_back(static_cast<Ch>(static_cast<unsigned char>(c)));
}

template <class Ch>
class Formatter {
 public:
  using String = std::basic_string<Ch>;

  Formatter(const Ch* fmt, va_list* args) : fmt_(fmt), args_(args) {}

  String run() {
    if (fmt_ == nullptr) return out_;
    const Ch* p = fmt_;
    while (*p) {
      if (*p != Ch('%')) {
        out_.push_back(*p++);
        continue;
      }
      const Ch* start = p++;
      if (!conversion(p)) {
        // Unknown or malformed: copy what was read as it stands.
        out_.append(start, static_cast<size_t>(p - start));
      }
    }
    return out_;
  }

 private:
  // Reads one conversion after '%' (advancing p past it) and appends its text; false when the
  // conversion is not one this formatter knows.
  bool conversion(const Ch*& p) {
    Spec s;
    for (;; ++p) {
      if (*p == Ch('-')) s.left = true;
      else if (*p == Ch('+')) s.plus = true;
      else if (*p == Ch(' ')) s.space = true;
      else if (*p == Ch('#')) s.alt = true;
      else if (*p == Ch('0')) s.zero = true;
      else break;
    }
    if (*p == Ch('*')) {
      ++p;
      int w = va_arg(*args_, int);
      if (w < 0) {
        s.left = true;
        w = w == INT_MIN ? INT_MAX : -w;
      }
      s.width = w;
    } else if (!read_number(p, s.width)) {
      return false;
    }
    if (*p == Ch('.')) {
      ++p;
      if (*p == Ch('*')) {
        ++p;
        int pr = va_arg(*args_, int);
        s.precision = pr < 0 ? -1 : pr;
      } else {
        s.precision = 0;
        if (!read_number(p, s.precision)) return false;
      }
    }
    if (s.width > kMaxField || s.precision > kMaxField) return false;
    read_size(p, s);
    Ch conv = *p;
    if (conv == 0) return false;
    ++p;
    switch (static_cast<char16_t>(conv)) {
      case u'%': out_.push_back(Ch('%')); return true;
      case u'd':
      case u'i': signed_integer(s, static_cast<char>(conv)); return true;
      case u'u':
      case u'o':
      case u'x':
      case u'X': unsigned_integer(s, static_cast<char>(conv)); return true;
      case u'f':
      case u'F':
      case u'e':
      case u'E':
      case u'g':
      case u'G':
      case u'a':
      case u'A': floating(s, static_cast<char>(conv)); return true;
      case u'c': character(s, wide_argument(s, false)); return true;
      case u'C': character(s, wide_argument(s, true)); return true;
      case u's': text(s, wide_argument(s, false)); return true;
      case u'S': text(s, wide_argument(s, true)); return true;
      case u'p': pointer(s); return true;
      case u'n': (void)va_arg(*args_, void*); return true;
      default: return false;
    }
  }

  // Digits (if any) into value; false when the number is absurdly long.
  static bool read_number(const Ch*& p, long& value) {
    if (*p < Ch('0') || *p > Ch('9')) return true;
    value = 0;
    for (; *p >= Ch('0') && *p <= Ch('9'); ++p) {
      if (value > kMaxField) return false;
      value = value * 10 + (*p - Ch('0'));
    }
    return true;
  }

  static bool at(const Ch* p, const char* word) {
    for (; *word; ++word, ++p) {
      if (*p != Ch(*word)) return false;
    }
    return true;
  }

  static void read_size(const Ch*& p, Spec& s) {
    if (at(p, "I64")) { s.size = Spec::l64; p += 3; }
    else if (at(p, "I32")) { s.size = Spec::l32; p += 3; }
    else if (at(p, "ll")) { s.size = Spec::l64; p += 2; }
    else if (at(p, "hh")) { s.size = Spec::hh; p += 2; }
    else if (at(p, "h")) { s.size = Spec::h; s.narrow_text = true; ++p; }
    else if (at(p, "l") || at(p, "w")) { s.size = Spec::l32; s.wide_text = true; ++p; }
    else if (at(p, "q") || at(p, "j")) { s.size = Spec::l64; ++p; }
    else if (at(p, "I") || at(p, "z") || at(p, "t")) { s.size = Spec::ptr; ++p; }
    else if (at(p, "L")) { ++p; }
  }

  // Whether a text/character conversion takes a wide argument. `swapped` for %S / %C, which take
  // the other width than the formatter's own.
  static bool wide_argument(const Spec& s, bool swapped) {
    if (s.narrow_text) return false;
    if (s.wide_text) return true;
    constexpr bool own_wide = sizeof(Ch) == sizeof(char16_t);
    return swapped ? !own_wide : own_wide;
  }

  void signed_integer(const Spec& s, char conv) {
    long long v;
    switch (s.size) {
      case Spec::hh: v = static_cast<signed char>(va_arg(*args_, int)); break;
      case Spec::h: v = static_cast<short>(va_arg(*args_, int)); break;
      case Spec::l64: v = va_arg(*args_, long long); break;
      case Spec::ptr: v = static_cast<long long>(va_arg(*args_, intptr_t)); break;
      default: v = va_arg(*args_, int); break;
    }
    append_ascii(out_, c_format(printf_spec(s, "ll", conv), v));
  }

  void unsigned_integer(const Spec& s, char conv) {
    unsigned long long v;
    switch (s.size) {
      case Spec::hh: v = static_cast<unsigned char>(va_arg(*args_, unsigned)); break;
      case Spec::h: v = static_cast<unsigned short>(va_arg(*args_, unsigned)); break;
      case Spec::l64: v = va_arg(*args_, unsigned long long); break;
      case Spec::ptr: v = va_arg(*args_, uintptr_t); break;
      default: v = va_arg(*args_, unsigned); break;
    }
    Spec plain = s;
    plain.plus = plain.space = false;  // no sign for unsigned conversions
    append_ascii(out_, c_format(printf_spec(plain, "ll", conv), v));
  }

  void floating(const Spec& s, char conv) {
    double v = va_arg(*args_, double);
    CLocaleScope c_locale_while_formatting;
    if ((conv == 'f' || conv == 'F') && std::isfinite(v)) {
      append_ascii(out_, windows_fixed(v, s));
    } else {
      append_ascii(out_, c_format(printf_spec(s, "", conv), v));
    }
  }

  void pointer(const Spec& s) {
    auto v = reinterpret_cast<uintptr_t>(va_arg(*args_, void*));
    pad(c_format<unsigned long long>("%016llX", v), s, false);
  }

  void character(const Spec& s, bool wide) {
    String piece;
    if (wide) {
      char16_t c = static_cast<char16_t>(va_arg(*args_, int));
      append_text(piece, std::u16string_view(&c, 1));
    } else {
      char c = static_cast<char>(va_arg(*args_, int));
      append_text(piece, std::string_view(&c, 1));
    }
    pad(piece, s, true);
  }

  void text(const Spec& s, bool wide) {
    String piece;
    if (wide) {
      const char16_t* t = va_arg(*args_, const char16_t*);
      if (t == nullptr) t = u"(null)";
      append_text(piece, std::u16string_view(t, wide_length(t, s.precision)));
    } else {
      const char* t = va_arg(*args_, const char*);
      if (t == nullptr) t = "(null)";
      append_text(piece, std::string_view(t, narrow_length(t, s.precision)));
    }
    pad(piece, s, true);
  }

  template <class Piece>
  void pad(const Piece& piece, const Spec& s, bool zero_allowed) {
    size_t width = s.width < 0 ? 0 : static_cast<size_t>(s.width);
    size_t fill = width > piece.size() ? width - piece.size() : 0;
    // As the Windows C runtime does, the 0 flag pads texts and characters with zeros too.
    Ch filler = (s.zero && zero_allowed && !s.left) ? Ch('0') : Ch(' ');
    if (!s.left) out_.append(fill, filler);
    for (auto c : piece) out_.push_back(static_cast<Ch>(static_cast<std::make_unsigned_t<decltype(c)>>(c)));
    if (s.left) out_.append(fill, Ch(' '));
  }

  const Ch* fmt_;
  va_list* args_;
  String out_;
};

template <class Ch>
std::basic_string<Ch> run_format(const Ch* fmt, va_list args) {
  va_list copy;
  va_copy(copy, args);
  std::basic_string<Ch> out = Formatter<Ch>(fmt, &copy).run();
  va_end(copy);
  return out;
}

}  // namespace

namespace vexo {

std::u16string vformat(const char16_t* fmt, va_list args) { return run_format(fmt, args); }

std::u16string format(const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::u16string out = vformat(fmt, args);
  va_end(args);
  return out;
}

int vswprintf(char16_t* buf, size_t count, const char16_t* fmt, va_list args) {
  std::u16string text = vformat(fmt, args);
  if (buf == nullptr || count == 0) return -1;
  if (text.size() < count) {
    std::memcpy(buf, text.data(), text.size() * sizeof(char16_t));
    buf[text.size()] = 0;
    return static_cast<int>(text.size());
  }
  size_t n = count - 1;
  if (n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;  // keep a pair whole
  std::memcpy(buf, text.data(), n * sizeof(char16_t));
  buf[n] = 0;
  return -1;
}

int swprintf(char16_t* buf, size_t count, const char16_t* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  int n = vswprintf(buf, count, fmt, args);
  va_end(args);
  return n;
}

std::string vformat_a(const char* fmt, va_list args) { return run_format(fmt, args); }

std::string format_a(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::string out = vformat_a(fmt, args);
  va_end(args);
  return out;
}

}  // namespace vexo
