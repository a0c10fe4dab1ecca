#include "base/mathbase/format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

#include "shared/market_records.h"

namespace {

constexpr char16_t kWan = u'\u4E07';  // 万, ten thousand
constexpr char16_t kYi = u'\u4EBF';   // 亿, hundred million

// Room for the longest fixed form: DBL_MAX has 309 integer digits, plus sign, point, decimals.
constexpr size_t kScratch = 400;

// Builds one text in ASCII (sign and digits) followed by an optional unit character, then
// copies it into the caller's buffer only when the whole text and its terminator fit.
class Text {
 public:
  void sign() { append("-"); }
  void append(std::string_view s) {
    if (ok_ && length_ + s.size() <= kScratch) {
      std::memcpy(chars_ + length_, s.data(), s.size());
      length_ += s.size();
    } else {
      ok_ = false;
    }
  }
  void fixed(double v, int decimals) {
    auto r = std::to_chars(chars_ + length_, chars_ + kScratch, v, std::chars_format::fixed, decimals);
    if (r.ec == std::errc()) {
      length_ = static_cast<size_t>(r.ptr - chars_);
    } else {
      ok_ = false;
    }
  }
  template <typename Int>
  void integer(Int v) {
    auto r = std::to_chars(chars_ + length_, chars_ + kScratch, v);
    if (r.ec == std::errc()) {
      length_ = static_cast<size_t>(r.ptr - chars_);
    } else {
      ok_ = false;
    }
  }
  void unit(char16_t u) { unit_ = u; }

  WCHAR* write(WCHAR* buffer, size_t size) const {
    if (buffer == nullptr || size == 0) return buffer;
    size_t need = length_ + (unit_ ? 1 : 0) + 1;
    if (!ok_ || need > size) {
      buffer[0] = 0;
      return buffer;
    }
    for (size_t i = 0; i < length_; ++i) buffer[i] = static_cast<unsigned char>(chars_[i]);
    size_t n = length_;
    if (unit_) buffer[n++] = unit_;
    buffer[n] = 0;
    return buffer;
  }

 private:
  char chars_[kScratch];
  size_t length_ = 0;
  char16_t unit_ = 0;
  bool ok_ = true;
};

// The forms of vexoFormatString3/4: `selector` chooses the form, `magnitude` is printed.
void magnitudeForm(Text& t, double magnitude, double selector) {
  if (selector < 0.001) {
    t.fixed(magnitude, 4);
  } else if (selector < 0.1) {
    t.fixed(magnitude, 3);
  } else if (selector < 10000.0) {
    t.fixed(magnitude, 2);
  } else if (selector < 10000000.0) {
    t.fixed(magnitude / 10000.0, 2);
    t.unit(kWan);
  } else {
    t.fixed(magnitude / 100000000.0, 4);
    t.unit(kYi);
  }
}

}  // namespace

WCHAR* vexoFormatString2(WCHAR* buffer, size_t size, int64_t value) {
  Text t;
  // The magnitude as unsigned: INT64_MIN has no int64 magnitude.
  uint64_t magnitude = static_cast<uint64_t>(value);
  if (value < 0) {
    t.sign();
    magnitude = 0 - magnitude;
  }
  if (magnitude < 10000) {
    t.integer(magnitude);
  } else if (magnitude < 10000000) {
    t.fixed(static_cast<double>(magnitude) / 10000.0, 2);
    t.unit(kWan);
  } else {
    t.fixed(static_cast<double>(magnitude) / 100000000.0, 2);
    t.unit(kYi);
  }
  return t.write(buffer, size);
}

WCHAR* vexoFormatString3(WCHAR* buffer, size_t size, double value) {
  Text t;
  if (value < 0) t.sign();
  double magnitude = std::fabs(value);
  magnitudeForm(t, magnitude, magnitude);
  return t.write(buffer, size);
}

WCHAR* vexoFormatString4(WCHAR* buffer, size_t size, double value, double reference) {
  Text t;
  if (value < 0) t.sign();
  magnitudeForm(t, std::fabs(value), reference);
  return t.write(buffer, size);
}

WCHAR* FormatPrice(WCHAR* buffer, size_t size, int64_t price, const tagStockBaseIndex* instrument) {
  if (instrument == nullptr) return buffer;
  unsigned decimals = vexo::key_price_decimals(instrument->key);
  if (decimals > 5) return buffer;
  Text t;
  if (decimals == 0) {
    t.integer(price);
  } else {
    static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0};
    t.fixed(static_cast<double>(price) / kScale[decimals], static_cast<int>(decimals));
  }
  return t.write(buffer, size);
}
