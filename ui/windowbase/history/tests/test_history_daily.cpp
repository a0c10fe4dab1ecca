// Daily history: the daily file, the requests for the days it lacks, the merge of the answers,
// today's bar from the snapshot, and malformed files.
#include <algorithm>
#include <cstring>
#include <filesystem>

#include "base/memoryfactory/vexo_log.h"
#include "link/zipunit/zip_bars.h"
#include "shared/command_codes.h"
#include "ui/windowbase/history/history_records.h"
#include "ui/windowbase/history/tests/history_fixture.h"

namespace history_test {
namespace {

// The (market, code, first date, last date) of a recorded cmd_historydata body, read by Python.
std::string request_fields(const Sent& s) {
  return wb_test::python(
      "import struct,sys\n"
      "b=bytes.fromhex(sys.argv[1])\n"
      "m,code,first,last=struct.unpack('<i15sii',b)\n"
      "print(len(b),m,code.rstrip(b'\\0').decode(),first,last)\n",
      {hex_of(s.body)});
}

// Daily bars on the trading days from `from` to `to`.
std::vector<tagHistoryData> bars_from(const std::vector<int32_t>& calendar, int32_t from, int32_t to) {
  std::vector<tagHistoryData> out;
  for (int32_t d : calendar) {
    if (d < from || d > to) continue;
    const int32_t p = 1000 + static_cast<int32_t>(out.size());
    out.push_back(bar(static_cast<uint32_t>(d), p, p + 20, p - 20, p + 5));
  }
  return out;
}

// An answer packet: head and the packed bars.
std::string answer(const std::vector<tagHistoryData>& bars, bool more, const char* code = "600000") {
  tagAnsHistorydataHead head{};
  head.market = 0;
  vexo::set_text_field(head.code, code);
  head.more = more ? 1 : 0;
  head.recordCount = static_cast<int32_t>(bars.size());
  std::string packed(bars.size() * 200 + 16, '\0');
  head.length = zip_hisdata(0, bars.data(), static_cast<int>(bars.size()), packed.data());
  packed.resize(static_cast<size_t>(head.length));
  return std::string(reinterpret_cast<const char*>(&head), sizeof head) + packed;
}

class DailyLoading : public HistoryTest {
 protected:
  void SetUp() override {
    HistoryTest::SetUp();
    chart_ = make();
    show_instrument(chart_, instrument());
    previous_ = trade_day_before(kLastTradeDate, 1);
  }
  vexoHistoryChart* chart_ = nullptr;
  int32_t previous_ = 0;
};

TEST_F(DailyLoading, AFileReachingThePreviousTradingDayNeedsNoRequestAndGetsTodaysBar) {
  std::vector<tagHistoryData> file = bars_from(calendar_, 20241001, previous_);
  ASSERT_EQ(+file.back().date, static_cast<uint32_t>(previous_));
  set_snapshot(360000, 1100, 1150, 1090, 1120, 5000);
  write_daily(file);
  EXPECT_EQ(chart_->GetHistoryData(chart_->m_stock), 0);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(chart_->m_historyState["0_600000"], 1);
  ASSERT_EQ(chart_->m_daySrcCount, static_cast<int32_t>(file.size()) + 1);
  const tagHistoryData& today = chart_->m_daySrc[file.size()];
  EXPECT_EQ(+today.date, static_cast<uint32_t>(kLastTradeDate));
  EXPECT_EQ(+today.close, 1120);
  EXPECT_EQ(+today.volume, 5000);
  EXPECT_EQ(+today.pre_settle, 77);
  // The rebuild ran: the shown series is the daily one.
  EXPECT_EQ(chart_->m_showCount, chart_->m_daySrcCount);
}

TEST_F(DailyLoading, MissingDaysAreRequestedFromTheNextTradingDay) {
  struct Case {
    const char* name;
    int daysBack;  // the file's last bar, trading days before the last trade date; -1: no file
    int32_t expectedFirst;
  };
  const Case cases[] = {
      {"two days back", 2, trade_day_before(kLastTradeDate, 1)},
      {"ten days back", 10, trade_day_before(kLastTradeDate, 9)},
      {"missing", -1, 0},
      {"empty", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent().clear();
    std::filesystem::remove_all(home_.file("data"));
    if (c.daysBack > 0) {
      std::vector<tagHistoryData> file = bars_from(calendar_, 20240601, previous_);
      while (!file.empty() && file.back().date > static_cast<uint32_t>(trade_day_before(kLastTradeDate, c.daysBack))) {
        file.pop_back();
      }
      write_daily(file);
    } else if (c.daysBack == 0) {
      write_daily({});
    }
    EXPECT_EQ(chart_->GetHistoryData(chart_->m_stock), -1);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_EQ(sent()[0].command, static_cast<uint32_t>(cmd_historydata));
    EXPECT_EQ(sent()[0].window, chart_->m_hWnd);
    EXPECT_EQ(request_fields(sent()[0]), "27 0 600000 " + std::to_string(c.expectedFirst) + " 0\n");
    EXPECT_EQ(chart_->m_historyState["0_600000"], 0);
  }
}

TEST_F(DailyLoading, StoredRecordsPassTheFilter) {
  std::vector<tagHistoryData> file = bars_from(calendar_, 20241101, previous_);
  file[3].status = 1;
  file[4].volume = 0;
  // A stored bar of the last trade date is never taken from the file.
  file.push_back(bar(kLastTradeDate, 1, 1, 1, 1));
  write_daily(file);
  chart_->GetHistoryData(chart_->m_stock);
  std::vector<uint32_t> dates;
  for (int i = 0; i < chart_->m_daySrcCount; ++i) dates.push_back(+chart_->m_daySrc[i].date);
  std::vector<uint32_t> expected;
  for (size_t i = 0; i + 1 < file.size(); ++i) {
    if (i != 3 && i != 4) expected.push_back(+file[i].date);
  }
  EXPECT_EQ(dates, expected);

  // Security type 11 keeps bars without volume.
  install(instrument(11));
  show_instrument(chart_, instrument(11));
  chart_->GetHistoryData(chart_->m_stock);
  EXPECT_EQ(chart_->m_daySrcCount, static_cast<int32_t>(expected.size()) + 1);
}

// The lines of the daily logs under `folder`, as UTF-8, one text.
std::string logged(const std::string& folder) {
  std::string text;
  if (!std::filesystem::is_directory(folder)) return text;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string bytes = vexo::testing::read_file(entry.path().string());
    std::u16string wide(bytes.size() / 2, u'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
    text += vexo::u16_to_utf8(wide).value_or("");
  }
  return text;
}

TEST_F(DailyLoading, MalformedFilesLoadWithinTheBufferAndAreLogged) {
  set_logdir(vexo::utf8_to_u16(home_.path())->c_str(), nullptr);
  const std::string logs = home_.path() + "/log";
  const int64_t day1990 = vexo::days_from_civil(1990, 1, 1);
  // 9,500 records: the newest that fit are kept and today's bar still has a place.
  std::vector<tagHistoryData> many;
  for (int i = 0; i < 9500; ++i) {
    many.push_back(bar(static_cast<uint32_t>(vexo::civil_from_days(day1990 + i)), 1000, 1010, 990, 1000));
  }
  for (tagHistoryData& b : bars_from(calendar_, 20241201, previous_)) many.push_back(b);
  set_snapshot(360000, 1100, 1150, 1090, 1120, 5000);
  write_daily(many);
  chart_->GetHistoryData(chart_->m_stock);
  ASSERT_EQ(chart_->m_daySrcCount, 9000);
  EXPECT_EQ(+chart_->m_daySrc[8999].date, static_cast<uint32_t>(kLastTradeDate));
  EXPECT_EQ(+chart_->m_daySrc[8998].date, static_cast<uint32_t>(previous_));
  EXPECT_NE(logged(logs).find("SH600000.quote holds 9519 records; the newest are kept"), std::string::npos);

  // A size that is no multiple of 122: the whole records load, the partial one is left out.
  std::vector<tagHistoryData> fifty = bars_from(calendar_, 20240101, 20240311);
  fifty.resize(50);
  const auto after = std::upper_bound(calendar_.begin(), calendar_.end(), static_cast<int32_t>(fifty[49].date));
  write_daily(fifty);
  vexo::testing::write_file(daily_file(), vexo::testing::read_file(daily_file()) + std::string(61, '\x7f'));
  sent().clear();
  chart_->GetHistoryData(chart_->m_stock);
  ASSERT_EQ(chart_->m_daySrcCount, 50);
  EXPECT_EQ(+chart_->m_daySrc[49].date, +fifty[49].date);
  EXPECT_NE(logged(logs).find("SH600000.quote ends in a partial record of 61 bytes"), std::string::npos);
  ASSERT_EQ(sent().size(), 1u);  // the days after the last whole record are asked
  EXPECT_EQ(request_fields(sent()[0]), "27 0 600000 " + std::to_string(*after) + " 0\n");

  // Random bytes with three bars in them: the bars load, the rest is logged and left out; the
  // request starts after the last bar.
  std::string noise(122 * 300 + 7, '\0');
  uint32_t seed = 12345;
  for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 16);
  const std::vector<tagHistoryData> kept = bars_from(calendar_, 20241104, 20241106);
  for (int i = 0; i < 3; ++i) std::memcpy(noise.data() + 122 * (40 + 100 * i), &kept[i], sizeof kept[i]);
  vexo::testing::write_file(daily_file(), noise);
  sent().clear();
  chart_->GetHistoryData(chart_->m_stock);
  ASSERT_EQ(chart_->m_daySrcCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(+chart_->m_daySrc[i].date, +kept[i].date);
  EXPECT_NE(logged(logs).find("297 records of the daily file"), std::string::npos);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(request_fields(sent()[0]), "27 0 600000 20241107 0\n");
}

TEST_F(DailyLoading, AnUnsafeCodeUsesNoFileButStillAsks) {
  install(instrument(0, "60/00", 0));
  show_instrument(chart_, instrument(0, "60/00", 0));
  EXPECT_EQ(chart_->GetHistoryData(chart_->m_stock), -1);
  ASSERT_EQ(sent().size(), 1u);
  EXPECT_EQ(request_fields(sent()[0]), "27 0 60/00 0 0\n");
  EXPECT_FALSE(std::filesystem::exists(home_.file("data")));
}

TEST_F(DailyLoading, AnswerPacketsMergeOnceAndExtendTheFileWithFinishedDaysOnly) {
  std::vector<tagHistoryData> file = bars_from(calendar_, 20241101, 20241114);
  write_daily(file);
  chart_->GetHistoryData(chart_->m_stock);
  set_snapshot(360000, 1100, 1150, 1090, 1120, 5000);
  // Three packets: the first repeats the file's last day, the last carries the unfinished day.
  std::vector<tagHistoryData> rest = bars_from(calendar_, static_cast<int32_t>(file.back().date), kLastTradeDate);
  std::vector<tagHistoryData> p1(rest.begin(), rest.begin() + 4);
  std::vector<tagHistoryData> p2(rest.begin() + 4, rest.begin() + 8);
  std::vector<tagHistoryData> p3(rest.begin() + 8, rest.end());
  ASSERT_EQ(+p3.back().date, static_cast<uint32_t>(kLastTradeDate));
  int32_t results[3];
  int n = 0;
  for (const auto* packet : {&p1, &p2, &p3}) {
    const std::string body = answer(*packet, packet != &p3);
    results[n++] = chart_->OnRecvHistoryData(body.data(), static_cast<uint32_t>(body.size()), chart_->m_daySrc,
                                             &chart_->m_daySrcCount, 0);
  }
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 1);
  EXPECT_EQ(results[2], 0);
  EXPECT_EQ(chart_->m_historyState["0_600000"], 1);
  std::vector<uint32_t> dates;
  for (int i = 0; i < chart_->m_daySrcCount; ++i) dates.push_back(+chart_->m_daySrc[i].date);
  std::vector<uint32_t> expected;
  for (const tagHistoryData& b : file) expected.push_back(+b.date);
  for (size_t i = 1; i < rest.size(); ++i) expected.push_back(+rest[i].date);
  EXPECT_EQ(dates, expected);
  EXPECT_EQ(+chart_->m_daySrc[chart_->m_daySrcCount - 1].close, 1120);  // today's bar from the snapshot
  // The file: each finished day once, no bar of the last trade date.
  const std::string stored = vexo::testing::read_file(daily_file());
  ASSERT_EQ(stored.size() % sizeof(tagHistoryData), 0u);
  std::vector<uint32_t> fileDates;
  for (size_t at = 0; at < stored.size(); at += sizeof(tagHistoryData)) {
    uint32_t d;
    std::memcpy(&d, stored.data() + at, 4);
    fileDates.push_back(d);
  }
  expected.pop_back();
  EXPECT_EQ(fileDates, expected);
}

TEST_F(DailyLoading, AnswersThatLieAboutTheirLengthAreDropped) {
  std::string body = answer(bars_from(calendar_, 20241201, 20241206), false);
  tagAnsHistorydataHead head;
  std::memcpy(&head, body.data(), sizeof head);
  head.length = 1 << 30;
  std::memcpy(body.data(), &head, sizeof head);
  EXPECT_EQ(chart_->OnRecvHistoryData(body.data(), static_cast<uint32_t>(body.size()), chart_->m_daySrc,
                                      &chart_->m_daySrcCount, 0),
            0);
  EXPECT_EQ(chart_->m_daySrcCount, 0);
  EXPECT_EQ(chart_->OnRecvHistoryData(body.data(), 20, chart_->m_daySrc, &chart_->m_daySrcCount, 0), 0);
}

TEST_F(DailyLoading, TodaysBarNeedsATradedSnapshotAfterTheOpening) {
  struct Case {
    const char* name;
    int32_t time;
    int64_t volume;
    uint8_t status;
    bool bar;
  };
  const Case cases[] = {
      {"traded", 360000, 10, 0, true},
      {"before the first trading second", 33899 * 10, 10, 0, false},
      {"no volume", 360000, 0, 0, false},
      {"status 1", 360000, 10, 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set_snapshot(c.time, 1100, 1150, 1090, 1120, c.volume);
    tagMARKETDATABase s;
    quote_->GetMarketSnapShotByIndex(0, 0, s);
    s.status = c.status;
    quote_->SetMarketSnapShotByIndex(0, 0, s);
    tagHistoryData out;
    EXPECT_EQ(chart_->get_today_historyData(out, instrument()), c.bar ? 1 : 0);
  }
  // A position without a snapshot gives no bar, not the bytes left in the record.
  tagHistoryData out;
  std::memset(&out, 0x55, sizeof out);
  EXPECT_EQ(chart_->get_today_historyData(out, instrument(0, "600000", 9)), 0);
  EXPECT_EQ(+out.date, 0u);
}

}  // namespace
}  // namespace history_test
