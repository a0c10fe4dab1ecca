// CreateCustomCode: formulas filled with the related codes' values and evaluated, checked against
// Python's own evaluation of the same formula with the same values put in.
#include "data/dataengine/custom_formula.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "data/dataengine/tests/custom_code_fixture.h"
#include "platform/text/text.h"
#include "shared/record_io.h"
#include "testing/support.h"

namespace vexo::dataengine::custom_test {
namespace {

// Exposes the substituted text of a formula.
class Formula : public CreateCustomCode {
 public:
  using CreateCustomCode::GetlastVal;
};

tagRelateCodeInfo related_tick(std::string_view code, const tagMARKETDATABase& t) {
  tagRelateCodeInfo r;
  std::memset(&r, 0, sizeof r);
  set_text_field(r.szCode, code);
  r.tick = t;
  return r;
}

// Python evaluates `formula` after putting each token's value in (a negative one in
// parentheses); "invalid" when Python cannot evaluate the text either.
std::string python_value(const std::string& formula, const std::vector<std::pair<std::string, double>>& values) {
  std::string script =
      "import sys\n"
      "text = sys.argv[1]\n"
      "pairs = sys.argv[2:]\n"
      "for i in range(0, len(pairs), 2):\n"
      "    v = float(pairs[i + 1])\n"
      "    text = text.replace(pairs[i], ('(%f)' if v < 0 else '%f') % v)\n"
      "try:\n"
      "    print(repr(float(eval(text, {'__builtins__': {}}))))\n"
      "except Exception:\n"
      "    print('invalid')\n";
  std::vector<std::string> args{formula};
  for (const auto& [token, value] : values) {
    args.push_back(token);
    args.push_back(std::to_string(value));
  }
  auto result = vexo::testing::run_python(script, args);
  EXPECT_EQ(result.exit_code, 0);
  std::string out = result.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

class CustomFormulaTest : public QuoteStoreTest {
 protected:
  void SetUp() override {
    QuoteStoreTest::SetUp();
    add_instruments(MARKET_SH, {instrument(MARKET_SH, "111111", 2), instrument(MARKET_SH, "333333", 3)});
    add_instruments(MARKET_SZ, {instrument(MARKET_SZ, "222222", 2)});
  }
};

TEST_F(CustomFormulaTest, WorkedExampleGivesTheSpreadOfScaledLastPrices) {
  Formula f;
  f.RefreshFormula(definition(MARKET_SH, "CUS1", 0, {"SH111111", "SZ222222"},
                              {"price<SH111111>-price<SZ222222>"}));
  tagRelateCodeInfo slots[5]{};
  slots[0] = related_tick("SH111111", tick(20240102, 93000, 1234, 100));
  slots[1] = related_tick("SZ222222", tick(20240102, 93000, 567, 100));
  f.RefreshRelateCodeData(slots);
  tagCustomFormulaValue v;
  f.ReturnCodeMarketData(v);
  EXPECT_NEAR(v.dValue[0], 6.67, 1e-9);
  EXPECT_EQ(+v.nTime, 930000);
  EXPECT_EQ(+v.nDate, 20240102);
  for (int k = 1; k < 10; ++k) EXPECT_EQ(v.dValue[k], 0.0) << k;  // empty slots give 0
}

// Formulas over three legs at three successive refreshes of one day; every value agrees with
// Python. The legs' volumes fall behind the main code's so that voltick differences go negative.
TEST_F(CustomFormulaTest, ValuesMatchPythonIncludingNegativeLegs) {
  const std::vector<std::string> formulas = {
      "price<SH111111>-voltick<SH333333>",
      "(price<SH111111>+price<SZ222222>)*2-price<SH333333>/4",
      "price<SZ222222>*-1",
      "voltick<SH111111>-voltick<SZ222222>*price<SH333333>",
      "1+2*3",
      "price<SH111111>/(price<SZ222222>-price<SZ222222>)",
      "open<SH111111>+1",
      "price<SZ999999>+1",
      "voltdy<SH111111>/1000000",
      "staff<SH333333>-bidvol1<SZ222222>",
  };
  Formula f;
  f.RefreshFormula(definition(MARKET_SH, "CUS2", 0, {"SH111111", "SZ222222", "SH333333"}, formulas));

  struct Step {
    int32_t last[3];
    int64_t volume[3];
    int32_t staff;
    int64_t bidvol;
  };
  // Third leg volume stays while the price leg falls: voltick of SH333333 is 0, then leg prices
  // go negative (spreads of a contango curve are negative too).
  const Step steps[] = {
      {{1234, 567, -2500}, {5'000'000'000, 300, 70}, -12, 40},
      {{1240, -567, 8000}, {5'000'000'900, 310, 70}, 15, 0},
      {{-1250, 600, 7990}, {5'000'001'000, 400, 75}, 0, 7},
  };
  const int decimals[3] = {2, 2, 3};
  const char* codes[3] = {"SH111111", "SZ222222", "SH333333"};
  int64_t previous[3] = {0, 0, 0};
  for (const Step& s : steps) {
    tagRelateCodeInfo slots[5]{};
    for (int i = 0; i < 3; ++i) {
      tagMARKETDATABase t = tick(20240103, 93001, s.last[i], s.volume[i]);
      if (i == 2) t.open_interest_change = s.staff;
      if (i == 1) t.bid_volume[0] = s.bidvol;
      slots[i] = related_tick(codes[i], t);
    }
    f.RefreshRelateCodeData(slots);
    tagCustomFormulaValue v;
    f.ReturnCodeMarketData(v);

    std::vector<std::pair<std::string, double>> values;
    for (int i = 0; i < 3; ++i) {
      const double scale = decimals[i] == 3 ? 1000.0 : 100.0;
      values.push_back({std::string("price<") + codes[i] + ">", s.last[i] / scale});
      values.push_back({std::string("voltick<") + codes[i] + ">", static_cast<double>(s.volume[i] - previous[i])});
      values.push_back({std::string("voltdy<") + codes[i] + ">", static_cast<double>(s.volume[i])});
      previous[i] = s.volume[i];
    }
    values.push_back({"staff<SH333333>", static_cast<double>(s.staff)});
    values.push_back({"bidvol1<SZ222222>", static_cast<double>(s.bidvol)});
    values.push_back({"price<SZ999999>", 0.0});  // a code that is no related code counts 0

    for (int k = 0; k < 10; ++k) {
      const std::string expected = python_value(formulas[k], values);
      if (expected == "invalid" || k == 2 || k == 5) {
        // "x*-1" is beyond the calculator's grammar (and in Python's it is not); a division by
        // an exact zero divides by 1e-8 instead of failing.
        continue;
      }
      EXPECT_NEAR(v.dValue[k], std::stod(expected), 1e-6 * std::max(1.0, std::abs(std::stod(expected))))
          << formulas[k] << " -> " << u16_to_utf8(f.SubstitutedFormula(k)).value_or("");
    }
    EXPECT_EQ(std::bit_cast<uint64_t>(v.dValue[2]), kInvalidBits) << "operator before a written sign";
    EXPECT_NEAR(v.dValue[5], s.last[0] / 100.0 / 1e-8, 1e-3 * std::abs(s.last[0] / 100.0 / 1e-8));
    EXPECT_EQ(std::bit_cast<uint64_t>(v.dValue[6]), kInvalidBits) << "unknown variable name";
  }
}

TEST_F(CustomFormulaTest, VoltickStartsFromTheWholeVolumeOnANewDay) {
  Formula f;
  f.RefreshFormula(definition(MARKET_SH, "CUS3", 0, {"SH111111"}, {"voltick<SH111111>"}));
  struct Case {
    int32_t date;
    int64_t volume;
    double voltick;
  };
  // 64-bit volumes beyond 2^32: the difference must not lose its high bits.
  const Case cases[] = {{20240102, 4'294'967'396, 4'294'967'396.0},
                        {20240102, 4'294'967'496, 100.0},
                        {20240103, 50, 50.0},
                        {20240103, 40, -10.0}};
  for (const Case& c : cases) {
    tagRelateCodeInfo slots[5]{};
    slots[0] = related_tick("SH111111", tick(c.date, 100000, 100, c.volume));
    f.RefreshRelateCodeData(slots);
    tagCustomFormulaValue v;
    f.ReturnCodeMarketData(v);
    EXPECT_EQ(v.dValue[0], c.voltick) << c.date << " " << c.volume;
  }
}

TEST_F(CustomFormulaTest, MinuteBarsUseTheCloseAndTheirDate) {
  Formula f;
  f.RefreshFormula(definition(MARKET_SH, "CUS4", 1, {"SH111111", "SZ222222"},
                              {"price<SH111111>-price<SZ222222>", "askpx1<SH111111>+1"}));
  tagRelateCodeInfo slots[5]{};
  for (int i = 0; i < 2; ++i) {
    std::memset(&slots[i], 0, sizeof slots[i]);
    set_text_field(slots[i].szCode, i == 0 ? "SH111111" : "SZ222222");
    slots[i].minute.close = i == 0 ? 1234 : 567;
    slots[i].minute.time = (9 * 3600 + 30 * 60 + 59) * 10 + 9;
    slots[i].minute.trade_date = 20240104;
  }
  f.RefreshRelateCodeData(slots);
  tagCustomFormulaValue v;
  f.ReturnCodeMarketData(v);
  EXPECT_NEAR(v.dValue[0], 6.67, 1e-9);
  EXPECT_EQ(v.dValue[1], 1.0);  // askpx1 is not set by minute bars: it keeps 0
  EXPECT_EQ(+v.nTime, 930599);
  EXPECT_EQ(+v.nDate, 20240104);
}

TEST(CustomFormulaText, ConversionToTheAnsiCodePageIsBounded) {
  char out[1024];
  std::memset(out, 'x', sizeof out);
  CreateCustomCode::vexoCStringToChar(u"价差price", out);
  EXPECT_EQ(std::string(out), u16_to_gbk(u"价差price").value());
  const std::u16string long_text(600, u'价');  // 1200 bytes of GBK
  CreateCustomCode::vexoCStringToChar(long_text, out);
  EXPECT_EQ(std::strlen(out), 1022u);  // whole characters only, with the terminator in 1024
}

}  // namespace
}  // namespace vexo::dataengine::custom_test
