// The bar-file readers: tick and minute windows, daily dates and ranges, the caller's capacity.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "base/mathbase/market_session.h"
#include "data/dataengine/bar_readers.h"
#include "data/dataengine/tests/engine_fixture.h"

namespace vexo::dataengine::test {
namespace {

int tenths(int hhmmss) { return himmss_to_timestamp(hhmmss) * 10; }

struct Window {
  const char* what;
  int begin_kind, end_kind, begin, end;
  int result;
  int first_time;  // HHMMSS of the first record returned
  int count;
};

class BarReaders : public EngineTest {
 protected:
  int read_ticks(tagStockBaseIndex ins, int date, const Window& w, std::vector<tagMARKETDATABase>& out,
                 int capacity = 1000) {
    out.assign(1000, tagMARKETDATABase{});
    tagMARKETDATABase* block = out.data();
    int count = -1;
    const int r = vexoGetTickData(&ins, date, w.begin_kind, w.end_kind, w.begin, w.end, block, capacity, count);
    out.resize(static_cast<size_t>(count));
    return r;
  }
};

TEST_F(BarReaders, TickWindowsOfShanghai) {
  const std::vector<tagMARKETDATABase> day = {
      tick(2, tenths(92500), 1), tick(2, tenths(93000), 2),  tick(2, tenths(100000), 3),
      tick(2, tenths(113000), 4), tick(2, tenths(130000), 5), tick(2, tenths(150000), 6),
      tick(2, tenths(150100), 7)};
  put("cache/market/SH600000.quote", as_bytes(day));
  const Window windows[] = {
      {"defaults: the regular session", 0, 0, 0, 0, 0, 93000, 5},
      {"08:00 is raised to 09:30", 0, 0, 80000, 0, 0, 93000, 5},
      {"10:00 to 11:30", 0, 0, 100000, 113000, 0, 100000, 2},
      {"starts after the last record", 0, 0, 151000, 0, -1, 0, 0},
      {"ends before the first record", 0, 0, 0, 91000, -1, 0, 0},
      {"day kind 3 ends after the file", 2, 3, 0, 0, 0, 93000, 6},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.what);
    std::vector<tagMARKETDATABase> out;
    EXPECT_EQ(read_ticks(instrument(0, "600000"), kLastTradeDate, w, out), w.result);
    ASSERT_EQ(out.size(), static_cast<size_t>(w.count));
    if (w.count > 0) {
      EXPECT_EQ(+out[0].time, tenths(w.first_time));
    }
  }
}

TEST_F(BarReaders, TickWindowsOfANightMarket) {
  const std::vector<tagMARKETDATABase> day = {tick(1, tenths(210000)), tick(1, tenths(230000)),
                                              tick(2, tenths(90000)), tick(2, tenths(150000)),
                                              tick(2, tenths(153000))};
  put("cache/market/SYrb2405.quote", as_bytes(day));
  const Window windows[] = {
      {"defaults: 21:00 of the evening before to 15:00", 0, 0, 0, 0, 0, 210000, 4},
      {"18:00 lies in the closed hours: raised to 21:00", 0, 0, 180000, 0, 0, 210000, 4},
      {"22:00 stays", 0, 0, 220000, 0, 0, 230000, 3},
  };
  for (const Window& w : windows) {
    SCOPED_TRACE(w.what);
    std::vector<tagMARKETDATABase> out;
    EXPECT_EQ(read_ticks(instrument(6, "rb2405", 5, 0), kLastTradeDate, w, out), w.result);
    ASSERT_EQ(out.size(), static_cast<size_t>(w.count));
    if (w.count > 0) {
      EXPECT_EQ(+out[0].time, tenths(w.first_time));
    }
  }
}

TEST_F(BarReaders, TickFilesByDateAndCapacity) {
  const std::vector<tagMARKETDATABase> day = {tick(2, tenths(93000)), tick(2, tenths(100000))};
  put("data/SH600000/market/202401/SH600000_20240104.quote", as_bytes(day));
  const Window all = {"", 0, 0, 0, 0, 0, 0, 0};
  std::vector<tagMARKETDATABase> out;
  EXPECT_EQ(read_ticks(instrument(0, "600000"), 20240104, all, out), 0);
  EXPECT_EQ(out.size(), 2u);
  EXPECT_EQ(read_ticks(instrument(0, "600000"), 20240104, all, out, 1), -1) << "two ticks, room for one";
  EXPECT_EQ(read_ticks(instrument(0, "600000"), 20240103, all, out), -1) << "no file";
  EXPECT_EQ(read_ticks(instrument(0, "600000"), 20240108, all, out), -1) << "after the last trade date";
  put("cache/market/SH600000.quote", "");
  EXPECT_EQ(read_ticks(instrument(0, "600000"), kLastTradeDate, all, out), 0) << "empty file";
  EXPECT_TRUE(out.empty());
  tagMARKETDATABase* null_block = nullptr;
  int count = 5;
  tagStockBaseIndex ins = instrument(0, "600000");
  EXPECT_EQ(vexoGetTickData(&ins, 20240104, 0, 0, 0, 0, null_block, 10, count), -1);
}

TEST_F(BarReaders, UnsafeCodesNameNoFile) {
  put("data/x/market/202401/x_20240104.quote", std::string(492, '\0'));
  tagStockBaseIndex ins = instrument(0, "../../x");
  std::vector<tagMARKETDATABase> out(10);
  tagMARKETDATABase* block = out.data();
  int count = 0;
  EXPECT_EQ(vexoGetTickData(&ins, 20240104, 0, 0, 0, 0, block, 10, count), -1);
}

TEST_F(BarReaders, MinuteWindowBySlots) {
  std::vector<tagMinuteDataBase> day(253);
  for (size_t i = 0; i < day.size(); ++i) day[i].close = static_cast<int32_t>(i);
  put("data/SH600000/minute/202401/SH600000_20240104.quote", as_bytes(day));
  tagStockBaseIndex ins = instrument(0, "600000");
  std::vector<tagMinuteDataBase> out(300);
  tagMinuteDataBase* block = out.data();
  int count = 0;
  ASSERT_EQ(vexoGetMinuteData(&ins, 20240104, 0, 0, 93000, 113000, block, 300, count), 0);
  EXPECT_EQ(count, 121);
  EXPECT_EQ(+out[0].close, 11);
  EXPECT_EQ(+out[120].close, 131);
  EXPECT_EQ(vexoGetMinuteData(&ins, 20240104, 0, 0, 150100, 0, block, 300, count), -1) << "after the close";
  EXPECT_EQ(vexoGetMinuteData(&ins, 20240104, 0, 0, 93000, 113000, block, 100, count), -1) << "capacity";
}

TEST_F(BarReaders, DailyDatesAndRanges) {
  put("data/SH600000/daily/SH600000.quote",
      as_bytes(std::vector<tagHistoryData>{daily(20240102), daily(20240103), daily(20240105)}));
  tagStockBaseIndex ins = instrument(0, "600000");
  std::vector<tagHistoryData> out(10);
  tagHistoryData* block = out.data();
  int count = 0;
  EXPECT_EQ(vexoGetDailyData(&ins, 20240103, block, 10, count), 0);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(+out[0].date, 20240103u);
  EXPECT_EQ(vexoGetDailyData(&ins, 20240104, block, 10, count), -1);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(vexoGetDailyData(&ins, 20240108, block, 10, count), -1);

  struct Range {
    int begin, end, result, count;
    uint32_t first;
  };
  const Range ranges[] = {
      {0, 0, 0, 3, 20240102},         {20240103, 0, 0, 2, 20240103}, {20240103, 20240103, 0, 1, 20240103},
      {20240104, 20240104, 0, 0, 0},  {20240106, 0, -1, 0, 0},       {20240102, 20240104, 0, 2, 20240102},
  };
  for (const Range& r : ranges) {
    SCOPED_TRACE(::testing::Message() << r.begin << "-" << r.end);
    EXPECT_EQ(vexoGetDailyData(&ins, r.begin, r.end, block, 10, count), r.result);
    EXPECT_EQ(count, r.count);
    if (r.count > 0) {
      EXPECT_EQ(+out[0].date, r.first);
    }
  }
  EXPECT_EQ(vexoGetDailyData(&ins, 0, 0, block, 2, count), -1) << "three bars, room for two";
}

// Files damaged from outside (zero-filled, overwritten, out of order) give no invented bars.
TEST_F(BarReaders, DamagedDailyFilesAreRefused) {
  struct Case {
    const char* what;
    std::vector<uint32_t> dates;
    int result;  // of the range read 0..0 and of the read of the first date
    int count;   // bars of the range read
  };
  const Case cases[] = {
      {"whole and ascending", {20240102, 20240103, 20240105}, 0, 3},
      {"leap days", {19960229, 20000229, 20240229}, 0, 3},
      {"zero-filled", {0, 0, 0}, -1, 0},
      {"filled with FF bytes", {0xFFFFFFFFu, 0xFFFFFFFFu}, -1, 0},
      {"a zero-filled tail", {20240102, 20240103, 0, 0}, -1, 0},
      {"descending", {20240105, 20240102}, -1, 0},
      {"a day twice", {20240102, 20240102}, -1, 0},
      {"30 February", {20240102, 20240230}, -1, 0},
      {"29 February 1900", {19000228, 19000229}, -1, 0},
      {"month 13", {20241301}, -1, 0},
      {"day 0", {20240100}, -1, 0},
  };
  tagStockBaseIndex ins = instrument(0, "600000");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes;
    for (uint32_t date : c.dates) {
      tagHistoryData bar = daily(date);
      if (date == 0xFFFFFFFFu) std::memset(&bar, 0xFF, sizeof bar);
      bytes.append(reinterpret_cast<const char*>(&bar), sizeof bar);
    }
    put("data/SH600000/daily/SH600000.quote", bytes);
    std::vector<tagHistoryData> out(10);
    tagHistoryData* block = out.data();
    int count = -1;
    EXPECT_EQ(vexoGetDailyData(&ins, 0, 0, block, 10, count), c.result);
    EXPECT_EQ(count, c.count);
    EXPECT_EQ(vexoGetDailyData(&ins, static_cast<int>(std::min(c.dates[0], 20240105u)), block, 10, count),
              c.result);
  }
}

// A day's ticks end at the first record that no tick of a day can be.
TEST_F(BarReaders, DamagedTickFilesEndTheDayAtTheFirstImpossibleRecord) {
  const std::vector<tagMARKETDATABase> good = {tick(2, tenths(93000), 1), tick(2, tenths(100000), 2),
                                               tick(2, tenths(140000), 3)};
  tagMARKETDATABase ff;
  std::memset(&ff, 0xFF, sizeof ff);
  struct Case {
    const char* what;
    std::vector<tagMARKETDATABase> tail;  // after the three good ticks
    bool bad_first;                       // a bad record before them
    int result, count;
  };
  const Case cases[] = {
      {"whole", {}, false, 0, 3},
      {"a zero-filled tail", std::vector<tagMARKETDATABase>(900, tagMARKETDATABase{}), false, 0, 3},
      {"a tail of FF bytes", std::vector<tagMARKETDATABase>(50, ff), false, 0, 3},
      {"day kind 4, then a tick", {tick(4, tenths(140100)), tick(2, tenths(140200))}, false, 0, 3},
      {"a time past midnight", {tick(2, 864000), tick(2, tenths(140200))}, false, 0, 3},
      {"a negative time", {tick(2, -1)}, false, 0, 3},
      {"zero-filled from the start", {}, true, -1, 0},
  };
  tagStockBaseIndex ins = instrument(0, "600000");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<tagMARKETDATABase> file = c.bad_first ? std::vector<tagMARKETDATABase>(1, tagMARKETDATABase{})
                                                      : std::vector<tagMARKETDATABase>{};
    file.insert(file.end(), good.begin(), good.end());
    file.insert(file.end(), c.tail.begin(), c.tail.end());
    put("cache/market/SH600000.quote", as_bytes(file));
    std::vector<tagMARKETDATABase> out;
    EXPECT_EQ(read_ticks(ins, kLastTradeDate, {"", 0, 0, 0, 0, 0, 0, 0}, out), c.result);
    ASSERT_EQ(out.size(), static_cast<size_t>(c.count));
    if (c.count > 0) {
      EXPECT_EQ(+out.back().tick_count, 3);
    }
  }
}

TEST_F(BarReaders, MergeMinuteDataCopiesOneMinuteBars) {
  std::vector<tagMinuteDataBase> bars(5);
  for (int i = 0; i < 5; ++i) bars[static_cast<size_t>(i)].close = i + 1;
  std::vector<tagMinuteDataBase> out(3);
  tagMinuteDataBase* block = out.data();
  long n = 0;
  EXPECT_EQ(vexoMergeMinuteData(0, 1, bars.data(), 5, block, 3, n), 1);
  EXPECT_EQ(n, 3) << "bounded by the capacity";
  EXPECT_EQ(+out[2].close, 3);
}

}  // namespace
}  // namespace vexo::dataengine::test
