// The quote block of the order section from snapshot tables, its clicks into the spins and the
// clear of the section.
#include "terminal/panels/tests/order_section_fixture.h"

namespace order_test {
namespace {

// Prices are coloured against the previous close: with a close of 10.00, 10.01 is red, 9.99 green
// and 10.00 itself gray. The newest price follows the same rule as the level buttons, while the
// change percentage has text styles of its own.
const char* const kRed = "mainframe_order_section_area_up_down_num_btn_red_style";
const char* const kGreen = "mainframe_order_section_area_up_down_num_btn_green_style";
const char* const kGray = "mainframe_order_section_area_up_down_num_btn_gray_style";

// Ask 10.01 .. 10.05 and bid 10.00 .. 9.96 around a previous close of 10.00.
tagMARKETDATABase book_snapshot() {
  // Fields not set below stay zero. Prices are whole hundredths, so 1010 is 10.10.
  tagMARKETDATABase s{};
  s.pre_close = 1000;
  s.last = 1010;
  // Tenths of a second since midnight: 34205 seconds times 10 plus 3 is 342053. The section shows
  // 09:30:05, so the final 3 is dropped.
  s.time = (9 * 3600 + 30 * 60 + 5) * 10 + 3;
  // Volumes are in shares and the section shows lots of 100. A part lot counts as a lot: 150 shows
  // as 2, while 0 stays 0.
  const int64_t asks[] = {150, 100, 0, 250, 1000};
  // 1 and 99 shares both show as 1 lot. The largest bid, 700, is below the largest ask, 1000,
  // which lets the bars tell a shared scale from one per side.
  const int64_t bids[] = {1, 99, 200, 500, 700};
  for (int i = 0; i < 5; ++i) {
    s.ask_price[i] = 1001 + i;
    s.ask_volume[i] = asks[i];
    s.bid_price[i] = 1000 - i;
    s.bid_volume[i] = bids[i];
  }
  return s;
}

// Passes true as the second argument, which refreshes the quote block but leaves the price spin of
// the order page alone.
TEST_F(QuoteTest, LevelsNewestChangeLimitsAndTimeFromASnapshot) {
  frame->UpdateOrderQuote(book_snapshot(), true);
  // Bars are percentages of the largest volume on either side, here 10 lots. Ask 1 with 2 lots
  // gives 20, not the 15 that 150 of 1000 shares would give, and bid 5 with 7 lots gives 70 rather
  // than 100. The bid bars have "sell" in their element names too.
  struct Shown {
    const char* element;
    const char* text;
    const char* style;  // "" = not checked
    int bar;            // -1 = no bar
  } shown[] = {
      {"btn_order_section_area_sell_info_sell_1", "10.01", kRed, -1},
      {"btn_order_section_area_sell_info_sell_5", "10.05", kRed, -1},
      {"static_order_section_area_sell_info_sell_num_1", "2", "", -1},
      {"static_order_section_area_sell_info_sell_num_3", "0", "", -1},
      {"static_order_section_area_sell_info_sell_num_5", "10", "", -1},
      {"progress_order_section_area_sell_info_sell_1", nullptr, "", 20},
      {"progress_order_section_area_sell_info_sell_3", nullptr, "", 0},
      {"progress_order_section_area_sell_info_sell_5", nullptr, "", 100},
      {"btn_order_section_area_buy_info_buy_1", "10.00", kGray, -1},
      {"btn_order_section_area_buy_info_buy_2", "9.99", kGreen, -1},
      {"static_order_section_area_buy_info_buy_num_1", "1", "", -1},
      {"static_order_section_area_buy_info_buy_num_2", "1", "", -1},
      {"static_order_section_area_buy_info_buy_num_4", "5", "", -1},
      {"progress_order_section_area_buy_info_sell_4", nullptr, "", 50},
      {"progress_order_section_area_buy_info_sell_5", nullptr, "", 70},
      {"static_order_section_area_newest_info_num", "10.10", kRed, -1},
      {"static_order_section_area_increase_amount_num", "1.00%", "mainframe_red_12_right_text_style", -1},
      {"static_order_section_area_limit_up_num", "11.00", "", -1},
      {"static_order_section_area_limit_down_num", "9.00", "", -1},
      {"static_order_section_area_time", "09:30:05", "", -1},
  };
  for (const Shown& s : shown) {
    SCOPED_TRACE(s.element);
    // Bar rows have no text to compare; a null text skips the check instead of expecting an empty
    // string.
    if (s.text != nullptr) {
      EXPECT_EQ(recorder.texts[s.element], s.text);
    }
    if (*s.style != 0) {
      EXPECT_EQ(recorder.styles[s.element], s.style);
    }
    if (s.bar >= 0) {
      EXPECT_EQ(recorder.bars[s.element], s.bar);
    }
  }
  // Uses count because operator[] would create the entry; 0 means that the spin was never written,
  // not even with an empty text.
  EXPECT_EQ(recorder.texts.count("spin_order_section_area_buy_tabpage_buy_price"), 0u);
  // The whole update asks for one redraw of the section's layout, not one for each element.
  EXPECT_EQ(recorder.redraws["layout_mainframe_order_section_area"], 1);
}

// The change is (last - reference) / reference, so 950 against 1000 is -5.00%. A newest price of 0
// means no trade yet and gives 0.00% rather than -100%; a reference of 0 gives "-" instead of a
// division by zero.
TEST_F(QuoteTest, ChangeTextsAndMissingLimits) {
  struct Case {
    const char* name;
    int32_t last;
    int32_t reference;
    const char* text;
    const char* style;
  } cases[] = {
      {"down", 950, 1000, "-5.00%", "mainframe_blue_12_right_text_style"},
      {"flat", 1000, 1000, "0.00%", "mainframe_black_12_right_text_style"},
      {"no newest price", 0, 1000, "0.00%", "mainframe_black_12_right_text_style"},
      {"no reference price", 1010, 0, "-", "unchanged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The reference is the instrument's own previous close. The snapshot still says 1000 in the
    // last case, and the section shows "-" all the same.
    frame->m_orderInstrument.pre_close = c.reference;
    // The limits come from the instrument as well, and a limit of 0 shows as "-".
    frame->m_orderInstrument.up_limit = 0;
    frame->m_orderInstrument.down_limit = 0;
    // The recorder lives through the whole loop, so the marker is set again for each case. It
    // survives where the style is not written, as with no reference price.
    recorder.styles["static_order_section_area_increase_amount_num"] = "unchanged";
    tagMARKETDATABase s = book_snapshot();
    s.last = c.last;
    frame->UpdateOrderQuote(s, true);
    EXPECT_EQ(recorder.texts["static_order_section_area_increase_amount_num"], c.text);
    EXPECT_EQ(recorder.styles["static_order_section_area_increase_amount_num"], c.style);
    EXPECT_EQ(recorder.texts["static_order_section_area_limit_up_num"], "-");
    EXPECT_EQ(recorder.texts["static_order_section_area_limit_down_num"], "-");
  }
}

// The newest price goes to the spin of the page chosen by m_orderSide, here 1 for the sell page.
TEST_F(QuoteTest, NewestPriceGoesIntoThePageSpinUnlessKeptAndEmptyVolumesKeepTheBars) {
  frame->m_orderSide = 1;
  frame->UpdateOrderQuote(book_snapshot(), false);
  EXPECT_EQ(recorder.texts["spin_order_section_area_sell_tabpage_sell_price"], "10.10");
  tagMARKETDATABase quiet = book_snapshot();
  // With ten empty levels there is no largest volume to scale by. The bars then keep their last
  // values, so ask 5 stays at 100 while its volume text does change to "0".
  for (int i = 0; i < 5; ++i) quiet.ask_volume[i] = quiet.bid_volume[i] = 0;
  // A different newest price shows that the spin is really kept: it still reads 10.10, not 10.20.
  quiet.last = 1020;
  frame->UpdateOrderQuote(quiet, true);
  EXPECT_EQ(recorder.texts["spin_order_section_area_sell_tabpage_sell_price"], "10.10");
  EXPECT_EQ(recorder.bars["progress_order_section_area_sell_info_sell_5"], 100);
  EXPECT_EQ(recorder.texts["static_order_section_area_sell_info_sell_num_5"], "0");
}

// The handlers take the text shown in the clicked element, not the snapshot. Lots become shares,
// so 12 gives 1200, and a price is copied as it stands. A "-" leaves the spin as it was.
TEST_F(QuoteTest, ClicksCopyIntoTheCurrentPage) {
  recorder.texts["static_order_section_area_buy_info_buy_num_2"] = "12";
  recorder.texts["static_order_section_area_sell_info_sell_num_1"] = "-";
  recorder.texts["btn_order_section_area_sell_info_sell_3"] = "10.03";
  recorder.texts["static_order_section_area_limit_up_num"] = "-";
  frame->OnQuoteVolumeClick(u"static_order_section_area_buy_info_buy_num_2");
  EXPECT_EQ(recorder.texts["spin_order_section_area_buy_tabpage_buy_num"], "1200");
  frame->OnQuoteVolumeClick(u"static_order_section_area_sell_info_sell_num_1");
  EXPECT_EQ(recorder.texts["spin_order_section_area_buy_tabpage_buy_num"], "1200");
  frame->OnQuotePriceClick(u"btn_order_section_area_sell_info_sell_3");
  EXPECT_EQ(recorder.texts["spin_order_section_area_buy_tabpage_buy_price"], "10.03");
  frame->OnQuotePriceClick(u"static_order_section_area_limit_up_num");
  EXPECT_EQ(recorder.texts["spin_order_section_area_buy_tabpage_buy_price"], "10.03");

  // The available quantity is rounded down to whole lots: 250 gives 200. Less than one lot empties
  // the spin; the 50 comes right after the 200, so an old value left in place would fail.
  struct Available {
    const char* text;
    const char* quantity;
  } available[] = {{"250", "200"}, {"50", ""}, {"100", "100"}, {"", ""}};
  for (const Available& a : available) {
    recorder.texts["static_order_section_area_sell_tabpage_available_sell_num"] = a.text;
    frame->OnAvailableSellClick();
    EXPECT_EQ(recorder.texts["spin_order_section_area_sell_tabpage_sell_num"], a.quantity) << a.text;
  }
  recorder.texts["edit_order_section_area_sell_tabpage_stock_num"] = "600000";
  frame->OnBtnSellReset();
  EXPECT_EQ(recorder.texts["edit_order_section_area_sell_tabpage_stock_num"], "");
  EXPECT_EQ(recorder.texts["static_order_section_area_sell_tabpage_available_sell_num"], "");
}

// The two clears differ in what they leave behind: the first keeps the typed code and drops the
// ticks, the second empties the code and sends no tick request.
TEST_F(QuoteTest, ClearEmptiesTheSectionAndDropsTheTicksUnlessKept) {
  frame->UpdateOrderQuote(book_snapshot(), false);
  recorder.texts["edit_order_section_area_buy_tabpage_stock_num"] = "600000";
  // Removes what was queued before the clear, so that tick_items sees just the request made by the
  // clear itself.
  drain_queues();
  frame->ClearOrderSection(false);
  EXPECT_EQ(frame->m_orderInstrument.code[0], 0);
  std::vector<tagSubscribeItem> items = tick_items();
  ASSERT_EQ(items.size(), 1u);
  // Operation 0 drops the subscription. The unary plus makes a plain value of the field, so the
  // macro does not bind a reference to it.
  EXPECT_EQ(+items[0].operation, 0);
  EXPECT_EQ(recorder.texts["btn_order_section_area_sell_info_sell_1"], "-");
  EXPECT_EQ(recorder.texts["static_order_section_area_buy_info_buy_num_5"], "-");
  EXPECT_EQ(recorder.texts["static_order_section_area_increase_amount_num"], "-");
  EXPECT_EQ(recorder.bars["progress_order_section_area_sell_info_sell_5"], 0);
  EXPECT_EQ(recorder.texts["spin_order_section_area_buy_tabpage_buy_price"], "");
  // The cleared text has no 元 at its end, unlike the amounts worked out from a price and a
  // quantity.
  EXPECT_EQ(recorder.texts["btn_order_section_area_buy_tabpage_buy_text"], "买入金额：0.00");
  EXPECT_EQ(recorder.texts["edit_order_section_area_buy_tabpage_stock_num"], "600000");
  EXPECT_EQ(recorder.texts["static_order_section_area_time"], "");

  select(0, "600000");
  // The instrument is now also in m_subscribedCodes when the section is cleared.
  frame->m_subscribedCodes.push_back(frame->m_orderInstrument);
  frame->ClearOrderSection(true);
  EXPECT_TRUE(tick_items().empty());
  EXPECT_EQ(recorder.texts["edit_order_section_area_buy_tabpage_stock_num"], "");
}

}  // namespace
}  // namespace order_test

namespace order_test {
namespace {

// The quantity handler writes the amount alone, while the price handler also writes the quantity
// available to buy, and that just on the buy page. The transfer fee is 0.0006 a share: 900 shares
// at 10.00 cost 9000 + 5 + 0.54 = 9005.54. A price that is no number counts as 0.
TEST_F(QuoteTest, AmountTextsAndTheQuantityAvailableToBuy) {
  struct Case {
    int32_t side;
    const char* price;
    const char* quantity;
    const char* amount;
    const char* available;  // nullptr: not written
  } cases[] = {
      // 10.00 x 1,000 + commission 5 + transfer fee 0.60: above 10,000, in the short form.
      {0, "10.00", "1000", "买入金额：1.00万元", "99900"},
      {0, "10.00", "900", "买入金额：9005.54元", "99900"},
      // Exactly 10,000 keeps two decimals (a sell has no fees).
      {1, "10.00", "1000", "卖出金额：10000.00元", nullptr},
      {1, "10.00", "1001", "卖出金额：1.00万元", nullptr},
      {0, "", "100", "买入金额：5.06元", "0"},  // no price: the fees of 100 shares alone
      {0, "abc", "", "买入金额：0.00元", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.price) + " x " + c.quantity);
    frame->m_orderSide = c.side;
    const char* price_spin = c.side == 0 ? "spin_order_section_area_buy_tabpage_buy_price"
                                         : "spin_order_section_area_sell_tabpage_sell_price";
    const char* quantity_spin = c.side == 0 ? "spin_order_section_area_buy_tabpage_buy_num"
                                            : "spin_order_section_area_sell_tabpage_sell_num";
    // Starts each case without entries, so the counts below tell whether this case wrote the
    // element.
    recorder.texts.clear();
    recorder.texts[price_spin] = c.price;
    recorder.texts[quantity_spin] = c.quantity;
    frame->OnOrderNumChanged();
    EXPECT_EQ(recorder.texts[c.side == 0 ? "btn_order_section_area_buy_tabpage_buy_text"
                                         : "btn_order_section_area_sell_tabpage_sell_text"],
              c.amount);
    EXPECT_EQ(recorder.texts.count("static_order_section_area_buy_tabpage_available_buy_num"), 0u);
    frame->OnOrderPriceChanged();
    if (c.available != nullptr) {
      EXPECT_EQ(recorder.texts["static_order_section_area_buy_tabpage_available_buy_num"], c.available);
    } else {
      EXPECT_EQ(recorder.texts.count("static_order_section_area_buy_tabpage_available_buy_num"), 0u);
    }
  }
  // No money left: a negative buyable quantity shows 0.
  frame->m_orderSide = 0;
  frame->m_accountInfo.stock_limit[0] = 1;
  frame->m_positions.push_back(position(0, "600000", 10000, 0, 10));
  // The last case left "abc" in this spin, which gives 0 by itself. With a valid price the 0 has
  // to come from the limit and the holding.
  recorder.texts["spin_order_section_area_buy_tabpage_buy_price"] = "10.00";
  frame->OnOrderPriceChanged();
  EXPECT_EQ(recorder.texts["static_order_section_area_buy_tabpage_available_buy_num"], "0");
}

}  // namespace
}  // namespace order_test
