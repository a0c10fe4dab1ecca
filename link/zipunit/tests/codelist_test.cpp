// Packed code lists: round trips for every market section, the format's edge cases, bad
// records, and GBK names widened as Python's gbk codec reads them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "link/zipunit/zip_codelist.h"
#include "link/zipunit/zip_field.h"
#include "testing/support.h"

namespace {

// Must be at least sizeof(tagStockBaseIndex), because encode and decode copy a whole record into
// each slot. Being larger, it exposes a codec that steps by record size instead of by stride from
// the second record on.
constexpr int kStride = 200;  // callers may pass records with room after them

// Clearing every byte, padding included, is what lets the round-trip test compare records with
// memcmp.
tagStockBaseIndex zeroed() {
  tagStockBaseIndex r;
  std::memset(&r, 0, sizeof r);
  return r;
}

// Spreads the records over kStride slots, packs them and cuts the buffer to the returned length,
// so the result's size is exactly what decode should report as consumed.
std::vector<unsigned char> encode(const std::vector<tagStockBaseIndex>& list) {
  std::vector<unsigned char> strided(list.size() * kStride, 0);
  for (size_t i = 0; i < list.size(); ++i) std::memcpy(&strided[i * kStride], &list[i], sizeof list[i]);
  std::vector<unsigned char> out(list.size() * ZIP_CODELIST_RECORD_MAX + 1, 0);
  const int n = zip_codelist(strided.data(), kStride, static_cast<int>(list.size()), out.data());
  EXPECT_GT(n, 0);
  out.resize(static_cast<size_t>(n));
  return out;
}

struct Decoded {
  int result;
  std::vector<tagStockBaseIndex> records;
};

// `count` is what the caller claims, not something derived from `packed`, so tests can ask for
// more records than the bytes hold. The slots start zeroed and are all copied back even after an
// error, so a record that was not written reads as zeros.
Decoded decode(int market, const std::vector<unsigned char>& packed, int count) {
  std::vector<unsigned char> strided(static_cast<size_t>(count) * kStride, 0);
  const char* data = reinterpret_cast<const char*>(packed.data());
  Decoded d;
  d.result = unzip_codelist(market, strided.data(), kStride, count, data, data + packed.size());
  d.records.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) std::memcpy(&d.records[i], &strided[i * kStride], sizeof(tagStockBaseIndex));
  return d;
}

// A random list of `market` as the server would send it: numeric codes mostly ascending,
// some futures-style codes, keys changing now and then.
std::vector<tagStockBaseIndex> random_list(int market, std::mt19937& rng, int count) {
  std::uniform_int_distribution<int> small(-100000, 100000);
  // The full int range brings in numbers that need the longer encodings, which `small` does not
  // reach.
  std::uniform_int_distribution<int> any(INT32_MIN, INT32_MAX);
  std::vector<tagStockBaseIndex> list;
  uint64_t key = 0;
  int number = 600000;
  for (int i = 0; i < count; ++i) {
    tagStockBaseIndex r = zeroed();
    // The first record must draw a key, or the list would start with key 0 whatever the market.
    // Later records redraw one time in four, which leaves runs of equal keys for the codec to
    // inherit.
    if (i == 0 || rng() % 4 == 0) {
      key = vexo::make_stock_key(static_cast<uint8_t>(market), rng() % 13, rng() % 6);
      // The mask leaves the low 24 bits as make_stock_key set them, so the market in the key still
      // matches the one passed to decode.
      key |= (uint64_t{rng()} << 24) & 0x07FFFFFF000000ull;  // other bits as the server sends
      key |= uint64_t{rng() % 4} << 55;
      key |= uint64_t{rng() % 4} << 57;
    }
    r.key = key;
    std::string code;
    // Letters force a code to be sent as text, random numbers give large jumps both ways, and the
    // default, taken half the time, climbs by 1 to 40 so that short and longer differences both
    // occur.
    switch (rng() % 4) {
      case 0: code = "IF" + std::to_string(1500 + rng() % 100); break;
      // The modulus keeps the code to nine digits at most; a ten-digit code would be sent as text.
      case 1: code = std::to_string(rng() % 1000000000); break;
      default:
        number += 1 + static_cast<int>(rng() % 40);
        code = std::to_string(number);
    }
    vexo::set_text_field(r.code, code);
    // Lengths run from 0 to 20, the longest name the format takes; BadRecordsStopTheList shows 21
    // being refused.
    vexo::set_text_field(r.name, std::string(rng() % 21, static_cast<char>('a' + rng() % 26)));
    // The wide copies are not part of the packed bytes: the decoder derives them, so the source
    // record needs them filled in before the two can match byte for byte.
    r.set_wide_code(std::u16string(code.begin(), code.end()));
    const std::string name(vexo::text_field(r.name));
    r.set_wide_name(std::u16string(name.begin(), name.end()));
    r.pre_close = (i % 3 == 0) ? any(rng) : small(rng);
    r.list_index = static_cast<uint16_t>(i);
    // Only the fields that the market's section carries are filled. A value in any other field
    // would be lost in packing and fail the comparison, which is why the remaining markets get
    // nothing here.
    if (market >= 2 && market <= 6) {
      r.pre_settle = small(rng);
      r.pre_open_interest = any(rng);
      r.up_limit = small(rng);
      r.down_limit = small(rng);
      r.multiplier = 1 + static_cast<int>(rng() % 300);
      r.market_value6 = any(rng);
      // The second code travels only when the key says there is one; set without that, it would
      // come back empty.
      if (vexo::key_has_second_code(key)) vexo::set_text_field(r.code2, "m" + std::to_string(rng() % 10000));
      vexo::set_text_field(r.code3, std::to_string(rng() % 100000000));
    } else if (market == 0 || market == 1) {
      r.up_limit = any(rng);
      r.down_limit = small(rng);
      // These two are not sent for markets 0 and 1. The decoder supplies 1 for both, so the source
      // must hold 1 as well.
      r.multiplier = 1;
      r.market_value6 = 1;
    } else if ((market >= 7 && market <= 9) || market == 14 || market == 15) {
      r.multiplier = small(rng);
      // Here both fields hold arbitrary bytes rather than text, so zeros and high bytes in the
      // middle have to survive.
      for (auto& c : r.code2) c = static_cast<char>(rng());
      for (auto& c : r.code3) c = static_cast<char>(rng());
    }
    list.push_back(r);
  }
  return list;
}

// The fixed seed makes every run pack the same lists, so a failure can be repeated from the market
// and index in the trace.
TEST(CodeList, RoundTripsEveryMarketSection) {
  std::mt19937 rng(7);
  for (int market = 0; market < ZIP_MARKET_SLOTS; ++market) {
    SCOPED_TRACE(market);
    const auto list = random_list(market, rng, 60);
    const auto packed = encode(list);
    const Decoded d = decode(market, packed, static_cast<int>(list.size()));
    // Equality with the packed size proves that the decoder read all of the input and no more; a
    // mismatch ends the test before records are compared.
    ASSERT_EQ(d.result, static_cast<int>(packed.size()));
    for (size_t i = 0; i < list.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(std::memcmp(&d.records[i], &list[i], sizeof list[i]), 0)
          << "code " << list[i].code << " key " << std::hex << list[i].key << " got "
          << d.records[i].key << " code " << d.records[i].code;
    }
  }
}

TEST(CodeList, KeysAndSectionsFollowTheFormat) {
  tagStockBaseIndex a = zeroed();
  vexo::set_text_field(a.code, "600000");
  a.key = vexo::make_stock_key(1, 0, 0);  // nothing but the market: no key is sent
  a.up_limit = 11;
  a.down_limit = 9;
  tagStockBaseIndex b = a;
  vexo::set_text_field(b.code, "600001");
  const auto packed = encode({a, b});
  // flag (no key, no name), code, reference price, position, 154, 158 per record.
  const std::vector<unsigned char> expected = {0x00, 0x31, 0x02, 0x3F, 0x92, 0x00, 0x00, 0x2C, 0x24,
                                               0x00, 0x02, 0x00, 0x00, 0x2C, 0x24};
  // In the first record 0x31 means kind 1 with six digits (6 << 3 | 1), and 0x02 0x3F 0x92 is
  // 600000. The second needs only 0x02 for its code, a step of 1, yet repeats the limits in full:
  // 11 << 2 is 0x2C and 9 << 2 is 0x24.
  EXPECT_EQ(packed, expected);
  const Decoded d = decode(1, packed, 2);
  ASSERT_EQ(d.result, static_cast<int>(packed.size()));
  for (const auto& r : d.records) {
    // No key was sent, so the decoder rebuilds it from its market argument. The unary plus hands
    // gtest a copy of the value instead of a reference into the record.
    EXPECT_EQ(+r.key, 1u);
    EXPECT_EQ(+r.up_limit, 11);
    EXPECT_EQ(+r.down_limit, 9);
    // The source left this and the next field at 0; the 1 comes from the decoder.
    EXPECT_EQ(+r.multiplier, 1);
    EXPECT_EQ(+r.market_value6, 1);
    EXPECT_EQ(+r.name[0], 0);
    EXPECT_EQ(+r.wname[0], 0);
  }
  EXPECT_STREQ(d.records[1].code, "600001");

  // A futures record whose key has no second-code bits: the third code follows the six
  // numbers directly, and a record with the same key inherits it.
  tagStockBaseIndex f = zeroed();
  f.key = vexo::make_stock_key(2, 5, 1);
  vexo::set_text_field(f.code, "IF1503");
  // Set on purpose although the key does not announce it: the text must be dropped in packing, and
  // the decoded field is checked to be empty.
  vexo::set_text_field(f.code2, "unused");
  vexo::set_text_field(f.code3, "IF");
  f.multiplier = 300;
  tagStockBaseIndex g = f;
  vexo::set_text_field(g.code, "IF1504");
  const auto fp = encode({f, g});
  const Decoded fd = decode(2, fp, 2);
  ASSERT_EQ(fd.result, static_cast<int>(fp.size()));
  EXPECT_EQ(+fd.records[1].key, +f.key);
  EXPECT_EQ(+fd.records[1].code2[0], 0);
  EXPECT_STREQ(fd.records[1].code3, "IF");
  EXPECT_EQ(+fd.records[1].multiplier, 300);
  EXPECT_EQ(fp[0] & 1, 1);                    // the first record sends its key
  // A record's bytes depend only on those before it, so the length of `f` packed alone is the
  // offset of the second record's flag.
  EXPECT_EQ(fp[encode({f}).size()] & 1, 0);  // the second does not
}

TEST(CodeList, BadRecordsStopTheList) {
  std::mt19937 rng(3);
  auto list = random_list(0, rng, 3);
  const auto good = encode(list);
  // The third record's flag announces a 21-byte name.
  std::vector<unsigned char> long_name = encode({list[0], list[1]});
  // The name length sits above bit 0 of the flag, and that bit stays clear, so no key is
  // announced.
  long_name.push_back(21 << 1);
  long_name.push_back(0x00);
  // Thirty bytes more than cover the announced 21, so the refusal is due to the length and not to
  // the input running out.
  long_name.insert(long_name.end(), 30, 'x');
  const Decoded d = decode(0, long_name, 3);
  EXPECT_EQ(d.result, ZIP_E_FORMAT);
  EXPECT_STREQ(d.records[1].code, list[1].code);  // records before the bad one are decoded
  EXPECT_EQ(+d.records[2].key, 0u);                 // the bad one is left as it was

  // Dropping one byte cuts the last number of the last record.
  const std::vector<unsigned char> cut(good.begin(), good.end() - 1);
  EXPECT_EQ(decode(0, cut, 3).result, ZIP_E_SHORT);
  EXPECT_EQ(decode(30, good, 3).result, ZIP_E_MARKET);
  EXPECT_EQ(decode(-1, good, 3).result, ZIP_E_MARKET);

  // A list position beyond 16 bits.
  std::vector<unsigned char> far = {0x00, 0x00, 0x00};
  unsigned char buf[ZIP_NUMBER_MAX];
  // The three bytes already in `far` are a flag, an empty code and a zero price, so 70000 is read
  // as the position. It exceeds 65535, the most that the uint16_t list_index can hold.
  const int n = zip_int2buffer(70000, buf);
  far.insert(far.end(), buf, buf + n);
  EXPECT_EQ(decode(20, far, 1).result, ZIP_E_FORMAT);

  std::vector<unsigned char> records(172 * 2, 0);
  const char* data = reinterpret_cast<const char*>(good.data());
  // A stride too small for a record is refused as an argument error, while a count of zero
  // consumes nothing and returns 0 even with input waiting.
  EXPECT_EQ(unzip_codelist(0, records.data(), 100, 1, data, data + good.size()), ZIP_E_ARGUMENT);
  EXPECT_EQ(unzip_codelist(0, records.data(), 172, 0, data, data + good.size()), 0);
}

// Every two-byte character Python's gbk codec defines, as names of up to 9 characters: each
// line holds the GBK bytes and the UTF-16LE text in hexadecimal.
const char* kGbkNames = R"PY(
chars = []
for lead in range(0x81, 0xFF):
    for trail in list(range(0x40, 0x7F)) + list(range(0x80, 0xFF)):
        try:
            chars.append(bytes([lead, trail]).decode('gbk'))
        except UnicodeDecodeError:
            pass
for i in range(0, len(chars), 9):
    name = ''.join(chars[i:i + 9])
    print(name.encode('gbk').hex(), name.encode('utf-16-le').hex())
)PY";

// Reads two digits per byte, so "8140" becomes 0x81 0x40; an odd digit at the end is ignored.
std::string unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(CodeList, WidensGbkNamesAsPythonDoes) {
  const auto py = vexo::testing::run_python(kGbkNames);
  ASSERT_EQ(py.exit_code, 0);
  std::vector<tagStockBaseIndex> list;
  std::vector<std::u16string> expected;
  size_t start = 0;
  while (start < py.out.size()) {
    size_t nl = py.out.find('\n', start);
    if (nl == std::string::npos) nl = py.out.size();
    const std::string line = py.out.substr(start, nl - start);
    start = nl + 1;
    const size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    const std::string gbk = unhex(line.substr(0, space));
    const std::string utf16 = unhex(line.substr(space + 1));
    // Two bytes make one UTF-16 unit. The bytes are little-endian and copied unchanged, so this
    // relies on a little-endian host.
    std::u16string wide(utf16.size() / 2, u'\0');
    std::memcpy(wide.data(), utf16.data(), utf16.size());
    tagStockBaseIndex r = zeroed();
    r.key = vexo::make_stock_key(1, 0, 2);
    vexo::set_text_field(r.code, std::to_string(list.size()));
    // At most nine two-byte characters, 18 bytes, are copied, and the zeroed record supplies the
    // terminator.
    std::memcpy(r.name, gbk.data(), gbk.size());
    list.push_back(r);
    expected.push_back(wide);
  }
  // About 21,000 characters at nine to a line give some 2,300 names, so a lower count means that
  // the script's output was cut or misread.
  ASSERT_GT(list.size(), 2000u);  // the whole GBK repertoire (about 21,000 characters)
  const auto packed = encode(list);
  const Decoded d = decode(1, packed, static_cast<int>(list.size()));
  ASSERT_EQ(d.result, static_cast<int>(packed.size()));
  int mismatches = 0;
  // Stops after ten mismatches, so that one wrong table does not flood the log.
  for (size_t i = 0; i < list.size() && mismatches < 10; ++i) {
    if (d.records[i].wide_name() != expected[i]) {
      ++mismatches;
      ADD_FAILURE() << "name " << i << " (" << list[i].name << ") widened differently";
    }
  }
}

}  // namespace
