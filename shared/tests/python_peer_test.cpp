// The records against an independent peer: Python's struct module writes and reads the bytes,
// its gbk codec gives the 8-bit text.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <sstream>
#include <string>

#include "shared/market_records.h"
#include "shared/net_records.h"
#include "shared/record_io.h"
#include "testing/support.h"

namespace {

using vexo::testing::from_hex;

// Writes each byte as two lowercase digits, high half first, so 0xAB becomes "ab". Python's
// bytes.fromhex in the answer test below takes this form back; zero bytes of input give an empty
// string.
std::string to_hex(const void* data, std::size_t size) {
  static const char digits[] = "0123456789abcdef";
  std::string hex;
  const auto* p = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hex.push_back(digits[p[i] >> 4]);
    hex.push_back(digits[p[i] & 0xF]);
  }
  return hex;
}

TEST(PythonPeer, StockBaseIndexWrittenByPython) {
  // The "<" in the format means little-endian without padding, so the widths alone must add up to
  // the record: 8+15+15+21+30+40+2+4+1+10+6*4+2 = 172. An "Ns" item is filled up with zero bytes,
  // which gives the text fields their terminators. The key holds the market in its low byte, the
  // decimals from bit 16 and the night class from bit 55.
  const char* script = R"PY(
import struct
name = "浦发银行"
key = 1 | (0 << 8) | (2 << 16) | (2 << 55)
rec = struct.pack("<Q15s15s21s30s40s2siB10siiiiiiH",
                  key, b"600000", b"IF2406", name.encode("gbk"),
                  "600000".encode("utf-16-le"), name.encode("utf-16-le"),
                  b"\0\0", 1023, 1, b"T2406", 998, 123456, 1125, 921, 300, 6, 4321)
assert len(rec) == 172
print(rec.hex())
print(name.encode("gbk").hex())
)PY";
  const vexo::testing::RunResult result = vexo::testing::run_python(script);
  ASSERT_EQ(result.exit_code, 0);
  std::istringstream lines(result.out);
  std::string record_hex, name_hex;
  ASSERT_TRUE(std::getline(lines, record_hex));
  ASSERT_TRUE(std::getline(lines, name_hex));
  const std::string bytes = from_hex(record_hex);
  const std::string gbk_name = from_hex(name_hex);
  ASSERT_EQ(bytes.size(), 172u);

  tagStockBaseIndex stock;
  // The non-zero fill means that a zero found below, such as the terminator at name[8], must have
  // come from the copied bytes.
  std::memset(&stock, 0xAA, sizeof stock);
  ASSERT_TRUE(vexo::read_record(bytes.data(), bytes.data() + bytes.size(), stock));

  EXPECT_EQ(stock.market(), MARKET_SZ);
  EXPECT_EQ(stock.security_type(), 0);
  EXPECT_EQ(stock.price_decimals(), 2);
  EXPECT_EQ(vexo::key_night_class(stock.key), 2);
  EXPECT_EQ(vexo::text_field(stock.code), "600000");
  EXPECT_EQ(vexo::text_field(stock.code2), "IF2406");
  EXPECT_EQ(gbk_name.size(), 8u);
  EXPECT_EQ(vexo::text_field(stock.name), gbk_name);
  EXPECT_EQ(stock.name[8], '\0');
  const char16_t wide_code[] = u"600000";
  // Seven units are the six digits and the zero unit behind them, which comes from Python's
  // padding of the 30-byte field.
  for (std::size_t i = 0; i < 7; ++i) {
    const char16_t unit = stock.wcode[i];  // copied: the field sits at an odd offset
    EXPECT_EQ(unit, wide_code[i]) << i;
  }
  EXPECT_EQ(stock.wide_name(), u"浦发银行");
  // The unary plus makes a temporary. EXPECT_EQ takes its arguments by reference, and a reference
  // must not bind to a multi-byte field that the packed layout leaves unaligned, here at offset
  // 131.
  EXPECT_EQ(+stock.pre_close, 1023);
  EXPECT_EQ(stock.custom, 1);
  EXPECT_EQ(vexo::text_field(stock.code3), "T2406");
  EXPECT_EQ(+stock.pre_settle, 998);
  EXPECT_EQ(+stock.pre_open_interest, 123456);
  EXPECT_EQ(+stock.up_limit, 1125);
  EXPECT_EQ(+stock.down_limit, 921);
  EXPECT_EQ(+stock.multiplier, 300);
  EXPECT_EQ(+stock.market_value6, 6);
  EXPECT_EQ(+stock.list_index, 4321);
}

TEST(PythonPeer, UserLogonAnswerReadByPython) {
  tagUserLogonAnswer answer{};
  answer.error_code = 3;
  answer.server_version = 20240601;
  answer.market_version[0] = 2024061801;
  // Elements 0 and 29 are the two ends of the array, so a wrong element count on either side
  // shifts a value that is checked.
  answer.market_version[29] = -7;
  answer.market_time[1] = 54000;
  vexo::set_text_field(answer.trade_id_prefix, "VX");
  answer.block_length = 200;
  answer.unused512 = 0xAB;
  answer.end_date = 20991231;
  answer.server_time = 1718700000;
  answer.upgrade_param = -5;
  answer.data_version = 77;
  answer.trade_id_date = 20240618;

  // "30i" unpacks to 30 values but "40s" to one, so the positions in f are 0-1, 2-31, 32-61, then
  // 62 for the unused 20 bytes, 63 for the prefix, 64 for the block, and 65 to 71 for the fields
  // after it.
  const char* script = R"PY(
import struct, sys
data = bytes.fromhex(sys.stdin.read().strip())
fmt = "<ii30i30i20s40s200siBiiiii24s"
assert struct.calcsize(fmt) == len(data) == 557
f = struct.unpack(fmt, data)
error, version = f[0], f[1]
versions, times = f[2:32], f[32:62]
prefix, block_length, b512, end_date, server_time, upgrade, data_version, id_date = \
    f[63], f[65], f[66], f[67], f[68], f[69], f[70], f[71]
print(error, version, versions[0], versions[29], times[1], prefix.rstrip(b"\0").decode(),
      block_length, b512, end_date, server_time, upgrade, data_version, id_date)
)PY";
  const vexo::testing::RunResult result =
      vexo::testing::run_python(script, {}, to_hex(&answer, sizeof answer));
  ASSERT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.out,
            "3 20240601 2024061801 -7 54000 VX 200 171 20991231 1718700000 -5 77 20240618\n");
}

}  // namespace
