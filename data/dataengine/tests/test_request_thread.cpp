// The request thread's history replay from bar files: time order across codes and kinds, end
// markers, the hand-over to the live phase and its single done notice, night sessions.
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "base/mathbase/market_session.h"
#include "data/dataengine/quote_cache_file.h"
#include "data/dataengine/tests/data_processor_fixture.h"
#include "data/dataengine/tests/engine_fixture.h"
#include "data/dataengine/tests/test_window.h"
#include "platform/kernel/kernel.h"
#include "shared/messages.h"

namespace vexo::dataengine::test {
namespace {

using processor_test::Recorder;

// The processor with the live intake's push opened.
class ReplayProcessor : public vexoDataProcessor {
 public:
  using vexoDataProcessor::PushLiveElement;
  int32_t LivePhase() const { return m_bLivePhase.load(); }
  // The bar files of the tests already hold today's data: no server is asked.
  int32_t RequestTodayData(const std::string& name, int32_t frequency) override {
    today_requests.push_back(std::to_string(frequency) + " " + name);
    return 1;
  }
  std::vector<std::string> today_requests;
};

inline const std::vector<int32_t> kReplayDates = {20231228, 20231229, 20240102, 20240103, 20240104};

class RequestThreadTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    window_ = make_test_window(u"VexoReplayTestWindow", processor_test::notice_proc);
    ASSERT_NE(window_, nullptr);
    processor_ = std::make_unique<ReplayProcessor>();
    processor_->InitDataProcessor(&recorder_, window_);
    processor_->SetCallbackFcn(&Recorder::Callback);
  }
  void TearDown() override {
    processor_->StopDataProcessor();
    processor_->InitDataProcessor(nullptr, nullptr);
    EXPECT_EQ(processor_->kel_memory_statics(), 0);
    processor_.reset();
    DestroyWindow(window_);
    EngineTest::TearDown();
  }

  static std::string name_of(int32_t market, const char* code) {
    tagStockBaseIndex r = instrument(market, code);
    return u16_to_utf8(instrument_file_name(r).value()).value();
  }
  // Relative path of a bar file below the home folder.
  std::string relative(const std::optional<std::u16string>& path) const {
    return u16_to_utf8(path.value()).value().substr(home().size());
  }
  void put_ticks(int32_t market, const char* code, int32_t date, std::vector<tagMARKETDATABase> ticks) {
    for (size_t i = 0; i < ticks.size(); ++i) {
      ticks[i].trade_date = date;
      ticks[i].tick_count = static_cast<int32_t>(i + 1);
      ticks[i].last = 1000 + static_cast<int32_t>(i);
    }
    const auto name = utf8_to_u16(name_of(market, code)).value();
    put(relative(date == kLastTradeDate ? today_file_path(BAR_TICK, name)
                                        : past_file_path(BAR_TICK, name, date)),
        as_bytes(ticks));
  }
  void put_minutes(int32_t market, const char* code, int32_t date, std::vector<int32_t> hhmm) {
    // A whole day of slots, the first ones filled.
    std::vector<tagMinuteDataBase> bars(static_cast<size_t>(bar_file_capacity(BAR_MINUTE, market)));
    for (size_t i = 0; i < bars.size(); ++i) std::memset(&bars[i], 0, sizeof bars[i]);
    for (int32_t minute : hhmm) {
      const int slot = get_minute_index_from_himmssms(
          true, market, (minute * 100 + 59) * 10 + 9, quote_->GetMinuteTimeFrom(),
          static_cast<unsigned>(quote_->GetMinuteTimeTo()), 1);
      ASSERT_GE(slot, 0);
      tagMinuteDataBase& bar = bars[static_cast<size_t>(slot)];
      bar.day_kind = 2;
      bar.time = himmss_to_timestamp(minute * 100) * 10;
      bar.trade_date = date;
      bar.close = 1000;
    }
    const auto name = utf8_to_u16(name_of(market, code)).value();
    put(relative(past_file_path(BAR_MINUTE, name, date)), as_bytes(bars));
  }
  void add(const char* name, int32_t frequency, const char* codes, int32_t begin, int32_t end) {
    const tagCPlusSubscribeQuote r = processor_test::request(name, frequency, codes, begin, end);
    ASSERT_EQ(processor_->AddRequestQuote(&r), 1);
  }
  int done_notices() {
    int n = 0;
    MSG msg;
    while (PeekMessageW(&msg, window_, WM_VEXO_PUBLISH_DONE, WM_VEXO_PUBLISH_DONE, PM_REMOVE)) ++n;
    return n;
  }
  // Waits (a generous real-time cap, not a measured bound) until the replay has handed over to
  // the live phase.
  bool wait_live() {
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (processor_->LivePhase() == 0) {
      if (std::chrono::steady_clock::now() > cap) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  HWND window_ = nullptr;
  Recorder recorder_;
  std::unique_ptr<ReplayProcessor> processor_;
};

// (date, day kind, HHMMSSt) of a record line; daily bars sort last in their date.
std::tuple<int, int, int> position_of(const std::string& line) {
  char kind = line[0];
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t sp = line.find(' '); sp != std::string::npos; sp = line.find(' ', start)) {
    parts.push_back(line.substr(start, sp - start));
    start = sp + 1;
  }
  if (kind == '2') return {std::stoi(parts[3]), 4, 0};
  return {std::stoi(parts[3]), std::stoi(parts[4]), std::stoi(parts[5])};
}

TEST_F(RequestThreadTest, ReplaysThreeCodesOverFiveDaysInTimeOrderThenEndMarkers) {
  std::vector<tagHistoryData> daily_bars;
  for (int32_t date : kReplayDates) {
    put_ticks(0, "600000", date,
              {tick(2, himmss_to_timestamp(93000) * 10), tick(2, himmss_to_timestamp(100000) * 10),
               tick(2, himmss_to_timestamp(140000) * 10)});
    put_minutes(1, "000001", date, {931, 932, 1001});
    daily_bars.push_back(daily(static_cast<uint32_t>(date)));
  }
  // A daily bar before the range and one after it stay out.
  daily_bars.insert(daily_bars.begin(), daily(20231227));
  daily_bars.push_back(daily(20240105));
  put(relative(daily_file_path(utf8_to_u16(name_of(0, "600001")).value())), as_bytes(daily_bars));

  add("ticks", 0, "SH600000", 20231228, 20240104);
  add("minutes", 1, "SZ000001", 20231228, 20240104);
  add("days", 100, "SH600001", 20231228, 20240104);
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  ASSERT_TRUE(recorder_.WaitFor(15 + 15 + 5 + 3)) << ::testing::PrintToString(recorder_.Lines());
  ASSERT_TRUE(wait_live());
  Sleep(50);

  const std::vector<std::string> lines = recorder_.Lines();
  ASSERT_EQ(lines.size(), 38u);
  std::vector<std::string> records(lines.begin(), lines.end() - 3);
  for (size_t i = 1; i < records.size(); ++i) {
    EXPECT_LE(position_of(records[i - 1]), position_of(records[i])) << records[i - 1] << " / " << records[i];
  }
  EXPECT_EQ(records.front(), "0 ticks SH600000 20231228 2 930000 last=0");
  EXPECT_EQ(records[1], "1 minutes SZ000001 20231228 2 931000 last=0");
  EXPECT_EQ(records[6], "2 days SH600001 20231228 last=0");
  EXPECT_EQ(records.back(), "2 days SH600001 20240104 last=0");
  std::vector<std::string> markers(lines.end() - 3, lines.end());
  std::sort(markers.begin(), markers.end());
  EXPECT_THAT(markers, ::testing::ElementsAre("0 ticks - 0 0 0 last=1", "1 minutes - 0 0 0 last=1",
                                              "2 days - 0 last=1"));
  // The queue ran dry once the live phase began: one notice.
  Sleep(50);
  EXPECT_EQ(done_notices(), 1);
}

TEST_F(RequestThreadTest, BeginDateZeroStartsAtTheFirstDailyBar) {
  put(relative(daily_file_path(utf8_to_u16(name_of(0, "600001")).value())),
      as_bytes(std::vector<tagHistoryData>{daily(20231229), daily(20240102)}));
  put_ticks(0, "600001", 20231229, {tick(2, himmss_to_timestamp(93000) * 10)});
  put_ticks(0, "600001", 20240103, {tick(2, himmss_to_timestamp(93000) * 10)});
  add("ticks", 0, "SH600001", 0, 20240104);
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  ASSERT_TRUE(recorder_.WaitFor(3));
  EXPECT_THAT(recorder_.Lines(), ::testing::ElementsAre("0 ticks SH600001 20231229 2 930000 last=0",
                                                        "0 ticks SH600001 20240103 2 930000 last=0",
                                                        "0 ticks - 0 0 0 last=1"));
}

// A futures night session: the trade date's records start the evening before (day kind 1); a
// live record after midnight (day kind 2, a smaller time stamp than the evening's) is newer and
// is delivered.
TEST_F(RequestThreadTest, NightSessionRecordsAfterMidnightAreKept) {
  put_ticks(6, "rb2405", kLastTradeDate,
            {tick(1, himmss_to_timestamp(210000) * 10), tick(1, himmss_to_timestamp(230000) * 10)});
  tagCPlusSubscribeQuote r = processor_test::request("night", 0, "SYrb2405", kLastTradeDate, 0);
  r.nBeginDayKind = 1;
  r.nBeginTime = 210000;
  r.nEndDayKind = 2;
  r.nEndTime = 150000;
  ASSERT_EQ(processor_->AddRequestQuote(&r), 1);
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  // The request stays live (no end marker); today's data was asked for once before the read.
  ASSERT_TRUE(recorder_.WaitFor(2)) << ::testing::PrintToString(recorder_.Lines());
  ASSERT_TRUE(wait_live());
  EXPECT_EQ(processor_->today_requests, std::vector<std::string>{"0 SYrb2405"});

  tagMARKETDATABase raw = tick(2, himmss_to_timestamp(3000) * 10);
  raw.trade_date = kLastTradeDate;
  ans_sub_quote_data live{};
  live.nType = 0;
  live.pData = processor_->kel_memory_malloc(sizeof raw);
  std::memcpy(live.pData, &raw, sizeof raw);
  set_text_field(live.szCode, "SYrb2405");
  set_text_field(live.szName, "night");
  live.bOver = 1;
  ASSERT_EQ(processor_->PushLiveElement(live), 1);
  ASSERT_TRUE(recorder_.WaitFor(3));
  const auto lines = recorder_.Lines();
  EXPECT_EQ(lines[0], "0 night SYrb2405 20240105 1 2100000 last=0");
  // Whether the last history record closes a step depends on whether the live phase had begun
  // when the publish thread took it: only its position is fixed.
  EXPECT_EQ(lines[1].substr(0, lines[1].rfind(" last=")), "0 night SYrb2405 20240105 1 2300000");
  EXPECT_EQ(lines[2], "0 night SYrb2405 20240105 2 30000 last=1");
}

// With no request reaching today there is no live reader: a live push is given back at once
// instead of waiting in the hold queue.
TEST_F(RequestThreadTest, LiveRecordsAreDroppedWhenNoRequestReachesToday) {
  put_ticks(0, "600000", 20240104, {tick(2, himmss_to_timestamp(93000) * 10)});
  add("ticks", 0, "SH600000", 20240104, 20240104);
  ASSERT_EQ(processor_->StartDataProcessor(), 1);
  ASSERT_TRUE(recorder_.WaitFor(2));
  ASSERT_TRUE(wait_live());
  tagMARKETDATABase raw = tick(2, himmss_to_timestamp(93100) * 10);
  raw.trade_date = kLastTradeDate;
  const int32_t held = processor_->kel_memory_statics();
  ans_sub_quote_data live{};
  live.pData = processor_->kel_memory_malloc(sizeof raw);
  std::memcpy(live.pData, &raw, sizeof raw);
  set_text_field(live.szCode, "SH600000");
  set_text_field(live.szName, "ticks");
  EXPECT_EQ(processor_->PushLiveElement(live), 0);
  EXPECT_EQ(processor_->kel_memory_statics(), held);
}

}  // namespace
}  // namespace vexo::dataengine::test
