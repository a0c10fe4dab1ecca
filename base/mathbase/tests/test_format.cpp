/*
 * Checks the formatters that turn counts, magnitudes and fixed-point prices into UTF-16 text in a
 * caller's buffer. Most tables run twice: once through a roomy buffer for the text itself, and
 * once through tight buffers for the bounds. The expected text is written out by hand or, for very
 * large doubles, taken from printf.
 */
#include "base/mathbase/format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "shared/market_records.h"

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Non-zero and absent from the expected texts, so an untouched cell can be told from a terminator
// or a written character.
constexpr char16_t kFill = 0xAAAA;

// Calls a formatter into a roomy buffer and returns the text.
std::u16string format_run(const std::function<WCHAR*(WCHAR*, size_t)>& f) {
  std::vector<WCHAR> buffer(1024, kFill);
  WCHAR* r = f(buffer.data(), buffer.size());
  // The formatters hand back the buffer they were given, so a call can be used directly as a text
  // argument.
  EXPECT_EQ(r, buffer.data());
  return std::u16string(buffer.data());
}

// The formatter writes nothing past `size`, and writes the empty text when the text and its
// terminator do not fit.
void expectBounded(const std::function<WCHAR*(WCHAR*, size_t)>& f, const std::u16string& text) {
  SCOPED_TRACE(std::string(text.begin(), text.end()));
  std::vector<WCHAR> buffer(text.size() + 8, kFill);
  // The size counts the terminator: the 5 characters of 1.00万 need a size of 6.
  f(buffer.data(), text.size() + 1);
  EXPECT_EQ(std::u16string(buffer.data()), text);
  EXPECT_EQ(buffer[text.size() + 1], kFill);

  std::fill(buffer.begin(), buffer.end(), kFill);
  // One cell short drops the whole text; a cut-off number could pass for a different, valid one.
  f(buffer.data(), text.size());
  EXPECT_EQ(buffer[0], 0);
  for (size_t i = 1; i < buffer.size(); ++i) ASSERT_EQ(buffer[i], kFill) << i;

  std::fill(buffer.begin(), buffer.end(), kFill);
  // With size 0 there is no room even for the terminator, so the first cell must stay as it was.
  f(buffer.data(), 0);
  EXPECT_EQ(buffer[0], kFill);
}

// An ASCII text (from printf, an independent formatter) followed by a unit.
std::u16string with(const char* ascii, const char16_t* unit = u"") {
  std::u16string s(ascii, ascii + std::char_traits<char>::length(ascii));
  return s + unit;
}

std::string printfFixed(double v, int decimals) {
  // Large enough for the longest number used here, about 306 characters for the largest double
  // divided by 1e8.
  char text[512];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

TEST(FormatCount, Table) {
  struct Case {
    int64_t value;
    std::u16string text;
  };
  // The unit is chosen before rounding, by absolute value: 万 from 10000, 亿 already from 10000000,
  // which gives 0.10亿. So 9999999 is still divided by 10000, and 999.9999 rounds up to 1000.00万.
  // The smallest int64_t has no positive counterpart in that type, so its sign needs care.
  const std::vector<Case> cases = {
      {0, u"0"},
      {1, u"1"},
      {-1, u"-1"},
      {9999, u"9999"},
      {10000, u"1.00万"},
      {-52000, u"-5.20万"},
      {9999999, u"1000.00万"},
      {10000000, u"0.10亿"},
      {123456789, u"1.23亿"},
      {std::numeric_limits<int64_t>::max(), u"92233720368.55亿"},
      {std::numeric_limits<int64_t>::min(), u"-92233720368.55亿"},
  };
  for (const Case& c : cases) {
    auto f = [&](WCHAR* b, size_t n) { return vexoFormatString2(b, n, c.value); };
    EXPECT_EQ(format_run(f), c.text) << c.value;
    expectBounded(f, c.text);
  }
}

TEST(FormatMagnitude, Table) {
  struct Case {
    double value;
    std::u16string text;
  };
  // Small values get more decimals: four for 0.0005, three for 0.05, two for 12.5. Negative zero
  // and NaN print without a sign, and infinities and NaN take the 亿 form.
  const std::vector<Case> cases = {
      {0.0, u"0.0000"},
      {-0.0, u"0.0000"},
      {0.0005, u"0.0005"},
      {-0.0005, u"-0.0005"},
      {0.05, u"0.050"},
      {12.5, u"12.50"},
      {-0.5, u"-0.50"},
      {9999.99, u"9999.99"},
      {25000, u"2.50万"},
      {-25000, u"-2.50万"},
      {250000000, u"2.5000亿"},
      {kInf, u"inf亿"},
      {-kInf, u"-inf亿"},
      {kNaN, u"nan亿"},
      {-kNaN, u"nan亿"},
      {1e300, with(printfFixed(1e292, 4).c_str(), u"亿")},
      {-std::numeric_limits<double>::max(),
       u"-" + with(printfFixed(std::numeric_limits<double>::max() / 1e8, 4).c_str(), u"亿")},
  };
  for (const Case& c : cases) {
    auto f = [&](WCHAR* b, size_t n) { return vexoFormatString3(b, n, c.value); };
    EXPECT_EQ(format_run(f), c.text) << c.value;
    expectBounded(f, c.text);
  }
}

TEST(FormatMagnitude, ReferenceChoosesTheForm) {
  struct Case {
    double value;
    double reference;
    std::u16string text;
  };
  // The reference alone sets unit and decimals, so values shown together can share one form: 5000
  // beside 20000 becomes 0.50万, and 0.5 beside 1e8 shrinks to 0.0000亿. Infinity gets no unit when
  // the reference is 1.
  const std::vector<Case> cases = {
      {5000, 20000, u"0.50万"},
      {-5000, 20000, u"-0.50万"},
      {5000, -20000, u"5000.0000"},  // a negative reference always chooses four decimals
      {123, 0.05, u"123.000"},
      {1, 1, u"1.00"},
      {1e9, 2e8, u"10.0000亿"},
      {0.5, 1e8, u"0.0000亿"},
      {kInf, 1, u"inf"},
      {1e300, 1, with(printfFixed(1e300, 2).c_str())},
  };
  for (const Case& c : cases) {
    auto f = [&](WCHAR* b, size_t n) { return vexoFormatString4(b, n, c.value, c.reference); };
    EXPECT_EQ(format_run(f), c.text) << c.value << " / " << c.reference;
    expectBounded(f, c.text);
  }
}

TEST(FormatPrice, EveryDecimalCount) {
  // Indexed by the decimal count: with 2, the integer 123456 is read as 1234.56.
  const std::u16string texts[] = {u"123456", u"12345.6", u"1234.56", u"123.456", u"12.3456", u"1.23456"};
  for (uint8_t decimals = 0; decimals <= 5; ++decimals) {
    tagStockBaseIndex instrument{};
    // Market and security type share the key; only bits 16-18 count.
    instrument.key = vexo::make_stock_key(3, 1, decimals) | (uint64_t{1} << 57);
    auto f = [&](WCHAR* b, size_t n) { return FormatPrice(b, n, 123456, &instrument); };
    EXPECT_EQ(format_run(f), texts[decimals]) << int(decimals);
    expectBounded(f, texts[decimals]);
  }
}

TEST(FormatPrice, SignsAndWidePrices) {
  tagStockBaseIndex instrument{};
  instrument.key = vexo::make_stock_key(0, 0, 2);
  EXPECT_EQ(format_run([&](WCHAR* b, size_t n) { return FormatPrice(b, n, -123456, &instrument); }), u"-1234.56");
  // The fraction is padded with zeros to the full decimal count, so 5 does not become 0.5.
  EXPECT_EQ(format_run([&](WCHAR* b, size_t n) { return FormatPrice(b, n, 5, &instrument); }), u"0.05");
  instrument.key = vexo::make_stock_key(0, 0, 0);
  // A price beyond 32 bits is printed whole, not wrapped.
  EXPECT_EQ(format_run([&](WCHAR* b, size_t n) { return FormatPrice(b, n, 4294967296, &instrument); }), u"4294967296");
  EXPECT_EQ(format_run([&](WCHAR* b, size_t n) { return FormatPrice(b, n, INT64_MIN, &instrument); }),
            u"-9223372036854775808");
}

TEST(FormatPrice, LeavesTheBufferUntouched) {
  WCHAR buffer[16] = u"keep";
  tagStockBaseIndex instrument{};
  // The three-bit field can also hold 6 and 7, which have no price form. The text stays as it was,
  // unlike a buffer that is too small, which is emptied.
  for (uint8_t decimals : {6, 7}) {
    instrument.key = uint64_t{decimals} << 16;
    EXPECT_EQ(FormatPrice(buffer, 16, 123456, &instrument), buffer);
    EXPECT_EQ(std::u16string(buffer), u"keep");
  }
  EXPECT_EQ(FormatPrice(buffer, 16, 123456, nullptr), buffer);
  EXPECT_EQ(std::u16string(buffer), u"keep");
}

}  // namespace
