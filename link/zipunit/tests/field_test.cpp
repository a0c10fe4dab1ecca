// ZipNumber, ZipSymbol and rounding: byte vectors, limits and malformed input.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "link/zipunit/zip_field.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The 0xEE filler makes a byte that was counted but never written show up in comparisons.
Bytes encode(long long v) {
  Bytes out(ZIP_NUMBER_MAX, 0xEE);
  out.resize(static_cast<size_t>(zip_int2buffer(v, out.data())));
  return out;
}

// The first byte holds the sign in bit 0, a more-bit in bit 1 and the low six bits of the
// magnitude; later bytes hold a more-bit in bit 0 and seven bits each. For 10000 the low six bits
// are 16, giving 16 << 2 | 2 = 0x42. Of the remaining 156, the low seven bits are 28, giving 28 <<
// 1 | 1 = 0x39, and the last 1 becomes 0x02.
TEST(ZipNumber, WritesTheDocumentedBytes) {
  const struct {
    long long value;
    Bytes bytes;
  } cases[] = {
      {0, {0x00}},
      {5, {0x14}},
      {-5, {0x15}},
      {63, {0xFC}},
      {64, {0x02, 0x02}},
      {-64, {0x03, 0x02}},
      {100, {0x92, 0x02}},
      {10000, {0x42, 0x39, 0x02}},
      {64 * 128 - 1, {0xFE, 0xFE}},
      {64 * 128, {0x02, 0x01, 0x02}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(encode(c.value), c.bytes) << c.value;
    long long back = 0;
    EXPECT_EQ(zip_buffer2bigint(&back, c.bytes.data(), c.bytes.data() + c.bytes.size()),
              static_cast<int>(c.bytes.size()));
    EXPECT_EQ(back, c.value);
  }
}

// Nine bytes carry 6 + 8 * 7 = 62 bits, so values from 2^62 up need the tenth. LLONG_MIN is the
// hardest case, since its magnitude does not fit a signed 64-bit integer.
TEST(ZipNumber, RoundTripsTheWhole64BitRange) {
  const long long values[] = {LLONG_MAX, LLONG_MIN, LLONG_MIN + 1, INT_MAX, INT_MIN,
                              (1LL << 62) + 12345, -(1LL << 40) - 7};
  for (long long v : values) {
    const Bytes b = encode(v);
    EXPECT_LE(b.size(), 10u);
    long long back = 0;
    ASSERT_EQ(zip_buffer2bigint(&back, b.data(), b.data() + b.size()), static_cast<int>(b.size()));
    EXPECT_EQ(back, v);
  }
}

// Both readers consume the same bytes, so a narrow read of a large value still leaves the position
// right for the next field; only the upper 32 bits are lost.
TEST(ZipNumber, ThirtyTwoBitReadKeepsTheLowBits) {
  const long long big = (1LL << 32) + 5;
  const Bytes b = encode(big);
  int narrow = 0;
  EXPECT_EQ(zip_buffer2long(&narrow, b.data(), b.data() + b.size()), static_cast<int>(b.size()));
  EXPECT_EQ(narrow, 5);
  long long wide = 0;
  zip_buffer2bigint(&wide, b.data(), b.data() + b.size());
  EXPECT_EQ(wide, big);
}

// Ten bytes of 0x03 all have their more-bit set, so an eleventh is asked for, which is a format
// error even though the input ends there. In the last case the tenth byte starts at bit 62 and
// holds 4, which would be 2^64.
TEST(ZipNumber, RefusesShortAndOverlongInput) {
  const struct {
    const char* what;
    Bytes bytes;
    int result;
  } cases[] = {
      {"empty", {}, ZIP_E_SHORT},
      {"more-bit on the last byte", {0x02}, ZIP_E_SHORT},
      {"continuation runs out", {0x02, 0x03, 0x03}, ZIP_E_SHORT},
      {"eleven bytes", Bytes(10, 0x03), ZIP_E_FORMAT},
      {"tenth byte beyond 64 bits", {0x02, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x08},
       ZIP_E_FORMAT},
  };
  // data() of an empty vector may be null, so the empty case borrows a real address and passes it
  // as both begin and end.
  const unsigned char nothing = 0;
  for (const auto& c : cases) {
    const unsigned char* begin = c.bytes.empty() ? &nothing : c.bytes.data();
    const unsigned char* end = begin + c.bytes.size();
    long long v = 77;
    int n = 77;
    EXPECT_EQ(zip_buffer2bigint(&v, begin, end), c.result) << c.what;
    EXPECT_EQ(zip_buffer2long(&n, begin, end), c.result) << c.what;
    // A refused number must leave the output as it was, hence the 77 set beforehand.
    EXPECT_EQ(v, 77) << c.what;
    EXPECT_EQ(n, 77) << c.what;
  }
}

// The header's low three bits are the kind and the upper five hold a text length, a digit count or
// a small difference less one. "0005" after 3 has difference 2, so its header is (2 - 1) << 3 | 3
// = 0x0B. Kinds 2, 3 and 4 imply six, four and five digits.
TEST(ZipSymbol, CodesAListAgainstTheRunningNumber) {
  // One list in order: the expected header byte and length of each coded symbol.
  const struct {
    const char* code;
    unsigned char header;
    int length;
    int running_after;
  } list[] = {
      {"600000", 0x31, 4, 600000},    // kind 1, 6 digits, d = 600000 (3 bytes)
      {"600001", 0x02, 1, 600001},    // kind 2, delta 1
      {"000001", 0x31, 4, 1},         // kind 1, d = -600000
      {"000002", 0x02, 1, 2},         // kind 2, delta 1
      {"IF1503", 0x30, 7, 2},         // letters: text, running unchanged
      {"000003", 0x02, 1, 3},         // against the number before the text
      {"0005", 0x0B, 1, 5},           // kind 3, delta 2
      {"00012", 0x34, 1, 12},         // kind 4, delta 7
      {"00044", 0x29, 2, 44},         // delta 32 is past the short kinds: kind 1, 5 digits
      {"1234567890", 0x50, 11, 44},   // ten digits: text
      {"", 0x00, 1, 44},              // empty
      {"9", 0x09, 2, 9},              // kind 1, one digit, d = -35
  };
  unsigned char buf[64];
  // Encoder and decoder each keep a running number. Both start at 0 and must agree after every
  // symbol, or all later differences would decode to wrong codes.
  int running = 0;
  int back_running = 0;
  for (const auto& c : list) {
    SCOPED_TRACE(c.code);
    std::fill(std::begin(buf), std::end(buf), 0xEE);
    const int n = zip_symbol2buffer(buf, c.code, &running);
    EXPECT_EQ(buf[0], c.header);
    EXPECT_EQ(n, c.length);
    EXPECT_EQ(running, c.running_after);
    // Old content in the field shows that the decoder replaces it completely, even for the empty
    // code.
    char code[15] = "garbage";
    EXPECT_EQ(zip_buffer2symbol(buf, buf + n, code, sizeof code, &back_running), n);
    EXPECT_STREQ(code, c.code);
    EXPECT_EQ(back_running, running);
  }
}

// In the first two cases 0x14 is 5, so 10 becomes 15. A width of 0 prints it without padding; a
// width of 10 gives an empty code, yet the running number still moves. The sign counts towards the
// six places in "-00099".
TEST(ZipSymbol, DecodesTheOddHeaders) {
  const struct {
    const char* what;
    Bytes bytes;
    int running;
    int result;
    const char* code;
    int running_after;
  } cases[] = {
      {"kind 1 without a width", {0x01, 0x14}, 10, 2, "15", 15},
      {"kind 1 with width 10 is empty", {0x51, 0x14}, 10, 2, "", 15},
      {"kind 5 writes nothing", {0x05, 0x14}, 10, 1, "keep", 10},
      {"kind 7 writes nothing", {0xFF}, 10, 1, "keep", 10},
      {"kind 2 from a negative running number", {0x02}, -100, 1, "-00099", -99},
  };
  for (const auto& c : cases) {
    char code[15] = "keep";
    int running = c.running;
    EXPECT_EQ(zip_buffer2symbol(c.bytes.data(), c.bytes.data() + c.bytes.size(), code, sizeof code,
                                &running),
              c.result)
        << c.what;
    EXPECT_STREQ(code, c.code) << c.what;
    EXPECT_EQ(running, c.running_after) << c.what;
  }
}

TEST(ZipSymbol, RefusesWhatDoesNotFitOrIsCut) {
  // A 31-byte text into a 15-byte code field; a text cut short; a number too wide.
  Bytes long_text(32, 'A');
  // The header announces 31 characters and all 31 follow, so only the size of the field can cause
  // the refusal.
  long_text[0] = 31 << 3;
  Bytes cut = {5 << 3, 'A', 'B'};
  // The last byte holds 4 at bit 27, which makes 536870912. Its nine digits leave no room for the
  // terminator in nine bytes.
  Bytes wide = {(9 << 3) | 1, 0x02, 0x01, 0x01, 0x01, 0x08};  // 9 digits, running + 2^30-ish
  const struct {
    const char* what;
    const Bytes* bytes;
    int size;
    int result;
  } cases[] = {
      {"text longer than the field", &long_text, 15, ZIP_E_FORMAT},
      {"text cut by the end", &cut, 15, ZIP_E_SHORT},
      {"number wider than a 9-byte field", &wide, 9, ZIP_E_FORMAT},
  };
  for (const auto& c : cases) {
    char code[32] = "keep";
    int running = 0;
    EXPECT_EQ(zip_buffer2symbol(c.bytes->data(), c.bytes->data() + c.bytes->size(), code, c.size,
                                &running),
              c.result)
        << c.what;
    EXPECT_STREQ(code, "keep") << c.what;
    EXPECT_EQ(running, 0) << c.what;
  }
  unsigned char buf[64] = {};
  int running = 0;
  // The header has five bits for the text length, so 31 is the longest code that can be written.
  EXPECT_EQ(zip_symbol2buffer(buf, std::string(32, 'X').c_str(), &running), ZIP_E_FORMAT);
}

// The halves used here are exact in both float and double, so the two functions see true ties.
// Values beyond int stop at its limits and NaN gives 0, cases where a plain cast would be
// undefined.
TEST(ZipRounding, RoundsHalfAwayFromZero) {
  const struct {
    double value;
    int expected;
  } cases[] = {
      {2.5, 3},          {-2.5, -3},        {0.000005, 0},   {-0.000005, 0},
      {1.49, 1},         {-1.49, -1},       {0.00002, 0},    {12345.5, 12346},
      {3e12, INT_MAX},   {-3e12, INT_MIN},  {NAN, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(zip_double2long(c.value), c.expected) << c.value;
    EXPECT_EQ(zip_float2long(static_cast<float>(c.value)), c.expected) << c.value;
  }
}

}  // namespace
