// The codec: MD5 against md5sum, Base64 against Python's base64, Blowfish against the published
// test vectors and against a Python transcription of the terminal's schedule, and the cipher's
// round trip through the configuration file.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "data/datacache/datacache_globals.h"
#include "platform/config/profile.h"
#include "platform/text/text.h"
#include "terminal/shell/blowfish.h"
#include "terminal/shell/cipher_key.h"
#include "terminal/shell/codec_base64.h"
#include "terminal/shell/codec_md5.h"
#include "terminal/shell/config_cipher.h"
#include "testing/support.h"

namespace {

using vexo::testing::read_file;
using vexo::testing::run;
using vexo::testing::run_python;

// Writes two lower-case digits for each byte, so 0xd6 becomes "d6". The loop variable is unsigned
// because a plain char of 0x80 or above may be negative and would then index in front of the digit
// table. Python's bytes.fromhex and hex use the same form, so the results can be passed to scripts
// and compared with their output.
std::string hex(const std::string& bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

std::string md5_of(const std::string& text) {
  // 32 hexadecimal digits and the terminating NUL. The return statement builds the string up to
  // that NUL, so a missing terminator would show up as a wrong digest.
  char out[33];
  MD5HexString(out, text.data(), text.size());
  return out;
}

TEST(Md5HexString, EqualsMd5sumInUpperCaseForTheRfcSuite) {
  // The lengths 55, 56 and 64 sit on MD5's padding border. Padding adds at least one byte and an
  // 8-byte length, so 55 bytes still fill exactly one 64-byte block (55 + 1 + 8), while 56 needs a
  // second block and 64 is a full block before any padding. The run of 0xd6 covers bytes with the
  // high bit set over many blocks.
  const std::vector<std::string> suite = {
      "", "a", "abc", "message digest", "abcdefghijklmnopqrstuvwxyz",
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
      "12345678901234567890123456789012345678901234567890123456789012345678901234567890",
      std::string(55, 'x'), std::string(56, 'x'), std::string(64, 'x'), std::string(1000, '\xd6')};
  for (const std::string& text : suite) {
    SCOPED_TRACE(text.size());
    const vexo::testing::RunResult md5sum = run({"/usr/bin/md5sum"}, text);
    ASSERT_EQ(md5sum.exit_code, 0);
    // md5sum prints the digest first and a file name after it, so the first 32 characters are the
    // digest.
    std::string expected = md5sum.out.substr(0, 32);
    for (char& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(md5_of(text), expected);
  }
  // A fixed digest that does not depend on the md5sum tool.
  EXPECT_EQ(md5_of("abc"), "900150983CD24FB0D6963F7D28E17F72");
}

std::string encode(const std::string& bytes) {
  // Base64 writes four characters for each started group of three bytes: 4 bytes give 4 * ((4 + 2)
  // / 3) = 8 characters, plus one for the NUL. The '#' filling makes a terminator that was never
  // written visible to the check below.
  std::vector<char> out(4 * ((bytes.size() + 2) / 3) + 1, '#');
  const int n = Base64Encode(out.data(), reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
  EXPECT_EQ(out[static_cast<size_t>(n)], '\0');
  return std::string(out.data(), static_cast<size_t>(n));
}

// Decodes into a buffer guarded on both sides; checks the NUL behind the output.
std::string decode(const std::string& text, int limit) {
  // With a limit of 4 the buffer has 7 bytes: a guard at index 0, output at 1 to 4, room for the
  // NUL at 5 and a guard at 6. The limit counts decoded bytes only, so a caller of Base64Decode
  // must provide one byte more than the limit.
  std::vector<uint8_t> out(static_cast<size_t>(limit) + 3, 0xEE);
  const int n = Base64Decode(out.data() + 1, text.data(), static_cast<int>(text.size()), limit);
  EXPECT_LE(n, limit);
  EXPECT_EQ(out[0], 0xEE);
  EXPECT_EQ(out[static_cast<size_t>(n) + 1], 0);
  EXPECT_EQ(out[static_cast<size_t>(limit) + 2], 0xEE);
  return std::string(reinterpret_cast<char*>(out.data() + 1), static_cast<size_t>(n));
}

TEST(Base64, RfcVectorsEqualPythonBothWays) {
  const std::vector<std::string> vectors = {"", "f", "fo", "foo", "foob", "fooba", "foobar",
                                            std::string("\0\xff\x10\x80", 4), "\xd6\xd0\xce\xc4"};
  std::string input;
  // One vector per line in hexadecimal, which carries the NUL and the newline-unfriendly bytes
  // unharmed. The empty vector becomes an empty line, and the script's [:-1] drops just the piece
  // behind the last newline, so that line still counts.
  for (const std::string& v : vectors) input += hex(v) + "\n";
  const vexo::testing::RunResult python = run_python(
      "import base64,sys\n"
      "for line in sys.stdin.read().split('\\n')[:-1]:\n"
      "    print(base64.b64encode(bytes.fromhex(line)).decode())\n",
      {}, input);
  ASSERT_EQ(python.exit_code, 0);
  std::vector<std::string> expected;
  size_t at = 0;
  // Cuts the output at each newline. An empty line yields an empty string, which is the expected
  // encoding of the empty vector, so the indexes stay in step with the vectors.
  for (size_t nl; (nl = python.out.find('\n', at)) != std::string::npos; at = nl + 1) {
    expected.push_back(python.out.substr(at, nl - at));
  }
  ASSERT_EQ(expected.size(), vectors.size());
  for (size_t i = 0; i < vectors.size(); ++i) {
    EXPECT_EQ(encode(vectors[i]), expected[i]);
    EXPECT_EQ(decode(expected[i], 100), vectors[i]);
  }
}

TEST(Base64, BadCharactersCountAsZeroAndShortTailsStayInsideTheText) {
  // A character outside the alphabet decodes as 'A' would (Python confirms the 'A' forms).
  const struct {
    const char* text;
    const char* python_form;  // the same text with every bad character replaced by 'A'
  } bad[] = {{"Zm9v!mFy", "Zm9vAmFy"}, {"*m9v", "Am9v"}, {"Zm-v", "ZmAv"}, {"Zm9\x01", "Zm9A"}};
  // Python gets the form with 'A' because its decoder by default discards characters outside the
  // alphabet instead of counting them as zero. The newline is added to match what print writes.
  for (const auto& c : bad) {
    const vexo::testing::RunResult python =
        run_python("import base64,sys\nprint(base64.b64decode(sys.argv[1]).hex())\n", {c.python_form});
    ASSERT_EQ(python.exit_code, 0);
    EXPECT_EQ(hex(decode(c.text, 100)) + "\n", python.out) << c.text;
  }
  // Texts whose length is no multiple of 4: the missing characters count as padding.
  const struct {
    const char* text;
    std::string bytes;
  } tails[] = {{"Z", std::string(1, '\x64')},
               {"Zm", "f"},
               {"Zm9", "fo"},
               {"Zm9vY", std::string("foo") + std::string(1, '\x60')},
               {"Zm9vYg", "foob"}};
  // 'Z' has the value 25, and its six bits are the top of the first byte: 25 << 2 = 0x64. In the
  // same way the 'Y' (24) behind "Zm9v" gives 24 << 2 = 0x60. A lone last character therefore
  // yields one byte instead of being dropped.
  for (const auto& c : tails) EXPECT_EQ(decode(c.text, 100), c.bytes) << c.text;
  // The limit stops the output.
  EXPECT_EQ(decode("Zm9vYmFy", 4), "foob");
  // A limit of 0 still writes the NUL, which decode() checks at index 1.
  EXPECT_EQ(decode("Zm9vYmFy", 0), "");
  // Eight characters stand for 6 bytes, less 2 for the padding signs.
  EXPECT_EQ(Base64DecodedLength("Zm9vYg==", 8), 4);
  // A full group gives 3 bytes and the single character left over gives 1, in agreement with the
  // "Zm9vY" case above.
  EXPECT_EQ(Base64DecodedLength("Zm9vY", 5), 4);
}

// Reads exactly eight digits, most significant first, so the caller may point into the middle of a
// longer string: the right half of a block is at offset 8.
uint32_t be32(const char* hex8) { return static_cast<uint32_t>(std::stoul(std::string(hex8, 8), nullptr, 16)); }

TEST(Blowfish, PublishedScheduleGivesThePublishedVectors) {
  const struct {
    const char* key;
    const char* plain;
    const char* cipher;
  } vectors[] = {
      {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
      {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
      {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
      {"1111111111111111", "1111111111111111", "2466DD878B963C9D"},
      {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
      {"1111111111111111", "0123456789ABCDEF", "7D0CC630AFDA1EC7"},
      {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
      {"7CA110454A1A6E57", "01A1D6D039776742", "59C68245EB05282B"},
      {"0131D9619DC1376E", "5CD54CA83DEF57DA", "B1B8CC0B250F09A0"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.key);
    uint8_t key[8];
    for (int i = 0; i < 8; ++i) key[i] = static_cast<uint8_t>(std::stoul(std::string(v.key + 2 * i, 2), nullptr, 16));
    Blowfish cipher;
    // The schedule is named here because the published vectors hold for this one; the next test
    // leaves the argument out and takes the default.
    cipher.SetKey(key, sizeof key, Blowfish::Schedule::published);
    uint32_t left = be32(v.plain), right = be32(v.plain + 8);
    // Both halves are replaced in place. For the all-zero key and block, left becomes 0x4EF99745
    // and right 0x6198DD78, and DecryptBlock below starts from those values to get the plain
    // halves back.
    cipher.EncryptBlock(left, right);
    EXPECT_EQ(left, be32(v.cipher));
    EXPECT_EQ(right, be32(v.cipher + 8));
    cipher.DecryptBlock(left, right);
    EXPECT_EQ(left, be32(v.plain));
    EXPECT_EQ(right, be32(v.plain + 8));
  }
}

TEST(Blowfish, PartialBlocksStayAsTheyWere) {
  Blowfish cipher;
  cipher.SetKey(reinterpret_cast<const uint8_t*>("key"), 3);
  uint8_t buffer[13];
  for (int i = 0; i < 13; ++i) buffer[i] = static_cast<uint8_t>(i);
  // Seven bytes are less than one 8-byte block, so nothing may change.
  cipher.Encrypt(buffer, 7);
  for (int i = 0; i < 7; ++i) EXPECT_EQ(buffer[i], i);
  // Thirteen bytes are one block and a tail of five: bytes 0 to 7 are encrypted and 8 to 12 stay.
  cipher.Encrypt(buffer, 13);
  for (int i = 8; i < 13; ++i) EXPECT_EQ(buffer[i], i);
  EXPECT_NE(buffer[0], 0);
  cipher.Decrypt(buffer, 13);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(buffer[i], i);
}

// The text is handed over as a C string, so it must not contain a NUL: everything behind it would
// be lost.
std::string encrypt_text(const std::string& text) {
  char out[kCipherBase64MaxChars + 1];
  EXPECT_TRUE(EncryptText(out, text.c_str()));
  return out;
}

TEST(ConfigCipher, EncryptTextEqualsAPythonTranscriptionOfTheSchedule) {
  const std::vector<std::string> texts = {"", "a", "secret1", "12345678", "123456789", "proxy password",
                                          "\xb4\xfa\xc0\xed\xc3\xdc\xc2\xeb", std::string(63, 'z'),
                                          std::string(40, '\x7f') + "tail"};
  // The key reaches Python on standard input, never on its command line.
  std::string input(reinterpret_cast<const char*>(vexo::shell::kCipherKey), vexo::shell::kCipherKeyLength);
  input += "\n";
  // An empty text is sent as "-", which hex() can never produce, so that it is distinct from a
  // blank line.
  for (const std::string& t : texts) input += (t.empty() ? std::string("-") : hex(t)) + "\n";
  const vexo::testing::RunResult python =
      run_python(read_file(vexo::testing::source_dir() + "/terminal/shell/tests/blowfish_reference.py"), {}, input);
  ASSERT_EQ(python.exit_code, 0);
  size_t at = 0;
  for (const std::string& t : texts) {
    const size_t nl = python.out.find('\n', at);
    ASSERT_NE(nl, std::string::npos);
    EXPECT_EQ(encrypt_text(t), python.out.substr(at, nl - at)) << t.size();
    at = nl + 1;
  }
  // Eight bytes fill one block, and 8 bytes make 12 Base64 characters, so a full block gets no
  // extra padding block. The ninth byte opens a second block: 16 bytes make 24 characters.
  EXPECT_EQ(encrypt_text("12345678").size(), 12u);
  EXPECT_EQ(encrypt_text("123456789").size(), 24u);
}

TEST(ConfigCipher, RefusesTextsAbove63BytesAndLongStoredValues) {
  // The buffers start as "x" so that an empty result proves that the refusing call cleared them.
  char out[kCipherBase64MaxChars + 1] = "x";
  EXPECT_FALSE(EncryptText(out, std::string(64, 'a').c_str()));
  EXPECT_STREQ(out, "");
  // Room for eight blocks and a NUL. The longest accepted text, 63 bytes, takes all 64 bytes once
  // filled up to whole blocks.
  char plain[65] = "x";
  DecryptText(plain, std::string(92, 'A').c_str());  // decodes to 69 bytes
  EXPECT_STREQ(plain, "");
  DecryptText(plain, encrypt_text(std::string(63, 'q')).c_str());
  EXPECT_EQ(std::string(plain), std::string(63, 'q'));
}

// Points the global configuration path at a file in a fresh temporary folder for each test, so the
// encrypted reads and writes stay away from a real configuration.
class ConfigFileCipher : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::u16string path = vexo::utf8_to_u16(dir_.file("vexotrader.conf")).value();
    // The length counts the terminator as well, and the global array must be large enough for the
    // whole path.
    std::memcpy(__iniSysConfig__, path.c_str(), (path.size() + 1) * sizeof(char16_t));
  }
  void TearDown() override { __iniSysConfig__[0] = 0; }
  vexo::testing::TempDir dir_;
};

TEST_F(ConfigFileCipher, EveryLengthUpTo63RoundTripsInAnOwnerOnlyFile) {
  for (size_t n = 0; n <= 63; ++n) {
    std::u16string ascii(n, u'a');
    // Runs through the codes 33 to 122, printable and without the space. Index 4 gives 33 + 28 =
    // 61, the '=' that also separates key and value in a configuration file.
    for (size_t i = 0; i < n; ++i) ascii[i] = static_cast<char16_t>(u'!' + (i * 7) % 90);
    // Built so that the GBK form has exactly n bytes: for 63 that is 31 characters of two bytes
    // and one 'x'.
    std::u16string chinese(n / 2, u'码');  // two GBK bytes each
    if (n % 2) chinese += u'x';
    for (const std::u16string& value : {ascii, chinese}) {
      ASSERT_TRUE(WriteEncryptedConfig(u"proxy", u"proxypasswd", value)) << n;
      EXPECT_EQ(ReadEncryptedConfig(u"proxy", u"proxypasswd"), value) << n;
    }
  }
  struct stat st{};
  ASSERT_EQ(stat(dir_.file("vexotrader.conf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The stored form is Base64 of whole blocks, never the text.
  const std::string stored = read_file(dir_.file("vexotrader.conf"));
  EXPECT_EQ(stored.find(std::string(31, '\xc2')), std::string::npos);
}

TEST_F(ConfigFileCipher, RefusedValuesWriteNothingAndLongStoredValuesReadEmpty) {
  ASSERT_TRUE(WriteEncryptedConfig(u"proxy", u"proxypasswd", u"kept"));
  const std::string before = read_file(dir_.file("vexotrader.conf"));
  EXPECT_FALSE(WriteEncryptedConfig(u"proxy", u"proxypasswd", std::u16string(64, u'a')));
  // Only 32 characters, but 64 bytes in GBK: the limit applies to the encoded bytes, not to the
  // characters.
  EXPECT_FALSE(WriteEncryptedConfig(u"proxy", u"proxypasswd", std::u16string(32, u'码')));
  EXPECT_EQ(read_file(dir_.file("vexotrader.conf")), before);
  EXPECT_EQ(ReadEncryptedConfig(u"proxy", u"proxypasswd"), u"kept");
  // Goes past WriteEncryptedConfig to plant a value it would not produce: 96 characters decode to
  // 72 bytes, more than the 64 of the longest accepted text.
  WritePrivateProfileStringW(u"proxy", u"proxypasswd", std::u16string(96, u'Q').c_str(), __iniSysConfig__);
  EXPECT_EQ(ReadEncryptedConfig(u"proxy", u"proxypasswd"), u"");
  // A missing key reads like an empty or refused value, so a caller cannot tell these apart by the
  // result.
  EXPECT_EQ(ReadEncryptedConfig(u"proxy", u"missing"), u"");
}

}  // namespace
