// Overlay alignment: each overlay bar lands at the index of the shown bar it belongs to.
#include <gtest/gtest.h>

#include "ui/windowbase/minute/tests/minute_fixture.h"

namespace minute_test {
namespace {

// A bar of a show buffer: date, seconds, trading-phase mark; the close tells bars apart.
tagMinuteDataBase at(int32_t date, int32_t seconds, uint8_t mark, int32_t close) {
  tagMinuteDataBase b = bar(date, seconds, close);
  b.day_kind = mark;
  return b;
}

// One count goes to the aligner for all three buffers, so a case must give `shown` and `overlay`
// the same number of bars.
struct AlignCase {
  const char* name;
  std::vector<tagMinuteDataBase> shown;
  std::vector<tagMinuteDataBase> overlay;
  std::vector<int32_t> closes;  // close of each output slot, 0 for none
};

using Align = MinuteTest;

TEST_F(Align, OverlayBarsLandAtTheirShownPartners) {
  constexpr int32_t P = 20240103, D = 20240104, N = 20240105;
  // In the first case the overlay's 220 bar moves from index 1 to slot 2, where the shown bar has
  // that time. Its 250 bar has no partner, so 99 appears nowhere, and the shown 160 bar keeps 0.
  // The next two cases use the same overlay bar of P with mark 3: it fills slot 0 under a shown
  // mark 2 and leaves it 0 under a shown mark 3.
  const std::vector<AlignCase> cases = {
      {"same days, one minute missing on either side",
       {at(D, 100, 2, 1), at(D, 160, 2, 2), at(D, 220, 2, 3), at(D, 280, 2, 4)},
       {at(D, 100, 2, 11), at(D, 220, 2, 13), at(D, 250, 2, 99), at(D, 280, 2, 14)},
       {11, 0, 13, 14}},
      {"night bar of the day before pairs with a day bar (rule b)",
       {at(D, 100, 2, 1), at(D, 160, 2, 2)},
       {at(P, 100, 3, 11), at(D, 160, 2, 12)},
       {11, 12}},
      {"night bar of the day before does not pair with a night bar",
       {at(D, 100, 3, 1), at(D, 160, 3, 2)},
       {at(P, 100, 3, 11), at(D, 160, 3, 12)},
       {0, 12}},
      {"overlay days long before the shown ones are skipped",
       {at(D, 100, 2, 1), at(D, 160, 2, 2)},
       {at(20240102, 100, 2, 11), at(20240102, 160, 2, 12)},
       {0, 0}},
      {"a next-day morning bar after a closing night bar (rule e)",
       {at(D, 100, 3, 1), at(D, 160, 3, 2)},
       {at(N, 100, 2, 11), at(N, 160, 2, 12)},
       {11, 12}},
      {"positions no rule places still end",
       {at(D, 100, 1, 1), at(D, 160, 3, 2), at(D, 220, 2, 3)},
       {at(N, 100, 1, 11), at(20240105, 160, 1, 12), at(D, 220, 2, 13)},
       {0, 0, 13}},
  };
  show(stock(0, 0));
  for (const AlignCase& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t n = static_cast<int32_t>(c.shown.size());
    ASSERT_EQ(c.overlay.size(), c.shown.size());
    std::vector<tagMinuteDataBase> out(c.shown.size());
    // Slots without a partner are expected to read 0, so the output has to start zeroed.
    std::memset(out.data(), 0, out.size() * sizeof(tagMinuteDataBase));
    chart_->AlignOverlayShowData_min(c.shown.data(), c.overlay.data(), out.data(), n);
    std::vector<int32_t> closes;
    // The unary plus passes a plain int copy, because a reference cannot bind to a field of a
    // packed record.
    for (const tagMinuteDataBase& b : out) closes.push_back(+b.close);
    EXPECT_EQ(closes, c.closes);
  }
}

// Both indices are moved in place. The first date and time found on both sides is 20240104 at 220,
// index 2 in each list, so the walk passes two bars on either side before it stops.
TEST_F(Align, NextPositionWalksToThePairAndReturnsTheFurtherIndex) {
  show(stock(0, 0));
  const std::vector<tagMinuteDataBase> shown = {at(20240104, 100, 2, 1), at(20240104, 160, 2, 2), at(20240104, 220, 2, 3)};
  const std::vector<tagMinuteDataBase> overlay = {at(20240103, 50, 2, 9), at(20240104, 60, 2, 10), at(20240104, 220, 2, 11)};
  int32_t i = 0, j = 0;
  EXPECT_EQ(chart_->getNextpos(shown.data(), overlay.data(), i, j, 3, 3, false), 2);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(j, 2);
}

}  // namespace
}  // namespace minute_test
