// Code-page conversion against Python's gbk and utf-8 codecs, the calling convention of
// MultiByteToWideChar / WideCharToMultiByte, the wide-string helpers and the formatter.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/text.h"
#include "testing/support.h"

namespace {

using vexo::testing::from_hex;

std::u16string utf16le_from_hex(const std::string& hex) {
  std::string bytes = from_hex(hex);
  std::u16string out;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                        (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  }
  return out;
}

struct Sample {
  std::string gbk;
  std::u16string wide;
};

// Texts with their bytes as Python's gbk codec writes them: two phrases of the system, 200
// random GB2312 characters from a fixed seed, every double-byte character Python's gbk codec
// knows, and mixed ASCII.
std::vector<Sample> python_gbk_samples() {
  const char* script = R"(
import random
rng = random.Random(20261217)
texts = ['系统提示', '普通测试账号']
chars = []
while len(chars) < 200:
    b = bytes([rng.randint(0xA1, 0xF7), rng.randint(0xA1, 0xFE)])
    try:
        chars.append(b.decode('gb2312'))
    except UnicodeDecodeError:
        pass
texts.append(''.join(chars))
table = []
for lead in range(0x81, 0xFF):
    for trail in range(0x40, 0xFF):
        if trail == 0x7F:
            continue
        try:
            table.append(bytes([lead, trail]).decode('gbk'))
        except UnicodeDecodeError:
            pass
texts.append(''.join(table))
texts.append('SH600000,普通 test 123\r\n')
for t in texts:
    print(t.encode('gbk').hex(), t.encode('utf-16-le').hex())
)";
  vexo::testing::RunResult r = vexo::testing::run_python(script);
  EXPECT_EQ(r.exit_code, 0);
  std::vector<Sample> samples;
  std::istringstream lines(r.out);
  std::string gbk_hex, wide_hex;
  while (lines >> gbk_hex >> wide_hex) samples.push_back({from_hex(gbk_hex), utf16le_from_hex(wide_hex)});
  return samples;
}

TEST(Text, GbkAgreesWithPythonBothWays) {
  std::vector<Sample> samples = python_gbk_samples();
  ASSERT_EQ(samples.size(), 5u);
  EXPECT_EQ(samples[0].wide, u"系统提示");
  EXPECT_GT(samples[3].wide.size(), 20000u);
  for (size_t i = 0; i < samples.size(); ++i) {
    SCOPED_TRACE(i);
    const Sample& s = samples[i];
    EXPECT_EQ(vexo::gbk_to_u16(s.gbk), s.wide);
    EXPECT_EQ(vexo::u16_to_gbk(s.wide), s.gbk);

    int n = MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, s.gbk.data(), static_cast<int>(s.gbk.size()), nullptr, 0);
    ASSERT_EQ(n, static_cast<int>(s.wide.size()));
    std::u16string wide(static_cast<size_t>(n), u'\0');
    EXPECT_EQ(MultiByteToWideChar(936, 0, s.gbk.data(), static_cast<int>(s.gbk.size()), wide.data(), n), n);
    EXPECT_EQ(wide, s.wide);

    int m = WideCharToMultiByte(CP_ACP, 0, s.wide.data(), static_cast<int>(s.wide.size()), nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(m, static_cast<int>(s.gbk.size()));
    std::string gbk(static_cast<size_t>(m), '\0');
    BOOL used_default = TRUE;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, s.wide.data(), static_cast<int>(s.wide.size()), gbk.data(), m, nullptr, &used_default), m);
    EXPECT_EQ(gbk, s.gbk);
    EXPECT_FALSE(used_default);
  }
}

TEST(Text, Utf8RoundTripsEveryPlane) {
  std::u16string wide = u"系统提示 SH600000 é € \U0001F600 \uFFFF";
  std::string utf8 = "\xE7\xB3\xBB\xE7\xBB\x9F\xE6\x8F\x90\xE7\xA4\xBA SH600000 \xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xEF\xBF\xBF";
  EXPECT_EQ(vexo::u16_to_utf8(wide), utf8);
  EXPECT_EQ(vexo::utf8_to_u16(utf8), wide);
  char16_t out[64];
  int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.c_str(), -1, out, 64);
  ASSERT_EQ(n, static_cast<int>(wide.size()) + 1);  // -1 counts the terminator
  EXPECT_EQ(std::u16string(out), wide);
}

// Invalid 8-bit input: strict conversions fail, lenient ones give U+FFFD per bad sequence
// (for UTF-8 one per maximal subpart, as Python's "replace" does).
TEST(Text, InvalidEightBitInput) {
  struct Case {
    UINT code_page;
    std::string in;
    std::u16string replaced;
  } cases[] = {
      {CP_ACP, "\x81", u"\uFFFD"},                        // lead byte cut off at the end
      {CP_ACP, "\xC4\xE3\x81", u"你\uFFFD"},
      {CP_ACP, "\x81\x20", u"\uFFFD "},                  // lead byte with an invalid trail byte
      {CP_ACP, "\xFF", u"\uFFFD"},
      {CP_UTF8, "\xC0\x80", u"\uFFFD\uFFFD"},            // overlong NUL
      {CP_UTF8, "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // a surrogate in UTF-8
      {CP_UTF8, "\xE4\xBD", u"\uFFFD"},                  // cut off
      {CP_UTF8, "a\xF0\x9F\x98", u"a\uFFFD"},
      {CP_UTF8, "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {CP_UTF8, "\x80z", u"\uFFFDz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    int len = static_cast<int>(c.in.size());
    char16_t out[16];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.code_page, MB_ERR_INVALID_CHARS, c.in.data(), len, out, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    int n = MultiByteToWideChar(c.code_page, 0, c.in.data(), len, out, 16);
    EXPECT_EQ(std::u16string(out, static_cast<size_t>(std::max(n, 0))), c.replaced);
    if (c.code_page == CP_ACP) {
      EXPECT_FALSE(vexo::gbk_to_u16(c.in));
      EXPECT_EQ(vexo::gbk_to_u16(c.in, vexo::OnInvalid::replace), c.replaced);
    } else {
      EXPECT_FALSE(vexo::utf8_to_u16(c.in));
      EXPECT_EQ(vexo::utf8_to_u16(c.in, vexo::OnInvalid::replace), c.replaced);
    }
  }
}

// Lone surrogates and characters GBK lacks.
TEST(Text, InvalidWideInput) {
  struct Case {
    std::u16string in;
    std::string utf8_replaced;  // lenient UTF-8
    std::string gbk;            // GBK with the default character
  } cases[] = {
      {u"\xD800", "\xEF\xBF\xBD", "?"},
      {u"a\xDC00" u"b", "a\xEF\xBF\xBD" "b", "a?b"},
      {u"\xD800\xD800", "\xEF\xBF\xBD\xEF\xBF\xBD", "??"},
      {u"x\U0001F600", "x\xF0\x9F\x98\x80", "x?"},  // a valid pair GBK lacks: one '?'
      {u"\u0E01", "\xE0\xB8\x81", "?"},
  };
  for (const Case& c : cases) {
    int len = static_cast<int>(c.in.size());
    char out[16];
    bool lone = c.utf8_replaced.find("\xEF\xBF\xBD") != std::string::npos;
    SetLastError(0);
    int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, c.in.data(), len, out, 16, nullptr, nullptr);
    if (lone) {
      EXPECT_EQ(n, 0);
      EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
      EXPECT_FALSE(vexo::u16_to_utf8(c.in));
    }
    n = WideCharToMultiByte(CP_UTF8, 0, c.in.data(), len, out, 16, nullptr, nullptr);
    EXPECT_EQ(std::string(out, static_cast<size_t>(std::max(n, 0))), c.utf8_replaced);

    BOOL used = FALSE;
    n = WideCharToMultiByte(CP_ACP, 0, c.in.data(), len, out, 16, nullptr, &used);
    EXPECT_EQ(std::string(out, static_cast<size_t>(std::max(n, 0))), c.gbk);
    EXPECT_TRUE(used);
    EXPECT_FALSE(vexo::u16_to_gbk(c.in));
    EXPECT_EQ(vexo::u16_to_gbk(c.in, vexo::OnInvalid::replace), c.gbk);
  }
  char out[8];
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u0E01", 2, out, 8, "#", nullptr), 2);
  EXPECT_EQ(std::string(out, 2), "a#");
}

TEST(Text, SizeQueriesAndSmallBuffers) {
  const char* utf8 = "\xE7\xB3\xBB\xE7\xBB\x9F\xE6\x8F\x90\xE7\xA4\xBA";  // 系统提示
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0), 5);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, 6, nullptr, 0), 2);

  char16_t wide[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 4), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(wide, 4), u"系统提示");  // what fitted, as Windows leaves it
  EXPECT_EQ(wide[4], u'#');
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide, 5), 5);
  EXPECT_EQ(std::u16string(wide), u"系统提示");

  // A surrogate pair is never split.
  char16_t pair[2] = {u'#', u'#'};
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xF0\x9F\x98\x80", 5, pair, 2), 0);
  EXPECT_EQ(pair[0], u'a');
  EXPECT_EQ(pair[1], u'#');

  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"系统", -1, nullptr, 0, nullptr, nullptr), 5);
  char gbk[4] = {'#', '#', '#', '#'};
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"系统", -1, gbk, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(gbk, 3), "\xCF\xB5#");  // a double-byte character is never split
}

TEST(Text, BadArgumentsFailCleanly) {
  char16_t w[4];
  char a[4];
  BOOL used;
  struct Case {
    int result;
    DWORD error;
  } cases[] = {
      {MultiByteToWideChar(CP_ACP, 0, "abc", 0, w, 4), ERROR_INVALID_PARAMETER},
      {MultiByteToWideChar(CP_ACP, 0, "abc", -2, w, 4), ERROR_INVALID_PARAMETER},
      {MultiByteToWideChar(CP_ACP, 0, nullptr, 3, w, 4), ERROR_INVALID_PARAMETER},
      {MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 4), ERROR_INVALID_PARAMETER},
      {MultiByteToWideChar(1252, 0, "abc", 3, w, 4), ERROR_INVALID_PARAMETER},
      {MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, w, 4), ERROR_INVALID_FLAGS},
      {WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, a, 4, nullptr, &used), ERROR_INVALID_PARAMETER},
      {WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, a, 4, "?", nullptr), ERROR_INVALID_PARAMETER},
      {WideCharToMultiByte(CP_ACP, WC_ERR_INVALID_CHARS, u"abc", 3, a, 4, nullptr, nullptr), ERROR_INVALID_FLAGS},
      {WideCharToMultiByte(CP_ACP, 0, u"abc", 3, a, -1, nullptr, nullptr), ERROR_INVALID_PARAMETER},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].result, 0);
  }
  // Each call sets its own error; check them one by one.
  SetLastError(0);
  MultiByteToWideChar(1252, 0, "abc", 3, w, 4);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  MultiByteToWideChar(CP_UTF8, MB_PRECOMPOSED, "abc", 3, w, 4);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_FLAGS);
  WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, a, 4, "?", nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Conversions run on many threads at once, each with its own converters.
TEST(Text, ConversionsOnManyThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (vexo::gbk_to_u16("\xCF\xB5\xCD\xB3\xCC\xE1\xCA\xBE") != u"系统提示" ||
            vexo::u16_to_gbk(u"普通测试账号") != "\xC6\xD5\xCD\xA8\xB2\xE2\xCA\xD4\xD5\xCB\xBA\xC5") {
          ++wrong;
        }
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);
}

TEST(Text, LastErrorIsPerThread) {
  SetLastError(ERROR_ACCESS_DENIED);
  DWORD other = 1;
  std::thread([&] { other = GetLastError(); SetLastError(ERROR_DISK_FULL); }).join();
  EXPECT_EQ(other, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(WideString, NumberParsing) {
  struct IntCase {
    const char16_t* text;
    int value;
  } ints[] = {
      {u"42", 42}, {u"  -17abc", -17}, {u"+8", 8}, {u"\t\n 7", 7}, {u"abc", 0}, {u"", 0},
      {u"- 5", 0}, {u"2147483647", INT_MAX}, {u"2147483648", INT_MAX}, {u"-2147483648", INT_MIN},
      {u"-99999999999", INT_MIN}, {u"１２", 0} /* full-width digits are not digits */,
  };
  for (const IntCase& c : ints) EXPECT_EQ(_wtoi(c.text), c.value) << *vexo::u16_to_utf8(c.text);
  EXPECT_EQ(_wtoi(nullptr), 0);
  EXPECT_EQ(_wtoi64(u"9223372036854775807"), LLONG_MAX);
  EXPECT_EQ(_wtoi64(u"-9223372036854775808"), LLONG_MIN);
  EXPECT_EQ(_wtoi64(u"99999999999999999999"), LLONG_MAX);
  EXPECT_EQ(_wtoi64(u" 600000_SH"), 600000);

  struct FloatCase {
    const char16_t* text;
    double value;
  } floats[] = {
      {u"3.14", 3.14}, {u" -2.5e3x", -2500.0}, {u".5", 0.5}, {u"+1.5", 1.5}, {u"1,5", 1.0},
      {u"7.", 7.0}, {u"1e", 1.0}, {u"1e+2", 100.0}, {u"abc", 0.0}, {u"-", 0.0}, {u"1e-400", 0.0},
      {u"0x10", 0.0},
  };
  for (const FloatCase& c : floats) EXPECT_DOUBLE_EQ(_wtof(c.text), c.value);
  EXPECT_EQ(_wtof(u"1e400"), HUGE_VAL);
  EXPECT_EQ(_wtof(u"-1e400"), -HUGE_VAL);
  EXPECT_TRUE(std::isinf(_wtof(u"INF")));
  EXPECT_TRUE(std::isnan(_wtof(u"nan")));
}

TEST(WideString, CompareSearchCopyCase) {
  struct Compare {
    const char16_t* a;
    const char16_t* b;
    int sign;
  } compares[] = {
      {u"abc", u"ABC", 0}, {u"SH600000", u"sh600000", 0}, {u"a", u"b", -1}, {u"abc", u"ab", 1},
      {u"_", u"A", -1} /* letters fold to lower case, as the C runtime does */, {u"中", u"中", 0},
      {u"", u"", 0}, {u"Ä", u"ä", -1} /* only ASCII letters have a case: 0xC4 < 0xE4 */,
  };
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const Compare& c : compares) EXPECT_EQ(sign(_wcsicmp(c.a, c.b)), c.sign);
  EXPECT_EQ(_wcsnicmp(u"SH600000", u"sh601", 4), 0);
  EXPECT_LT(_wcsnicmp(u"SH600000", u"sh601", 5), 0);

  const char16_t* text = u"eskin\\config.xml";
  EXPECT_EQ(wcsstr(text, u"config"), text + 6);
  EXPECT_EQ(wcsstr(text, u""), text);
  EXPECT_EQ(wcsstr(text, u"Config"), nullptr);
  EXPECT_EQ(wcschr(text, u'\\'), text + 5);
  EXPECT_EQ(wcschr(text, u'/'), nullptr);
  EXPECT_EQ(wcschr(text, u'\0'), text + 16);
  const char16_t* dots = u"a.b.c";
  EXPECT_EQ(wcsrchr(dots, u'.'), dots + 3);
  EXPECT_EQ(wcsrchr(dots, u'x'), nullptr);
  EXPECT_EQ(vexo::wlen(u"系统提示"), 4u);
  EXPECT_EQ(vexo::wlen(nullptr), 0u);

  char16_t buf[6];
  EXPECT_EQ(wcscpy_s(buf, 6, u"abcde"), 0);
  EXPECT_EQ(std::u16string(buf), u"abcde");
  EXPECT_EQ(wcscpy_s(buf, 6, u"abcdef"), ERANGE);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(wcsncpy_s(buf, 6, u"abcdefgh", 3), 0);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(wcsncpy_s(buf, 6, u"abcdefgh", 6), ERANGE);
  EXPECT_EQ(buf[0], 0);
  EXPECT_EQ(wcsncpy_s(buf, 6, u"abcdefgh", _TRUNCATE), STRUNCATE);
  EXPECT_EQ(std::u16string(buf), u"abcde");
  EXPECT_EQ(wcsncpy_s(buf, 0, u"a", 1), EINVAL);
  EXPECT_EQ(wcsncpy_s(buf, 6, nullptr, 1), EINVAL);
  EXPECT_EQ(lstrcpynW(buf, u"SH600000", 6), buf);
  EXPECT_EQ(std::u16string(buf), u"SH600");
  EXPECT_EQ(std::u16string(lstrcpynW(buf, u"ab", 6)), u"ab");

  char16_t mixed[] = u"sh600000中a_Z";
  EXPECT_EQ(std::u16string(_wcsupr(mixed)), u"SH600000中A_Z");
  EXPECT_EQ(std::u16string(_wcslwr(mixed)), u"sh600000中a_z");
}

TEST(Format, WideTable) {
  const char16_t* null_text = nullptr;
  struct Case {
    std::u16string got;
    std::u16string want;
  } cases[] = {
      {vexo::format(u"%04d%02d%02d.txt", 2026, 1, 5), u"20260105.txt"},
      {vexo::format(u"%02d:%02d:%02d.%03d", 9, 5, 7, 45), u"09:05:07.045"},
      {vexo::format(u"%s", u"系统提示"), u"系统提示"},
      {vexo::format(u"%s 合约不存在", u"SH600000"), u"SH600000 合约不存在"},
      {vexo::format(u"%sdata\\%s%s\\daily\\%s%s.quote", u"/opt/v/", u"SH", u"600000", u"SH", u"600000"),
       u"/opt/v/data\\SH600000\\daily\\SH600000.quote"},
      {vexo::format(u"%.2f", 3.14159), u"3.14"},
      {vexo::format(u"%.2f", 0.125), u"0.13"},  // halves away from zero, as Windows rounds
      {vexo::format(u"%.2f", 2.675), u"2.67"},  // 2.67499999...
      {vexo::format(u"%.2f", -1.005), u"-1.00"},
      {vexo::format(u"%.0f", 0.5), u"1"},
      {vexo::format(u"%.0f", 2.5), u"3"},
      {vexo::format(u"%.1f", 9.96), u"10.0"},
      {vexo::format(u"%.3f", 0.0005), u"0.001"},
      {vexo::format(u"%.3f", 0.0004), u"0.000"},
      {vexo::format(u"%f", 1.5), u"1.500000"},
      {vexo::format(u"%.2f", 1e20), u"100000000000000000000.00"},
      {vexo::format(u"%.20f", 0.1), u"0.10000000000000001000"},  // 17 significant digits
      {vexo::format(u"%8.2f|%-8.2f|", 3.14159, 3.14159), u"    3.14|3.14    |"},
      {vexo::format(u"%08.2f", -3.14159), u"-0003.14"},
      {vexo::format(u"%+.1f %.0f %#.0f", 2.0, 7.0, 7.0), u"+2.0 7 7."},
      {vexo::format(u"%e", 1500.0), u"1.500000e+03"},
      {vexo::format(u"%g", 0.0001), u"0.0001"},
      {vexo::format(u"%I64d", -9007199254740993LL), u"-9007199254740993"},
      {vexo::format(u"%I64u %llu", 18446744073709551615ULL, 1ULL), u"18446744073709551615 1"},
      {vexo::format(u"%I64d_%s_%d", 1LL, u"600000", 3), u"1_600000_3"},
      {vexo::format(u"%ld %d", 2147483647, INT_MIN), u"2147483647 -2147483648"},
      {vexo::format(u"%u %x %X %#x %o", 4294967295u, 255, 0xABCDEF, 255, 8), u"4294967295 ff ABCDEF 0xff 10"},
      {vexo::format(u"%08X|%hd|%hu", 0x1A2B, 70000, 70000), u"00001A2B|4464|4464"},
      {vexo::format(u"%5d|%-5d|%+d|% d|%.3d", 42, 42, 5, 5, 7), u"   42|42   |+5| 5|007"},
      {vexo::format(u"%*d|%-*d|%.*f", 5, 42, 4, 7, 1, 2.25), u"   42|7   |2.3"},
      {vexo::format(u"0x%x0x%x", 0x10, 0x20), u"0x100x20"},
      {vexo::format(u"%c%C", static_cast<int>(u'中'), 'A'), u"中A"},
      {vexo::format(u"%S|%hs|%ls", "\xC6\xD5\xCD\xA8", "ab", u"cd"), u"普通|ab|cd"},
      {vexo::format(u"%5s|%-5s|%.2s|%05s", u"ab", u"cd", u"abcdef", u"7"), u"   ab|cd   |ab|00007"},
      {vexo::format(u"%s", null_text), u"(null)"},
      {vexo::format(u"100%% %%d"), u"100% %d"},
      {vexo::format(u"%p", reinterpret_cast<void*>(0x1234)), u"0000000000001234"},
      {vexo::format(u"%y|%"), u"%y|%"},
      {vexo::format(u"%Iu", static_cast<size_t>(12345678901ULL)), u"12345678901"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].got, cases[i].want) << *vexo::u16_to_utf8(cases[i].got);
  }
}

TEST(Format, NarrowTable) {
  struct Case {
    std::string got;
    std::string want;
  } cases[] = {
      {vexo::format_a("%d_%s", 1, "600000"), "1_600000"},
      {vexo::format_a("%d%d%s", 0, 1, ""), "01"},
      {vexo::format_a("CONNECT %s:%d HTTP/1.0\r\n", "quote.example", 443), "CONNECT quote.example:443 HTTP/1.0\r\n"},
      {vexo::format_a("%S", u"系统"), "\xCF\xB5\xCD\xB3"},
      {vexo::format_a("%ls|%S", u"a\u0E01", u"\U0001F600"), "a?|?"},
      {vexo::format_a("%s", "\xCF\xB5\xCD\xB3"), "\xCF\xB5\xCD\xB3"},
      {vexo::format_a("%.2f %I64d %c", 0.125, 600000LL, 'x'), "0.13 600000 x"},
      {vexo::format_a("%C", static_cast<int>(u'统')), "\xCD\xB3"},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(cases[i].got, cases[i].want);
  }
}

TEST(Format, BoundedSwprintf) {
  char16_t buf[8];
  EXPECT_EQ(vexo::swprintf(buf, 8, u"%d", 42), 2);
  EXPECT_EQ(std::u16string(buf), u"42");
  EXPECT_EQ(vexo::swprintf(buf, 8, u"%s", u"abcdefg"), 7);
  EXPECT_EQ(vexo::swprintf(buf, 8, u"%s", u"abcdefghij"), -1);
  EXPECT_EQ(std::u16string(buf), u"abcdefg");
  EXPECT_EQ(vexo::swprintf(buf, 4, u"ab%s", u"\U0001F600"), -1);
  EXPECT_EQ(std::u16string(buf), u"ab");  // the pair is not split
  EXPECT_EQ(vexo::swprintf(buf, 0, u"x"), -1);
}

}  // namespace
