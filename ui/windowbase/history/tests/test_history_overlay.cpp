// Overlays of the history chart: the set's limits and order, the overlay list file read and
// written by an independent peer (Python configparser), the alignment of shown bars, and the
// list kept when the chart is destroyed after leaving its instrument.
#include <filesystem>

#include "shared/messages.h"

#include "tools/strategyengine/history_bridge_engine.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

// Adds other instruments to a chart and checks the set, its list file and the bars drawn for it.
// SetUp registers six instruments of market 0, points the global list path into the test's home
// and shows the first instrument; TearDown puts the globals back. OverlayStock enters an
// instrument under a numbered key and creates its bar buffers, which the tests fill by hand.
// ResetData then aligns those bars with the main ones and scales them into the slots of pane 0.
// The list file is written and read with configparser as well as by the chart, so both directions
// are checked.
class Overlays : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    for (int k = 0; k < 6; ++k) {
      const std::string code = "60000" + std::to_string(k);
      list_[k] = instrument(0, code.c_str(), static_cast<uint16_t>(k));
    }
    quote_->SetStockCodeList(0, list_, 6, 16);
    quote_->SetMarketSnapShot(0, nullptr, 0, 16);
    // The path and the user name are globals shared by the whole process, so they are saved here
    // and restored in TearDown; otherwise later tests would use this test's files.
    std::memcpy(savedList_, __overlayStockConfig__, sizeof savedList_);
    std::memcpy(savedUser_, __user_name__, sizeof savedUser_);
    // Set before the chart is made, so that this chart never works with the path of an earlier
    // test.
    set_list_path(home_.file("overlay.ini"));
    chart_ = make();
    show_instrument(chart_, list_[0]);
  }

  void TearDown() override {
    std::memcpy(__overlayStockConfig__, savedList_, sizeof savedList_);
    std::memcpy(__user_name__, savedUser_, sizeof savedUser_);
    HistoryTest::TearDown();
  }

  // Takes the field as an array reference so that sizeof covers the whole field. The text must be
  // shorter than MAX_PATH: the copy has no bound of its own, and the terminator is one of the
  // zeros left by memset.
  static void set_wide(WCHAR (&field)[MAX_PATH], const std::string& text) {
    const std::u16string wide = *vexo::utf8_to_u16(text);
    std::memset(field, 0, sizeof field);
    std::memcpy(field, wide.data(), wide.size() * sizeof(char16_t));
  }
  static void set_list_path(const std::string& path) { set_wide(__overlayStockConfig__, path); }

  // Gives the keys in the map's own order, which is also the order in which overlays are written
  // to the list and drawn.
  std::vector<std::string> set_keys() const {
    std::vector<std::string> keys;
    for (const auto& [key, entry] : chart_->m_overlayIndex) keys.push_back(key);
    return keys;
  }

  // stock1 .. stock5 of section stock_his as configparser reads them.
  static std::string read_list(const std::string& path) {
    // A missing key reads as '?', so it can be told from a key that is present but empty.
    return wb_test::python(
        "import configparser,sys\n"
        "c=configparser.ConfigParser()\n"
        "c.read(sys.argv[1],encoding='gbk')\n"
        "print(','.join(c.get('stock_his','stock%d'%n,fallback='?') for n in range(1,6)))\n",
        {path});
  }

  static void write_list(const std::string& path, const std::vector<std::string>& values) {
    std::string args;
    // Each value ends with a newline, and the script drops the last piece after splitting. Empty
    // values therefore keep their position and their stockN number.
    for (const std::string& v : values) args += v + "\n";
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    wb_test::python(
        "import configparser,sys\n"
        "c=configparser.ConfigParser()\n"
        "c.optionxform=str\n"
        "c['stock_his']={'stock%d'%(i+1):v for i,v in enumerate(sys.argv[2].split('\\n')[:-1])}\n"
        "with open(sys.argv[1],'w',encoding='gbk') as f: c.write(f,space_around_delimiters=False)\n",
        {path, args});
  }

  tagStockBaseIndex list_[6];
  WCHAR savedList_[MAX_PATH] = {};
  WCHAR savedUser_[MAX_PATH] = {};
  vexoHistoryChart* chart_ = nullptr;
};

TEST_F(Overlays, TheSetHoldsTwoInKeyTextOrder) {
  EXPECT_EQ(chart_->OverlayStock(list_[1]), 0);
  // The results are 0 for added, 3 for an instrument already in the set and 2 when two are there
  // already.
  EXPECT_EQ(chart_->OverlayStock(list_[1]), 3);
  EXPECT_EQ(chart_->OverlayStock(list_[2]), 0);
  EXPECT_EQ(chart_->OverlayStock(list_[3]), 2);
  // A key is the sequence number, the market and the code. The refused calls used up no number:
  // 600002 follows with 1.
  EXPECT_EQ(set_keys(), (std::vector<std::string>{"0_0_600001", "1_0_600002"}));
  EXPECT_EQ(chart_->m_overlayDaySrc.size(), 2u);
  EXPECT_EQ(chart_->m_overlayMinShow.size(), 2u);
  // One past the last trade date, because the limit is exclusive and the first load may take that
  // date itself.
  EXPECT_EQ(chart_->m_overlayIndex["0_0_600001"].minDateLimit, kLastTradeDate + 1);
  EXPECT_EQ(chart_->m_overlayIndex["0_0_600001"].todayMinuteCount, -1);

  // Removing one keeps counting; removing all restarts at 0.
  chart_->del_overlay_stock_one(&list_[1]);
  EXPECT_EQ(chart_->OverlayStock(list_[3]), 0);
  EXPECT_EQ(set_keys(), (std::vector<std::string>{"1_0_600002", "2_0_600003"}));
  chart_->del_overlay_stock_all();
  EXPECT_TRUE(chart_->m_overlayMinSrc.empty());
  EXPECT_EQ(chart_->OverlayStock(list_[4]), 0);
  EXPECT_EQ(set_keys(), (std::vector<std::string>{"0_0_600004"}));

  // No overlay under the mouse: nothing removed.
  chart_->m_overlaySelected = -1;
  chart_->del_overlay_stock_one(nullptr);
  EXPECT_EQ(set_keys().size(), 1u);
}

TEST_F(Overlays, SequenceTenSortsBeforeNineAndIsWrittenAsStock1) {
  chart_->m_overlaySeq = 9;
  chart_->OverlayStock(list_[1]);
  chart_->OverlayStock(list_[2]);
  // Keys compare as text, and '1' sorts before '9', so number 10 comes before number 9 although it
  // was added later.
  EXPECT_EQ(set_keys(), (std::vector<std::string>{"10_0_600002", "9_0_600001"}));
  chart_->WriteOverlayStock();
  // The three empty fields show that the writer stores all five keys, even when only two are in
  // use.
  EXPECT_EQ(read_list(home_.file("overlay.ini")), "0_600002,0_600001,,,\n");
  std::vector<tagStockBaseIndex> out;
  chart_->GetOverlayStock(out);
  ASSERT_EQ(out.size(), 2u);
  // Compares the complete record, so the list hands back the instrument as it was registered and
  // not only its market and code.
  EXPECT_EQ(std::memcmp(&out[0], &list_[2], sizeof out[0]), 0);
}

TEST_F(Overlays, TheListFileIsCheckedAndGivesTheFirstTwoValidEntries) {
  struct Case {
    std::vector<std::string> values;
    std::vector<std::string> keys;
  };
  // In the second case "abc" is no market number, "0_" has no code, and neither market 99 nor code
  // 999999 leads to a registered instrument, so only 600003 is left. Rejected entries take neither
  // a place in the set nor a sequence number.
  const Case cases[] = {
      {{"0_600001", "0_600002", "0_600003", "0_600004", "0_600005"}, {"0_0_600001", "1_0_600002"}},
      {{"abc_600001", "0_", "99_600002", "0_999999", "0_600003"}, {"0_0_600003"}},
      {{"", "_600001", "0600002", "1_600002", "0_600004"}, {"0_0_600004"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.values[0]);
    write_list(home_.file("overlay.ini"), c.values);
    // The expected keys start at 0 again, so reading the list clears the old set and restarts the
    // numbering instead of going on from 7.
    chart_->m_overlaySeq = 7;
    EXPECT_EQ(chart_->ReadOverlayStock(), 0);
    EXPECT_EQ(set_keys(), c.keys);
  }
}

TEST_F(Overlays, WithoutAConfiguredPathTheListLivesInTheUsersConfigFolder) {
  set_list_path("");
  set_wide(__user_name__, "trader1");
  std::filesystem::create_directories(home_.path() + "/trader1/config");
  chart_->OverlayStock(list_[5]);
  chart_->WriteOverlayStock();
  EXPECT_EQ(read_list(home_.path() + "/trader1/config/overlayStock.ini"), "0_600005,,,,\n");
  chart_->ReadOverlayStock();
  EXPECT_EQ(set_keys(), (std::vector<std::string>{"0_0_600005"}));
  // A user name that may not become a folder name gives no list.
  set_wide(__user_name__, "../x");
  EXPECT_TRUE(chart_->overlay_list_path().empty());
}

TEST_F(Overlays, TheListIsKeptWhenTheChartIsDestroyedAfterLeaving) {
  const tagStockBaseIndex* records[] = {&list_[1], &list_[2]};
  // The message carries a pointer to an array of record pointers and their count. SendMessageW
  // returns after the message is handled, so the local array lives long enough.
  SendMessageW(chart_->m_hWnd, WM_VEXO_OVERLAY_ADD, reinterpret_cast<WPARAM>(records), 2);
  EXPECT_EQ(read_list(home_.file("overlay.ini")), "0_600001,0_600002,,,\n");
  chart_->OnLeaveCurrentWnd();
  EXPECT_TRUE(chart_->m_overlayIndex.empty());
  // The set is already empty at this point. Writing it during destruction would wipe the list, and
  // the last check would then read five empty values.
  DestroyWindow(chart_->m_hWnd);
  chart_ = nullptr;
  EXPECT_EQ(read_list(home_.file("overlay.ini")), "0_600001,0_600002,,,\n");
}

// Overlay prices are scaled so that the first close shown becomes 10000: a high of 2200 on a close
// of 2000 gives 11000. On the main pane 10000 stands for the base value 10.00, so that high is
// drawn at 11.00.
TEST_F(Overlays, TheMainPaneDrawsOverlaysOnTheMainPricesAndTheyCanBePicked) {
  // Five days of the main instrument near 10.00; overlay 600001 near 20.00 reaching 10 % above
  // and 5 % below its first close; overlay 600002 near 5.00 from the third day on.
  const std::vector<int32_t> days(calendar_.end() - 6, calendar_.end() - 1);
  // Builds the bars from day index `from` to the fifth day; the callback gets the date and the
  // index, so single days can differ.
  auto bars_of = [&](int32_t from, auto price) {
    std::vector<tagHistoryData> bars;
    for (int32_t k = from; k < 5; ++k) bars.push_back(price(static_cast<uint32_t>(days[k]), k));
    return bars;
  };
  const auto main = bars_of(0, [](uint32_t d, int32_t) { return bar(d, 1000, 1020, 990, 1000); });
  const auto rising = bars_of(0, [](uint32_t d, int32_t k) { return bar(d, 2000, k == 2 ? 2200 : 2000, k == 3 ? 1900 : 2000, 2000); });
  const auto late = bars_of(2, [](uint32_t d, int32_t) { return bar(d, 500, 510, 490, 500); });
  const auto unpriced = bars_of(0, [](uint32_t d, int32_t) { return bar(d, 2000, 2000, 2000, 0); });
  struct Case {
    const char* name;
    std::vector<tagHistoryData> first, second;  // of 600001 and 600002
    // Per pane slot, per day: the scaled high and close (0 0 for a gap).
    std::vector<std::vector<std::pair<int32_t, int32_t>>> slots;
    double top, bottom;
  };
  // In the first case the range is 9.50 to 11.00, and a tenth of 1.50 on each side gives 9.35 and
  // 11.15. In the second the late overlay's 9.80 and 10.20 set the range, and 0.04 on each side
  // gives 9.76 and 10.24.
  const Case cases[] = {
      {"both drawn", rising, late,
       {{{10000, 10000}, {10000, 10000}, {11000, 10000}, {10000, 10000}, {10000, 10000}},
        {{0, 0}, {0, 0}, {10200, 10000}, {10200, 10000}, {10200, 10000}}},
       // hi 1100 and lo 950 from the overlays' swings, 10 % of the span added on each side.
       11.15, 9.35},
      {"a first close of 0 takes no slot", unpriced, late,
       {{{0, 0}, {0, 0}, {10200, 10000}, {10200, 10000}, {10200, 10000}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}}},
       10.24, 9.76},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Empties the set first, since it holds two and the adds of the next case would otherwise be
    // refused.
    chart_->del_overlay_stock_all();
    std::copy(main.begin(), main.end(), chart_->m_daySrc);
    chart_->m_daySrcCount = 5;
    for (const auto* bars : {&c.first, &c.second}) {
      const tagStockBaseIndex& record = list_[bars == &c.first ? 1 : 2];
      ASSERT_EQ(chart_->OverlayStock(record), 0);
      // The bar buffers are keyed by instrument alone, while the index key also has the sequence
      // number in front; findInMap leads from the first to the second. The buffer exists only
      // after OverlayStock has succeeded.
      const std::string key = vexoHistoryChart::stock_key(record);
      std::copy(bars->begin(), bars->end(), chart_->m_overlayDaySrc.at(key));
      chart_->m_overlayIndex.at(chart_->findInMap(key)).daySrcCount = static_cast<int32_t>(bars->size());
    }
    chart_->m_barsFit = 100;
    chart_->m_firstShown = -1;
    chart_->ResetData(1, 1);
    vexoChartBase& pane = chart_->m_panes[0];
    // The count stays 2 even when one overlay has no usable first close: the other one moves up to
    // slot 0 and the last slot stays zero.
    ASSERT_EQ(pane.m_overlayCount, 2);
    for (size_t s = 0; s < c.slots.size(); ++s) {
      for (size_t k = 0; k < c.slots[s].size(); ++k) {
        const tagHistoryData& b = pane.m_overlayDaily[s][k];
        EXPECT_EQ(std::make_pair(+b.high, +b.close), c.slots[s][k]) << "slot " << s << ", day " << k;
        EXPECT_EQ(b.date, b.close != 0 ? static_cast<uint32_t>(days[k]) : 0u) << "slot " << s << ", day " << k;
      }
    }
    EXPECT_NEAR(pane.m_maxValue, c.top, 1e-9);
    EXPECT_NEAR(pane.m_minValue, c.bottom, 1e-9);
    EXPECT_DOUBLE_EQ(pane.m_baseValue, 10.0);
  }

  // The overlay in slot 0 (600002 in the last case) is picked on its body of the last day. Every
  // series is flat at 10.00 there, so the main pane's lines are made unpickable first.
  chart_->m_lineSelectable = 0;
  chart_->ResetData(0, 1);
  // Forces the paint now, before the hit region and the hit points of the slot are read.
  UpdateWindow(chart_->m_panes[0].m_hWnd);
  vexoChartBase& pane = chart_->m_panes[0];
  ASSERT_NE(pane.m_overlaySlots[0].hitRegion, nullptr);
  // The x comes from the painted overlay and the y from its close of 10.00.
  const POINT body{pane.m_overlaySlots[0].hitPoints[2].x, pane.ValueToPixel(10.0, 0, 1)};
  EXPECT_EQ(pane.HoverLineAt(body), 1);
  EXPECT_EQ(pane.SelectLineAt(body), 1);
  EXPECT_EQ(pane.m_overlaySlots[0].selected, 1);
  // 10.90 lies above the overlay's high of 10.20 in the same column, so nothing is picked there.
  EXPECT_EQ(pane.HoverLineAt({body.x, pane.ValueToPixel(10.9, 0, 1)}), 0);
}

// The pane is built twice: by ResetData, before any answer, and again when the engine's answers
// arrive. The same overlay values and the same price range must hold both times, so a refresh that
// forgets the overlays or their range fails at "answered".
TEST_F(Overlays, AMainPaneShowingAnOutsideIndicatorKeepsItsOverlays) {
  // Pane 0 shows the outside indicator EXT, answered by the stand-in engine, over five days near
  // 10.00; 600001 reaches 10 % above its first close on the third day. The overlays are drawn
  // after the rebuild and still after the refresh that the engine's last answer brings.
  using strategy_engine::HistoryBridgeEngine;
  const std::vector<int32_t> days(calendar_.end() - 6, calendar_.end() - 1);
  ASSERT_EQ(chart_->OverlayStock(list_[1]), 0);
  const std::string key = vexoHistoryChart::stock_key(list_[1]);
  for (int k = 0; k < 5; ++k) {
    const auto d = static_cast<uint32_t>(days[static_cast<size_t>(k)]);
    chart_->m_daySrc[k] = bar(d, 1000, 1020, 1000, 1000);
    chart_->m_overlayDaySrc.at(key)[k] = bar(d, 2000, k == 2 ? 2200 : 2000, 2000, 2000);
  }
  chart_->m_daySrcCount = 5;
  chart_->m_overlayIndex.at(chart_->findInMap(key)).daySrcCount = 5;
  std::strcpy(chart_->m_paneFormulaName[0].name, "EXT");
  chart_->m_paneFormulaName[0].isOutside = 1;
  // The name now belongs to an outside indicator, so the pane must not keep the built-in formula.
  chart_->m_paneFormula[0] = nullptr;
  vexo::history::OutsideIndicator record;
  record.active = 1;
  chart_->m_indicators["EXT"] = record;
  HistoryBridgeEngine engine(chart_, "EXT");
  engine.Declare();
  chart_->m_barsFit = 100;
  chart_->m_firstShown = -1;

  const vexoChartBase& pane = chart_->m_panes[0];
  // An ASSERT inside the lambda leaves only the lambda, and the test goes on after it.
  const auto expect_overlay = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(pane.m_overlayCount, 1);
    for (int k = 0; k < 5; ++k) {
      EXPECT_EQ(+pane.m_overlayDaily[0][k].high, k == 2 ? 11000 : 10000) << "day " << k;
      EXPECT_EQ(+pane.m_overlayDaily[0][k].date, static_cast<uint32_t>(days[static_cast<size_t>(k)])) << "day " << k;
    }
    // 11.00 and the main low 10.00, 10 % of the span added on each side.
    EXPECT_NEAR(pane.m_maxValue, 11.1, 1e-9);
    EXPECT_NEAR(pane.m_minValue, 9.9, 1e-9);
  };
  chart_->ResetData(1, 1);
  expect_overlay("rebuilt");
  // The order matters: first the engine has received a record for each of the five days, then the
  // posting thread has ended, and only then are the waiting messages handled. Checking the lines
  // earlier would race with the thread.
  ASSERT_TRUE(engine.WaitForRecords(5));
  const auto thread = chart_->m_postThreads.find(0);
  ASSERT_NE(thread, chart_->m_postThreads.end());
  ASSERT_EQ(WaitForSingleObject(thread->second, 20000), WAIT_OBJECT_0);
  vexo::testing::run_until_idle();
  ASSERT_EQ(pane.m_lineCount, HistoryBridgeEngine::kLines);
  const auto records = engine.Records();
  for (int k = 0; k < 5; ++k) {
    EXPECT_DOUBLE_EQ(pane.m_lineValues[0][k], HistoryBridgeEngine::ValuesOf(records[static_cast<size_t>(k)].bytes, 2)[0]);
  }
  expect_overlay("answered");
}

// AlignOverlayShowData rewrites the overlay's buffer in place so that entry k belongs to main bar
// k. A main date without an overlay bar becomes a zero entry and an overlay date unknown to the
// main series is dropped.
TEST_F(Overlays, DailyAlignmentKeepsMainDatesAndNeverPassesTheCapacity) {
  struct Case {
    const char* name;
    std::vector<uint32_t> main;
    std::vector<uint32_t> overlay;
    int32_t capacity;
    std::vector<uint32_t> aligned;  // 0 = gap
  };
  // With main days 1 to 4 and overlay days 1, 3 and 4, a gap is put in at index 1 and the count
  // grows from 3 to 4. With a capacity of 5, four gaps leave room for day 5 only and day 6 is cut
  // off.
  const Case cases[] = {
      {"same days", {1, 2, 3}, {1, 2, 3}, 9000, {1, 2, 3}},
      {"overlay starts earlier", {3, 4, 5}, {1, 2, 3, 4, 5}, 9000, {3, 4, 5}},
      {"overlay starts later", {1, 2, 3, 4}, {3, 4}, 9000, {0, 0, 3, 4}},
      {"a day the overlay lacks", {1, 2, 3, 4}, {1, 3, 4}, 9000, {1, 0, 3, 4}},
      {"a day the main series lacks", {1, 3, 4}, {1, 2, 3, 4}, 9000, {1, 3, 4}},
      {"gaps past the capacity", {1, 2, 3, 4, 5, 6}, {5, 6}, 5, {0, 0, 0, 0, 5}},
      {"empty main series", {}, {1, 2}, 9000, {}},
  };
  std::vector<tagHistoryData> ov(9000);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::memset(chart_->m_dayShow, 0, sizeof(tagHistoryData) * 16);
    for (size_t k = 0; k < c.main.size(); ++k) chart_->m_dayShow[k] = bar(c.main[k], 10, 12, 9, 11);
    chart_->m_showCount = static_cast<int32_t>(c.main.size());
    chart_->m_dayCapacity = c.capacity;
    std::fill(ov.begin(), ov.end(), bar(77777777, 1, 1, 1, 1));  // a marker past what is written
    for (size_t k = 0; k < c.overlay.size(); ++k) ov[k] = bar(c.overlay[k], 20, 22, 19, 21);
    int32_t count = static_cast<int32_t>(c.overlay.size());
    // The count goes in as the number of overlay bars and comes back as the number of aligned
    // entries.
    chart_->AlignOverlayShowData(ov.data(), count);
    ASSERT_EQ(count, static_cast<int32_t>(c.aligned.size()));
    for (int32_t k = 0; k < count; ++k) EXPECT_EQ(+ov[k].date, c.aligned[k]) << k;
    // The buffer itself has 9,000 entries, so an entry behind the capacity exists only in the case
    // with the smaller one.
    if (c.capacity < 9000) {
      EXPECT_EQ(+ov[c.capacity].date, 77777777u);
    }
  }
  // Puts the real capacity back, so the chart is torn down with the value that belongs to its
  // buffers.
  chart_->m_dayCapacity = vexo::history::kDayCapacity;
}

TEST_F(Overlays, MinuteAlignmentPairsTheNightKinds) {
  const int32_t previous = trade_day_before(kLastTradeDate, 1);
  struct Case {
    uint8_t mainKind;
    int32_t overlayDate;
    uint8_t overlayKind;
    bool paired;
  };
  // Equal dates pair when the kinds are equal. An overlay bar of the previous trade day pairs when
  // its kind is one higher than the main bar's, so 2 goes with 1 and 3 with 2; the same kind on
  // different dates does not pair.
  const Case cases[] = {
      {2, kLastTradeDate, 2, true}, {1, previous, 2, true}, {2, previous, 2, false},
      {2, previous, 3, true},       {3, previous, 3, false},
  };
  std::vector<tagMinuteDataBase> out(vexo::history::kMinCapacity);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mainKind) * 10 + c.overlayKind);
    tagMinuteDataBase main[1] = {};
    main[0].day_kind = c.mainKind;
    main[0].time = 34260 * 10;
    main[0].trade_date = kLastTradeDate;
    tagMinuteDataBase ov[1] = {};
    // Copies the main bar first, so the time is equal and only kind, date and close differ. The
    // close of 4321 shows in the output whether the overlay bar was taken.
    ov[0] = main[0];
    ov[0].day_kind = c.overlayKind;
    ov[0].trade_date = c.overlayDate;
    ov[0].close = 4321;
    std::fill(out.begin(), out.end(), tagMinuteDataBase{});
    chart_->m_showCount = 1;
    int32_t count = 1;
    chart_->AlignOverlayShowData_min(main, ov, out.data(), count);
    EXPECT_EQ(out[0].close == 4321, c.paired);
    // The count is checked for paired bars only; the test does not fix what it is when nothing
    // pairs.
    if (c.paired) {
      EXPECT_EQ(count, 1);
    }
  }
}

}  // namespace
}  // namespace history_test
