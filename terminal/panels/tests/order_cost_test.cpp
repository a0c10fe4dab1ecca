// The fee estimate and the buyable quantity: worked examples, the overflow of the first estimate,
// and a few thousand generated cases checked against an independent Python peer.
#include <cstdio>
#include <random>

#include "testing/support.h"
#include "terminal/panels/tests/order_fixture.h"

namespace order_test {
namespace {

// Checks the fee estimate and the buyable quantity twice: against figures worked by hand, and
// against a Python script that recomputes them. The hand-made cases call CalcTradeCost and
// CalcAvailableBuyNum on a frame whose account, positions and orders the test sets directly. The
// generated cases change that same frame on each pass, write the inputs and the C++ results as
// JSON, and leave the comparison to the script. Cases build on the state left by earlier
// statements, so their order matters within a test.
struct CostCase {
  const char* name;
  uint32_t sh, sz, extra;
  int32_t side, market;
  const char* code;
  int32_t quantity;
  double price;
  double cost;
};

TEST_F(OrderTest, TradeCostWorkedExamples) {
  const CostCase cases[] = {
      {"buy 100 SH at 10, minimum commission and transfer fee", 300, 300, 0, 1, 0, "600000", 100, 10, 5.06},
      {"the same with an extra rate of 200", 300, 300, 200, 1, 0, "600000", 100, 10, 5.26},
      {"sell 1000 SZ at 20: commission, stamp duty", 300, 300, 0, 2, 1, "000001", 1000, 20, 26},
      {"rate 250 gives exactly 5, then the extra rate", 300, 250, 100, 2, 1, "000001", 1000, 20, 5 + 2 + 20},
      {"250 shares in SH count 3 hundreds", 0, 0, 0, 1, 0, "600000", 250, 1, 5.18},
      {"a bond of any amount costs 5", 300, 300, 0, 2, 0, "010107", 1000000, 100, 5},
      {"a bond with the extra rate", 300, 300, 10, 1, 0, "010107", 10000, 100, 5 + 10},
      {"a fund: commission only", 1000, 1000, 0, 2, 0, "510050", 10000, 3, 30},
      {"quantity 0", 300, 300, 0, 1, 0, "600000", 0, 10, 0},
      {"a code the cache does not know", 300, 300, 0, 1, 0, "999999", 100, 10, 0},
      {"a code of the other market", 300, 300, 0, 1, 1, "600000", 100, 10, 0},
  };
  for (const CostCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Value-initialised, so the ratios and the account's other fields are zero; only the three
    // rates below differ between cases.
    tagAccountInfo account{};
    account.commission_sh = c.sh;
    account.commission_sz = c.sz;
    // Despite its name, commission_min is used as an extra rate per million on top of the
    // commission, not as the 5 yuan floor: 200 on an amount of 1000 adds 0.20, giving 5.26.
    account.commission_min = c.extra;
    EXPECT_NEAR(CalcTradeCost(&account, c.side, c.market, c.code, c.quantity, c.price), c.cost, 1e-9);
  }
  // A null account is accepted. At 1000 yuan a rate below 5000 per million stays under the floor,
  // so the result is 5 plus the 0.06 transfer fee.
  EXPECT_NEAR(CalcTradeCost(nullptr, 1, 0, "600000", 100, 10), 5.06, 1e-9);
}

TEST_F(OrderTest, BuyableQuantityWithinMoneyRatiosAndInt32) {
  CMainFrame& f = *frame;
  // Single ratio 30 of 200000 assets, 50000 already held: 10000 yuan left, fees included.
  f.m_totalAssets = 200000;
  // The ratio is in percent of the total assets: 30 % of 200000 is 60000, less 5000 * 10 held.
  // 1000 shares would use all of the remaining 10000 and leave nothing for fees, hence 900.
  f.m_accountInfo.stock_limit[0] = 30;
  f.m_positions.push_back(position(0, "600000", 5000, 0, 10));
  EXPECT_EQ(f.CalcAvailableBuyNum(100000, 10, f.m_orderInstrument), 900);
  // Ratio 100 or more: the money alone.
  f.m_accountInfo.stock_limit[0] = 100;
  EXPECT_EQ(f.CalcAvailableBuyNum(100000, 10, f.m_orderInstrument), 9900);
  // The board ratio counts the other SH main-board holdings and open buys (not the sells).
  f.m_accountInfo.total_limit[0] = 10;
  f.m_positions.push_back(position(0, "600808", 1000, 0, 4));
  f.m_todayOrders.push_back(order(0, "600880", 1, 1000, 5, 3));
  f.m_todayOrders.push_back(order(0, "600880", 2, 1000, 5, 3));
  // Status 6 keeps this buy out of the sum; if it counted, only 6000 would be left and the result
  // would fall below 1000.
  f.m_todayOrders.push_back(order(0, "600880", 1, 1000, 5, 6));
  EXPECT_EQ(f.CalcAvailableBuyNum(100000, 10, f.m_orderInstrument), 1000);  // 20000 - 4000 - 5000 = 11000
  // Beyond the limit: negative.
  f.m_accountInfo.total_limit[0] = 1;
  // 1 % of 200000 is 2000, less the 9000 already counted: -7000 at price 10 gives -700. The result
  // is not clamped at 0, so callers must expect a negative quantity.
  EXPECT_EQ(f.CalcAvailableBuyNum(100000, 10, f.m_orderInstrument), -700);
  // No code or no price: 0.
  EXPECT_EQ(f.CalcAvailableBuyNum(100000, 0, f.m_orderInstrument), 0);
  EXPECT_EQ(f.CalcAvailableBuyNum(100000, 10, tagStockBaseIndex{}), 0);
  // Much money at a small price: the largest multiple of 100 in int32, not a wrapped number.
  reset();
  f.m_totalAssets = 1e12;
  EXPECT_EQ(f.CalcAvailableBuyNum(1e12, 0.01, f.m_orderInstrument), kLargestHundreds);
  // 9431293 for the shares, 2829.39 commission and 565877.58 transfer fee make 9999999.97; another
  // 100 shares would add 1.06 and exceed the money.
  EXPECT_EQ(f.CalcAvailableBuyNum(1e7, 0.01, f.m_orderInstrument), 943129300);  // 10^9 shares first, then down by the fees
}

// --- Generated cases against the Python peer ------------------------------------------------

void add_number(std::string& out, const char* key, double value) {
  char text[64];
  // 17 significant digits let the script read back the identical double. The trailing comma is
  // left for the caller, which overwrites it with the closing brace or appends another member.
  std::snprintf(text, sizeof(text), "\"%s\":%.17g,", key, value);
  out += text;
}

// Also ends in a comma. The code is inserted without escaping, so it must not contain quotes or
// backslashes.
std::string code_json(int32_t market, const char* code) {
  return "\"market\":" + std::to_string(market) + ",\"code\":\"" + code + "\",";
}

TEST_F(OrderTest, TradeCostAndBuyableQuantityAgreeWithThePythonPeer) {
  struct Listed {
    int32_t market;
    const char* code;
  };
  // The fixture's listed codes except the SH index 000001. The picks of 0 to 8 below rely on there
  // being nine.
  const Listed listed_codes[] = {{0, "010107"}, {0, "510050"}, {0, "600000"}, {0, "600808"}, {0, "600880"},
                                 {0, "600881"}, {1, "000001"}, {1, "002001"}, {1, "300001"}};
  std::string codes = "{";
  for (const Listed& l : listed_codes) {
    tagStockBaseIndex record{};
    // The security type comes from the cache, so the script works with the same types and needs no
    // code list of its own.
    ASSERT_EQ(_dataQuote->GetIndexAnsi(l.market, l.code, record), 1);
    codes += "\"" + std::to_string(l.market) + "_" + l.code + "\":" + std::to_string(record.security_type()) + ",";
  }
  codes.back() = '}';

  // The fixed seed repeats the same cases on each run of a build. An added or moved draw shifts
  // the values of the cases after it.
  std::mt19937 random(49);
  // Both ends are included, so an upper bound used as an index must be the array size minus one.
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const auto real = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  const uint32_t rates[] = {0, 100, 250, 300, 1000, 3000};
  const uint32_t ratios[] = {1, 10, 30, 50, 99, 100, 150};
  std::string cases;
  for (int n = 0; n < 3000; ++n) {
    CMainFrame& f = *frame;
    // The frame is shared by all passes; without clearing, holdings would pile up that the JSON of
    // the case does not mention.
    f.m_positions.clear();
    f.m_todayOrders.clear();
    tagAccountInfo& a = f.m_accountInfo;
    a.commission_sh = rates[pick(0, 5)];
    a.commission_sz = rates[pick(0, 5)];
    a.commission_min = pick(0, 2) == 0 ? 0 : rates[pick(0, 5)];
    for (int i = 0; i < 3; ++i) {
      a.stock_limit[i] = ratios[pick(0, 6)];
      a.total_limit[i] = ratios[pick(0, 6)];
    }
    // About one case in ten uses a code that is absent from both the cache and the type map given
    // to the script.
    const Listed own = pick(0, 9) == 9 ? Listed{1, "399999"} : listed_codes[pick(0, 8)];
    const int32_t side = pick(1, 2);
    // A quarter are odd lots from 0 to 99; the rest reach 2000000 shares, so rounding up to
    // hundreds is exercised as well.
    const int32_t quantity = pick(0, 3) == 0 ? pick(0, 99) : pick(1, 20000) * (pick(0, 1) ? 100 : 1);
    const double price = pick(0, 20) == 0 ? 0.0 : pick(0, 1) ? pick(1, 500000) / 1000.0 : real(0.001, 300);
    // The occasional very large amounts, together with small prices, drive the quantity towards
    // the int32 limit.
    const double money = pick(0, 10) == 0 ? real(1e9, 1e12) : real(0, 2e6);
    f.m_totalAssets = real(0, 5e6);
    std::string held = "[", open = "[";
    for (int i = pick(0, 4); i > 0; --i) {
      const Listed l = listed_codes[pick(0, 8)];
      f.m_positions.push_back(position(static_cast<uint8_t>(l.market), l.code, pick(0, 50000), 0, real(0, 100)));
      // Values are read back from the stored record, so the script sees what the frame sees.
      const tagPositionRecord& p = f.m_positions.back();
      held += "{" + code_json(l.market, l.code);
      add_number(held, "quantity", p.quantity);
      add_number(held, "latest", p.latest_price);
      // Replaces the comma left by add_number.
      held.back() = '}';
      held += ",";
    }
    for (int i = pick(0, 4); i > 0; --i) {
      const Listed l = listed_codes[pick(0, 8)];
      const int32_t q = pick(1, 200) * 100;
      f.m_todayOrders.push_back(order(static_cast<uint8_t>(l.market), l.code, static_cast<uint8_t>(pick(1, 2)), q,
                                      real(0.01, 100), pick(0, 13), 0, pick(0, q)));
      const tagOrderRecord& o = f.m_todayOrders.back();
      open += "{" + code_json(l.market, l.code);
      add_number(open, "side", o.side);
      add_number(open, "quantity", o.quantity);
      add_number(open, "price", o.price);
      add_number(open, "status", o.status);
      add_number(open, "filled", o.filled);
      open.back() = '}';
      open += ",";
    }
    // The size check protects the opening bracket when no holding was drawn.
    if (held.size() > 1) held.pop_back();
    if (open.size() > 1) open.pop_back();
    held += "]";
    open += "]";

    tagStockBaseIndex instrument{};
    // The key carries type 0 even for a bond or a fund, while the script is given the type found
    // in the cache.
    instrument.key = vexo::make_stock_key(static_cast<uint8_t>(own.market), 0, 2);
    vexo::set_text_field(instrument.code, own.code);
    const double cost = CalcTradeCost(&a, side, own.market, own.code, quantity, price);
    const int32_t available = f.CalcAvailableBuyNum(money, price, instrument);

    std::string c = "{" + code_json(own.market, own.code);
    c += "\"account\":{\"sh\":" + std::to_string(a.commission_sh) + ",\"sz\":" + std::to_string(a.commission_sz) +
         ",\"extra\":" + std::to_string(a.commission_min) + ",\"single\":[" + std::to_string(a.stock_limit[0]) + "," +
         std::to_string(a.stock_limit[1]) + "," + std::to_string(a.stock_limit[2]) + "],\"board\":[" +
         std::to_string(a.total_limit[0]) + "," + std::to_string(a.total_limit[1]) + "," +
         std::to_string(a.total_limit[2]) + "]},";
    add_number(c, "side", side);
    add_number(c, "quantity", quantity);
    add_number(c, "price", price);
    add_number(c, "money", money);
    add_number(c, "assets", f.m_totalAssets);
    add_number(c, "cost", cost);
    add_number(c, "available", available);
    c += "\"positions\":" + held + ",\"orders\":" + open + "}";
    cases += (n == 0 ? "" : ",") + c;
  }
  vexo::testing::TempDir dir;
  vexo::testing::write_file(dir.file("cases.json"), "{\"codes\":" + codes + ",\"cases\":[" + cases + "]}");
  const std::string peer =
      vexo::testing::read_file(vexo::testing::source_dir() + "/terminal/panels/tests/trade_cost_peer.py");
  ASSERT_FALSE(peer.empty());
  const vexo::testing::RunResult result = vexo::testing::run_python(peer, {dir.file("cases.json")});
  EXPECT_EQ(result.exit_code, 0) << result.out;
  // The count must match the loop bound above; it also catches a script that stopped early or read
  // fewer cases.
  EXPECT_NE(result.out.find("3000 cases, 0 differ"), std::string::npos) << result.out;
}

}  // namespace
}  // namespace order_test
