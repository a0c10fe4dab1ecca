// Scripted sessions of the quote detail panel on the virtual clock: the subscription items it
// queues and the requests it sends for each show, the series answer and the ticks around it, the
// index statistics, answers cut or overstated, the trade list and the index list's events.
#include "link/zipunit/zip_snapshot.h"
#include "platform/user/input.h"
#include "shared/skin_events.h"
#include "terminal/panels/tests/chart_position_fixture.h"
#include "tools/simserver/sim_live_handlers.h"
#include "ui/guibase/controls/du_list_box_ex.h"
#include "ui/guibase/core/du_scroll.h"

namespace panels_test {
namespace {

// Plays shows, ticks and server answers into the quote detail panel and checks the queued
// subscription items, the sent requests and the texts, styles and rows that follow. Free helpers
// build the input: trade_tick makes a snapshot, series encodes a run of them behind a 21-byte
// header, and statistics lays out an index answer. Time passes through advance(), so the delayed
// series request needs that call before it leaves. Queued items and sent requests pile up until
// drain() or sent().clear(), so a test empties them before the step it checks. Times are tenths of
// a second from midnight: 09:30:00 is 34200 * 10 = 342000.
constexpr int32_t kOpen = (9 * 3600 + 30 * 60) * 10;

// The k-th trade of a stock: 3 s apart from 09:30:00, 100 shares more each time.
tagMARKETDATABase trade_tick(int32_t k, int32_t preClose = 1000) {
  tagMARKETDATABase t{};
  t.day_kind = 2;
  // 30 tenths are 3 s, so k = 1 gives 342030, which the trade list shows as 09:30:03.
  t.time = kOpen + k * 30;
  t.pre_close = preClose;
  t.open = preClose;
  // The price cycles with k and stays within 2 of preClose: from 1000, k = 1 gives 999, k = 5
  // gives 998 and k = 9 gives 1002. That keeps it inside the fixed high and low, which are 3 away.
  t.last = preClose + k % 5 - 2;
  t.high = preClose + 3;
  t.low = preClose - 3;
  t.bid_price[0] = t.last - 1;
  t.ask_price[0] = t.last + 1;
  // A running total for the day, not the size of one trade; tests that need a trade's size set
  // current_volume themselves.
  t.volume = int64_t{k} * 100;
  t.amount = t.volume * t.last;
  return t;
}

// A series answer for `r`: the header, then the records (each record's end offset in `ends`).
struct Series {
  std::string body;
  // With gaps, an offset also covers the 4 filler bytes after its record, so a cut 2 bytes before
  // it leaves the record itself whole.
  std::vector<size_t> ends;  // offsets (from the body's start) where each record ends
};

// Encodes ticks 1 to count. The first is a full snapshot unless changesOnly is set; each later one
// holds the change from the tick before it, so a reader must apply them in order. Header layout:
// code in bytes 0 to 14, the changes-only flag at 15, the gaps flag at 16 and the length of the
// records at 17 to 20.
Series series(const tagStockBaseIndex& r, int32_t count, bool changesOnly = false, bool gaps = false) {
  std::string records;
  std::vector<size_t> ends;
  // All zero, so with changesOnly the first change is taken against an empty snapshot and carries
  // the tick's full values.
  tagMARKETDATABase before{};
  for (int32_t k = 1; k <= count; ++k) {
    const tagMARKETDATABase t = trade_tick(k);
    if (k == 1 && !changesOnly) {
      char item[ZIP_SNAPSHOT_ITEM_MAX];
      const int n = zip_snapshot_client(r.list_index, &t, &r, item);
      EXPECT_GT(n, 0);
      records.append(item, static_cast<size_t>(n));
    } else {
      const std::string change = sim::zip_stock_change(r.market(), r.list_index, before, t, false);
      EXPECT_FALSE(change.empty());
      records += change;
      // Gaps follow change records and not a full first record. The filler is non-zero, so a
      // reader that fails to step over it runs into bytes that do not belong to a record.
      if (gaps) records += std::string(4, '\x5a');
    }
    // Adds the 21 header bytes, so a test can use the offset directly as a length for
    // body.substr().
    ends.push_back(21 + records.size());
    before = t;
  }
  std::string head(21, '\0');
  std::memcpy(head.data(), r.code, 15);
  head[15] = changesOnly ? 1 : 0;
  head[16] = gaps ? 1 : 0;
  // The stated length counts the records and their gaps but not the header.
  const int32_t length = static_cast<int32_t>(records.size());
  std::memcpy(head.data() + 17, &length, 4);
  return {head + records, ends};
}

// Overwrites the stated length without touching the records, so the two can disagree. The body
// must already hold the full 21-byte header.
void set_stated(std::string& body, int32_t stated) { std::memcpy(body.data() + 17, &stated, 4); }

// Builds a 63-byte statistics answer. Unlike in the series header, the code starts at byte 1, as
// it does in the requests the panel sends. The two totals take 8 bytes each from 35, the three
// counts 4 bytes each from 51, and the last count ends exactly at byte 63.
std::string statistics(const char* code, int32_t word, int64_t bids, int64_t asks, int32_t up, int32_t down,
                       int32_t flat) {
  std::string b(63, '\0');
  std::memcpy(b.data() + 1, code, std::strlen(code));
  std::memcpy(b.data() + 16, &word, 4);
  std::memcpy(b.data() + 35, &bids, 8);
  std::memcpy(b.data() + 43, &asks, 8);
  std::memcpy(b.data() + 51, &up, 4);
  std::memcpy(b.data() + 55, &down, 4);
  std::memcpy(b.data() + 59, &flat, 4);
  return b;
}

// Adds the steps and expected lists that several tests share to the common panel fixture.
class PositionSession : public PositionHome {
 protected:
  // Shows `r`, lets the series request leave and answers it with an empty series.
  void show_answered(const tagStockBaseIndex& r) {
    show(r);
    // The series request leaves 50 to 100 ms after a show, so 100 ms is enough for it to be out
    // before the answer arrives.
    advance(100);
    std::string empty(21, '\0');
    answer(0x20008, empty);
    // A fatal check in a helper returns from the helper alone; the calling test goes on after it.
    ASSERT_EQ(panel_->m_bSeriesAnswered, 1);
  }
  std::vector<std::string> times() const {
    std::vector<std::string> out;
    for (const auto& row : rows()) out.push_back(row.at(0));
    return out;
  }
  static std::vector<std::string> index_items(char op) {
    std::vector<std::string> out;
    for (const char* code : {"000010", "000016", "000009", "000001", "000012", "000011", "000013"}) {
      out.push_back(op + std::string(code) + "@0");
    }
    for (const char* code : {"399001", "399002", "399003", "399106", "399005", "399006"}) {
      out.push_back(op + std::string(code) + "@1");
    }
    return out;
  }
  void skin_event(const std::u16string& element, int32_t code, intptr_t p1 = 0) {
    duPlugin* p = GetPluginByName(hwnd_, element.c_str());
    ASSERT_NE(p, nullptr) << skin_fixture::utf8(element.c_str());
    duNotifyInfo info{code, p1, 0};
    // SendMessageW returns after the window has handled the event, so the pointer to the local
    // info stays valid for as long as it is used.
    SendMessageW(hwnd_, WM_VEXO_SKIN_EVENT, reinterpret_cast<WPARAM>(p), reinterpret_cast<LPARAM>(&info));
  }
};

TEST_F(PositionSession, ShowSubscribesOnceAndSendsTheSeriesRequestOnceAfter50To100Ms) {
  advance(20);  // the show falls inside the timer's period
  const uint64_t shown_at = clock_.tick_ms();
  EXPECT_EQ(show(instrument(0, "600000")), 0);
  // The subscription is queued within the show itself; the clock has not moved since.
  EXPECT_EQ(drain(), Subscriptions({"+600000@0"}));
  // Runs well past the 100 ms limit, so a request repeated by a later timer round would show up as
  // a second entry.
  advance(500);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].command, 0x20008u);
  // The literal is split after \0 because an octal escape takes up to three digits: "\0600000"
  // would begin with the single character \060. The explicit length 16 keeps the zero bytes: 1 + 6
  // + 9.
  EXPECT_EQ(sent()[0].body, std::string("\0" "600000" "\0\0\0\0\0\0\0\0\0", 16));
  EXPECT_GE(sent()[0].tick - shown_at, 50u);
  EXPECT_LE(sent()[0].tick - shown_at, 100u);
  EXPECT_TRUE(drain().empty());
}

TEST_F(PositionSession, SameInstrumentChosenAgainChangesAndSendsNothing) {
  const tagStockBaseIndex a = instrument(0, "600000");
  show(a);
  advance(200);
  drain();
  sent().clear();
  for (int32_t reason : {SHOW_REASON_CHOSEN, SHOW_REASON_PREVIOUS, SHOW_REASON_NEXT}) {
    // The result 1 marks a show that changed nothing; a show that took effect returned 0 in the
    // test above.
    EXPECT_EQ(show(a, reason), 1) << reason;
  }
  advance(500);
  EXPECT_TRUE(sent().empty());
  EXPECT_TRUE(drain().empty());
}

// The order of the items depends on the reason. SHOW queues the drop of the old instrument before
// the new one, while CHOSEN and NEXT queue the new one first.
TEST_F(PositionSession, ChangingInstrumentDropsThePreviousOneForEveryReason) {
  const tagStockBaseIndex a = instrument(0, "600000"), b = instrument(1, "000002");
  show(a);
  drain();
  show(b, SHOW_REASON_SHOW);
  EXPECT_EQ(drain(), Subscriptions({"-600000@0", "+000002@1"}));
  show(a, SHOW_REASON_CHOSEN);
  EXPECT_EQ(drain(), Subscriptions({"+600000@0", "-000002@1"}));
  show(b, SHOW_REASON_NEXT);
  EXPECT_EQ(drain(), Subscriptions({"+000002@1", "-600000@0"}));
  // Unlike CHOSEN, PREVIOUS and NEXT, the reason SHOW reloads an instrument that is already shown:
  // it is subscribed again, with no drop before it.
  show(b, SHOW_REASON_SHOW);
  EXPECT_EQ(drain(), Subscriptions({"+000002@1"}));
}

TEST_F(PositionSession, IndexSubscribesTheThirteenOnceAndAStockDropsThemOnce) {
  const tagStockBaseIndex index = instrument(0, "000001"), other = instrument(1, "399001"),
                          stock = instrument(0, "600000");
  show(index);
  // The shown index is queued for itself and then again as one of the thirteen, so +000001@0 is
  // expected twice.
  Subscriptions want = {"+000001@0"};
  for (const std::string& item : index_items('+')) want.push_back(item);
  EXPECT_EQ(drain(), want);
  // The clock has not been advanced, so the statistics request leaves with the show, ahead of the
  // delayed series request.
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].command, 0x2000cu);
  EXPECT_EQ(sent()[0].body, std::string("\0" "000001" "\0\0\0\0\0\0\0\0\0", 16));
  // From one index to another the thirteen stay subscribed; just the shown instrument is swapped.
  show(other, SHOW_REASON_CHOSEN);
  EXPECT_EQ(drain(), Subscriptions({"+399001@1", "-000001@0"}));
  show(stock);
  want = {"-399001@1", "+600000@0"};
  for (const std::string& item : index_items('-')) want.push_back(item);
  EXPECT_EQ(drain(), want);
  // From stock to stock no drop of the thirteen may appear, since the previous show already queued
  // it.
  show(instrument(1, "000002"));
  EXPECT_EQ(drain(), Subscriptions({"-600000@0", "+000002@1"}));
}

TEST_F(PositionSession, IndexStatisticsEvery10SecondsWhileAnIndexShows) {
  show(instrument(0, "000001"));
  // Removes the statistics request that the show sent at once, so the one counted below comes from
  // the 10 s interval.
  sent().clear();
  advance(10000);
  ASSERT_EQ(sent().size(), 2u);  // the series request and one statistics request
  EXPECT_EQ(sent()[0].command, 0x20008u);
  EXPECT_EQ(sent()[1].command, 0x2000cu);
  // Leaving the index has to end the repeated statistics requests; the series request of the stock
  // is then the one message in the next 10 s.
  show(instrument(0, "600000"));
  sent().clear();
  advance(10000);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].command, 0x20008u);
}

TEST_F(PositionSession, SeriesAnswerAddsRowsAndPendingTicksJoinOnlyWhenLater) {
  const tagStockBaseIndex a = instrument(0, "600000");
  show(a);
  advance(100);
  // Two ticks before the answer: both show in the fields at once, neither adds a row yet.
  tagMARKETDATABase early = trade_tick(5), late = trade_tick(12);
  early.volume_changed = late.volume_changed = 1;
  early.current_volume = late.current_volume = 100;
  early.last = 1004;
  tick(a, early);
  EXPECT_EQ(text(u"static_detail_part_last_price_num_stock"), "10.04");
  late.last = 1007;
  tick(a, late);
  EXPECT_EQ(text(u"static_detail_part_last_price_num_stock"), "10.07");
  EXPECT_TRUE(rows().empty());
  // Ten records give nine rows. Of the waiting ticks, number 5 (09:30:15) is not later than the
  // last record (09:30:30) and is dropped, while number 12 (09:30:36) becomes the tenth row.
  answer(0x20008, series(a, 10).body);
  // Ticks 2 .. 10 of the answer (the whole first record carries no new trade), then tick 12.
  EXPECT_EQ(times(), std::vector<std::string>({"09:30:06", "09:30:09", "09:30:12", "09:30:15", "09:30:18",
                                               "09:30:21", "09:30:24", "09:30:27", "09:30:30", "09:30:36"}));
  // Tick 10 lies 10 * 30 = 300 tenths after the open. This time decides which ticks still count as
  // new.
  EXPECT_EQ(panel_->m_lastSeriesTime, kOpen + 300);
  EXPECT_TRUE(panel_->m_pendingTicks.empty());
  // After the answer: a later tick adds a row, an earlier one only updates the fields.
  tagMARKETDATABase after = trade_tick(14), before = trade_tick(3);
  after.volume_changed = before.volume_changed = 1;
  after.current_volume = before.current_volume = 100;
  tick(a, after);
  tick(a, before);
  // Tick 14 (09:30:42) makes the eleventh row; tick 3 (09:30:09) lies before the end of the series
  // and must not add a twelfth.
  EXPECT_EQ(rows().size(), 11u);
  EXPECT_EQ(rows().back().at(0), "09:30:42");
}

// Without an answer the ticks wait in m_pendingTicks. After 130 of them the oldest 30 are gone, so
// the front is tick 31 and the back tick 130.
TEST_F(PositionSession, PendingTicksKeepOnlyTheNewestHundred) {
  const tagStockBaseIndex a = instrument(0, "600000");
  show(a);
  for (int32_t k = 1; k <= 130; ++k) {
    tagMARKETDATABase t = trade_tick(k);
    t.volume_changed = 1;
    t.current_volume = 100;
    tick(a, t);
  }
  ASSERT_EQ(panel_->m_pendingTicks.size(), 100u);
  EXPECT_EQ(panel_->m_pendingTicks.front().time, trade_tick(31).time);
  EXPECT_EQ(panel_->m_pendingTicks.back().time, trade_tick(130).time);
}

TEST_F(PositionSession, LateAnswerForThePreviousInstrumentChangesNothing) {
  const tagStockBaseIndex a = instrument(0, "600000"), b = instrument(1, "000002");
  show(a);
  advance(100);
  // The request for the first instrument is already out at this point, so its answer can still
  // arrive while the second one shows.
  show(b);
  tagMARKETDATABase t = trade_tick(2, 1500);
  t.volume_changed = 1;
  t.current_volume = 100;
  tick(b, t);
  answer(0x20008, series(a, 10).body);
  EXPECT_TRUE(rows().empty());
  EXPECT_EQ(panel_->m_bSeriesAnswered, 0);
  // The waiting tick has to survive the foreign answer, or a trade of the shown instrument would
  // be lost.
  EXPECT_EQ(panel_->m_pendingTicks.size(), 1u);
  answer(0x20008, series(b, 3).body);
  EXPECT_EQ(panel_->m_bSeriesAnswered, 1);
  // Three records give the rows of ticks 2 and 3. The waiting tick 2 is not later than the last
  // record, so it does not appear a second time.
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(PositionSession, AnswersCutOrOverstatedAddNoRowBeyondTheirBytes) {
  const tagStockBaseIndex a = instrument(0, "600000");
  const Series whole = series(a, 10);
  const Series gapped = series(a, 10, false, true);
  const Series changes = series(a, 10, true);
  // Rows a walk over [21, end) gives: the changes after the first record that end inside it.
  auto rows_within = [](const Series& s, size_t end, bool first_counts) {
    size_t n = 0;
    // Starts at the second record because the first gives no row, whether it is a full snapshot or
    // a change.
    for (size_t i = 1; i < s.ends.size(); ++i) n += s.ends[i] <= end ? 1 : 0;
    (void)first_counts;
    return n;
  };
  struct Case {
    const char* what;
    std::string body;
    size_t want;
  };
  std::vector<Case> table;
  table.push_back({"whole", whole.body, 9});
  table.push_back({"with gaps", gapped.body, 9});
  table.push_back({"changes only", changes.body, 9});
  table.push_back({"cut inside the last record", whole.body.substr(0, whole.ends[9] - 3),
                   rows_within(whole, whole.ends[9] - 3, false)});
  table.push_back({"cut inside the first record", whole.body.substr(0, whole.ends[0] - 1), 0});
  // The sixth record is whole, only the 4 bytes after it are cut.
  table.push_back({"cut inside a gap", gapped.body.substr(0, gapped.ends[5] - 2), 5});
  std::string overlong = whole.body + std::string(300, '\x33');
  table.push_back({"bytes after the stated records", overlong, 9});
  std::string stated_short = whole.body;
  // Covers the first five records, which give 4 rows; the intact records after the stated length
  // must not be read.
  set_stated(stated_short, static_cast<int32_t>(whole.ends[4] - 21));
  table.push_back({"stated shorter than the records", stated_short, 4});
  std::string stated_long = whole.body;
  // The stated length exceeds the body by far, so the walk has to stop at the bytes received and
  // still give the 9 rows.
  set_stated(stated_long, 1 << 30);
  table.push_back({"stated far beyond the body", stated_long, 9});
  std::string negative = whole.body;
  set_stated(negative, -5);
  table.push_back({"stated negative", negative, 0});
  table.push_back({"header only", whole.body.substr(0, 21), 0});
  // 19 bytes end inside the length field at 17 to 20, so no length can be read from them.
  table.push_back({"shorter than the header", whole.body.substr(0, 19), 0});
  table.push_back({"empty", std::string(), 0});
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    // Showing another instrument first makes the next show start over, so rows and the answered
    // flag of the previous case cannot satisfy this one.
    show(instrument(1, "000002"));
    show(a);
    advance(100);
    answer(0x20008, c.body);
    EXPECT_EQ(rows().size(), c.want);
    // Even an empty or cut answer counts as answered.
    EXPECT_EQ(panel_->m_bSeriesAnswered, 1);
  }
}

// The percentage is (bids - asks) / (bids + asks) * 100: 30000 and 10000 give 20000 / 40000 =
// +50.00%. It stands in the element named differ, while the one named ratio holds the difference
// in hundreds, 200. Totals of 600000000000 give 6000000000, which needs 64 bits. With both totals
// 0 there is nothing to divide by, so a dash is shown. The short answer ends at byte 58, inside
// the second count.
TEST_F(PositionSession, IndexStatisticsShowTheBreadth) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::pair<std::u16string, std::string>> texts;
    std::string differ_style, ratio_style;
  };
  const std::vector<Case> table = {
      {"more bids", statistics("000001", 1, 30000, 10000, 800, 300, 50),
       {{u"static_entrust_differ_num_exponent", "+50.00%"}, {u"static_entrust_ratio_num_exponent", "200"},
        {u"static_entrust_buy_volume_num_exponent", "300"}, {u"static_entrust_sell_volume_num_exponent", "100"},
        {u"static_increase_number_num_exponent", "800"}, {u"static_decrease_number_num_exponent", "300"},
        {u"static_flat_number_num_exponent", "50"}},
       "right_align_14_red_style", "right_align_14_red_style"},
      {"more asks, beyond 32 bits", statistics("000001", 1, 0, 600000000000LL, 1, 2, 3),
       {{u"static_entrust_differ_num_exponent", "-100.00%"}, {u"static_entrust_ratio_num_exponent", "-6000000000"},
        {u"static_entrust_sell_volume_num_exponent", "6000000000"}},
       "right_align_14_green_style", "right_align_14_green_style"},
      {"equal totals", statistics("000001", 1, 5000, 5000, 1, 1, 1),
       {{u"static_entrust_differ_num_exponent", "0.00%"}, {u"static_entrust_ratio_num_exponent", "0"}},
       "right_align_14_text_style", "right_align_14_text_style"},
      {"both totals 0", statistics("000001", 1, 0, 0, 0, 0, 0),
       {{u"static_entrust_differ_num_exponent", "-"}, {u"static_entrust_ratio_num_exponent", "0"}},
       "right_align_14_text_style", "right_align_14_text_style"},
      {"no statistics", statistics("000001", 0, 30000, 10000, 1, 1, 1),
       {{u"static_entrust_differ_num_exponent", "-"}, {u"static_increase_number_num_exponent", "-"}}, "", ""},
      {"another code", statistics("399001", 1, 30000, 10000, 1, 1, 1),
       {{u"static_entrust_differ_num_exponent", "-"}, {u"static_increase_number_num_exponent", "-"}}, "", ""},
      {"cut short", statistics("000001", 1, 30000, 10000, 1, 1, 1).substr(0, 58),
       {{u"static_entrust_differ_num_exponent", "-"}, {u"static_increase_number_num_exponent", "-"}}, "", ""},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    // Going through a stock resets the index fields, so a dash expected below cannot be hidden by
    // numbers from the case before.
    show(instrument(0, "600000"));
    show(instrument(0, "000001"));
    answer(0x2000c, c.body);
    for (const auto& [name, want] : c.texts) EXPECT_EQ(text(name), want) << skin_fixture::utf8(name.c_str());
    if (!c.differ_style.empty()) {
      EXPECT_EQ(style(u"static_entrust_differ_num_exponent"), c.differ_style);
      EXPECT_EQ(style(u"static_entrust_ratio_num_exponent"), c.ratio_style);
    }
  }
}

TEST_F(PositionSession, TickWhileHiddenUnsubscribesAndTheNextShowReloads) {
  const tagStockBaseIndex index = instrument(0, "000001");
  show(index);
  drain();
  ShowWindow(hwnd_, SW_HIDE);
  tagMARKETDATABase t = trade_tick(1, 300000);
  // The subscriptions are dropped by the first tick that reaches the hidden panel, not by hiding
  // it; the queue was emptied before the window was hidden.
  tick(index, t);
  Subscriptions want = {"-000001@0"};
  for (const std::string& item : index_items('-')) want.push_back(item);
  EXPECT_EQ(drain(), want);
  // A second tick while hidden must not queue the drops again.
  tick(index, t);
  EXPECT_TRUE(drain().empty());
  sent().clear();
  ShowWindow(hwnd_, SW_SHOW);
  vexo::testing::run_until_idle();
  want = {"+000001@0"};
  for (const std::string& item : index_items('+')) want.push_back(item);
  EXPECT_EQ(drain(), want);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(sent()[0].command, 0x2000cu);
  // The statistics request came with the reload; the series request again waits for the timer.
  advance(100);
  EXPECT_EQ(sent().back().command, 0x20008u);
}

// Calls AddTradeRow directly, so the cells are tested without the time checks that ticks go
// through. Each case changes a plain snapshot whose last price equals pre_close. In the checked
// cells side 0 gives red, 1 green and 2 the neutral style.
TEST_F(PositionSession, TradeRowsByKind) {
  struct Case {
    const char* what;
    int market;
    const char* code;
    std::function<void(tagMARKETDATABase&)> set;
    std::vector<std::string> cells;
    std::vector<std::string> styles;  // empty: unchecked
    std::string icon;                 // of the icon cell (column 3); "" unchecked
  };
  const std::vector<Case> table = {
      {"stock 250 shares bought", 0, "600000",
       [](tagMARKETDATABase& s) {
         // 250 shares are 2.5 lots of 100 and show as 3, so the value is rounded and not cut.
         s.current_volume = 250;
         s.side = 0;
         s.last = 1010;
       },
       {"09:30:03", "10.10", "3", ""},
       {"position_data_wnd_label_style", "right_align_14_red_style", "right_align_14_red_style"},
       "position_wnd_red_icon"},
      {"stock sold", 0, "600000",
       [](tagMARKETDATABase& s) {
         s.current_volume = 100;
         s.side = 1;
         s.last = 990;
       },
       {"09:30:03", "9.90", "1", ""}, {"", "right_align_14_green_style", "right_align_14_green_style"},
       "position_wnd_green_icon"},
      {"bond 10 units", 0, "010107",
       [](tagMARKETDATABase& s) {
         // A bond lot is 10 units here, so 10 shows as 1, where a stock needs 100 for the same
         // text.
         s.current_volume = 10;
         s.side = 2;
       },
       {"09:30:03", "10.000", "1", ""}, {"", "right_align_14_text_style", "right_align_14_text_style"},
       "position_wnd_white_icon"},
      {"futures without a trade", 2, "IF1506",
       [](tagMARKETDATABase& s) {
         // With volume_changed 0 the row still appears, but with zero volume, zero change and a
         // dash in place of the nature.
         s.volume_changed = 0;
         s.reserved388[kDorlampTradeByte] = 1;
       },
       {"09:30:03", "100.0", "0", "0", "—"},
       {"", "", "right_align_14_text_style", "", "position_data_wnd_exponent_text_style_gray"}, ""},
      {"futures trade", 2, "IF1506",
       [](tagMARKETDATABase& s) {
         s.current_volume = 7;
         s.open_interest_change = -3;
         s.side = 1;
         s.nature = 4;
       },
       {"09:30:03", "100.0", "7", "-3", "空平"},
       {"", "", "right_align_14_green_style", "", "right_align_14_green_style"}, ""},
      {"futures nature beyond the table", 2, "IF1506",
       [](tagMARKETDATABase& s) {
         // The nature is used to pick a text, so a value past the table's end has to fall back to
         // the dash.
         s.current_volume = 1;
         s.side = 0;
         s.nature = 9;
       },
       {"09:30:03", "100.0", "1", "0", "—"}, {}, ""},
      {"dorlamp difference", 2, "DL1506",
       [](tagMARKETDATABase& s) {
         s.reserved388[kDorlampTradeByte] = 1;
         s.volume_changed = 0;
         s.last = 1100;
         // The third cell is the last price minus this field, in hundredths: 1100 - 1150 = -50
         // shows as -0.50, and the negative sign picks green.
         s.future.open_interest = 1150;
       },
       {"09:30:03", "11.00", "-0.50", ""}, {"", "", "right_align_14_green_style"}, "position_wnd_green_icon"},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    const tagStockBaseIndex r = instrument(c.market, c.code);
    show_answered(r);
    tagMARKETDATABase s = trade_tick(1, r.pre_close);
    s.pre_settle = s.pre_close;
    s.last = s.pre_close;
    s.volume_changed = 1;
    // Runs after the defaults are set, so a case can override each of them.
    c.set(s);
    panel_->AddTradeRow(s, r.security_type());
    ASSERT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows()[0], c.cells);
    const int32_t seq = panel_->m_tradeRows.begin()->first;
    const std::vector<std::string> styles = row_styles(seq);
    for (size_t i = 0; i < c.styles.size(); ++i) {
      if (!c.styles[i].empty()) {
        EXPECT_EQ(styles.at(i), c.styles[i]) << i;
      }
    }
    if (!c.icon.empty()) {
      // The icon cell is the row's fourth child, reached by three steps from the first.
      auto* cell = dynamic_cast<duButton*>(panel_->m_tradeRows.begin()->second->GetFirstChild()->GetNextSibling()
                                               ->GetNextSibling()->GetNextSibling());
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(skin_fixture::utf8(cell->GetIcon()), c.icon);
    }
  }
}

// A traded volume and the flag byte each give a row of their own, so a snapshot with both adds
// two.
TEST_F(PositionSession, DorlampSnapshotWithBothFlagsAddsTwoRowsAndHaltedNone) {
  const tagStockBaseIndex r = instrument(2, "DL1506");
  show_answered(r);
  tagMARKETDATABase s = trade_tick(1);
  s.volume_changed = 1;
  s.reserved388[kDorlampTradeByte] = 1;
  tick(r, s);
  EXPECT_EQ(rows().size(), 2u);
  // A later time rules out an old timestamp as the reason why the halted snapshot adds nothing.
  s.time += 30;
  s.status = 1;
  tick(r, s);
  EXPECT_EQ(rows().size(), 2u);
}

TEST_F(PositionSession, HundredFiftyTradesLeaveRows50To149ScrolledToTheEnd) {
  const tagStockBaseIndex a = instrument(0, "600000");
  show_answered(a);
  // Row numbers go on from this value, so the checks below are relative to it and do not assume a
  // start at 0.
  const int32_t first = panel_->m_nTradeRowSeq;
  auto* bar = dynamic_cast<duScroll*>(GetPluginByName(hwnd_, u"scroll_stock_bottom_info_part"));
  ASSERT_NE(bar, nullptr);
  for (int32_t k = 0; k < 150; ++k) {
    tagMARKETDATABase t = trade_tick(k + 1);
    t.volume_changed = 1;
    t.current_volume = 100;
    panel_->AddTradeRow(t, 0);
    // The first 20 rows are left unchecked; from the 21st on the content must be taller than a
    // page and the bar must sit at its end, MaxPos - Page, after each row.
    if (k >= 20) {
      ASSERT_GT(bar->GetMaxPos(), bar->GetPage()) << k;
      EXPECT_EQ(bar->GetPos(), bar->GetMaxPos() - bar->GetPage()) << k;
    }
  }
  ASSERT_EQ(panel_->m_tradeRows.size(), 100u);
  EXPECT_EQ(panel_->m_tradeRows.begin()->first, first + 50);
  EXPECT_EQ(panel_->m_tradeRows.rbegin()->first, first + 149);
  // The oldest row left is trade 51 (its time), and the list holds exactly the kept rows.
  EXPECT_EQ(rows().front().at(0), "09:32:33");
  // Counts the row elements in the list itself by their name prefix, which shows that the 50
  // removed rows left the list as well as the map.
  int children = 0;
  for (duPlugin* c = GetPluginByName(hwnd_, u"listboxex_bottom_info_part_stock")->GetFirstChild(); c;
       c = c->GetNextSibling()) {
    const std::u16string_view name(c->GetName()), prefix(u"layout_position_data_wnd_fund_data_realtime_info_line_stock_");
    children += name.size() > prefix.size() && name.substr(0, prefix.size()) == prefix ? 1 : 0;
  }
  EXPECT_EQ(children, 100);
}

TEST_F(PositionSession, IndexGetsNoRowsAndAStockAfterItStartsEmpty) {
  const tagStockBaseIndex index = instrument(0, "000001"), stock = instrument(0, "600000");
  show_answered(stock);
  tagMARKETDATABase t = trade_tick(1);
  t.volume_changed = 1;
  t.current_volume = 100;
  tick(stock, t);
  ASSERT_EQ(rows().size(), 1u);
  show_answered(index);
  EXPECT_TRUE(rows().empty());
  tagMARKETDATABase i = trade_tick(2, 300000);
  i.volume_changed = 1;
  tick(index, i);
  EXPECT_TRUE(rows().empty());
  show(stock);
  EXPECT_TRUE(rows().empty());
  // Checks the skin as well: an element left over from the earlier stock could clash with the name
  // of a new row.
  EXPECT_EQ(GetPluginByName(hwnd_, u"layout_position_data_wnd_fund_data_realtime_info_line_stock_0"), nullptr);
}

TEST_F(PositionSession, IndexLinesFollowTheirTicksAndADoubleClickChoosesTheIndex) {
  show(instrument(0, "000001"));
  const tagStockBaseIndex sz = instrument(1, "399001");  // line 8
  tagMARKETDATABase t{};
  t.pre_close = 990000;
  // Prices are in hundredths: 1010000 shows as 10100.00, and 1010000 - 990000 = 20000 as +200.00.
  t.last = 1010000;
  tick(sz, t);
  EXPECT_EQ(text(u"static_position_data_wnd_exponent_index_line_8_1"), "SZ399001");
  EXPECT_EQ(text(u"static_position_data_wnd_exponent_index_line_8_2"), "10100.00");
  EXPECT_EQ(text(u"static_position_data_wnd_exponent_index_line_8_3"), "+200.00");
  EXPECT_EQ(style(u"static_position_data_wnd_exponent_index_line_8_3"), "right_align_14_red_style");
  t.last = 980000;
  tick(sz, t);
  EXPECT_EQ(text(u"static_position_data_wnd_exponent_index_line_8_3"), "-100.00");
  EXPECT_EQ(style(u"static_position_data_wnd_exponent_index_line_8_2"), "right_align_14_green_style");

  shown().clear();
  skin_event(u"static_position_data_wnd_exponent_index_line_8_2", DUM_MOUSEDBCLICK);
  skin_event(u"static_position_data_wnd_exponent_index_line_1_3", DUM_MOUSEDBCLICK);
  // Moving the mouse over a line must not choose it, so two entries are expected from three
  // events.
  skin_event(u"static_position_data_wnd_exponent_index_line_1_3", DUM_MOUSEIN);
  vexo::testing::run_until_idle();
  EXPECT_EQ(shown(), (std::vector<std::pair<std::string, LPARAM>>{{"399001", 21}, {"000010", 21}}));
  // A line whose number is outside the list names no index.
  duPlugin* line = GetPluginByName(hwnd_, u"layout_position_data_wnd_exponent_index_list_13");
  for (const char16_t* name : {u"layout_position_data_wnd_exponent_index_list_14",
                               u"layout_position_data_wnd_exponent_index_list_0"}) {
    line->SetName(name);
    skin_event(u"static_position_data_wnd_exponent_index_line_13_1", DUM_MOUSEDBCLICK);
  }
  vexo::testing::run_until_idle();
  EXPECT_EQ(shown().size(), 2u);
}

TEST_F(PositionSession, ClickHighlightsOneIndexLineAndRadiosSwitchTheBottomPart) {
  show(instrument(0, "000001"));
  const std::u16string item = u"position_data_wnd_exponent_index_item_style";
  skin_event(u"static_position_data_wnd_exponent_index_line_3_1", DUM_MOUSELDOWN);
  skin_event(u"static_position_data_wnd_exponent_index_line_5_2", DUM_MOUSELDOWN);
  for (int n = 1; n <= 13; ++n) {
    const std::u16string row = vexo::format(u"layout_position_data_wnd_exponent_index_list_%d", n);
    EXPECT_EQ(style(row), n == 5 ? skin_fixture::utf8(item.c_str()) : "") << n;
  }
  show(instrument(0, "600000"));
  EXPECT_TRUE(visible(u"layout_bottom_info_part_stock"));
  skin_event(u"radio_data_info_courier_stock", DUM_RADIOCLICK, 1);
  EXPECT_FALSE(visible(u"layout_bottom_info_part_stock"));
  EXPECT_TRUE(visible(u"layout_bottom_courier_part_stock"));
  // A radio event with 0 must leave the visible part alone; the one with 1 switches it.
  skin_event(u"radio_data_info_share_stock", DUM_RADIOCLICK, 0);
  EXPECT_TRUE(visible(u"layout_bottom_courier_part_stock"));
  skin_event(u"radio_data_info_share_stock", DUM_RADIOCLICK, 1);
  EXPECT_TRUE(visible(u"layout_bottom_info_part_stock"));
  EXPECT_FALSE(visible(u"layout_bottom_courier_part_stock"));
  show(instrument(2, "DL1506"));
  skin_event(u"radio_data_info_courier_dorlamp", DUM_RADIOCLICK, 1);
  EXPECT_TRUE(visible(u"layout_bottom_courier_part_dorlamp"));
  skin_event(u"radio_data_info_share_dorlamp", DUM_RADIOCLICK, 1);
  EXPECT_TRUE(visible(u"layout_bottom_info_part_dorlamp"));
  EXPECT_FALSE(visible(u"layout_bottom_courier_part_dorlamp"));
}

TEST_F(PositionSession, MarketReadyAndKeysReloadTheShownInstrument) {
  // No instrument has been shown yet, so there is nothing to reload and the message returns 1.
  EXPECT_EQ(SendMessageW(hwnd_, WM_VEXO_MARKET_READY, 0, 0), 1);
  show(instrument(0, "600000"));
  drain();
  tagStockBaseIndex fresh = instrument(0, "600000");
  fresh.pre_close = 1111;
  replace(fresh);
  EXPECT_EQ(SendMessageW(hwnd_, WM_VEXO_MARKET_READY, 0, 0), 0);
  vexo::testing::run_until_idle();
  // The panel must pick up the replaced entry; keeping its old copy would leave the former
  // pre_close in place.
  EXPECT_EQ(panel_->m_pStock->pre_close, 1111);
  EXPECT_EQ(drain(), Subscriptions({"+600000@0"}));
  shown().clear();
  // Return and F5 each choose the shown instrument again; the letter adds nothing, so two entries
  // are expected.
  for (UINT key : {VK_RETURN, VK_F5, UINT{'A'}}) {
    MSG msg{hwnd_, WM_KEYDOWN, key, 0, 0, {}};
    panel_->PreTranslateMessage(&msg);
  }
  vexo::testing::run_until_idle();
  EXPECT_EQ(shown(), (std::vector<std::pair<std::string, LPARAM>>{{"600000", 2}, {"600000", 2}}));
}

}  // namespace
}  // namespace panels_test
