// The user's files of vexoCommonData: the watch list, account.data, custom.data and
// indicator.data written and read by Python's struct module, damaged files read as far as they
// hold whole records, failed rewrites that keep the list as it was, and an exit that rewrites
// only what was loaded.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <memory>
#include <string>

#include "data/datacache/common_data.h"
#include "data/datacache/datacache_globals.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "testing/support.h"

namespace {

using vexo::testing::read_file;
using vexo::testing::run_python;
using vexo::testing::TempDir;
using vexo::testing::write_file;

void set_wide(WCHAR (&global)[MAX_PATH], const std::string& utf8) {
  const std::u16string text = vexo::utf8_to_u16(utf8).value();
  ASSERT_LT(text.size(), static_cast<std::size_t>(MAX_PATH));
  std::memset(global, 0, sizeof(global));
  std::memcpy(global, text.data(), text.size() * sizeof(char16_t));
}

std::string gbk_of_utf8(const std::string& utf8) {
  return vexo::u16_to_gbk(vexo::utf8_to_u16(utf8).value()).value();
}

// A home folder with the user "alice" and her config folder, published through the globals.
class UserFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    config_ = dir_.path() + "/alice/config";
    ASSERT_EQ(mkdir((dir_.path() + "/alice").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(config_.c_str(), 0700), 0);
    set_wide(__main_home__, dir_.path() + "/");
    set_wide(__user_name__, "alice");
    set_wide(__optionalStockConfig__, dir_.path() + "/optional.txt");
  }
  void TearDown() override {
    __main_home__[0] = 0;
    __user_name__[0] = 0;
    __optionalStockConfig__[0] = 0;
  }
  std::string config(const std::string& name) const { return config_ + "/" + name; }
  std::string watch_file() const { return dir_.path() + "/optional.txt"; }

  TempDir dir_;
  std::string config_;
};

// --- Watch list --------------------------------------------------------------------------------

std::string entries(const vexoCommonData& common) {
  std::string out;
  for (const std::string& entry : common.m_optStocks) out += entry + "|";
  return out;
}

TEST_F(UserFiles, WatchListRoundTripsWithPython) {
  // Python writes the file: an over-long line in the middle, an empty line, no line end at the end.
  ASSERT_EQ(run_python(R"(
import sys
lines = [b'0_600000_1', b'1_000001_22', b'x' * 20, b'', b'3_cu2401_7', b'0_' + '浦发'.encode('gbk')]
open(sys.argv[1], 'wb').write(b'\r\n'.join(lines))
)", {watch_file()}).exit_code, 0);
  vexoCommonData common;
  ASSERT_EQ(common.GetOptStock(), 0);
  EXPECT_EQ(entries(common), "0_600000_1|1_000001_22|3_cu2401_7|0_" + gbk_of_utf8("浦发") + "|");

  EXPECT_EQ(common.AddOptStock("2_IF2401_3"), 0);
  EXPECT_EQ(common.SearchOptStock("2_IF2401_3"), 1);
  EXPECT_EQ(common.DelOptStock("1_000001_22"), 0);
  EXPECT_EQ(common.SearchOptStock("1_000001_22"), 0);
  EXPECT_EQ(common.DelOptStock("not_there"), 0);

  const auto back = run_python(R"(
import sys
data = open(sys.argv[1], 'rb').read()
assert data.endswith(b'\r\n'), data
for line in data[:-2].split(b'\r\n'):
    print(line.decode('gbk'))
)", {watch_file()});
  ASSERT_EQ(back.exit_code, 0);
  EXPECT_EQ(back.out, "0_600000_1\n3_cu2401_7\n0_浦发\n2_IF2401_3\n");

  vexoCommonData again;
  ASSERT_EQ(again.GetOptStock(), 0);
  EXPECT_EQ(entries(again), entries(common));
}

TEST_F(UserFiles, WatchListKeepsTheListWhenTheFileCannotBeWritten) {
  write_file(watch_file(), "a\r\nb\r\nc\r\n");
  vexoCommonData common;
  ASSERT_EQ(common.GetOptStock(), 0);
  // A folder in the file's place makes the rewrite fail (no file can be renamed over it).
  ASSERT_EQ(rename(watch_file().c_str(), (watch_file() + ".saved").c_str()), 0);
  ASSERT_EQ(mkdir(watch_file().c_str(), 0700), 0);
  EXPECT_EQ(common.AddOptStock("d"), 1);
  EXPECT_EQ(entries(common), "a|b|c|");
  EXPECT_EQ(common.DelOptStock("b"), 1);
  EXPECT_EQ(entries(common), "a|b|c|");  // back in its place, nothing appended
  ASSERT_EQ(rmdir(watch_file().c_str()), 0);
  ASSERT_EQ(rename((watch_file() + ".saved").c_str(), watch_file().c_str()), 0);
  EXPECT_EQ(read_file(watch_file()), "a\r\nb\r\nc\r\n");

  // Entries the file cannot hold are refused.
  EXPECT_EQ(common.AddOptStock(std::string(20, 'x').c_str()), 1);
  EXPECT_EQ(common.AddOptStock(""), 1);
  EXPECT_EQ(common.AddOptStock("two\r\nlines"), 1);
  EXPECT_EQ(common.AddOptStock(nullptr), 1);
  EXPECT_EQ(common.AddOptStock(std::string(19, 'y').c_str()), 0);
  EXPECT_EQ(entries(common), "a|b|c|" + std::string(19, 'y') + "|");

  // Without a watch-list path nothing can be kept.
  __optionalStockConfig__[0] = 0;
  EXPECT_EQ(common.AddOptStock("e"), 1);
  EXPECT_EQ(common.SearchOptStock("e"), 0);
  EXPECT_EQ(common.GetOptStock(), 1);
  EXPECT_EQ(entries(common), "a|b|c|" + std::string(19, 'y') + "|");
}

TEST_F(UserFiles, MissingWatchListIsCreatedEmpty) {
  vexoCommonData common;
  EXPECT_EQ(common.GetOptStock(), 0);
  EXPECT_TRUE(common.m_optStocks.empty());
  struct stat st;
  EXPECT_EQ(stat(watch_file().c_str(), &st), 0);
}

// --- account.data ----------------------------------------------------------------------------

// Python helpers that build and parse account.data with struct.
const char* const kAccountPython = R"(
import struct, sys
ACCOUNT = struct.Struct('<20si427sI')
COMMISSION = struct.Struct('<ii15sd44sdddd')
def account(name, kind, n, fill=b'\x07'):
    return ACCOUNT.pack(name.encode('gbk'), kind, fill * 427, 107 * n)
def commission(market, kind, product, margin, rate=1.0):
    return COMMISSION.pack(market, kind, product.encode(), margin, b'\x09' * 44, 0.0003, 0.0004, 10.0, rate)
def parse(data):
    out, at = [], 0
    while at + ACCOUNT.size <= len(data):
        name, kind, rest, length = ACCOUNT.unpack_from(data, at)
        at += ACCOUNT.size
        recs = []
        for i in range(length // 107):
            m, t, p, margin, further, o, c, mult, rate = COMMISSION.unpack_from(data, at)
            at += 107
            recs.append('%d/%d/%s/%g/%g' % (m, t, p.rstrip(b'\0').decode(), margin, mult))
        assert rest == b'\x07' * 427
        out.append('%s:%d:%d:%s' % (name.rstrip(b'\0').decode('gbk'), kind, length, ','.join(recs)))
    assert at == len(data), (at, len(data))
    return ' '.join(out)
)";

TEST_F(UserFiles, AccountsRoundTripWithPython) {
  const std::string file = config("account.data");
  ASSERT_EQ(run_python(std::string(kAccountPython) + R"(
data = account('普通测试账号', 0, 2) + commission(1, 0, '', 0.5) + commission(0, 0, '', 0.25)
data += account('期货测试账号', 1, 1) + commission(3, 5, 'cu', 0.12)
data += account('汇率账号', 2, 0)
open(sys.argv[1], 'wb').write(data)
)", {file}).exit_code, 0);

  vexoCommonData common;
  common.ReadTradingAccount();
  ASSERT_EQ(common.m_accounts.size(), 3u);
  EXPECT_EQ(common.m_accounts.count(gbk_of_utf8("普通测试账号")), 0u);
  ASSERT_EQ(common.m_accounts.count(gbk_of_utf8("股票测试账号")), 1u);
  EXPECT_EQ(common.m_commissions[gbk_of_utf8("股票测试账号")].size(), 2u);
  EXPECT_EQ(common.m_commissions[gbk_of_utf8("股票测试账号")].count("00"), 1u);
  EXPECT_EQ(common.m_commissions[gbk_of_utf8("期货测试账号")].count("35cu"), 1u);
  EXPECT_TRUE(common.m_commissions[gbk_of_utf8("汇率账号")].empty());

  common.saveTradingAccount();
  const auto parsed = run_python(std::string(kAccountPython) + "print(parse(open(sys.argv[1], 'rb').read()))", {file});
  ASSERT_EQ(parsed.exit_code, 0);
  // Accounts in name order (GBK bytes), commission records in key order ("00" before "10").
  EXPECT_EQ(parsed.out,
            "股票测试账号:0:214:0/0//0.25/10,1/0//0.5/10 汇率账号:2:0: "
            "期货测试账号:1:107:3/5/cu/0.12/10\n");
}

TEST_F(UserFiles, DamagedAccountFilesAreReadAsFarAsTheyHoldWholeRecords) {
  const std::string file = config("account.data");
  const struct {
    const char* python;       // the file's bytes
    const char* accounts;     // the accounts read, "name:commission records" in name order
  } cases[] = {
      // The length says 3 records, the file holds 1 and a half.
      {"account('A', 0, 3) + commission(0, 0, '', 1) + commission(1, 0, '', 1)[:50]", "A:1 "},
      // A length far beyond the file.
      {"ACCOUNT.pack(b'B', 0, b'\\x07' * 427, 0xFFFFFFFF) + commission(0, 1, '', 1)", "B:1 "},
      // A length that is no multiple of 107: its whole records, then the reading stops.
      {"ACCOUNT.pack(b'C', 0, b'\\x07' * 427, 110) + commission(0, 1, '', 1) + b'xyz' + account('D', 0, 0)", "C:1 "},
      // Half an account after a whole one.
      {"account('E', 0, 1) + commission(0, 0, '', 1) + account('F', 0, 0)[:200]", "E:1 "},
      // An empty file.
      {"b''", ""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(run_python(std::string(kAccountPython) + "open(sys.argv[1], 'wb').write(" + c.python + ")",
                         {file}).exit_code, 0);
    vexoCommonData common;
    common.ReadTradingAccount();
    std::string seen;
    for (const auto& [name, account] : common.m_accounts) {
      seen += name + ":" + std::to_string(common.m_commissions[name].size()) + " ";
    }
    EXPECT_EQ(seen, c.accounts) << c.python;
  }
}

TEST_F(UserFiles, EmptyAccountTablesWriteNothing) {
  vexoCommonData common;
  set_wide(__user_name__, "../escape");  // not a folder name: nothing is read or written
  common.ReadTradingAccount();
  EXPECT_TRUE(common.m_accounts.empty());
  set_wide(__user_name__, "alice");
  write_file(config("account.data"), "old contents");
  common.saveTradingAccount();
  EXPECT_EQ(read_file(config("account.data")), "old contents");
}

// --- custom.data and indicator.data ---------------------------------------------------------

const char* const kCustomPython = R"(
import struct, sys
CUSTOM = struct.Struct('<45sii4s100si1000s40s40s40sii28s')
INDICATOR = struct.Struct('<50s50s40s')
def custom(market, code, first_date, formula=b'CLOSE'):
    return CUSTOM.pack(code.encode('gbk'), 0, market, b'', b'SH600000', 1, formula, b'', b'', b'', first_date, 0, b'\x05' * 28)
def indicator(name, folder):
    return INDICATOR.pack(name.encode('gbk'), folder.encode('gbk'), bytes(range(40)))
)";

TEST_F(UserFiles, CustomCodesAndIndicatorsRoundTripWithPython) {
  ASSERT_EQ(run_python(std::string(kCustomPython) + R"(
open(sys.argv[1], 'wb').write(custom(1, 'ZDY002', 20200101) + custom(0, '自定义1', 20210101)
                              + custom(1, 'ZDY002', 20220101) + b'\x01' * 100)
open(sys.argv[2], 'wb').write(indicator('MYMA', 'ma') + indicator('趋势', 'trend') + b'\x02' * 139)
)", {config("custom.data"), config("indicator.data")}).exit_code, 0);

  vexoCommonData common;
  common.readCustomCode();
  ASSERT_EQ(common.m_customCodes.size(), 2u);
  ASSERT_EQ(common.m_customCodes.count("1_ZDY002"), 1u);
  EXPECT_EQ(+common.m_customCodes["1_ZDY002"].first_date, 20220101);  // the later record wins
  EXPECT_EQ(common.m_customCodes.count("0_" + gbk_of_utf8("自定义1")), 1u);
  common.ReadIndicatorInfo();
  ASSERT_EQ(common.m_indicators.size(), 2u);
  EXPECT_EQ(vexo::text_field(common.m_indicators[gbk_of_utf8("趋势")].folder), "trend");

  common.saveCustomCode();
  common.SaveIndicatorInfo();
  const auto back = run_python(std::string(kCustomPython) + R"(
data = open(sys.argv[1], 'rb').read()
assert len(data) % CUSTOM.size == 0
for i in range(0, len(data), CUSTOM.size):
    f = CUSTOM.unpack_from(data, i)
    print(f[0].rstrip(b'\0').decode('gbk'), f[2], f[10], f[12] == b'\x05' * 28)
data = open(sys.argv[2], 'rb').read()
assert len(data) % INDICATOR.size == 0
for i in range(0, len(data), INDICATOR.size):
    f = INDICATOR.unpack_from(data, i)
    print(f[0].rstrip(b'\0').decode('gbk'), f[1].rstrip(b'\0').decode(), f[2] == bytes(range(40)))
)", {config("custom.data"), config("indicator.data")});
  ASSERT_EQ(back.exit_code, 0);
  EXPECT_EQ(back.out,
            "自定义1 0 20210101 True\nZDY002 1 20220101 True\n"
            "MYMA ma True\n趋势 trend True\n");
}

TEST_F(UserFiles, ExitRewritesOnlyTheFilesThatWereLoaded) {
  const std::string custom_bytes(1317 * 2, '\x03');
  const std::string indicator_bytes(140 * 3, '\x04');
  write_file(config("custom.data"), custom_bytes);
  write_file(config("indicator.data"), indicator_bytes);
  {
    vexoCommonData never_loaded;  // its tables are empty: the user's files must stay whole
  }
  EXPECT_EQ(read_file(config("custom.data")), custom_bytes);
  EXPECT_EQ(read_file(config("indicator.data")), indicator_bytes);

  {
    vexoCommonData loaded;
    loaded.ReadIndicatorInfo();
    ASSERT_EQ(loaded.m_indicators.size(), 1u);  // three records with one name
    tagIndicatorInfo added{};
    vexo::set_text_field(added.name, "NEW");
    loaded.m_indicators["NEW"] = added;
  }
  EXPECT_EQ(read_file(config("custom.data")), custom_bytes);
  EXPECT_EQ(read_file(config("indicator.data")).size(), 2u * 140u);
}

}  // namespace
