// The record filter, the operator table, blank removal and the splitting of code lists.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data/dataengine/quote_condition.h"
#include "data/dataengine/tests/engine_fixture.h"

namespace vexo::dataengine::test {
namespace {

// Codes 1 to 5 compare the value with b1 alone: >=, >, <=, <, ==. Code 6 asks for a value strictly
// between the bounds, given in either order, so 7 lies between 10 and 5 while 5 and 10 themselves
// do not. Codes 0 and 7 match nothing.
TEST(CompareConditionValue, OperatorTable) {
  // NaN must fail every operator tried here, even the range -1e300 to 1e300, so a value that could
  // not be computed selects no record.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double value;
    int op;
    double b1, b2;
    int expected;
  } cases[] = {
      {5, 1, 5, 0, 1}, {4.9, 1, 5, 0, 0}, {5, 2, 5, 0, 0}, {5.1, 2, 5, 0, 1}, {5, 3, 5, 0, 1},
      {5.1, 3, 5, 0, 0}, {5, 4, 5, 0, 0}, {4.9, 4, 5, 0, 1}, {5, 5, 5, 0, 1}, {5.1, 5, 5, 0, 0},
      {7, 6, 10, 5, 1}, {5, 6, 10, 5, 0}, {10, 6, 10, 5, 0}, {7, 6, 5, 10, 1}, {7, 0, 5, 10, 0},
      {7, 7, 5, 10, 0}, {nan, 1, 0, 0, 0}, {nan, 3, 0, 0, 0}, {nan, 6, -1e300, 1e300, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareConditionValue(c.value, c.op, c.b1, c.b2), c.expected)
        << c.value << " op " << c.op << " " << c.b1 << " " << c.b2;
  }
}

class QuoteCondition : public EngineTest {};

// Slots not listed stay zero. A zero slot must not count as a failed term, or a single price term
// with match_all 1 could never hold.
vexoCondition condition(int32_t match_all, std::initializer_list<vexoConditionTerm> terms) {
  vexoCondition c{};
  int i = 0;
  for (const vexoConditionTerm& t : terms) c.term[i++] = t;
  c.bMatchAll = match_all;
  return c;
}

TEST_F(QuoteCondition, TermsOnTicksMinutesAndDailyBars) {
  char name[] = "SH600000";
  tagMARKETDATABase t = tick(2, 0);
  t.last = 1050;  // 10.50 with two decimals
  t.pre_close = 1000;
  t.volume = 200;
  t.amount = 2100;
  tagMinuteDataBase m{};
  m.close = 1050;
  m.ref_price = 1000;
  // Scaled by 1000, unlike the prices: 10400 is 10.4, the same as amount 52 / volume 5.
  m.average = 10400;  // 10.400
  m.volume = 5;
  m.amount = 52;
  tagHistoryData d = daily(20240104, 1050);
  d.pre_close = 1000;
  d.volume = 10;
  d.amount = 105;
  // The return is 1050 / 1000 - 1 = 0.05. In the two-term cases each record meets exactly one term
  // (tick: volume 200 > 100 but amount 2100; minute and daily: small volume, small amount), so
  // "all" gives 0 and "any" gives 1.
  struct Case {
    const char* what;
    vexoCondition c;
    int tick, minute, daily;
  } cases[] = {
      {"no active term", condition(1, {{0, 1, 0, 0}, {9, 1, 0, 0}}), 0, 0, 0},
      {"price >= 10.5", condition(1, {{CONDITION_PRICE, 1, 10.5, 0}}), 1, 1, 1},
      {"price > 10.5", condition(1, {{CONDITION_PRICE, 2, 10.5, 0}}), 0, 0, 0},
      {"return between 4.9% and 5.1%", condition(0, {{CONDITION_PRICE_RETURN, 6, 0.049, 0.051}}), 1, 1, 1},
      {"vwap 10.5 (tick, daily) / 10.4 (minute)", condition(0, {{CONDITION_VWAP, 5, 10.5, 0}}), 1, 0, 1},
      {"volume > 100 and amount < 2000: all", condition(1, {{CONDITION_VOLUME, 2, 100, 0}, {CONDITION_VALUE, 4, 2000, 0}}), 0, 0, 0},
      {"volume > 100 or amount < 2000: any", condition(0, {{CONDITION_VOLUME, 2, 100, 0}, {CONDITION_VALUE, 4, 2000, 0}}), 1, 1, 1},
      {"an unknown operator is false", condition(1, {{CONDITION_PRICE, 9, 0, 0}}), 0, 0, 0},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(vexoFilterCondition(&c.c, &t, name), c.tick);
    EXPECT_EQ(vexoFilterCondition(&c.c, &m, name), c.minute);
    EXPECT_EQ(vexoFilterCondition(&c.c, &d, name), c.daily);
  }
  // Without a condition or a code name the answer is 0, although cases[1] accepts this tick when
  // the name is given.
  EXPECT_EQ(vexoFilterCondition(nullptr, &t, name), 0);
  EXPECT_EQ(vexoFilterCondition(&cases[1].c, &t, nullptr), 0);
}

TEST_F(QuoteCondition, NoNumberFromAZeroVolumeOrReferencePrice) {
  char name[] = "SH600000";
  tagMARKETDATABase t = tick(2, 0);
  t.last = 1000;
  // Operators 1, 2 and 6 would accept any ordinary number against these bounds, 0 included, so a 0
  // result shows that no substitute value was compared.
  for (int op = 1; op <= 6; ++op) {
    vexoCondition vwap = condition(1, {{CONDITION_VWAP, op, -1e9, 1e9}});
    vexoCondition ret = condition(1, {{CONDITION_PRICE_RETURN, op, -1e9, 1e9}});
    EXPECT_EQ(vexoFilterCondition(&vwap, &t, name), 0) << op;
    EXPECT_EQ(vexoFilterCondition(&ret, &t, name), 0) << "reference price 0, op " << op;
  }
}

// Inner blanks go as well as outer ones, but a tab stays.
TEST(QuoteText, TrimSpanAndCodeLists) {
  char spaced[] = " SH 600000 ";
  EXPECT_STREQ(vexoTrimSpan(spaced), "SH600000");
  char tabbed[] = "a\tb";
  EXPECT_STREQ(vexoTrimSpan(tabbed), "a\tb");

  // The old entry shows that the list is replaced, not appended to.
  std::vector<std::string> names = {"old"};
  char list[] = "SH600000, SZ000001,SH600000,,";
  // The repeated code and the empty entries after the last commas are not counted.
  EXPECT_EQ(vexoGetStockNameFromCode(names, list), 2);
  EXPECT_EQ(names, (std::vector<std::string>{"SH600000", "SZ000001"}));
  // A null list returns 0 and leaves the earlier names in place.
  EXPECT_EQ(vexoGetStockNameFromCode(names, nullptr), 0);
  EXPECT_EQ(names.size(), 2u);
}

}  // namespace
}  // namespace vexo::dataengine::test
